// ln48r monitor: each line status the unit sends, until Ctrl-C.
#include <cstdio>

#include "cli/cli_output.h"
#include "cli/commands.h"
#include "cli/unit_search.h"
#include "protocol/exchange_socket.h"
#include "protocol/pin_status.h"
#include "protocol/result_codes.h"

namespace {

// "(%u:%02u:%02u.%03u)" without the brackets: the time as the progress
// dialog shows it, to the hundredth.
std::string TimeText(std::uint32_t t) {
  char text[24];
  std::snprintf(text, sizeof text, "%u:%02u:%02u.%03u", t >> 24, (t >> 16) & 0xFF, (t >> 8) & 0xFF, (t & 0xFF) * 10);
  return text;
}

void PrintStatus(void* context, std::uint32_t message, std::uintptr_t lines, std::intptr_t time) {
  if (message != WM_SLR_PIN_STATUS) return;
  const bool json = *static_cast<const bool*>(context);
  const auto line = [&](int i) { return static_cast<char>((lines >> (8 * i)) & 0xFF); };
  const std::string stamp = TimeText(static_cast<std::uint32_t>(time));
  if (json) {
    PrintJson({{"cts", std::string(1, line(0))},
               {"dsr", std::string(1, line(1))},
               {"ri", std::string(1, line(2))},
               {"dcd", std::string(1, line(3))},
               {"time", stamp}});
  } else {
    std::printf(" CTS: %c  DSR: %c  RI: %c  DCD: %c  (%s)\n", line(0), line(1), line(2), line(3), stamp.c_str());
    std::fflush(stdout);
  }
}

}  // namespace

int RunMonitor(const CommandLine& line) {
  const DeviceEntry* unit = SearchForUnit(line);
  if (!unit) return kExitFailed;
  bool json = line.json;
  const ReportTarget target{nullptr, PrintStatus, &json};
  const std::int32_t result = PinStatus_LN48(*unit, target);
  // A stop by Ctrl-C is the watch's normal end.
  if (result == kResultNoReply) return kExitOk;
  if (result == kResultBind)
    Complain("UDP port 5053 on " + std::string(DottedAddress(unit->hostIp).data()) +
             " is taken by another program: " + ResultText(result));
  else
    Complain("line-status watch: " + ResultText(result));
  return kExitFailed;
}
