// What `set` and `apply` share once a unit is found: its edits written into
// its row with the changes they make (old -> new), the write checked against
// the unit's answer, and what a write that did not succeed means.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/record_view.h"
#include "protocol/stop_token.h"

// Writes the checked edits into the unit's row (ApplyEdits) and returns the
// fields whose value they change, [{"field", "old", "new"}], passwords
// masked. An empty list means the record stays as it is. `warnings` gets
// what the new addresses bring (cli/address_warnings.h).
Json EditUnit(const Edits& edits, DeviceEntry& unit, std::vector<std::string>* warnings = nullptr);
// "field: old -> new" lines.
std::string ChangeLines(const Json& changes);

// A settings write of the unit's row. The unit answers with the record it
// holds afterwards (now in the row): a write is done only when that answer
// holds every writable value sent.
struct CheckedWrite {
  std::int32_t result;  // WriteSettings_LN48's
  Json kept;            // [{"field", "sent", "now"}]: the values the unit kept, passwords masked
  bool Taken() const { return result == 0 && kept.empty(); }
};
CheckedWrite WriteChecked(DeviceEntry& unit, StopToken stop);
// Why a write did not take, for the unit `mac`: no sure answer (result not
// kResultOk), or the values the unit kept.
std::string WriteFailure(const CheckedWrite& write, const MacAddress& mac);
