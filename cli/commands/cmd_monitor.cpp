// ln48r monitor: each line status the unit sends, until Ctrl-C.
#include <cstdio>
#include <memory>
#include <optional>

#include <CLI/CLI.hpp>

#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/units/password_source.h"
#include "cli/exit_status.h"
#include "cli/units/mac_text.h"
#include "cli/terminal/standard_output.h"
#include "cli/terminal/stop_signal.h"
#include "cli/terminal/terminal_text.h"
#include "cli/units/unit_search.h"
#include "protocol/exchange_socket.h"
#include "protocol/pin_status.h"
#include "protocol/result_codes.h"

namespace {

// Watches one unit's RS-232C control lines and reports them until the watch is stopped. The
// subcommand's callback runs RunMonitor, which finds the unit, puts its addresses into the report,
// opens a list there and hands a StatusPrinter to the protocol's watch as its observer. Each
// status comes back through OnLineStatus, which adds a list item or prints a text line. Both share
// one CommandReport, so the list must be open before the watch starts, and the report is ended
// only after the watch has returned.
struct MonitorOptions {
  OutputOptions output;
  PasswordOptions password;
  std::string mac, hostIp;
};

// A line character as the unit sent it: a unit must not be able to drive
// the technician's terminal.
std::string EscapedLineChar(char c) { return EscapeControls(std::string_view(&c, 1)); }

// One line of output per status, as text or as an item of the JSON list.
class StatusPrinter final : public ExchangeObserver {
public:
  explicit StatusPrinter(CommandReport& report) : report_(report) {}

  void OnLineStatus(const LineStatus& status) override {
    const LineStates& l = status.lines;
    const std::string stamp = ClockText(status.time);
    // JSON takes each report, repeats included, and leaves lastShown_ alone. Three reports of
    // which the second repeats the first and the third differs give three items here, but two
    // lines as text.
    if (report_.json()) {
      report_.ListItem({{"cts", EscapedLineChar(l.cts)}, {"dsr", EscapedLineChar(l.dsr)}, {"ri", EscapedLineChar(l.ri)}, {"dcd", EscapedLineChar(l.dcd)},
                        {"time", stamp}});
    } else if (status.lines != lastShown_) {
      // A person reads changes: the unit reports an unchanged state every 1.5 s.
      lastShown_ = status.lines;
      std::printf(" CTS: %s  DSR: %s  RI: %s  DCD: %s  (%s)\n", EscapedLineChar(l.cts).c_str(), EscapedLineChar(l.dsr).c_str(),
                  EscapedLineChar(l.ri).c_str(), EscapedLineChar(l.dcd).c_str(), stamp.c_str());
      FlushOutput();  // a reader gone ends the watch
    }
  }

private:
  CommandReport& report_;
  // Empty until the first text line. An empty optional differs from any value, so the first report
  // is printed whatever the lines hold.
  std::optional<LineStates> lastShown_;
};

int RunMonitor(MonitorOptions& o) {
  CommandReport report(o.output.json);
  const auto found = FindUnit({MacOf(o.mac), HostIpOf(o.hostIp)}, o.password, o.output.SignsOfLife(), report);
  if (const int* status = std::get_if<int>(&found)) return *status;
  const DeviceEntry& unit = *std::get<DeviceEntry*>(found);
  report.payload()["mac"] = FormatMac(unit.macAddress);
  report.payload()["unitIp"] = FormatIpv4(unit.unitIp);
  if (!report.json()) {
    std::printf("watching %s at %s (reports from other addresses are dropped); Ctrl-C stops\n",
                FormatMac(unit.macAddress).c_str(), FormatIpv4(unit.unitIp).c_str());
    // The watch below can run for hours; without the flush a piped stdout could keep this line in
    // its buffer all that time.
    FlushOutput();
  }
  report.OpenList("statuses");
  StatusPrinter printer(report);
  const std::int32_t result = PinStatus_LN48(unit, printer, CtrlCStop());
  // A stop by Ctrl-C is the watch's normal end.
  if (result == kResultNoReply) return report.Done(kResultOk);
  // The port is wanted on this computer's side, so the message names hostIp, not the unit's
  // address.
  if (result == kResultBind)
    return report.Fail(kExitFailed, result,
                       "UDP port 5053 on " + FormatIpv4(unit.hostIp) +
                           " is taken by another program: " + ResultText(result));
  return report.Fail(kExitFailed, result, "line-status watch: " + ResultText(result));
}

}  // namespace

void AddMonitorCommand(CLI::App& app, int& status) {
  // CLI11 writes the parsed values through references into this object after the function has
  // returned; the callback's copy of the shared_ptr keeps it alive until then.
  auto o = std::make_shared<MonitorOptions>();
  CLI::App* cmd = app.add_subcommand("monitor", "watch a unit's RS-232C control lines until Ctrl-C");
  AddUnitOptions(*cmd, o->mac, o->hostIp);
  AddPasswordOptions(*cmd, o->password, true);
  AddOutputOptions(*cmd, o->output);
  cmd->footer(
      "Prints CTS, DSR, RI and DCD each time they change (the unit repeats its report every 1.5 s), with\n"
      "the time the report came in; with --json every report is listed. Only reports\n"
      "from the unit's own address (unitIp) are shown; a character outside printable ASCII is shown as \\xNN.\n"
      "Ctrl-C is the normal end (exit 0). With --json the one object is written as the watch runs:\n"
      "{\"mac\": ..., \"unitIp\": ..., \"statuses\": [ one object per report ... ], \"result\": 0}, each\n"
      "report on a line of its own.");
  cmd->callback([o, &status] { status = RunMonitor(*o); });
}
