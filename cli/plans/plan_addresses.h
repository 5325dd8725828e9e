// The shared-address rule of a plan, checked once the search has found its
// units: a plan may not give a unit an address that another unit of the
// plan ends up with too; two units that share an address already, and keep
// it, are only warned about (an inventory fed back as it stands changes
// nothing and is accepted).
#pragma once

#include <span>
#include <string>
#include <vector>

struct PlannedAddress {
  std::string where;    // "line 3", "unit 2"
  std::string address;  // localIp once the plan is written
  bool changed;         // the plan changes the unit's localIp
};

struct AddressCheck {
  std::vector<std::string> problems;  // refuse the plan
  std::vector<std::string> warnings;
};
// Addresses 0.0.0.0 (a DHCP unit's) are never compared.
AddressCheck CheckAddresses(std::span<const PlannedAddress> units);
