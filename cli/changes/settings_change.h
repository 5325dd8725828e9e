// What `set` and `apply` share once a unit is found: its edits written into
// its row with the changes they make (old -> new), the write checked against
// the unit's answer, and what a write that did not succeed means.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "cli/changes/change_record.h"
#include "cli/units/record_view.h"
#include "protocol/stop_token.h"

// Writes the checked edits into the unit's row (ApplyEdits) and returns the
// fields whose value they change, [{"field", "old", "new"}], passwords
// masked. An empty list means the record stays as it is. `warnings` gets
// what the new addresses bring (cli/address_warnings.h).
Json EditUnit(const Edits& edits, DeviceEntry& unit, std::vector<std::string>* warnings = nullptr);
// The writable fields whose values differ between two records,
// [{"field", first: ..., second: ...}], passwords masked unless shown.
Json WritableDifferences(DeviceConfigBlock a, DeviceConfigBlock b, const char* first, const char* second,
                         bool showPasswords = false);
// Whether the changes of EditUnit give the unit another localIp.
bool MovesAddress(const Json& changes);
// What another writer (the desktop tool, another computer) changed between
// the record `then` a change was made on and the record `now` the unit holds
// when the change is about to be sent: the writable fields, [{"field",
// "then", "now"}], passwords masked. Empty when nothing came in between.
Json ChangedMeanwhile(const Bytes& then, const Bytes& now);
// WritableDifferences of two whole records (tag first).
Json RecordDifferences(Bytes a, Bytes b, const char* first, const char* second, bool showPasswords = false);
// "field: a -> b" for each difference of such a list ([{"field", first,
// second}]), joined by `separator`.
std::string DifferencesText(const Json& differences, const char* first, const char* second,
                            const char* separator = "; ");
// A change re-based on what the unit holds now: the row takes `now`, then
// only this command's edits go on top of it (EditUnit), so a change that
// came in between is kept. Returns the changes (old -> new) on `now`.
Json EditsOnTop(const Edits& edits, const Bytes& now, DeviceEntry& unit);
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

// WriteChecked with the change journaled: the intent (the unit's record
// `before` the edits) before anything is sent, the outcome with the record
// the unit answered with. Why not, when the journal refused the intent
// (nothing was sent).
std::variant<CheckedWrite, std::string> WriteJournaled(DeviceEntry& unit, const Bytes& before,
                                                       const JournalChoice& choice, StopToken stop,
                                                       const std::string& action = "write",
                                                       const ChangeLinks& links = {});
