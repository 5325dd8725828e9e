// The apply-settings command: stores the pages into the selected unit's
// record and writes it to the unit. Written means the unit's answer holds
// every value sent; the values it kept are named.
#include <string>
#include <vector>

#include "app/change_journaling.h"
#include "app/commands.h"
#include "dialogs/progress_dialog.h"
#include "protocol/field_values.h"
#include "protocol/result_codes.h"
#include "resources/resource.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui/wait_cursor.h"

namespace {

// A field's name or value text (printable ASCII) for a message.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// "field: sent → now" lines of the fields the unit kept; passwords masked.
std::wstring KeptLines(const std::vector<const rec::Field*>& kept, const DeviceConfigBlock& sent,
                       const DeviceConfigBlock& now) {
  std::wstring lines;
  for (const rec::Field* f : kept) {
    lines += Wide(std::string(f->name)) + L": " + Wide(FieldValueText(*f, sent, false)) + L" → " +
             Wide(FieldValueText(*f, now, false)) + L"\n";
  }
  return lines;
}

}  // namespace

void OnApplySettings(CommandHost& host) {
  DeviceEntry* entry = SelectedUnitOrWarn(host);
  if (!entry) return;
  Bytes before = RecordOf(*entry);
  if (!host.StorePages(*entry)) return;
  Bytes sent = RecordOf(*entry);

  DesktopChange change("write", entry->macAddress, entry, std::move(before));
  const ProcessOutcome outcome = host.RunProgress(request::Write{entry},
                                                  {ui::LoadResString(IDS_SETTINGS_WRITING), ui::LoadResString(IDS_PLEASE_WAIT)});
  // After a write the record is the unit's answer: what it holds now.
  const DeviceConfigBlock sentBlock(sent.data());
  const std::vector<const rec::Field*> kept =
      outcome.Done() ? DifferingWritableFields(sentBlock, entry->Config()) : std::vector<const rec::Field*>{};
  change.End(outcome, RecordOf(*entry), kept, sentBlock);
  const bool written = outcome.Done() && kept.empty();
  if (written) {
    ui::ShowMessage(ui::LoadResString(IDS_SETTINGS_WRITTEN), MB_OK | MB_ICONINFORMATION);
  } else if (outcome.Done()) {
    ui::ShowMessage(ui::ReplacePercentS(ui::LoadResString(IDS_SETTINGS_KEPT), KeptLines(kept, sentBlock, entry->Config())),
                    MB_OK | MB_ICONWARNING);
  } else if (outcome.result == kResultStopped) {
    ui::ShowMessage(ui::LoadResString(IDS_SETTINGS_STOPPED), MB_OK | MB_ICONWARNING);
  } else {
    ui::ShowMessage(ui::LoadResString(IDS_SETTINGS_FAILED), MB_OK | MB_ICONWARNING);
  }
  {
    ui::WaitCursor waitCursor;
    ::Sleep(written ? 500 : 1000);
  }
  host.ShowUnit(*entry);
}
