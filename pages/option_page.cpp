/*
 * Moves two timers and two passwords between a device record and the dialog's controls, and keeps
 * the connection password's controls in step with their check box. LoadSettings fills the
 * controls; StoreSettings reads them back, search password first and keep-alive interval last, and
 * stops at the first refused field. Enabled state links the two halves: EnableControls,
 * SetServerMode and the check box decide what is enabled, and StoreSettings passes over disabled
 * boxes. OnInitDialog has to run first, since it reads the mask characters that ShowCharacters
 * later puts back.
 */
#include "pages/option_page.h"

#include "diagnostics/debug_trace.h"
#include "pages/field_reading.h"
#include "resources/resource.h"
#include "ui/controls.h"
#include "ui/strings.h"

namespace {

constexpr COLORREF kNoteColor = RGB(0x00, 0xA0, 0xFF);

constexpr wchar_t kSearchPasswordMessage[] =
    L"[%s]－「検索パスワード」の一文字目をスペースとすることはできません。\n（スペースのみであれば問題ありません）";
constexpr wchar_t kConnectPasswordMessage[] =
    L"[%s]－「接続時パスワード」の一文字目をスペースとすることはできません。\n（スペースのみであれば問題ありません）";
constexpr wchar_t kDisconnectMessage[] = L"[%s]－「切断までの時間」（秒）の指定が無効または範囲外です。";
constexpr wchar_t kKeepAliveMessage[] = L"[%s]－「keep-alive 送信間隔」（秒）の指定が無効または範囲外です。";

}  // namespace

DlgOption::DlgOption() : SettingsPage(IDD_OPTION, IDS_PAGE_OPTION) {}

BOOL DlgOption::OnInitDialog() {
  DebugTrace(L"=== DlgOption::OnInitDialog() ===\n");
  const ui::Edit search(hwnd(), IDC_OPT_SEARCH_PW);
  const ui::Edit connect(hwnd(), IDC_OPT_CONNECT_PW);
  search.SetText(L"");
  connect.SetText(L"");
  search.SetLimit(rec::kSearchPassword.width);
  connect.SetLimit(rec::kConnectPassword.width);
  // Read while the boxes still mask their text: once ShowCharacters has set the character to 0,
  // the control can no longer tell what it was.
  searchMaskChar_ = search.PasswordChar();
  connectMaskChar_ = connect.PasswordChar();
  SetItemText(IDC_OPT_KEEPALIVE_NOTE, ui::LoadResString(IDS_KEEPALIVE_NOTE));
  SetItemText(IDC_OPT_DISCONNECT_NOTE, ui::LoadResString(IDS_DISCONNECT_NOTE));

  CreateFonts();

  disconnectRange_.Attach(hwnd(), IDC_OPT_DISCONNECT_RANGE);
  keepAliveRange_.Attach(hwnd(), IDC_OPT_KEEPALIVE_RANGE);
  disconnectNote_.Attach(hwnd(), IDC_OPT_DISCONNECT_NOTE);
  keepAliveNote_.Attach(hwnd(), IDC_OPT_KEEPALIVE_NOTE);
  disconnectRange_.textColor = kRangeColor;
  keepAliveRange_.textColor = kRangeColor;
  disconnectNote_.textColor = kNoteColor;
  keepAliveNote_.textColor = kNoteColor;

  // Takes the flag as it stands now, so a page made after the flag became 1 shows the connection
  // password at once.
  ApplyHiddenSettings();
  return TRUE;
}

// Runs at creation and again from OnDpiChanged, deriving the font anew from the current DPI each
// time.
void DlgOption::CreateFonts() {
  ui::Font font = ui::DerivedFont(hwnd(), {11, 600}, Dpi());
  for (int id : {IDC_OPT_SEARCH_PW, IDC_OPT_CONNECT_PW}) ui::SetWindowFont(Item(id), font.get());
  font_ = std::move(font);  // released once the fields hold the new one
}

// Changes visibility only, never the enabled state. StoreSettings looks at both before it writes
// the connection password.
void DlgOption::ApplyHiddenSettings() {
  const bool show = g_ShowHiddenSettings == 1;
  for (int id : {IDC_OPT_CONNECT_PW_GROUP, IDC_OPT_CONNECT_PW_ENABLED, IDC_OPT_CONNECT_PW_LABEL,
                 IDC_OPT_CONNECT_PW, IDC_OPT_CONNECT_PW_SHOW})
    ShowItem(id, show);
}

void DlgOption::EnableControls(bool enable) {
  for (int id : {IDC_OPT_DISCONNECT_LABEL, IDC_OPT_DISCONNECT, IDC_OPT_DISCONNECT_RANGE, IDC_OPT_DISCONNECT_NOTE,
                 IDC_OPT_KEEPALIVE_LABEL, IDC_OPT_KEEPALIVE, IDC_OPT_KEEPALIVE_RANGE, IDC_OPT_KEEPALIVE_NOTE,
                 IDC_OPT_SEARCH_PW_LABEL, IDC_OPT_SEARCH_PW, IDC_OPT_SEARCH_PW_SHOW, IDC_OPT_CONNECT_PW_ENABLED})
    EnableItem(id, enable);
  // The three dependent controls need the tick as well as `enable`: with `enable` true and the box
  // clear they stay disabled. The operation mode is not looked at here, so SetServerMode(false)
  // has to come after EnableControls(true) to keep its effect.
  EnablePasswordControls(enable && IsChecked(IDC_OPT_CONNECT_PW_ENABLED));
}

void DlgOption::EnablePasswordControls(bool on) {
  for (int id : {IDC_OPT_CONNECT_PW_LABEL, IDC_OPT_CONNECT_PW, IDC_OPT_CONNECT_PW_SHOW}) EnableItem(id, on);
}

// Leaves the tick itself alone, so going back to TCP Server mode enables the three controls again
// if the box was ticked before.
void DlgOption::SetServerMode(bool tcpServer) {
  EnableItem(IDC_OPT_CONNECT_PW_ENABLED, tcpServer);
  EnablePasswordControls(tcpServer && IsChecked(IDC_OPT_CONNECT_PW_ENABLED));
}

void DlgOption::FocusConnectPasswordIfShown() {
  // A hidden field (hidden settings off, or another tab in front) must not
  // take the keyboard: the user would type into it unseen, and Enter and
  // Esc would no longer reach the main window.
  const HWND edit = Item(IDC_OPT_CONNECT_PW);
  // IsWindowVisible also looks at the parent windows, so it is false for a shown edit box on a
  // hidden page.
  if (::IsWindowVisible(edit)) ::SetFocus(edit);
}

void DlgOption::ShowCharacters(int editId, int boxId, wchar_t maskChar) {
  const ui::Edit edit(hwnd(), editId);
  // A password character of 0 makes an edit box show plain text. The control does not repaint by
  // itself after this change, hence the forced redraw below.
  edit.SetPasswordChar(IsChecked(boxId) ? 0 : maskChar);
  ::RedrawWindow(edit.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
  // The click left the focus on the check box; this returns it to the text being typed.
  edit.Focus();
}

bool DlgOption::OnButtonClicked(int id) {
  switch (id) {
  case IDC_OPT_SEARCH_PW_SHOW:
    ShowCharacters(IDC_OPT_SEARCH_PW, IDC_OPT_SEARCH_PW_SHOW, searchMaskChar_);
    return true;
  case IDC_OPT_CONNECT_PW_SHOW:
    ShowCharacters(IDC_OPT_CONNECT_PW, IDC_OPT_CONNECT_PW_SHOW, connectMaskChar_);
    return true;
  case IDC_OPT_CONNECT_PW_ENABLED: {
    const bool ticked = IsChecked(IDC_OPT_CONNECT_PW_ENABLED);
    EnablePasswordControls(ticked);
    if (ticked) FocusConnectPasswordIfShown();
    return true;
  }
  default:
    return false;
  }
}

void DlgOption::LoadSettings(DeviceEntry& entry) {
  DeviceConfigBlock record = entry.Config();
  SetItemText(IDC_OPT_DISCONNECT, fields::DecimalText(record.Word(rec::kDisconnectTime)));
  SetItemText(IDC_OPT_KEEPALIVE, fields::DecimalText(record.Word(rec::kKeepAliveInterval)));
  LoadText(record, rec::kSearchPassword, IDC_OPT_SEARCH_PW);
  LoadText(record, rec::kConnectPassword, IDC_OPT_CONNECT_PW);
  const bool enabled = record.Flag(rec::kConnectPasswordEnabled);
  SetChecked(IDC_OPT_CONNECT_PW_ENABLED, enabled);
  // Follows the record's flag alone, not the operation mode, so a SetServerMode call made after
  // loading has the last word.
  EnablePasswordControls(enabled);
  if (enabled) FocusConnectPasswordIfShown();
}

bool DlgOption::StorePassword(const rec::Field& field, int editId, const wchar_t* message, DeviceEntry& entry,
                              bool showMessages) {
  // An unchanged text returns before ReadTextField sees it, so a password that came with the
  // record cannot be refused for a rule it breaks. Only edited text is checked and written.
  if (TextUntouched(entry.Config(), field, editId)) return true;
  const std::optional<std::string> password = fields::ReadTextField(field, ItemText(editId));
  if (!password) return Refuse(message, editId, true, showMessages);
  entry.Config().SetText(field, *password);
  return true;
}

bool DlgOption::StoreSettings(DeviceEntry& entry, bool showMessages) {
  DeviceConfigBlock record = entry.Config();
  if (IsItemEnabled(IDC_OPT_SEARCH_PW) &&
      !StorePassword(rec::kSearchPassword, IDC_OPT_SEARCH_PW, kSearchPasswordMessage, entry, showMessages))
    return false;

  // The connection password counts only while its box is on the screen.
  if (ui::Window(hwnd(), IDC_OPT_CONNECT_PW_ENABLED).IsVisible() && IsItemEnabled(IDC_OPT_CONNECT_PW_ENABLED)) {
    if (IsChecked(IDC_OPT_CONNECT_PW_ENABLED)) {
      // Written before the password is checked: if the password is then refused, the flag stays
      // set in the record beside the old password.
      record.SetFlag(rec::kConnectPasswordEnabled, true);
      if (IsItemEnabled(IDC_OPT_CONNECT_PW) &&
          !StorePassword(rec::kConnectPassword, IDC_OPT_CONNECT_PW, kConnectPasswordMessage, entry, showMessages))
        return false;
    } else {
      // Clears the flag only. The record keeps its password, and text typed into the box is not
      // written.
      record.SetFlag(rec::kConnectPasswordEnabled, false);
    }
  }

  // A disabled box is no error: it is skipped unread and the record keeps its number.
  if (IsItemEnabled(IDC_OPT_DISCONNECT) &&
      !StoreNumber(record, rec::kDisconnectTime, IDC_OPT_DISCONNECT, kDisconnectMessage, showMessages))
    return false;
  if (IsItemEnabled(IDC_OPT_KEEPALIVE) &&
      !StoreNumber(record, rec::kKeepAliveInterval, IDC_OPT_KEEPALIVE, kKeepAliveMessage, showMessages))
    return false;
  return true;
}
