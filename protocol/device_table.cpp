/*
 * Rows fill from the front: Add writes the row at the current count and then raises it, and Find
 * looks only below it. Each row owns its copy of the reply.
 */
#include "protocol/device_table.h"

#include <algorithm>
#include <utility>

DeviceTable g_DeviceTable;

void DeviceEntry::TakeRecord(std::span<const std::uint8_t> tagged, const Ipv4& host) {
  state = kEntryInUse;
  record = std::make_unique<std::uint8_t[]>(tagged.size());
  std::copy(tagged.begin(), tagged.end(), record.get());
  recordLength = static_cast<std::uint32_t>(tagged.size());
  // The view reads the row's own record, so the copy above must be complete first.
  const DeviceConfigBlock config = Config();
  unitIp = config.localIp();
  macAddress = config.Mac();
  hostIp = host;
  fwMajor = config.fwMajor();
  fwMinor = config.fwMinor();
}

DeviceEntry* DeviceTable::Find(const MacAddress& mac) {
  // Casting const away is sound because this overload runs only on a table that is not const.
  return const_cast<DeviceEntry*>(std::as_const(*this).Find(mac));
}

const DeviceEntry* DeviceTable::Find(const MacAddress& mac) const {
  const auto units = Units();
  const auto row = std::ranges::find_if(units, [&](const DeviceEntry& e) { return e.state == kEntryInUse && e.macAddress == mac; });
  return row == units.end() ? nullptr : &*row;
}

DeviceEntry* DeviceTable::Add(std::span<const std::uint8_t> tagged, const Ipv4& host) {
  // Must precede the indexing: at a count of 16 there is no next row.
  if (Full()) return nullptr;
  DeviceEntry& entry = entries_[Found()];
  entry.TakeRecord(tagged, host);
  ++unitCount_;
  return &entry;
}

void DeviceTable::Clear() {
  for (DeviceEntry& entry : entries_)
    if (entry.record && entry.recordLength != 0) entry = DeviceEntry{};
  unitCount_ = 0;
}

bool SameRecord(const DeviceEntry& a, const DeviceEntry& b) {
  // Records of different lengths are never equal.
  return std::ranges::equal(a.RecordBytes(), b.RecordBytes());
}
