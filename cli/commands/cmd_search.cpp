// ln48r search: every unit that answers the password, in table order.
#include <charconv>
#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>

#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/units/password_source.h"
#include "cli/exit_status.h"
#include "cli/units/mac_text.h"
#include "cli/units/record_view.h"
#include "cli/units/shared_address.h"
#include "cli/terminal/standard_output.h"
#include "cli/terminal/stop_signal.h"
#include "cli/units/unit_search.h"
#include "protocol/exchange_socket.h"
#include "protocol/result_codes.h"

namespace {

// Searches the local networks and shows the units that answered, as a table or as JSON. RunSearch
// settles the password, runs a full or quick search, then reads the result from the table that the
// search filled, through ListedUnits. The same list feeds the JSON payload, PrintTable and the
// final count, so the three agree. The exit status is decided last, by SearchEnded, after the
// units have been shown.
struct SearchCommand {
  OutputOptions output;
  PasswordOptions password;
  bool showPasswords = false;
  bool quick = false;
  std::uint32_t waitMs = kQuickListenMs;
};

void PrintTable(const std::vector<ListedUnit>& listed) {
  std::printf("%-4s %-17s  %-15s  %-15s  %-8s  %s\n", "No.", "MAC Address", "Unit IP", "Host IP", "Firmware",
              "Length");
  int no = 0;
  for (const auto& [e, duplicate] : listed) {
    const std::string firmware = std::to_string(e->fwMajor) + "." + std::to_string(e->fwMinor);
    // The padded columns and the gaps between them come to 74 characters, so 128 leaves room; a
    // longer row would be cut by snprintf, not overrun.
    char row[128];
    std::snprintf(row, sizeof row, "%-4d %-17s  %-15s  %-15s  %-8s  %-6u", ++no, FormatMac(e->macAddress).c_str(),
                  FormatIpv4(e->unitIp).c_str(), FormatIpv4(e->hostIp).c_str(), firmware.c_str(), e->recordLength);
    std::string line = row;
    // The last column is padded to six, so a two-digit length leaves four spaces at the end of the
    // row. They go before the marks are added, which then start two spaces after the length.
    line.erase(line.find_last_not_of(' ') + 1);
    if (duplicate) line += "  duplicate MAC: answers in another place with other settings";
    // This mark is independent of the one above: that is about one MAC in two places, this about
    // different units on one address. A row can carry both.
    if (const auto sharers = HolderMacs(listed, *e); !sharers.empty())
      line += "  duplicate address: shared with " + CommaJoined(sharers);
    std::puts(line.c_str());
  }
  FlushOutput();
}

int RunSearch(SearchCommand& o) {
  CommandReport report(o.output.json);
  if (auto why = ResolvePassword(o.password)) return report.Fail(kExitUsage, std::nullopt, *why);
  // waitMs counts only with --quick; the option's needs(quick) makes the parser refuse --wait
  // alone, so the value is never silently ignored.
  const std::int32_t result =
      SearchUnits(o.password.text, o.quick ? QuickSearch(o.waitMs) : kFullSearch, o.output.SignsOfLife());
  // The units found so far are shown however the search ended.
  const std::vector<ListedUnit> listed = ListedUnits();
  Json units = Json::array();
  for (const auto& [e, duplicate] : listed) {
    units.push_back(UnitToJson(*e, o.showPasswords));
    units.back()["duplicate"] = duplicate;
    const auto sharers = HolderMacs(listed, *e);
    units.back()["duplicateAddress"] = !sharers.empty();
    // duplicateAddress is present for each unit, but sharesAddressWith only when there is a MAC to
    // name, so a reader of the JSON must allow for its absence.
    if (!sharers.empty()) units.back()["sharesAddressWith"] = sharers;
  }
  report.payload()["units"] = std::move(units);  // a thousand units: no second copy
  if (!report.json()) {
    // Only a search that ran to its end can say that there are no units. After a failure or Ctrl-C
    // an empty list prints just the table's heading, and SearchEnded gives the outcome.
    if (listed.empty() && result == kResultOk && !Stopped())
      std::printf("no units found (%s); %s\n", SilentUnitsHint(o.password).c_str(), kDoctorHint);
    else
      PrintTable(listed);
  }
  return SearchEnded(report, result, listed.size());
}

}  // namespace

void AddSearchCommand(CLI::App& app, int& status) {
  auto o = std::make_shared<SearchCommand>();
  CLI::App* cmd = app.add_subcommand("search", "list the units that answer on the local networks");
  AddPasswordOptions(*cmd, o->password, false);
  AddOutputOptions(*cmd, o->output);
  cmd->add_flag("--show-passwords", o->showPasswords, "put the units' passwords into the JSON");
  CLI::Option* quick =
      cmd->add_flag("--quick", o->quick, "three requests 350 ms apart, listening 1.5 s: done in under 2 s");
  cmd->add_option("--wait", o->waitMs, "with --quick: listen this long after the first request (default 1500)")
      ->type_name("MS")
      ->check(CLI::Validator(
          [](const std::string& text) {
            unsigned ms = 0;
            // The whole text must be the number: "1500ms" stops at the m and is refused, as are
            // "-5", an empty text and a number too large for unsigned. CLI11 takes an empty string
            // from a validator as acceptance.
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
            return error == std::errc{} && end == text.data() + text.size() && ms >= 350 && ms <= 60000
                       ? std::string()
                       : "\"" + text + "\" is not a time from 350 to 60000 milliseconds";
          },
          "", "wait"))
      ->needs(quick);
  cmd->footer(
      "Searches through every network interface of this computer at once, with the requests and pacing\n"
      "of the desktop tool's search (about 9 s in all), and lists the units that answered: MAC address,\n"
      "the unit's address, the address of this computer it answered on, firmware version and record\n"
      "length. With --json each unit carries all its fields, as `get` prints them. Ctrl-C stops the\n"
      "search and still lists the units found (exit 130).\n"
      "A MAC that answers through two interfaces with different settings is listed once per place and\n"
      "marked as a duplicate (\"duplicate\": true); the commands that act on one unit then need --host-ip.\n"
      "A quick search misses a unit whose every answer is lost or comes later than the listening time:\n"
      "on a busy or slow network give --wait a longer time, or search without --quick.");
  cmd->callback([o, &status] { status = RunSearch(*o); });
}
