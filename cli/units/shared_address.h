// Two units on one address: a TCP connection to it reaches either one. The
// rule of what shares an address, for the listings that mark it and the
// writes that refuse to make it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/parser_fwd.h"
#include "cli/units/unit_search.h"

// The units of `listed` with another MAC than `mac` whose localIp is
// `address`. 0.0.0.0 (a DHCP unit's) is never shared.
std::vector<const DeviceEntry*> AddressHolders(std::span<const ListedUnit> listed, const MacAddress& mac,
                                               const Ipv4& address);
// "unit M (through H)" for each holder, joined by ", ".
std::string HoldersText(std::span<const DeviceEntry* const> holders);
// Why a write that gives unit `mac` the localIp `address` is refused, when a
// unit of `listed` other than `mac` (and other than those `exempt` names)
// holds it: "localIp A is held by unit M (through H), which answered
// the search; ...".
std::optional<std::string> AddressTaken(std::span<const ListedUnit> listed, const MacAddress& mac,
                                        const Ipv4& address, std::span<const MacAddress> exempt = {});

// The MACs of AddressHolders, for a listing's mark.
std::vector<std::string> HolderMacs(std::span<const ListedUnit> listed, const DeviceEntry& unit);

// "A, B, C".
std::string CommaJoined(std::span<const std::string> items);

// --allow-duplicate-address for the commands that write a localIp.
void AddAllowDuplicateAddressOption(CLI::App& command, bool& allow);
