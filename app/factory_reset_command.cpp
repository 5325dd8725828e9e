#include "app/factory_reset_command.h"

#include "app/main_window.h"
#include "dialogs/factory_reset_dialog.h"
#include "dialogs/progress_dialog.h"
#include "resources/resource.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui/wait_cursor.h"

namespace {

constexpr DWORD kAfterResetPauseMs = 5000;

// A string of the table with the six address bytes put in.
std::wstring WithMac(UINT id, const std::array<std::uint8_t, 6>& mac) {
  return ui::Format(ui::LoadResString(id).c_str(), mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

}  // namespace

void RunFactoryReset(LN48ConfigToolDlg& window) {
  DlgFactoryReset dialog;
  const int selected = window.selectedIndex;
  if (selected >= 0 && selected < g_DeviceTable.unitCount) {
    dialog.targetMac = g_DeviceTable.entries[static_cast<std::size_t>(selected)].macAddress;
  }
  if (dialog.DoModal(window.hwnd()) != IDOK) return;
  const auto& mac = dialog.targetMac;
  if (ui::ShowMessage(WithMac(IDS_RESET_CONFIRM, mac), MB_YESNO | MB_DEFBUTTON2 | MB_ICONINFORMATION) != IDYES) {
    return;
  }

  ui::WaitCursor wait;
  for (SettingsPage* page : window.Pages()) page->EnableControls(false);
  window.UnitList().DeleteAll();
  // The rows' records stay until the next search or the end of the program.
  g_DeviceTable.unitCount = 0;
  ::SetDlgItemTextW(window.hwnd(), IDC_MAIN_SELECTION_LABEL, L"");
  ::SetDlgItemTextW(window.hwnd(), IDC_MAIN_VERSION, L"");
  window.ShowNoUnit();
  // The next search asks for the password again.
  window.reuseLastPassword = false;
  window.lastSearchPassword.clear();

  DlgProcess runner;
  runner.processKind = ProcessKind::FactoryReset;
  runner.resetMac = mac;
  runner.target = &g_DeviceTable.entries[0];
  runner.msg1Text = ui::LoadResString(IDS_RESET_RUNNING);
  runner.msg2Text = ui::LoadResString(IDS_PLEASE_WAIT);
  runner.DoModal(window.hwnd());

  if (runner.result != 0) {
    ui::ShowMessage(WithMac(IDS_RESET_FAILED, mac), MB_OK | MB_ICONWARNING);
  } else {
    ui::ShowMessage(ui::LoadResString(IDS_RESET_DONE), MB_OK | MB_ICONINFORMATION);
  }
  // The progress dialog and the box have put the arrow back.
  ui::WaitCursor pause;
  ::Sleep(kAfterResetPauseMs);
}
