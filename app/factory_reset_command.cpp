// The factory reset command of the main window's system menu: asks for the
// unit's MAC address, confirms, empties the list and resets the unit by
// broadcast under the progress dialog.
#include "app/change_journaling.h"
#include "app/commands.h"
#include "dialogs/factory_reset_dialog.h"
#include "dialogs/progress_dialog.h"
#include "protocol/result_codes.h"
#include "resources/resource.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui/wait_cursor.h"

namespace {

constexpr DWORD kAfterResetPauseMs = 5000;

// A string of the table with the six address bytes put in.
std::wstring WithMac(UINT id, const MacAddress& mac) {
  return ui::Format(ui::LoadResString(id).c_str(), mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

}  // namespace

void OnFactoryReset(CommandHost& host) {
  DlgFactoryReset dialog;
  const DeviceEntry* selected = host.SelectedUnit();
  if (selected) dialog.targetMac = selected->macAddress;
  if (dialog.DoModal(host.Owner()) != IDOK) return;
  const MacAddress mac = dialog.targetMac;
  if (ui::ShowMessage(WithMac(IDS_RESET_CONFIRM, mac), MB_YESNO | MB_DEFBUTTON2 | MB_ICONINFORMATION) != IDYES) {
    return;
  }

  // The record before the reset, when the unit reset is the one the list
  // shows (the list is emptied next).
  const DeviceEntry* heard = selected && selected->macAddress == mac ? selected : nullptr;
  DesktopChange change("reset", mac, heard, heard ? RecordOf(*heard) : Bytes{});
  ui::WaitCursor wait;
  host.ClearUnitList();
  host.ShowNoUnit(true);
  host.ForgetSearchPassword();

  const ProcessOutcome outcome = host.RunProgress(request::Reset{mac},
                                                  {ui::LoadResString(IDS_RESET_RUNNING), ui::LoadResString(IDS_PLEASE_WAIT)});
  change.End(outcome);
  if (outcome.result == kResultStopped) {
    // The request went out: the unit may have taken it before the stop.
    ui::ShowMessage(ui::LoadResString(IDS_RESET_STOPPED), MB_OK | MB_ICONWARNING);
  } else if (!outcome.Done()) {
    ui::ShowMessage(WithMac(IDS_RESET_FAILED, mac), MB_OK | MB_ICONWARNING);
  } else {
    ui::ShowMessage(ui::LoadResString(IDS_RESET_DONE), MB_OK | MB_ICONINFORMATION);
  }
  // The progress dialog and the box have put the arrow back.
  ui::WaitCursor pause;
  ::Sleep(kAfterResetPauseMs);
}
