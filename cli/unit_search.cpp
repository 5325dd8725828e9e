/*
 * Runs the search for units and turns its outcome into a report. SearchUnits empties and refills
 * the global device table; FindUnit resolves the password first, searches for one unit and looks
 * it up in that table. Stopped() is asked before a search result is judged, so Ctrl-C outranks
 * both a find and a failure.
 */
#include "cli/unit_search.h"

#include <algorithm>

#include "cli/exit_status.h"
#include "cli/mac_text.h"
#include "cli/stop_signal.h"
#include "cli/terminal.h"
#include "protocol/exchange_socket.h"
#include "protocol/result_codes.h"

namespace {

std::string StatusText(const SearchProgress& p) {
  std::string where;
  for (const HostInterface& i : p.searching) where += (where.empty() ? "" : ", ") + std::string(DottedAddress(i.address).data());
  return "searching through " + (where.empty() ? std::string("no interface") : where) + " (request " +
         std::to_string(p.requestsSent) + " of " + std::to_string(p.requests) + "): " + std::to_string(p.unitsFound) +
         (p.unitsFound == 1 ? " unit" : " units") + " found";
}

}  // namespace

std::int32_t SearchUnits(const std::string& password, const SearchPlan& plan, bool showStatus,
                         std::span<const MacAddress> wanted) {
  ClearDeviceTable();
  std::uint8_t formatted[kSearchPasswordLength];
  FormatSearchPassword(password.c_str(), formatted);
  StatusLine status(showStatus);
  SearchOptions options;
  options.plan = plan;
  options.stop = CtrlCStop();
  // Called once per newly heard unit, so counting down is enough.
  std::size_t missing = wanted.size();
  // With nothing wanted, `missing` is 0 from the start and this test would end the search at the
  // first unit heard, so it is left unset. With two wanted it goes 2, 1, 0; other units leave it
  // alone. It is held by reference and lives until the search returns.
  if (!wanted.empty())
    options.stopWhenFound = [wanted, &missing](const DeviceEntry& unit) {
      if (std::find(wanted.begin(), wanted.end(), unit.macAddress) != wanted.end()) --missing;
      return missing == 0;
    };
  if (showStatus) options.onProgress = [&status](const SearchProgress& p) { status.Show(StatusText(p)); };
  return SearchAllInterfaces(formatted, g_DeviceTable, options);
}

// The returned row lies in g_DeviceTable, so it must not be used after the next SearchUnits, which
// clears the table.
std::variant<DeviceEntry*, int> FindUnit(const MacAddress& mac, PasswordOptions& password, bool showStatus,
                                         CommandReport& report) {
  if (auto why = ResolvePassword(password)) return report.Fail(kExitUsage, std::nullopt, *why);
  if (Stopped()) return StoppedBeforeSending(report);  // Ctrl-C at the question
  const std::int32_t result = SearchUnits(password.text, kFullSearch, showStatus, {&mac, 1});
  if (Stopped()) return StoppedBeforeSending(report);
  // The row counts even when the search as a whole returned an error.
  for (DeviceEntry& entry : g_DeviceTable.Units())
    if (entry.macAddress == mac) return &entry;
  std::string why = "unit " + MacText(mac) + " not found by the search";
  if (result != kResultOk) why += ": " + ResultText(result);
  // A search that went well but missed the unit is reported as no reply, so this failure never
  // carries kResultOk.
  return report.Fail(kExitFailed, result != kResultOk ? result : kResultNoReply, why);
}

int StoppedBeforeSending(CommandReport& report) {
  return report.Fail(kExitStopped, kResultStopped, "stopped by Ctrl-C; nothing was sent to the unit");
}

int SearchEnded(CommandReport& report, std::int32_t result, std::size_t found) {
  if (Stopped())
    return report.Fail(kExitStopped, kResultStopped,
                       "search stopped by Ctrl-C; " + std::to_string(found) + (found == 1 ? " unit" : " units") +
                           " found before the stop");
  if (result != kResultOk) return report.Fail(kExitFailed, result, "search: " + ResultText(result));
  return report.Done(result);
}
