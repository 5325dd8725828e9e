// The found units: one process-wide table of at most 16 rows.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "protocol/device_config_block.h"

struct DeviceEntry {
  Ipv4 unitIp{};                  // copy of the record's localIp; firmware goes here
  MacAddress macAddress{};        // identifies the unit during discovery
  Ipv4 hostIp{};                  // host address that reached the unit
  std::uint8_t fwMajor = 0;
  std::uint8_t fwMinor = 0;
  std::uint8_t state = 0;         // kEntryInUse or 0
  std::uint32_t recordLength = 0; // 191..2047
  std::unique_ptr<std::uint8_t[]> record;  // the reply from its tag on

  DeviceConfigBlock Config() const { return DeviceConfigBlock(record.get()); }
  std::span<std::uint8_t> RecordBytes() const { return {record.get(), recordLength}; }
  // Takes a reply (tag to end) as the row's record and copies the fields
  // the row keeps of it.
  void TakeRecord(std::span<const std::uint8_t> tagged, const Ipv4& host);
};

// The same unit heard twice: the same record. Two replies that share a MAC
// but not their records are two units (or one seen changed).
bool SameRecord(const DeviceEntry& a, const DeviceEntry& b);

constexpr std::uint8_t kEntryInUse = 2;
constexpr int kMaxUnits = 16;

// Rows 0 to Count() - 1 hold the units found, in the order found; a row is
// reached only through the table, so nothing reads or writes past them.
class DeviceTable {
public:
  // The rows of the units found, in the order found.
  std::span<DeviceEntry> Units() { return {entries_.data(), Found()}; }
  std::span<const DeviceEntry> Units() const { return {entries_.data(), Found()}; }
  int Count() const { return unitCount_; }
  bool Full() const { return unitCount_ >= kMaxUnits; }
  // The row of the unit at list position `index`; nullptr when no unit was
  // found there (a negative index included).
  DeviceEntry* At(int index) { return Holds(index) ? &entries_[static_cast<std::size_t>(index)] : nullptr; }
  const DeviceEntry* At(int index) const { return Holds(index) ? &entries_[static_cast<std::size_t>(index)] : nullptr; }
  // The row of the found unit with this MAC; nullptr when there is none.
  DeviceEntry* Find(const MacAddress& mac);
  const DeviceEntry* Find(const MacAddress& mac) const;
  // Records a reply (tag to end) in the next row and returns it; a full
  // table refuses (nullptr) and stays as it was.
  DeviceEntry* Add(std::span<const std::uint8_t> tagged, const Ipv4& host);
  // Frees every row's record and zeroes the row (all 16, whatever the count
  // says), then sets the count to 0.
  void Clear();

private:
  std::size_t Found() const { return static_cast<std::size_t>(unitCount_); }
  bool Holds(int index) const { return index >= 0 && index < unitCount_; }

  std::array<DeviceEntry, kMaxUnits> entries_;
  std::int32_t unitCount_ = 0;  // 0 to kMaxUnits
};

extern DeviceTable g_DeviceTable;

// The table's Clear(), under the name the program's steps use.
inline void ClearDeviceTable(DeviceTable& table = g_DeviceTable) { table.Clear(); }
