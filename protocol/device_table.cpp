#include "protocol/device_table.h"

#include <algorithm>

DeviceTable g_DeviceTable;

void DeviceEntry::TakeRecord(std::span<const std::uint8_t> tagged, std::uint32_t host) {
  state = kEntryInUse;
  record = std::make_unique<std::uint8_t[]>(tagged.size());
  std::copy(tagged.begin(), tagged.end(), record.get());
  recordLength = static_cast<std::uint32_t>(tagged.size());
  const DeviceConfigBlock config = Config();
  unitIp = config.localIp();
  macAddress = config.Mac();
  hostIp = host;
  fwMajor = config.fwMajor();
  fwMinor = config.fwMinor();
}

void ClearDeviceTable(DeviceTable& table) {
  for (DeviceEntry& entry : table.entries)
    if (entry.record && entry.recordLength != 0) entry = DeviceEntry{};
  table.unitCount = 0;
}
