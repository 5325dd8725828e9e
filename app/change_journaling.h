// The desktop tool journals every change it makes to a unit (a settings
// write, a factory reset, a firmware transfer) in the change journal ln48r
// shares (journal/change_record.h), silently: no window or text of the
// tool changes, and a journal that cannot be written is traced while the
// tool goes on, since its job comes first.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dialogs/progress_dialog.h"
#include "journal/change_record.h"
#include "protocol/device_config_block.h"

class DesktopChange {
public:
  // Writes the intent of `action` on the unit `mac`, heard as `unit` (null
  // when the list does not hold it), whose record was `before`.
  DesktopChange(const char* action, const MacAddress& mac, const DeviceEntry* unit, Bytes before,
                std::optional<JournalFirmware> firmware = {});
  // Writes the outcome as the progress dialog ended, with the record the
  // unit answered with for a write. A write whose answer does not hold the
  // `kept` fields as `sent` had them ends "kept", naming them.
  void End(const ProcessOutcome& outcome, Bytes after = {}, const std::vector<const rec::Field*>& kept = {},
           std::optional<DeviceConfigBlock> sent = {});

private:
  ChangeRecord record_;
};
