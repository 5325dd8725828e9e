// The units a search recorded, in the order recorded, each MAC once: the
// device table without its 16 rows, for ln48r. Given a limit it stops taking
// units where the table does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <unordered_map>
#include <vector>

#include "protocol/device_table.h"

class UnitList {
public:
  static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

  UnitList() = default;
  explicit UnitList(std::size_t limit) : limit_(limit) {}

  std::span<DeviceEntry> Units() { return units_; }
  std::span<const DeviceEntry> Units() const { return units_; }
  // The unit with this MAC; nullptr when there is none.
  DeviceEntry* Find(const MacAddress& mac);
  const DeviceEntry* Find(const MacAddress& mac) const;
  bool Full() const { return units_.size() >= limit_; }
  // Records a reply (tag to end) as the next unit; the list is not full and
  // holds no unit with its MAC. The reference lives until the next Add.
  const DeviceEntry& Add(std::span<const std::uint8_t> tagged, const Ipv4& host);
  void Clear();

private:
  static std::uint64_t Key(const MacAddress& mac);

  std::vector<DeviceEntry> units_;
  std::unordered_map<std::uint64_t, std::size_t> byMac_;  // a search of 1,000 units looks up every reply
  std::size_t limit_ = kNoLimit;
};
