// What `set` and `apply` share once a unit is found: its edits written into
// its row with the changes they make (old -> new), and what a settings write
// that did not succeed means.
#pragma once

#include <cstdint>
#include <string>

#include "cli/record_view.h"

// Writes the checked edits into the unit's row (ApplyEdits) and returns the
// fields whose value they change, [{"field", "old", "new"}], passwords
// masked. An empty list means the record stays as it is.
Json EditUnit(const Edits& edits, DeviceEntry& unit);
// "field: old -> new" lines.
std::string ChangeLines(const Json& changes);
// Why WriteSettings_LN48 ending with `result` (not kResultOk) wrote nothing
// sure, for the unit `mac`.
std::string WriteFailure(std::int32_t result, const MacAddress& mac);
