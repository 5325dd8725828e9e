/*
 * Applies edits to a unit's record and words the outcome: EditUnit lists the fields that changed
 * as JSON, ChangeLines prints that list, and WriteFailure explains a write that did not succeed.
 */
#include "cli/settings_change.h"

#include <vector>

#include "cli/command_report.h"
#include "cli/mac_text.h"
#include "protocol/result_codes.h"

Json EditUnit(const Edits& edits, DeviceEntry& unit) {
  // Copied first, as ApplyEdits overwrites the record in place and the old values are needed for
  // the comparison.
  std::vector<std::uint8_t> before(unit.record.get(), unit.record.get() + rec::kRecordSize);
  ApplyEdits(edits, unit);  // cannot fail: every value was checked before the search
  const DeviceConfigBlock old(before.data());
  const DeviceConfigBlock now = unit.Config();
  Json changes = Json::array();
  for (const rec::Field* f : rec::kAllFields) {
    // Fields are compared as decoded, so an edit that repeats the present value is not listed.
    if (!f->writable() || FieldToJson(*f, old) == FieldToJson(*f, now)) continue;
    changes.push_back({{"field", std::string(f->name)},
                       {"old", FieldToText(*f, old, false)},
                       {"new", FieldToText(*f, now, false)}});
  }
  return changes;
}

std::string ChangeLines(const Json& changes) {
  std::string lines;
  // Needs the three text members EditUnit writes into each change; an empty list gives an empty
  // string.
  for (const Json& c : changes)
    lines += c["field"].get<std::string>() + ": " + c["old"].get<std::string>() + " -> " +
             c["new"].get<std::string>() + "\n";
  return lines;
}

std::string WriteFailure(std::int32_t result, const MacAddress& mac) {
  if (result == kResultStopped)
    return "stopped by Ctrl-C while the unit's answer was awaited: the unit may already hold the new "
           "settings; `ln48r get --mac " + MacText(mac) + "` shows what it holds";
  return "settings write: " + ResultText(result);
}
