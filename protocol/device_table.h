// The found units: one process-wide table of at most 16 rows.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "protocol/device_config_block.h"

struct DeviceEntry {
  Ipv4 unitIp{};                  // copy of the record's localIp; firmware goes here
  MacAddress macAddress{};        // identifies the unit during discovery
  std::uint32_t hostIp = 0;       // host address that reached the unit, network order
  std::uint8_t fwMajor = 0;
  std::uint8_t fwMinor = 0;
  std::uint8_t state = 0;         // kEntryInUse or 0
  std::uint32_t recordLength = 0; // 191..2047
  std::unique_ptr<std::uint8_t[]> record;  // the reply from its tag on

  DeviceConfigBlock Config() const { return DeviceConfigBlock(record.get()); }
  std::span<std::uint8_t> RecordBytes() const { return {record.get(), recordLength}; }
  // Takes a reply (tag to end) as the row's record and copies the fields
  // the row keeps of it.
  void TakeRecord(std::span<const std::uint8_t> tagged, std::uint32_t host);
};

constexpr std::uint8_t kEntryInUse = 2;
constexpr int kMaxUnits = 16;

struct DeviceTable {
  std::array<DeviceEntry, kMaxUnits> entries;
  std::int32_t unitCount = 0;

  // The rows of the units found, in the order found.
  std::span<DeviceEntry> Units() { return {entries.data(), FoundCount()}; }
  std::span<const DeviceEntry> Units() const { return {entries.data(), FoundCount()}; }
  // The row of the unit at list position `index`; nullptr when no unit was
  // found there (a negative index included).
  DeviceEntry* At(int index) { return Holds(index) ? &entries[static_cast<std::size_t>(index)] : nullptr; }
  const DeviceEntry* At(int index) const { return Holds(index) ? &entries[static_cast<std::size_t>(index)] : nullptr; }
  // The row of the found unit with this MAC; nullptr when there is none.
  const DeviceEntry* Find(const MacAddress& mac) const;
  bool Full() const { return unitCount >= kMaxUnits; }
  // Records a reply (tag to end) in the next row; the table is not full.
  const DeviceEntry& Add(std::span<const std::uint8_t> tagged, std::uint32_t host);

private:
  std::size_t FoundCount() const { return static_cast<std::size_t>(std::clamp(unitCount, 0, kMaxUnits)); }
  bool Holds(int index) const { return index >= 0 && static_cast<std::size_t>(index) < FoundCount(); }
};

extern DeviceTable g_DeviceTable;

// Frees every row's record and zeroes the row (all 16, whatever unitCount
// says), then sets unitCount to 0.
void ClearDeviceTable(DeviceTable& table = g_DeviceTable);
