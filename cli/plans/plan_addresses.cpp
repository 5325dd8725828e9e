/*
 * Finds units of a plan that end with the same localIp, sorting each clash into problems or
 * warnings by whether the plan changes the address of one of the two.
 */
#include "cli/plans/plan_addresses.h"

#include <map>

AddressCheck CheckAddresses(std::span<const PlannedAddress> units) {
  AddressCheck check;
  std::map<std::string, const PlannedAddress*> first;  // address -> the first unit that ends with it
  for (const PlannedAddress& u : units) {
    if (u.address == "0.0.0.0") continue;
    // emplace keeps the earlier entry, so a third unit with the address is compared with the first
    // one, not the second.
    const auto [it, added] = first.emplace(u.address, &u);
    if (added) continue;
    const PlannedAddress& other = *it->second;
    if (u.changed || other.changed)
      check.problems.push_back((u.changed ? u.where : other.where) + ": localIp " + u.address +
                               " is given to another unit too (" + (u.changed ? other.where : u.where) + ")");
    else
      check.warnings.push_back(u.where + ": localIp " + u.address + " is shared with " + other.where +
                               " already; the plan leaves both as they are");
  }
  return check;
}
