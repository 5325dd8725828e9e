// The search command: asks for the password (or takes the last search's),
// runs the discovery under the progress dialog and lists the units found.
#include "app/main_window.h"
#include "dialogs/password_dialog.h"
#include "dialogs/progress_dialog.h"
#include "protocol/discovery.h"
#include "resources/resource.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui/wait_cursor.h"

namespace {

constexpr COLORREF kPasswordBack = RGB(104, 120, 92);

std::string FormattedPassword(const std::string& text) {
  std::uint8_t bytes[kSearchPasswordLength];
  FormatSearchPassword(text.c_str(), bytes);
  return std::string(bytes, bytes + kSearchPasswordLength);
}

}  // namespace

void LN48ConfigToolDlg::OnSearch() {
  lastSearchPassword_.clear();
  DlgPassword dialog;
  dialog.backColor = kPasswordBack;
  if (dialog.DoModal(hwnd()) != IDOK) return;
  SearchWith(FormattedPassword(dialog.enteredPassword));
}

void LN48ConfigToolDlg::SearchAgain() {
  if (lastSearchPassword_.size() == kSearchPasswordLength) {
    SearchWith(lastSearchPassword_);
  } else {
    OnSearch();
  }
}

void LN48ConfigToolDlg::SearchWith(std::string password) {
  ClearUnitList();

  ui::WaitCursor waitCursor;
  DlgProcess runner;
  runner.processKind = ProcessKind::Search;
  runner.msg1Text = ui::LoadResString(IDS_SEARCHING);
  runner.msg2Text = ui::LoadResString(IDS_PLEASE_WAIT);
  runner.passwordText = password;
  runner.DoModal(hwnd());

  const ui::ListView list = UnitList();
  if (runner.result != 0) {
    // A scan that failed part-way may have recorded units; they are not
    // listed, so no command may reach them through an old selection.
    g_DeviceTable.Clear();
    selectedIndex_ = -1;
    ShowNoUnit(false);
    return;
  }
  const std::span<const DeviceEntry> found = g_DeviceTable.Units();
  if (found.empty()) {
    list.Enable(false);
    ui::ShowMessage(L"デバイスは見つかりません", MB_OK);
    ShowNoUnit();
    return;
  }

  list.Enable(true);
  int row = 0;
  for (const DeviceEntry& unit : found) {
    const MacAddress& mac = unit.macAddress;
    list.InsertItem(row, ui::Format(L"%u", static_cast<unsigned>(row + 1)));
    list.SetItemText(row, 1, ui::Format(L"%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]));
    ++row;
  }
  SetUnitControlsEnabled(true);
  selectedIndex_ = -1;
  list.SetSelected(0, true);  // the selection handler shows unit 1
  lastSearchPassword_ = password;
}
