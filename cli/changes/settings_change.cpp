/*
 * Compares records field by field and builds the settings write on those comparisons. EditUnit
 * puts the edits into the unit's row; WriteJournaled then journals the intent, has WriteChecked
 * send the row and compare it with the answer, and journals the outcome. The row is the shared
 * state: before the write it holds what to send, afterwards what the unit answered, so code that
 * needs the earlier bytes copies them first.
 */
#include "cli/changes/settings_change.h"

#include <algorithm>
#include <vector>

#include "cli/plans/address_warnings.h"
#include "cli/command_report.h"
#include "cli/units/mac_text.h"
#include "cli/terminal/stop_signal.h"
#include "protocol/field_values.h"
#include "protocol/result_codes.h"
#include "protocol/settings_write.h"

Json WritableDifferences(DeviceConfigBlock a, DeviceConfigBlock b, const char* first, const char* second,
                         bool showPasswords) {
  Json differences = Json::array();
  for (const rec::Field* f : DifferingWritableFields(a, b)) {
    differences.push_back({{"field", std::string(f->name)},
                           {first, FieldToText(*f, a, showPasswords)},
                           {second, FieldToText(*f, b, showPasswords)}});
  }
  return differences;
}

Json EditUnit(const Edits& edits, DeviceEntry& unit, std::vector<std::string>* warnings) {
  // ApplyEdits changes the row in place, so the old bytes are copied to have something to compare
  // with.
  std::vector<std::uint8_t> before(unit.record.get(), unit.record.get() + rec::kRecordSize);
  ApplyEdits(edits, unit);  // cannot fail: every value was checked before the search
  if (warnings) *warnings = NewAddressWarnings(DeviceConfigBlock(before.data()), unit.Config());
  return WritableDifferences(DeviceConfigBlock(before.data()), unit.Config(), "old", "new");
}

bool MovesAddress(const Json& changes) {
  // The list names only fields whose value differs, so finding localIp in it is enough.
  return std::ranges::any_of(changes, [](const Json& c) { return c["field"] == rec::kLocalIp.name; });
}

// Both must hold a whole record, since only their pointers are passed on, without a length.
Json RecordDifferences(Bytes a, Bytes b, const char* first, const char* second, bool showPasswords) {
  return WritableDifferences(DeviceConfigBlock(a.data()), DeviceConfigBlock(b.data()), first, second, showPasswords);
}

Json ChangedMeanwhile(const Bytes& then, const Bytes& now) { return RecordDifferences(then, now, "then", "now"); }

std::string DifferencesText(const Json& differences, const char* first, const char* second, const char* separator) {
  std::string text;
  for (const Json& d : differences)
    text += (text.empty() ? "" : separator) + d["field"].get<std::string>() + ": " + d[first].get<std::string>() +
            " -> " + d[second].get<std::string>();
  return text;
}

Json EditsOnTop(const Edits& edits, const Bytes& now, DeviceEntry& unit) {
  // Replaces the whole row, which drops edits made to it earlier; EditUnit then applies them
  // afresh and compares with `now`.
  unit.TakeRecord(now, unit.hostIp);
  return EditUnit(edits, unit);
}

std::string ChangeLines(const Json& changes) {
  return changes.empty() ? "" : DifferencesText(changes, "old", "new", "\n") + "\n";
}

CheckedWrite WriteChecked(DeviceEntry& unit, StopToken stop) {
  // Saved first because the write leaves the unit's answer in the row.
  std::vector<std::uint8_t> sent(unit.record.get(), unit.record.get() + rec::kRecordSize);
  CheckedWrite write{WriteSettings_LN48(unit, stop), Json::array()};
  // For any other result `kept` stays empty, which does not mean the values were taken; Taken()
  // therefore tests the result as well.
  if (write.result == kResultOk)
    write.kept = WritableDifferences(DeviceConfigBlock(sent.data()), unit.Config(), "sent", "now");
  return write;
}

// Meant for a write that is not Taken(). After a stop or a missing reply it is open whether the
// unit took the settings, so those two texts point to `get`; the last line lists what was kept
// after an answer.
std::string WriteFailure(const CheckedWrite& write, const MacAddress& mac) {
  const std::string check = "`ln48r get --mac " + FormatMac(mac) + "` shows what it holds";
  if (write.result == kResultStopped)
    return StoppedText() + " while the unit's answer was awaited: the unit may already hold the new settings; " +
           check;
  if (write.result == kResultNoReply)
    return "settings write: " + ResultText(write.result) +
           ": the unit may already hold the new settings (its answer can come late); " + check;
  if (write.result != kResultOk) return "settings write: " + ResultText(write.result);
  return "the unit kept other values (sent -> now): " + DifferencesText(write.kept, "sent", "now");
}

std::variant<CheckedWrite, std::string> WriteJournaled(DeviceEntry& unit, const Bytes& before,
                                                       const JournalChoice& choice, StopToken stop,
                                                       const std::string& action, const ChangeLinks& links) {
  CliChangeRecord record(choice);
  // RecordOf(unit) is the edited row, the bytes about to be sent; it has to be read before
  // WriteChecked replaces them.
  if (const auto why = record.Begin(action, unit.macAddress, FormatIpv4(unit.unitIp), unit.hostIp, before, {}, links,
                                    RecordOf(unit)))
    return JournalRefusal(*why);
  const CheckedWrite write = WriteChecked(unit, stop);
  if (write.result != kResultOk) {
    record.End(JournalOutcome(write.result), WriteFailure(write, unit.macAddress));
  } else {
    // The same call now gives the unit's answer, journaled as the record after the change. The
    // branch above passes none, as a failed result brings no sure record.
    record.End(write.Taken() ? "done" : "kept",
               write.Taken() ? "the unit's answer holds every value sent" : WriteFailure(write, unit.macAddress),
               RecordOf(unit));
  }
  // A failed write also comes back as a CheckedWrite; the string is only for a refused intent, so
  // callers have to look at Taken() too.
  return write;
}
