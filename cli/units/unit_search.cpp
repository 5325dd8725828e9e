/*
 * Searches all interfaces for units, keeps the outcome in g_search and answers questions about it:
 * which units were found, in how many places, and which row a command should act on. SearchUnits
 * fills g_search and has to run before the lookups mean anything; the entry pointers they return
 * point into it and must not be used after the next SearchUnits. SearchAgain runs the same search
 * but leaves g_search alone, so rows stay valid across it. FindUnit is the whole path for a
 * command on one unit: password, guard, search, then ChosenUnit.
 */
#include "cli/units/unit_search.h"

#include <algorithm>
#include <chrono>

#include "cli/exit_status.h"
#include "cli/units/mac_text.h"
#include "cli/terminal/stop_signal.h"
#include "cli/terminal/terminal.h"
#include "cli/changes/unit_guard.h"
#include "cli/units/unit_cache.h"
#include "journal/change_record.h"
#include "protocol/exchange_socket.h"
#include "protocol/result_codes.h"

namespace {

// The last search: each unit once, and what each interface recorded.
EveryUnitSearch g_search;

// "at U through H" for each place, joined by "; ".
std::string PlacesText(std::span<const ListedUnit> places) {
  std::string text;
  for (const ListedUnit& p : places)
    text += (text.empty() ? "at " : "; at ") + FormatIpv4(p.entry->unitIp) + " through " +
            FormatIpv4(p.entry->hostIp);
  return text;
}

// The count first: a narrow terminal cuts the end of the line.
std::string StatusText(const SearchProgress& p) {
  std::string where;
  for (const HostInterface& i : p.searching) where += (where.empty() ? "" : ", ") + FormatIpv4(i.address);
  return "request " + std::to_string(p.requestsSent) + " of " + std::to_string(p.requests) + ": " +
         std::to_string(p.unitsFound) + (p.unitsFound == 1 ? " unit" : " units") + " found, searching through " +
         (where.empty() ? std::string("no interface") : where);
}

// SearchUnits's search, its result left to the caller.
EveryUnitSearch Search(const std::string& password, const SearchPlan& plan, bool showStatus,
                       std::span<const MacAddress> wanted) {
  std::uint8_t formatted[kSearchPasswordLength];
  FormatSearchPassword(password.c_str(), formatted);
  StatusLine status(showStatus);
  SearchOptions options;
  options.plan = plan;
  options.stop = CtrlCStop();
  // Keeps a MAC that answers in a second place from being missed when the search ends early;
  // PlacesOf relies on having both records.
  options.hearRoundOut = true;
  // Called once per newly heard unit, so counting down is enough.
  std::size_t missing = wanted.size();
  // With nothing wanted the callback stays unset: a count starting at 0 would read as everything
  // found. Each wanted MAC should be listed once, since a repeated one is counted twice but
  // subtracted once. With two wanted units, the first match leaves 1 and the second leaves 0,
  // which ends the search.
  if (!wanted.empty())
    options.stopWhenFound = [wanted, &missing](const DeviceEntry& unit) {
      if (std::find(wanted.begin(), wanted.end(), unit.macAddress) != wanted.end()) --missing;
      return missing == 0;
    };
  // A thousand units answer within milliseconds: the line changes with
  // each request, and at most every 100 ms with the count.
  auto shown = std::chrono::steady_clock::time_point{};
  // No request count equals -1, so the first progress report is shown at once.
  int shownRound = -1;
  if (showStatus)
    options.onProgress = [&](const SearchProgress& p) {
      const auto now = std::chrono::steady_clock::now();
      // Skipped only when the request is the same and the line is under 100 ms old. A skipped
      // count is not lost, as the next line shown carries the newer total.
      if (p.requestsSent == shownRound && now - shown < std::chrono::milliseconds(100)) return;
      shown = now;
      shownRound = p.requestsSent;
      status.Show(StatusText(p));
    };
  return SearchEveryUnit(formatted, options);
}

}  // namespace

std::int32_t SearchUnits(const std::string& password, const SearchPlan& plan, bool showStatus,
                         std::span<const MacAddress> wanted) {
  g_search = EveryUnitSearch{};
  g_search = Search(password, plan, showStatus, wanted);
  RememberUnits(g_search.units.Units());
  return g_search.result;
}

std::vector<Bytes> SearchAgain(std::span<DeviceEntry* const> units, const std::string& password, bool showStatus) {
  std::vector<MacAddress> macs;
  for (const DeviceEntry* unit : units) macs.push_back(unit->macAddress);
  // The MACs make this search end early once all have answered. Its result is local, so the bytes
  // wanted from it are copied out below before it goes.
  const EveryUnitSearch again = Search(password, kFullSearch, showStatus, macs);
  std::vector<Bytes> records;
  for (const DeviceEntry* unit : units) {
    Bytes record;
    // The host address has to match as well as the MAC: a unit whose row came through one
    // interface must not be compared with a namesake heard through another.
    for (const InterfaceHeard& interface : again.heard)
      if (const DeviceEntry* heard = interface.units.Find(unit->macAddress); heard && heard->hostIp == unit->hostIp) {
        record = RecordOf(*heard);
        break;
      }
    // Pushed even when empty, so that record i belongs to unit i.
    records.push_back(std::move(record));
  }
  return records;
}

std::vector<ListedUnit> ListedUnits() {
  std::vector<ListedUnit> listed;
  for (const DeviceEntry& row : g_search.units.Units()) {
    // The first place is the found row itself, so a unit heard with one record adds exactly one
    // row here.
    const std::vector<ListedUnit> places = PlacesOf(row.macAddress);
    listed.insert(listed.end(), places.begin(), places.end());
  }
  return listed;
}

DeviceEntry* FoundUnit(const MacAddress& mac) { return g_search.units.Find(mac); }

DeviceEntry* OtherKindUnit(const MacAddress& mac) {
  for (InterfaceHeard& interface : g_search.heard)
    if (DeviceEntry* other = interface.otherKind.Find(mac)) return other;
  return nullptr;
}

std::vector<const DeviceEntry*> OtherKindUnits() {
  std::vector<const DeviceEntry*> found;
  // One device can be heard through several interfaces, so a MAC already collected is passed over
  // and the first interface's entry stands.
  for (const InterfaceHeard& interface : g_search.heard)
    for (const DeviceEntry& other : interface.otherKind.Units())
      if (std::ranges::none_of(found, [&](const DeviceEntry* f) { return f->macAddress == other.macAddress; }))
        found.push_back(&other);
  return found;
}

std::string LeftOutText(const DeviceEntry& other) {
  return "unit " + FormatMac(other.macAddress) + " left out: it reports " + OtherKindText(other.Config().deviceKind());
}

std::vector<ListedUnit> PlacesOf(const MacAddress& mac) {
  const DeviceEntry* row = FoundUnit(mac);
  if (!row) return {};
  std::vector<ListedUnit> places{{row, false}};
  // Each record is compared with all the places kept so far, not just the row. Records A, A and B
  // from three interfaces give two places, A and B; the interface that supplied the row adds
  // nothing.
  for (const InterfaceHeard& interface : g_search.heard) {
    const DeviceEntry* heard = interface.units.Find(mac);
    if (heard && std::ranges::none_of(places, [&](const ListedUnit& p) { return SameRecord(*p.entry, *heard); }))
      places.push_back({heard, true});
  }
  // Whether the row has a rival is known only after the loop, so its mark is set last; the later
  // places were marked as they were added.
  if (places.size() > 1) places.front().duplicate = true;
  return places;
}

std::string DuplicatesText(const MacAddress& mac, std::span<const ListedUnit> places) {
  return "unit " + FormatMac(mac) + " answers in " + std::to_string(places.size()) +
         " places with different settings: " + PlacesText(places);
}

int DuplicatesRefused(const MacAddress& mac, std::span<const ListedUnit> places, std::int32_t search,
                      CommandReport& report) {
  Json where = Json::array();
  for (const ListedUnit& p : places)
    where.push_back({{"unitIp", FormatIpv4(p.entry->unitIp)}, {"hostIp", FormatIpv4(p.entry->hostIp)}});
  report.payload()["duplicates"] = where;
  return report.Fail(kExitFailed, search,
                     DuplicatesText(mac, places) + "; give --host-ip to pick one; nothing was sent to the unit");
}

// Tries the cases in order: a device of another kind, no answer at all, a host address that picks
// a place, then several places without one. Only the last fills the places in UnitMissing, which
// is how FindUnit tells it from the others.
std::variant<DeviceEntry*, UnitMissing> ChosenUnit(const UnitChoice& unit, std::int32_t search,
                                                  const PasswordOptions& password) {
  DeviceEntry* row = FoundUnit(unit.mac);
  if (!row && OtherKindUnit(unit.mac)) return UnitMissing{search, LeftOutText(*OtherKindUnit(unit.mac)), {}};
  if (!row) {
    std::string why = "unit " + FormatMac(unit.mac) + " not found by the search";
    if (search != kResultOk) why += ": " + ResultText(search);
    why += " (" + SilentUnitsHint(password) + ")";
    // A search can succeed and still not hear this unit; the result then becomes "no reply", so
    // that a failure is not reported with a success code.
    return UnitMissing{search != kResultOk ? search : kResultNoReply, why, {}};
  }
  std::vector<ListedUnit> places = PlacesOf(unit.mac);
  if (unit.hostIp) {
    const DeviceEntry* heard = nullptr;
    for (const InterfaceHeard& interface : g_search.heard)
      if (const DeviceEntry* e = interface.units.Find(unit.mac); e && e->hostIp == *unit.hostIp) heard = e;
    if (!heard)
      return UnitMissing{kResultNoReply,
                         "unit " + FormatMac(unit.mac) + " did not answer through " +
                             FormatIpv4(*unit.hostIp) + "; it answered " + PlacesText(places),
                         {}};
    // The row in g_search is overwritten with the chosen place's record and host address, so the
    // caller gets the same pointer as without --host-ip but acts on the place it picked.
    row->TakeRecord(heard->RecordBytes(), heard->hostIp);
    return row;
  }
  // Braced initializers run left to right, so the text is built from the places before they are
  // moved into the result; swapping the two would name no places.
  if (places.size() > 1)
    return UnitMissing{search, DuplicatesText(unit.mac, places) + "; give --host-ip to pick one", std::move(places)};
  return row;
}

std::variant<DeviceEntry*, int> FindUnit(const UnitChoice& unit, PasswordOptions& password, bool showStatus,
                                         CommandReport& report, UnitGuard* guard) {
  if (auto why = ResolvePassword(password)) return report.Fail(kExitUsage, std::nullopt, *why);
  if (Stopped()) return StoppedBeforeSending(report);  // Ctrl-C at the question
  // The guard is taken before the search, so the record the command goes on to edit is read while
  // the guard is held.
  if (guard)
    if (const std::optional<int> status = guard->Take({&unit.mac, 1}, report)) return *status;
  const std::int32_t result = SearchUnits(password.text, kFullSearch, showStatus, {&unit.mac, 1});
  // Checked before the row is chosen: a search cut short may lack the unit, and that would
  // otherwise be reported as not found.
  if (Stopped()) return StoppedBeforeSending(report);
  auto chosen = ChosenUnit(unit, result, password);
  if (DeviceEntry** row = std::get_if<DeviceEntry*>(&chosen)) return *row;
  const UnitMissing& missing = std::get<UnitMissing>(chosen);
  if (!missing.places.empty()) return DuplicatesRefused(unit.mac, missing.places, result, report);
  return report.Fail(kExitFailed, missing.result, missing.why + "; nothing was sent to the unit; " + kDoctorHint);
}

int StoppedBeforeSending(CommandReport& report) {
  return report.Fail(kExitStopped, kResultStopped, StoppedText() + "; nothing was sent to the unit");
}

int SearchEnded(CommandReport& report, std::int32_t result, std::size_t found) {
  // The stop is tested before the result, so a Ctrl-C is reported as one whatever code the search
  // returned.
  if (Stopped())
    return report.Fail(kExitStopped, kResultStopped,
                       "search " + StoppedText() + "; " + std::to_string(found) + (found == 1 ? " unit" : " units") +
                           " found before the stop");
  if (result != kResultOk) return report.Fail(kExitFailed, result, "search: " + ResultText(result));
  return report.Done(result);
}
