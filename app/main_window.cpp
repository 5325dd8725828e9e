/*
 * Runs the main window: a list of found units, three settings pages under a tab control, and the
 * buttons and system menu items that start commands. A list row is the unit's position in
 * g_DeviceTable, and selectedIndex_ is the row whose record the pages show, or -1. Selecting a row
 * loads its record into the pages; edits stay in the pages until StorePages writes them back.
 * Before another unit is shown, a search replaces the list or the window closes, unsent edits are
 * found by a trial store that is undone. Two pages are made only after the first frame or at first
 * use.
 */
#include "app/main_window.h"

#include "app/app_state.h"
#include "app/commands.h"
#include "app/firmware_command.h"
#include "app/record_snapshot.h"
#include "diagnostics/callback_barrier.h"
#include "dialogs/mac_text.h"
#include "resources/resource.h"
#include "ui/message_box.h"
#include "ui/profile.h"
#include "ui/strings.h"

namespace {

constexpr UINT_PTR kReselectTimer = 37;
// Timers come after every paint and input: this one fires once the first
// frame is on the screen.
constexpr UINT_PTR kCompletePagesTimer = 38;
constexpr UINT kReselectDelayMs = 200;
constexpr COLORREF kVersionColor = RGB(92, 0, 64);
constexpr int kUnmaskClicksNeeded = 6;

// The main window whose keyboard filter is installed (one at a time).
LN48ConfigToolDlg* g_filterOwner = nullptr;

// The program icon in the size the two metrics give at `dpi`.
ui::Icon ProgramIcon(int widthMetric, int heightMetric, UINT dpi) {
  // Without LR_SHARED the icon is a separate copy, which the returned object may destroy.
  return ui::Icon(static_cast<HICON>(::LoadImageW(ui::Dialog::ResourceModule(), MAKEINTRESOURCEW(IDI_PROGRAM),
                                                  IMAGE_ICON, ::GetSystemMetricsForDpi(widthMetric, dpi),
                                                  ::GetSystemMetricsForDpi(heightMetric, dpi), 0)));
}

// Every command of the window: its button, or its system menu item.
constexpr struct {
  int id;
  // Compared together with the id, so a button cannot start a system menu command, nor a menu item
  // a button's.
  bool fromSystemMenu;
  void (*run)(CommandHost& host);
} kCommands[] = {
    {IDC_MAIN_SEARCH, false, &OnSearch},
    {IDC_MAIN_APPLY, false, &OnApplySettings},
    {IDC_MAIN_FIRMWARE, false, &OnFirmwareUpdate},
    {IDC_MAIN_PIN_MONITOR, false, &OnPinMonitor},
    {IDM_FACTORY_RESET, true, &OnFactoryReset},
};

// Versions 1.4 and 2.0 pass; 1.3 and 0.9 do not.
bool FirmwareAllowsReset(const DeviceEntry& entry) {
  return entry.fwMajor > 1 || (entry.fwMajor == 1 && entry.fwMinor >= 4);
}

}  // namespace

LN48ConfigToolDlg::LN48ConfigToolDlg(std::wstring titleText)
    : ui::Dialog(IDD_MAIN_WINDOW), networkPage_(this), titleText_(std::move(titleText)) {
  // Hidden at first sight: made with the other pages (CompletePages).
  networkPage_.LeaveHiddenSettingsForLater();
}

// The hook function reaches the window through this pointer, so it must not outlive the window.
LN48ConfigToolDlg::~LN48ConfigToolDlg() {
  if (g_filterOwner == this) g_filterOwner = nullptr;
}

BOOL LN48ConfigToolDlg::OnInitDialog() {
  // Only the first page is needed for the first frame (see Pages).
  opening_ = true;
  SetIcons();
  ::SetWindowTextW(hwnd(), titleText_.c_str());

  if (HMENU menu = ::GetSystemMenu(hwnd(), FALSE)) {
    const std::wstring resetItem = ui::LoadResString(IDS_RESET_MENU);
    ::InsertMenuW(menu, 0, MF_BYPOSITION | MF_STRING, IDM_FACTORY_RESET, resetItem.c_str());
    ::InsertMenuW(menu, 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  }

  versionDisplay_.Attach(hwnd(), IDC_MAIN_VERSION);
  CreateFonts();
  versionDisplay_.textColor = kVersionColor;
  SetItemText(IDC_MAIN_VERSION, L"");

  const ui::ListView list = UnitList();
  list.DeleteAll();
  SetItemText(IDC_MAIN_SELECTION_LABEL, L"");
  InsertColumns();
  // Matches no row, so the first selection is not taken for a repeat of the unit already shown.
  selectedIndex_ = -1;

  const ui::Tab tabs(hwnd(), IDC_MAIN_TABS);
  tabs.InsertItem(0, ui::LoadResString(IDS_PAGE_NETWORK));
  tabs.InsertItem(1, ui::LoadResString(IDS_PAGE_SERIAL));
  tabs.InsertItem(2, ui::LoadResString(IDS_PAGE_OPTION));
  CreatePage(networkPage_);
  ShowPage(0);

  // Because opening_ is still true, this does not touch Pages(), which would make the other two
  // pages before the first frame.
  ShowNoUnit(true);
  ShowItem(IDC_MAIN_PIN_MONITOR, ui::ProfileGetInt(kPinMonitorValue, 0) != 0);

  // Enter and Esc inside a page belong to the page, as its own dialog keys.
  g_filterOwner = this;
  // The hook covers this thread only. Its owner is set first, so the filter has a window to work
  // with from its first call.
  keyFilter_.Reset(::SetWindowsHookExW(WH_MSGFILTER, &LN48ConfigToolDlg::KeyFilter, nullptr, ::GetCurrentThreadId()));
  opening_ = false;
  ::SetTimer(hwnd(), kCompletePagesTimer, USER_TIMER_MINIMUM, nullptr);
  return TRUE;
}

void LN48ConfigToolDlg::SetIcons() {
  // The window takes the new icons before the old ones are destroyed.
  ui::Icon bigIcon = ProgramIcon(SM_CXICON, SM_CYICON, Dpi());
  ui::Icon smallIcon = ProgramIcon(SM_CXSMICON, SM_CYSMICON, Dpi());
  ::SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon.get()));
  ::SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon.get()));
  largeIcon_ = std::move(bigIcon);
  smallIcon_ = std::move(smallIcon);
}

void LN48ConfigToolDlg::CreateFonts() {
  // Each control takes its new font before the old one is released.
  ui::Font bold = ui::DerivedFont(hwnd(), {11, 600}, Dpi());
  ui::Font apply = ui::DerivedFont(hwnd(), {11, 400}, Dpi());
  ui::Font list = ui::DerivedFont(hwnd(), {10, 400, L"Consolas"}, Dpi());
  ui::SetWindowFont(Item(IDC_MAIN_SEARCH), bold.get());
  ui::SetWindowFont(Item(IDOK), bold.get());
  ui::SetWindowFont(Item(IDC_MAIN_APPLY), apply.get());
  ui::SetWindowFont(Item(IDC_MAIN_UNIT_LIST), list.get());
  boldButtonFont_ = std::move(bold);
  applyButtonFont_ = std::move(apply);
  listFont_ = std::move(list);
  versionDisplay_.SetFont(ui::DerivedFont(hwnd(), {10, 600, L"Consolas"}, Dpi()));
}

void LN48ConfigToolDlg::InsertColumns() {
  const ui::ListView list = UnitList();
  // Both columns start with no width; SizeColumns sets it, here and again after a change of dpi.
  list.InsertColumn(0, ui::LoadResString(IDS_COLUMN_NO), 0);
  list.InsertColumn(1, ui::LoadResString(IDS_COLUMN_MAC), 0);
  SizeColumns();
  list.SetExtendedStyle(list.ExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
}

void LN48ConfigToolDlg::SizeColumns() {
  // Each column: its title's width in the list's font and a padding of
  // 96-dpi pixels.
  const ui::ListView list = UnitList();
  // At 96 dpi a title 20 pixels wide gives a column of 38 pixels.
  list.SetColumnWidth(0, list.StringWidth(ui::LoadResString(IDS_COLUMN_NO)) + Scale(18));
  list.SetColumnWidth(1, list.StringWidth(ui::LoadResString(IDS_COLUMN_MAC)) + Scale(65));
}

void LN48ConfigToolDlg::CreatePage(SettingsPage& page) {
  const ui::Tab tabs(hwnd(), IDC_MAIN_TABS);
  page.CreateModeless(tabs.hwnd());
  PlacePage(page);
  // A new page has no unit to show, so it stays disabled until ShowSelectedUnit enables it.
  page.EnableControls(false);
}

void LN48ConfigToolDlg::CompletePages() {
  if (pagesComplete_ || !hwnd()) return;
  // Set before the work starts, so that a nested call through Pages() returns at once instead of
  // making the pages twice.
  pagesComplete_ = true;
  ::KillTimer(hwnd(), kCompletePagesTimer);
  // Every change to the pages goes through Pages(), which gets here first:
  // what is made now has missed nothing but the no-unit state it starts
  // in, hidden.
  networkPage_.MakeHiddenSettings();
  CreatePage(serialPage_);
  CreatePage(optionPage_);
}

void LN48ConfigToolDlg::PlacePage(SettingsPage& page) {
  const RECT area = ui::Tab(hwnd(), IDC_MAIN_TABS).DisplayRect();
  ::MoveWindow(page.hwnd(), area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
}

void LN48ConfigToolDlg::PlacePages() {
  for (SettingsPage* page : Pages()) PlacePage(*page);
}

// The order matters: the column widths are measured in the list's font, so the new fonts must be
// in place before SizeColumns, and the pages take the new dpi before they are fitted into the tab
// area.
void LN48ConfigToolDlg::OnDpiChanged() {
  SetIcons();
  CreateFonts();
  SizeColumns();
  for (SettingsPage* page : Pages()) page->ChangeDpi(Dpi());
  PlacePages();
}

void LN48ConfigToolDlg::ShowPage(int tab) {
  ui::Tab(hwnd(), IDC_MAIN_TABS).SetCurSel(tab);
  if (tab == 1 || tab == 2) CompletePages();
  // Any index other than 1 or 2 shows the network page, including the -1 a tab control reports
  // when nothing is selected.
  ui::Window(networkPage_.hwnd()).Show(tab != 1 && tab != 2);
  if (!pagesComplete_) return;  // not made yet: hidden, as they start
  ui::Window(serialPage_.hwnd()).Show(tab == 1);
  ui::Window(optionPage_.hwnd()).Show(tab == 2);
}

void LN48ConfigToolDlg::SetUnitControlsEnabled(bool on) {
  const ui::ListView list = UnitList();
  list.Enable(on);
  ui::Window(list.Header()).Enable(on);
  EnableItem(IDC_MAIN_APPLY, on);
  ShowItem(IDC_MAIN_SELECTION_LABEL, on);
  ShowItem(IDC_MAIN_VERSION_FRAME, true);
  EnableItem(IDC_MAIN_VERSION_LABEL, on);
  EnableItem(IDC_MAIN_VERSION, on);
  if (opening_) return;  // the first page starts without a unit (CreatePage)
  for (SettingsPage* page : Pages()) page->EnableControls(on);
}

// The pages are enabled first and loaded last, so whatever LoadSettings does to their controls
// stands. The reset item follows the firmware version of this unit and keeps that state until
// another unit is shown.
void LN48ConfigToolDlg::ShowSelectedUnit(DeviceEntry& entry) {
  ShowItem(IDC_MAIN_APPLY, true);
  SetUnitControlsEnabled(true);
  SetItemText(IDC_MAIN_VERSION, ui::Format(L"%u.%u", entry.fwMajor, entry.fwMinor));
  if (HMENU menu = ::GetSystemMenu(hwnd(), FALSE)) {
    ::EnableMenuItem(menu, IDM_FACTORY_RESET, MF_BYCOMMAND | (FirmwareAllowsReset(entry) ? MF_ENABLED : MF_GRAYED));
  }
  EnableItem(IDC_MAIN_FIRMWARE, true);
  for (SettingsPage* page : Pages()) page->LoadSettings(entry);
}

void LN48ConfigToolDlg::ShowNoUnit(bool disableFirmware) {
  SetUnitControlsEnabled(false);
  SetItemText(IDC_MAIN_VERSION, L"");
  if (disableFirmware) EnableItem(IDC_MAIN_FIRMWARE, false);
}

ProcessOutcome LN48ConfigToolDlg::RunProgress(const ProcessRequest& request, const ProcessTexts& texts) {
  return RunProcess(hwnd(), request, texts);
}

std::optional<std::wstring> LN48ConfigToolDlg::ChooseFirmwareImage() { return ChooseFirmwareFile(hwnd()); }

// selectedIndex_ keeps its value here; ListFoundUnits and DropFoundUnits are the ones that set it
// back to -1.
void LN48ConfigToolDlg::ClearUnitList() {
  for (SettingsPage* page : Pages()) page->EnableControls(false);
  UnitList().DeleteAll();
  g_DeviceTable.Clear();
  SetItemText(IDC_MAIN_SELECTION_LABEL, L"");
  SetItemText(IDC_MAIN_VERSION, L"");
}

bool LN48ConfigToolDlg::ListFoundUnits() {
  const ui::ListView list = UnitList();
  const std::span<const DeviceEntry> found = g_DeviceTable.Units();
  list.Enable(!found.empty());
  if (found.empty()) return false;
  int row = 0;
  // Rows are added in table order, so row n is table position n. The notification handlers pass
  // the row straight to g_DeviceTable.At and depend on this; only the number shown to the user
  // starts at 1.
  for (const DeviceEntry& unit : found) {
    list.InsertItem(row, ui::Format(L"%u", static_cast<unsigned>(row + 1)));
    list.SetItemText(row, 1, mac_text::FormatMacAddress(unit.macAddress));
    ++row;
  }
  SetUnitControlsEnabled(true);
  // Must come before the selection below. With 0 left over from the previous list, OnUnitSelected
  // would take row 0 for the unit already shown and would not load it.
  selectedIndex_ = -1;
  list.SetSelected(0, true);  // the selection handler shows unit 1
  return true;
}

void LN48ConfigToolDlg::DropFoundUnits() {
  g_DeviceTable.Clear();
  selectedIndex_ = -1;
}

// The pages write straight into the record, so when page 1 refuses, page 0 has already stored its
// values. The snapshot takes those back, and the record again holds what it held before the call.
bool LN48ConfigToolDlg::StorePages(DeviceEntry& unit) {
  const RecordSnapshot before(unit);
  int failedPage = 0;
  if (StoreAllPages(unit, true, &failedPage)) return true;
  ShowPage(failedPage);
  before.Restore(unit);
  return false;
}

bool LN48ConfigToolDlg::StoreAllPages(DeviceEntry& entry, bool showMessages, int* failedPage) {
  const auto pages = Pages();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (!pages[i]->StoreSettings(entry, showMessages)) {
      // The index also serves as the tab number in ShowPage, so Pages() must keep the order of the
      // tabs. Pages after the refusing one are not asked.
      if (failedPage) *failedPage = static_cast<int>(i);
      return false;
    }
  }
  return true;
}

// Finds edits by storing the pages silently into the record, comparing it with a snapshot and
// putting the snapshot back, so the record is unchanged either way. Input that a page refuses
// counts as an edit, since it cannot be what was loaded. A position without a unit has no edits,
// so callers may pass -1 and no question is asked.
bool LN48ConfigToolDlg::IsUnitChanged(int position) {
  DeviceEntry* entry = g_DeviceTable.At(position);
  if (!entry) return false;
  const RecordSnapshot before(*entry);
  const bool stored = StoreAllPages(*entry, false, nullptr);
  const bool changed = !stored || before.Differs(*entry);
  before.Restore(*entry);
  return changed;
}

INT_PTR LN48ConfigToolDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SYSCOMMAND:
      // FALSE leaves the system's own items, such as move and minimize, to the default handling.
      return RunCommand(LOWORD(wp), true) ? TRUE : FALSE;
    case WM_RBUTTONDBLCLK:
      OnRightDoubleClick();
      return FALSE;  // default handling follows
    case WM_CLOSE:
      // Handled here because the dialog default turns WM_CLOSE into Cancel, and OnCancel ignores
      // that while the focus is inside a page.
      CloseIfConfirmed(IDOK);
      return TRUE;
    default:
      return ui::Dialog::OnMessage(msg, wp, lp);
  }
}

bool LN48ConfigToolDlg::OnButtonClicked(int id) { return RunCommand(id, false); }

bool LN48ConfigToolDlg::RunCommand(int id, bool fromSystemMenu) {
  for (const auto& command : kCommands) {
    if (command.id == id && command.fromSystemMenu == fromSystemMenu) {
      command.run(*this);
      return true;
    }
  }
  return false;
}

bool LN48ConfigToolDlg::OnNotify(const NMHDR& header, LRESULT& result) {
  if (header.idFrom == IDC_MAIN_UNIT_LIST && header.code == LVN_ITEMCHANGING) {
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    // Only gaining the selection can be refused; losing it or moving the focus passes. TRUE as the
    // result of LVN_ITEMCHANGING forbids the change.
    const bool refused = (change.uNewState & LVIS_SELECTED) && !g_DeviceTable.At(change.iItem);
    result = refused ? TRUE : FALSE;
    return true;
  }
  if (header.idFrom == IDC_MAIN_UNIT_LIST && header.code == LVN_ITEMCHANGED) {
    const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
    // Only a row that has just become selected.
    if ((change.uNewState & LVIS_SELECTED) && !(change.uOldState & LVIS_SELECTED)) OnUnitSelected(change.iItem);
    result = 0;
    return true;
  }
  if (header.idFrom == IDC_MAIN_TABS && header.code == TCN_SELCHANGE) {
    ShowPage(ui::Tab(hwnd(), IDC_MAIN_TABS).CurSel());
    result = 0;
    return true;
  }
  return false;
}

void LN48ConfigToolDlg::OnUnitSelected(int position) {
  DeviceEntry* entry = g_DeviceTable.At(position);
  if (!entry || position == selectedIndex_) return;
  // selectedIndex_ still names the unit being left, whose edits are in the pages. The check
  // restores that unit's record, so answering yes drops the edits simply by loading the other unit
  // over them.
  if (IsUnitChanged(selectedIndex_)) {
    // Going from row 0 to row 2 puts 1, 3 and 1 into the text.
    const std::wstring question = ui::Format(ui::LoadResString(IDS_SELECT_CHANGED).c_str(), selectedIndex_ + 1,
                                             position + 1, selectedIndex_ + 1);
    // The list has already moved its selection, so a refusal has to move it back. That waits for a
    // timer, outside this notification. selectedIndex_ stays as it was, so the reselection returns
    // early above and the edits in the pages are not overwritten.
    if (ui::ShowMessage(question, MB_YESNO | MB_ICONWARNING) != IDYES) {
      ::SetTimer(hwnd(), kReselectTimer, kReselectDelayMs, nullptr);
      return;
    }
  }
  SetItemText(IDC_MAIN_SELECTION_LABEL, ui::Format(ui::LoadResString(IDS_SELECTED_NO).c_str(), position + 1));
  ShowSelectedUnit(*entry);
  // Set only after the unit is loaded, since everything above needs the old position.
  selectedIndex_ = position;
}

bool LN48ConfigToolDlg::OnTimer(UINT_PTR id) {
  if (id == kCompletePagesTimer) {
    CompletePages();
    return true;
  }
  if (id != kReselectTimer) return false;
  OnReselectTimer();
  return true;
}

// A window timer repeats until it is killed, so it is stopped first to act once.
void LN48ConfigToolDlg::OnReselectTimer() {
  ::KillTimer(hwnd(), kReselectTimer);
  const ui::ListView list = UnitList();
  // The list may have been emptied or refilled during the delay, so the row is checked again.
  if (selectedIndex_ >= 0 && selectedIndex_ < list.Count()) {
    list.SetSelected(selectedIndex_, true);
    list.Send(LVM_ENSUREVISIBLE, static_cast<WPARAM>(selectedIndex_), FALSE);
    list.Focus();
  }
}

// `code` becomes the result of the modal run. Without edits the window closes without a question.
void LN48ConfigToolDlg::CloseIfConfirmed(INT_PTR code) {
  if (IsUnitChanged(selectedIndex_)) {
    if (ui::ShowMessage(ui::LoadResString(IDS_CLOSE_CHANGED), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  }
  EndDialog(code);
}

bool LN48ConfigToolDlg::MayDropEdits() {
  if (!IsUnitChanged(selectedIndex_)) return true;
  const std::wstring question =
      ui::Format(ui::LoadResString(IDS_SEARCH_CHANGED).c_str(), selectedIndex_ + 1, selectedIndex_ + 1);
  return ui::ShowMessage(question, MB_YESNO | MB_ICONWARNING) == IDYES;
}

void LN48ConfigToolDlg::OnOK() { CloseIfConfirmed(IDOK); }

void LN48ConfigToolDlg::OnCancel() {
  // Esc on a control of the main window itself closes, asking first as 終了
  // does; inside a page the page keeps the key (see KeyFilter).
  if (PageHolding(::GetFocus())) return;
  CloseIfConfirmed(IDCANCEL);
}

void LN48ConfigToolDlg::OnDestroy() {
  ::KillTimer(hwnd(), kReselectTimer);
  ::KillTimer(hwnd(), kCompletePagesTimer);
}

void LN48ConfigToolDlg::OnRightDoubleClick() {
  // The count is not reset, so the double clicks need not follow each other closely. From the
  // sixth on, each one reveals the settings again, provided MaskSetting was on at start-up.
  ++unmaskClickCount_;
  if (unmaskClickCount_ >= kUnmaskClicksNeeded && g_MaskSetting) {
    g_ShowHiddenSettings = 1;
    for (SettingsPage* page : Pages()) page->ApplyHiddenSettings();
  }
}

// Returns the page that is `window` or contains it at any depth. A null window, which GetFocus
// gives when no window of this thread has the focus, belongs to no page.
HWND LN48ConfigToolDlg::PageHolding(HWND window) {
  for (SettingsPage* page : Pages()) {
    if (page->hwnd() && window && (window == page->hwnd() || ::IsChild(page->hwnd(), window))) return page->hwnd();
  }
  return nullptr;
}

LRESULT CALLBACK LN48ConfigToolDlg::KeyFilter(int code, WPARAM wp, LPARAM lp) {
  // A failed filter leaves the key to the dialog's own handling.
  const bool taken = CallbackBarrier(
      "the main window's key filter",
      [&] {
        // The hook is also called for menus and scroll bars; those messages pass on untouched.
        if (code != MSGF_DIALOGBOX || !g_filterOwner) return false;
        MSG* msg = reinterpret_cast<MSG*>(lp);
        const bool dialogKey = (msg->message == WM_KEYDOWN || msg->message == WM_CHAR) &&
                               (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE);
        if (!dialogKey) return false;
        // Keys meant for a message box or another dialog on this thread are in no page, so they go
        // on to their own dialog.
        const HWND page = g_filterOwner->PageHolding(msg->hwnd);
        // Handing the key to the page makes Enter press the page's default button and Esc reach
        // the page's Cancel, not those of the main window.
        return page && ::IsDialogMessageW(page, msg);
      },
      [] { return false; });
  // A non-zero result tells the dialog loop that the message is finished; otherwise the main
  // window would handle the same key again.
  return taken ? 1 : ::CallNextHookEx(nullptr, code, wp, lp);
}
