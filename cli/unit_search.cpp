#include "cli/unit_search.h"

#include "cli/cli_output.h"
#include "cli/stop_signal.h"
#include "protocol/discovery.h"

std::int32_t SearchUnits(const std::string& password) {
  ClearDeviceTable();
  std::uint8_t formatted[kSearchPasswordLength];
  FormatSearchPassword(password.c_str(), formatted);
  return ScanLN48(formatted, g_DeviceTable, CtrlCStop());
}

DeviceEntry* SearchForUnit(const CommandLine& line) {
  const std::int32_t result = SearchUnits(line.password);
  for (DeviceEntry& entry : g_DeviceTable.Units())
    if (entry.macAddress == *line.mac) return &entry;
  std::string why = "unit " + MacText(*line.mac) + " not found by the search";
  if (result != 0) why += ": " + ResultText(result);
  Complain(why);
  return nullptr;
}
