/*
 * Keeps units in a vector in arrival order beside a hash map from packed MAC to position, so Find
 * need not scan; Add and Clear change both together.
 */
#include "protocol/unit_list.h"

// Packs the bytes first to last: 02:00:00:00:00:05 becomes 0x020000000005, so different MACs get
// different keys.
std::uint64_t UnitList::Key(const MacAddress& mac) {
  std::uint64_t key = 0;
  for (const std::uint8_t b : mac) key = key << 8 | b;
  return key;
}

DeviceEntry* UnitList::Find(const MacAddress& mac) {
  const auto at = byMac_.find(Key(mac));
  return at == byMac_.end() ? nullptr : &units_[at->second];
}

const DeviceEntry* UnitList::Find(const MacAddress& mac) const {
  const auto at = byMac_.find(Key(mac));
  return at == byMac_.end() ? nullptr : &units_[at->second];
}

const DeviceEntry& UnitList::Add(std::span<const std::uint8_t> tagged, const Ipv4& host) {
  DeviceEntry& entry = units_.emplace_back();
  entry.TakeRecord(tagged, host);
  // Stores a position, not a pointer, because the vector may move its entries as it grows.
  byMac_.emplace(Key(entry.macAddress), units_.size() - 1);
  return entry;
}

void UnitList::Clear() {
  units_.clear();
  byMac_.clear();
}
