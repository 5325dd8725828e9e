// The apply-settings command: stores the pages into the selected unit's
// record and writes it to the unit.
#include "app/commands.h"
#include "dialogs/progress_dialog.h"
#include "resources/resource.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui/wait_cursor.h"

void OnApplySettings(CommandHost& host) {
  DeviceEntry* entry = SelectedUnitOrWarn(host);
  if (!entry || !host.StorePages(*entry)) return;

  const bool written = RunProcess(host.Owner(), request::Write{entry},
                                  {ui::LoadResString(IDS_SETTINGS_WRITING), ui::LoadResString(IDS_PLEASE_WAIT)})
                           .Done();
  if (!written) {
    ui::ShowMessage(ui::LoadResString(IDS_SETTINGS_FAILED), MB_OK | MB_ICONWARNING);
  } else {
    ui::ShowMessage(ui::LoadResString(IDS_SETTINGS_WRITTEN), MB_OK | MB_ICONINFORMATION);
  }
  {
    ui::WaitCursor waitCursor;
    ::Sleep(written ? 500 : 1000);
  }
  host.ShowUnit(*entry);
}
