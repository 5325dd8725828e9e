// The search every command but `reset` starts with: every interface at once.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "cli/command_report.h"
#include "cli/units/password_source.h"
#include "journal/journal_event.h"
#include "protocol/all_interface_search.h"

// SearchEveryUnit with the password formatted like "%-8.8s": every unit
// that answers on every interface, with no limit on their number, kept as
// the last search; Ctrl-C ends it with the units found so far. With `wanted`
// the search ends once every one of those units is recorded and a short
// while after (the round out when a MAC answered in a second place, so the
// same MAC on another network is heard too), whatever else answered. With `showStatus`, a status line
// says where it searches and what it found.
std::int32_t SearchUnits(const std::string& password, const SearchPlan& plan, bool showStatus,
                         std::span<const MacAddress> wanted = {});

// What each of `units` (rows of the last search) holds now: searched for
// again as SearchUnits searches for wanted units, and read where its row
// heard it (its host address); empty for a unit that did not answer there.
// The last search is left as it is. Ctrl-C ends it (Stopped()).
std::vector<Bytes> SearchAgain(std::span<DeviceEntry* const> units, const std::string& password, bool showStatus);

// A unit as the last search heard it, and whether its MAC answered in
// another place with a different record: two units (or one seen changed)
// that a MAC alone cannot tell apart. The same record heard through two
// interfaces is one unit.
struct ListedUnit {
  const DeviceEntry* entry;
  bool duplicate;
};
// Every unit of the last search in the order found (interfaces in walk
// order); after a unit whose MAC answered elsewhere with another record, a
// row for each other place.
std::vector<ListedUnit> ListedUnits();
// The last search's unit with this MAC (as the first interface in walk
// order heard it); nullptr when it did not answer.
DeviceEntry* FoundUnit(const MacAddress& mac);
// The device of another kind with this MAC the last search heard (as the
// first interface in walk order heard it); nullptr when none answered.
DeviceEntry* OtherKindUnit(const MacAddress& mac);
// Every device of another kind the last search heard, each MAC once.
std::vector<const DeviceEntry*> OtherKindUnits();
// "unit M left out: it reports kind 1, not an LN48R (kind 2 or 3)".
std::string LeftOutText(const DeviceEntry& other);
// The places the last search heard `mac` in: one per record.
std::vector<ListedUnit> PlacesOf(const MacAddress& mac);
// "unit M answers in 2 places with different settings: at U through H; at
// U2 through H2" for the places of one MAC.
std::string DuplicatesText(const MacAddress& mac, std::span<const ListedUnit> places);
// Refuses to act on a MAC heard in several places with different records
// (`search` is the search's result): reports each place and returns the
// exit status.
int DuplicatesRefused(const MacAddress& mac, std::span<const ListedUnit> places, std::int32_t search,
                      CommandReport& report);

// The unit a command acts on: its MAC, and the host address that picks one
// place where it answers in several (--host-ip).
struct UnitChoice {
  MacAddress mac;
  std::optional<Ipv4> hostIp;
};

// Why the last search gives no row for a chosen unit: the result code to
// report, the words, and for a MAC heard in several places with different
// records, those places.
struct UnitMissing {
  std::int32_t result;
  std::string why;
  std::vector<ListedUnit> places;
};
// The last search's row for `unit` (`search` is that search's result): the
// one place it answered, or the place the choice's host address heard.
// Missing when it did not answer (there), or answered in several places with
// different records and no host address was given.
std::variant<DeviceEntry*, UnitMissing> ChosenUnit(const UnitChoice& unit, std::int32_t search,
                                                  const PasswordOptions& password);

class UnitGuard;
// Takes the search password (cli/password_source.h), takes the unit's lock
// with `guard` (cli/unit_guard.h) when given, searches until the
// unit answers (a full search when it does not) and returns its row: the
// one place it answered, or the place the choice's host address heard. A
// MAC that answered in several places with different records and no host
// address given is refused, naming them all. When there is no unit, or
// Ctrl-C stopped the search, or the password could not be had, reports it
// and returns the exit status.
std::variant<DeviceEntry*, int> FindUnit(const UnitChoice& unit, PasswordOptions& password, bool showStatus,
                                         CommandReport& report, UnitGuard* guard = nullptr);

// The failure every command reports for a Ctrl-C that came before it sent
// anything to a unit.
int StoppedBeforeSending(CommandReport& report);

// How a search that lists what it found (search, inventory) ends, once the
// units are listed: stopped by Ctrl-C, failed with `result`, or done.
int SearchEnded(CommandReport& report, std::int32_t result, std::size_t found);
