// The search command: asks for the password, runs the discovery under the
// progress dialog and lists the units found.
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
  std::string password;
  if (reuseLastPassword && lastSearchPassword.size() == kSearchPasswordLength) {
    password = lastSearchPassword;
    reuseLastPassword = false;
  } else {
    lastSearchPassword.clear();
    DlgPassword dialog;
    dialog.backColor = kPasswordBack;
    if (dialog.DoModal(hwnd()) != IDOK) return;
    password = FormattedPassword(dialog.enteredPassword);
  }

  for (SettingsPage* page : Pages()) page->EnableControls(false);
  const ui::ListView list = UnitList();
  list.DeleteAll();
  g_DeviceTable.unitCount = 0;
  ::SetDlgItemTextW(hwnd(), IDC_MAIN_SELECTION_LABEL, L"");
  ::SetDlgItemTextW(hwnd(), IDC_MAIN_VERSION, L"");

  ui::WaitCursor waitCursor;
  DlgProcess runner;
  runner.processKind = ProcessKind::Search;
  runner.msg1Text = ui::LoadResString(IDS_SEARCHING);
  runner.msg2Text = ui::LoadResString(IDS_PLEASE_WAIT);
  runner.passwordText = password;
  runner.target = &g_DeviceTable.entries[0];
  runner.DoModal(hwnd());

  if (runner.result != 0) {
    // A scan that failed part-way may have recorded units; they are not
    // listed, so no command may reach them through an old selection.
    g_DeviceTable.unitCount = 0;
    selectedIndex = -1;
    ShowNoUnit(false);
    return;
  }
  if (g_DeviceTable.unitCount == 0) {
    list.Enable(false);
    ui::ShowMessage(L"デバイスは見つかりません", MB_OK);
    ShowNoUnit();
    return;
  }

  list.Enable(true);
  for (int i = 0; i < g_DeviceTable.unitCount; ++i) {
    const MacAddress& mac = g_DeviceTable.entries[static_cast<std::size_t>(i)].macAddress;
    list.InsertItem(i, ui::Format(L"%u", static_cast<unsigned>(i + 1)));
    list.SetItemText(i, 1, ui::Format(L"%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]));
  }
  SetUnitControlsEnabled(true);
  selectedIndex = -1;
  list.SetSelected(0, true);  // the selection handler shows unit 1
  lastSearchPassword = password;
}
