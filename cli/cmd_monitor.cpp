// ln48r monitor: each line status the unit sends, until Ctrl-C.
#include <cstdio>

#include "cli/cli_output.h"
#include "cli/commands.h"
#include "cli/stop_signal.h"
#include "cli/unit_search.h"
#include "protocol/exchange_socket.h"
#include "protocol/pin_status.h"
#include "protocol/result_codes.h"

namespace {

// One line of output per status, as text or as a JSON object.
class StatusPrinter final : public ExchangeObserver {
public:
  explicit StatusPrinter(bool json) : json_(json) {}

  void OnLineStatus(const LineStatus& status) override {
    const LineStates& l = status.lines;
    const std::string stamp = ClockText(status.time);
    if (json_) {
      PrintJson({{"cts", std::string(1, l.cts)},
                 {"dsr", std::string(1, l.dsr)},
                 {"ri", std::string(1, l.ri)},
                 {"dcd", std::string(1, l.dcd)},
                 {"time", stamp}});
    } else {
      std::printf(" CTS: %c  DSR: %c  RI: %c  DCD: %c  (%s)\n", l.cts, l.dsr, l.ri, l.dcd, stamp.c_str());
      std::fflush(stdout);
    }
  }

private:
  bool json_;
};

}  // namespace

int RunMonitor(const CommandLine& line) {
  const DeviceEntry* unit = SearchForUnit(line);
  if (!unit) return kExitFailed;
  StatusPrinter printer(line.json);
  const std::int32_t result = PinStatus_LN48(*unit, printer, CtrlCStop());
  // A stop by Ctrl-C is the watch's normal end.
  if (result == kResultNoReply) return kExitOk;
  if (result == kResultBind)
    Complain("UDP port 5053 on " + std::string(DottedAddress(unit->hostIp).data()) +
             " is taken by another program: " + ResultText(result));
  else
    Complain("line-status watch: " + ResultText(result));
  return kExitFailed;
}
