// The apply-settings command: stores the pages into the selected unit's
// record and writes it to the unit.
#include "app/change_journaling.h"
#include "app/commands.h"
#include "dialogs/progress_dialog.h"
#include "resources/resource.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui/wait_cursor.h"

void OnApplySettings(CommandHost& host) {
  DeviceEntry* entry = SelectedUnitOrWarn(host);
  if (!entry) return;
  Bytes before = RecordOf(*entry);
  if (!host.StorePages(*entry)) return;

  DesktopChange change("write", entry->macAddress, entry, std::move(before));
  const ProcessOutcome outcome = RunProcess(host.Owner(), request::Write{entry},
                                            {ui::LoadResString(IDS_SETTINGS_WRITING), ui::LoadResString(IDS_PLEASE_WAIT)});
  change.End(outcome, RecordOf(*entry));  // the record the unit answered with
  const bool written = outcome.Done();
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
