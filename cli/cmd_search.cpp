// ln48r search: every unit that answers the password, in table order.
#include <cstdio>
#include <memory>

#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/mac_text.h"
#include "cli/record_view.h"
#include "cli/stop_signal.h"
#include "cli/unit_search.h"
#include "protocol/exchange_socket.h"
#include "protocol/result_codes.h"

namespace {

struct SearchOptions {
  OutputOptions output;
  std::string password;
  bool showPasswords = false;
};

// Reads the rows from g_DeviceTable, so it has to run after SearchUnits. With an empty table the
// heading is still printed.
void PrintTable() {
  std::printf("%-4s %-17s  %-15s  %-15s  %-8s  %s\n", "No.", "MAC Address", "Unit IP", "Host IP", "Firmware",
              "Length");
  int no = 0;
  for (const DeviceEntry& e : g_DeviceTable.Units()) {
    // The minor number is not padded: major 2 with minor 5 gives "2.5", and minor 10 gives "2.10".
    const std::string firmware = std::to_string(e.fwMajor) + "." + std::to_string(e.fwMinor);
    std::printf("%-4d %-17s  %-15s  %-15s  %-8s  %u\n", ++no, MacText(e.macAddress).c_str(),
                FormatIpv4(e.unitIp).c_str(), DottedAddress(e.hostIp).data(), firmware.c_str(), e.recordLength);
  }
  // Redirected output may sit in a buffer, so the rows are pushed out before the report writes its
  // ending.
  std::fflush(stdout);
}

int RunSearch(const SearchOptions& o) {
  CommandReport report(o.output.json);
  // The result is held back and judged only after the units have been put into the report and
  // printed.
  const std::int32_t result = SearchUnits(o.password, o.output.SignsOfLife());
  // The units found so far are shown however the search ended.
  Json units = Json::array();
  // Passwords can reach the JSON only through this flag; the printed table has no column for them.
  for (const DeviceEntry& e : g_DeviceTable.Units()) units.push_back(UnitToJson(e, o.showPasswords));
  report.payload()["units"] = units;
  if (!report.json()) PrintTable();
  // The stop is tested before the result, so an interrupted search ends with kExitStopped whatever
  // SearchUnits returned. The count reads "1 unit" but "0 units" or "2 units".
  if (Stopped())
    return report.Fail(kExitStopped, kResultStopped,
                       "search stopped by Ctrl-C; " + std::to_string(units.size()) +
                           (units.size() == 1 ? " unit" : " units") + " found before the stop");
  if (result != kResultOk) return report.Fail(kExitFailed, result, "search: " + ResultText(result));
  // Finding no unit is not a failure by itself: when the result is kResultOk, the command succeeds
  // with an empty units array.
  return report.Done(result);
}

}  // namespace

void AddSearchCommand(CLI::App& app, int& status) {
  // Shared with the callback, because parsing writes into these fields and RunSearch reads them
  // after this function has ended.
  auto o = std::make_shared<SearchOptions>();
  CLI::App* cmd = app.add_subcommand("search", "list the units that answer on the local networks");
  AddPasswordOption(*cmd, o->password);
  AddOutputOptions(*cmd, o->output);
  cmd->add_flag("--show-passwords", o->showPasswords, "put the units' passwords into the JSON");
  cmd->footer(
      "Searches through every network interface of this computer, as the desktop tool does (about 9 s per\n"
      "interface), and lists the units that answered: MAC address, the unit's address, the address of this\n"
      "computer it answered on, firmware version and record length. With --json each unit carries all its\n"
      "fields, as `get` prints them. Ctrl-C stops the search and still lists the units found (exit 130).");
  cmd->callback([o, &status] { status = RunSearch(*o); });
}
