// ln48r reset: factory reset by MAC address, through the interface where the
// unit answers; a unit the search does not hear (its password unknown) is
// reset through every interface in turn.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/changes/change_record.h"
#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/units/mac_text.h"
#include "cli/units/password_source.h"
#include "cli/terminal/stop_signal.h"
#include "cli/terminal/terminal.h"
#include "cli/changes/unit_guard.h"
#include "cli/units/unit_search.h"
#include "protocol/factory_reset.h"
#include "protocol/result_codes.h"

namespace {

struct ResetOptions {
  OutputOptions output;
  PasswordOptions password;
  std::string mac, hostIp;
  bool yes = false;
  JournalChoice journal;
};

int RunReset(ResetOptions& o) {
  CommandReport report(o.output.json);
  const MacAddress mac = MacOf(o.mac);
  const std::string unit = FormatMac(mac);
  if (!o.yes) {
    if (!StdinIsTerminal())
      return report.Fail(kExitUsage, std::nullopt,
                         "reset refused, nothing sent: give --yes to reset " + unit + " without a terminal");
    if (!Confirm("Reset unit " + unit + " to its factory settings? Every setting, its address too, is lost.")) {
      if (Stopped()) return StoppedBeforeSending(report);
      return report.Fail(kExitUsage, std::nullopt, "reset not confirmed; nothing was sent to the unit");
    }
  }
  if (auto why = ResolvePassword(o.password)) return report.Fail(kExitUsage, std::nullopt, *why);
  if (Stopped()) return StoppedBeforeSending(report);
  // The record before the reset is read under the unit's lock, so it is the
  // one the reset replaces.
  UnitGuard guard(o.journal);
  if (const std::optional<int> status = guard.Take({&mac, 1}, report)) return *status;
  // A reset is for good: it goes only where the unit answers, and a MAC
  // that answers in two places is never guessed.
  const std::int32_t search = SearchUnits(o.password.text, kFullSearch, o.output.SignsOfLife(), {&mac, 1});
  if (Stopped()) return StoppedBeforeSending(report);
  const std::vector<ListedUnit> places = PlacesOf(mac);
  std::optional<Ipv4> through;  // none: every interface in turn
  if (const auto chosen = HostIpOf(o.hostIp)) through = *chosen;
  else if (places.size() > 1) return DuplicatesRefused(mac, places, search, report);
  else if (places.size() == 1) through = places.front().entry->hostIp;
  // The record before the reset, when the search heard the unit: what
  // `ln48r undo` writes back.
  const DeviceEntry* heard = nullptr;
  for (const ListedUnit& place : places)
    if (through && place.entry->hostIp == *through) heard = place.entry;
  // Otherwise the journal says why it is unknown: undo cannot take it back.
  const std::string beforeUnknown =
      heard ? std::string()
            : "the search did not hear the unit" +
                  (search != kResultOk ? ": " + ResultText(search) : " (" + SilentUnitsHint(o.password) + ")");
  CliChangeRecord record(o.journal);
  if (const auto why = record.Begin("reset", mac, heard ? FormatIpv4(heard->unitIp) : "", through.value_or(Ipv4{}),
                                    heard ? RecordOf(*heard) : Bytes{}, {}, {}, {}, beforeUnknown))
    return JournalRefused(report, JournalRefusal(*why), search);
  std::int32_t result = kResultOk;
  std::vector<std::string> tried;  // the interfaces the request went out through
  {
    // The exchange waits for the unit's answer in silence, 7 s per interface.
    StatusLine waiting(o.output.SignsOfLife());
    result = FactoryReset_LN48(mac.data(), SendBroadcast, CtrlCStop(), through, [&](const HostInterface& row) {
      tried.push_back(FormatIpv4(row.address));
      waiting.Show("resetting " + unit + ": waiting for its answer through " + tried.back() + " (interface " +
                   std::to_string(tried.size()) + ", up to 7 s)...");
    });
  }
  // Nobody heard the unit and no interface brought an answer: no such unit
  // here, as far as anyone can tell.
  const bool nobody = result == kResultNoReply && places.empty();
  const std::string nobodyText =
      tried.size() == 1 ? "no unit answered the factory reset through " + tried.front()
                        : "no unit answered the factory reset on any of the " + std::to_string(tried.size()) +
                              " interfaces";
  record.End(nobody ? "no reply" : JournalOutcome(result),
             result == kResultOk ? "the unit answered the reset" : nobody ? nobodyText : ResultText(result));
  if (result == kResultStopped)
    return report.Fail(kExitStopped, result,
                       StoppedText() + " after the reset request went out: unit " + unit +
                           " may be returning to its factory settings");
  if (nobody)
    return report.Fail(kExitFailed, result,
                       "factory reset of " + unit + ": " + nobodyText + " (a unit of another MAC, or switched off?); " +
                           kDoctorHint);
  if (result != kResultOk) return report.Fail(kExitFailed, result, "factory reset of " + unit + ": " + ResultText(result));
  report.payload()["mac"] = unit;
  if (through) report.payload()["hostIp"] = FormatIpv4(*through);
  if (!report.json())
    std::printf("unit %s answered%s and returns to its factory settings\n", unit.c_str(),
                through ? (" through " + FormatIpv4(*through)).c_str() : "");
  return report.Done(result);
}

}  // namespace

void AddResetCommand(CLI::App& app, int& status) {
  auto o = std::make_shared<ResetOptions>();
  CLI::App* cmd = app.add_subcommand("reset", "return a unit to its factory settings");
  AddUnitOptions(*cmd, o->mac, o->hostIp);
  AddYesOption(*cmd, o->yes);
  AddPasswordOptions(*cmd, o->password, false);
  AddOutputOptions(*cmd, o->output);
  AddNoJournalOption(*cmd, o->journal);
  cmd->footer(
      "The unit is named by its MAC address (as --mac or as the operand). Every setting returns to the\n"
      "factory value, the unit's address too. On a terminal the command asks first; elsewhere it needs --yes.\n"
      "It then searches: the request goes only through the interface where the unit answers. A MAC that\n"
      "answers in two places with different settings is refused unless --host-ip picks one. A unit the\n"
      "search does not hear (its search password unknown: none is needed) is reset through every interface\n"
      "in turn until one answers, as the desktop tool does.");
  cmd->callback([o, &status] { status = RunReset(*o); });
}
