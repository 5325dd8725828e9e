// ln48r search: every unit that answers the password, in table order.
#include <cstdio>

#include "cli/cli_output.h"
#include "cli/commands.h"
#include "cli/unit_search.h"
#include "protocol/exchange_socket.h"

namespace {

std::string FirmwareText(const DeviceEntry& e) { return std::to_string(e.fwMajor) + "." + std::to_string(e.fwMinor); }

std::string HexText(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

}  // namespace

int RunSearch(const CommandLine& line) {
  const std::int32_t result = SearchUnits(line.password);
  if (line.json) {
    Json units = Json::array();
    for (const DeviceEntry& e : g_DeviceTable.Units()) {
      units.push_back({{"mac", MacText(e.macAddress)},
                       {"unitIp", FormatIpv4(e.unitIp)},
                       {"hostIp", DottedAddress(e.hostIp).data()},
                       {"firmware", FirmwareText(e)},
                       {"recordLength", e.recordLength},
                       {"record", HexText(e.RecordBytes())}});
    }
    PrintJson({{"result", result}, {"units", units}});
  } else {
    std::printf("%-4s %-17s  %-15s  %-15s  %-8s  %s\n", "No.", "MAC Address", "Unit IP", "Host IP", "Firmware",
                "Length");
    int no = 0;
    for (const DeviceEntry& e : g_DeviceTable.Units()) {
      std::printf("%-4d %-17s  %-15s  %-15s  %-8s  %u\n", ++no, MacText(e.macAddress).c_str(),
                  FormatIpv4(e.unitIp).c_str(), DottedAddress(e.hostIp).data(), FirmwareText(e).c_str(),
                  e.recordLength);
    }
    std::fflush(stdout);
    if (result != 0) Complain("search: " + ResultText(result));
  }
  return ExitStatusFor(result);
}
