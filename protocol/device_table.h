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
};

extern DeviceTable g_DeviceTable;

// Frees every row's record and zeroes the row (all 16, whatever unitCount
// says), then sets unitCount to 0.
void ClearDeviceTable(DeviceTable& table = g_DeviceTable);
