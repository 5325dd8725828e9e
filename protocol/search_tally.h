// What a search heard beyond the list it fills: every unit that answered,
// once per MAC, and the MACs that answered from another place with another
// record (two units that a MAC alone cannot tell apart). The desktop tool's
// list holds 16 rows, one per MAC; this says what it could not show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "protocol/unit_list.h"

class SearchTally {
public:
  // A whole LN48R reply (tag to end) heard through the host address `host`.
  void Hear(std::span<const std::uint8_t> tagged, const Ipv4& host);
  // Distinct MACs heard.
  std::size_t Units() const { return units_.Units().size(); }
  // MACs heard with more than one record.
  std::size_t SharedMacs() const { return shared_.size(); }
  void Clear();

private:
  UnitList units_;                 // each MAC's first record
  std::vector<MacAddress> shared_;  // each MAC heard with another record, once
};
