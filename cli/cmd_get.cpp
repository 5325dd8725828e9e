// ln48r get: the unit's record, decoded field by field.
#include <cstdio>

#include "cli/cli_output.h"
#include "cli/commands.h"
#include "cli/unit_search.h"

int RunGet(const CommandLine& line) {
  const DeviceEntry* unit = SearchForUnit(line);
  if (!unit) return kExitFailed;
  if (line.json) PrintJson(RecordToJson(*unit));
  else std::fputs(RecordToText(*unit, line.showPasswords).c_str(), stdout);
  return kExitOk;
}
