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
  if (const DeviceEntry* selected = window.SelectedEntry()) dialog.targetMac = selected->macAddress;
  if (dialog.DoModal(window.hwnd()) != IDOK) return;
  const auto& mac = dialog.targetMac;
  if (ui::ShowMessage(WithMac(IDS_RESET_CONFIRM, mac), MB_YESNO | MB_DEFBUTTON2 | MB_ICONINFORMATION) != IDYES) {
    return;
  }

  ui::WaitCursor wait;
  window.ClearUnitList();
  window.ShowNoUnit();
  window.ForgetSearchPassword();

  DlgProcess runner;
  runner.processKind = ProcessKind::FactoryReset;
  runner.resetMac = mac;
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
