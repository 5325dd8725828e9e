// ln48r set: checks every value first, then writes the unit's record with
// the edits and prints the unit's answer.
#include <cstdio>
#include <fstream>

#include "cli/cli_output.h"
#include "cli/commands.h"
#include "cli/unit_search.h"
#include "protocol/settings_write.h"

namespace {

std::variant<Edits, std::string> ReadEdits(const CommandLine& line) {
  if (!line.from) return EditsFromAssignments(line.operands);
  std::ifstream in(*line.from, std::ios::binary);
  if (!in) return *line.from + ": cannot be read";
  const Json object = Json::parse(in, nullptr, false);
  if (object.is_discarded()) return *line.from + ": not valid JSON";
  return EditsFromJson(object);
}

}  // namespace

int RunSet(const CommandLine& line) {
  const auto read = ReadEdits(line);
  if (const auto* error = std::get_if<std::string>(&read)) {
    Complain("set refused: " + *error);
    return kExitUsage;
  }
  const Edits& edits = std::get<Edits>(read);
  if (edits.empty()) {
    Complain("set refused: nothing to write");
    return kExitUsage;
  }
  // Every value is checked before anything goes to the network.
  DeviceEntry scratch;
  scratch.record = std::make_unique<std::uint8_t[]>(rec::kRecordSize);
  scratch.recordLength = rec::kRecordSize;
  if (const auto complaint = ApplyEdits(edits, scratch)) {
    Complain("set refused, nothing written: " + *complaint);
    return kExitUsage;
  }

  DeviceEntry* unit = SearchForUnit(line);
  if (!unit) return kExitFailed;
  ApplyEdits(edits, *unit);
  const std::int32_t result = WriteSettings_LN48(*unit);
  if (line.json) {
    Json out{{"result", result}};
    if (result == 0) out["unit"] = RecordToJson(*unit);
    PrintJson(out);
  } else if (result == 0) {
    std::printf("written; the unit answers:\n%s", RecordToText(*unit, false).c_str());
  }
  if (result != 0) Complain("settings write: " + ResultText(result));
  return ExitStatusFor(result);
}
