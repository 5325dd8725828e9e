// ln48r reset: factory reset by MAC address; no search needed.
#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>

#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/mac_text.h"
#include "cli/stop_signal.h"
#include "cli/terminal.h"
#include "cli/unit_search.h"
#include "protocol/factory_reset.h"
#include "protocol/result_codes.h"

namespace {

struct ResetOptions {
  OutputOptions output;
  std::string mac;
  bool yes = false;
};

// The report is built before any check, so a refusal, a stop and a success all end through it.
// Checks that need no network come first, and FactoryReset_LN48 is the one call here that reaches
// the unit.
int RunReset(const ResetOptions& o) {
  CommandReport report(o.output.json);
  const MacAddress mac = MacOf(o.mac);
  const std::string unit = MacText(mac);
  // With no terminal on stdin nobody can answer the question, so the command refuses instead of
  // asking. The result is nullopt because no exchange took place.
  if (!o.yes) {
    if (!StdinIsTerminal())
      return report.Fail(kExitUsage, std::nullopt,
                         "reset refused, nothing sent: give --yes to reset " + unit + " without a terminal");
    if (!Confirm("Reset unit " + unit + " to its factory settings? Every setting, its address too, is lost.")) {
      // Tested before the refusal is reported, so that a Ctrl-C at the question counts as a stop
      // and not as the answer no.
      if (Stopped()) return StoppedBeforeSending(report);
      return report.Fail(kExitUsage, std::nullopt, "reset not confirmed; nothing was sent to the unit");
    }
  }
  // This covers the --yes path, which skips the question, and a Ctrl-C that came after a yes. Past
  // this line a stop can no longer promise that nothing was sent.
  if (Stopped()) return StoppedBeforeSending(report);
  const std::int32_t result = FactoryReset_LN48(mac.data(), SendBroadcast, CtrlCStop());
  if (result == kResultStopped)
    return report.Fail(kExitStopped, result,
                       "stopped by Ctrl-C after the reset request went out: unit " + unit +
                           " may be returning to its factory settings");
  if (result != kResultOk) return report.Fail(kExitFailed, result, "factory reset of " + unit + ": " + ResultText(result));
  report.payload()["mac"] = unit;
  if (!report.json()) std::printf("unit %s answered and returns to its factory settings\n", unit.c_str());
  return report.Done(result);
}

}  // namespace

void AddResetCommand(CLI::App& app, int& status) {
  // The parser fills these options after this function has returned, so the callback's copy of the
  // shared pointer keeps them alive. The caller's status must outlive the parse too.
  auto o = std::make_shared<ResetOptions>();
  CLI::App* cmd = app.add_subcommand("reset", "return a unit to its factory settings");
  AddMacOption(*cmd, o->mac, true);
  AddYesOption(*cmd, o->yes);
  AddOutputOptions(*cmd, o->output);
  cmd->footer(
      "The unit is named by its MAC address (as --mac or as the operand); no search and no password are\n"
      "needed. Every setting returns to the factory value, the unit's address too. On a terminal the\n"
      "command asks first; elsewhere it needs --yes.");
  cmd->callback([o, &status] { status = RunReset(*o); });
}
