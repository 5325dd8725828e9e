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
  for (int i = 0; i < g_DeviceTable.unitCount; ++i)
    if (g_DeviceTable.entries[i].macAddress == *line.mac) return &g_DeviceTable.entries[i];
  std::string why = "unit " + MacText(*line.mac) + " not found by the search";
  if (result != 0) why += ": " + ResultText(result);
  Complain(why);
  return nullptr;
}
