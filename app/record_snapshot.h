// A copy of a unit's record and address, taken before the pages store into
// the record and put back when their values are to be dropped. The address
// belongs to the copy because the network page writes the typed address
// into the entry as well; leaving it behind would send a later firmware
// transfer to an address the user abandoned.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "protocol/device_table.h"

class RecordSnapshot {
public:
  explicit RecordSnapshot(const DeviceEntry& entry) : unitIp_(entry.unitIp) {
    if (entry.record && entry.recordLength != 0) {
      bytes_.assign(entry.record.get(), entry.record.get() + entry.recordLength);
    }
  }

  // Whether the entry's record differs from the copy.
  bool Differs(const DeviceEntry& entry) const {
    if (!entry.record || entry.recordLength == 0) return false;
    return bytes_.size() != entry.recordLength ||
           !std::equal(bytes_.begin(), bytes_.end(), entry.record.get());
  }

  void Restore(DeviceEntry& entry) const {
    if (entry.record && entry.recordLength == bytes_.size()) {
      std::copy(bytes_.begin(), bytes_.end(), entry.record.get());
    }
    entry.unitIp = unitIp_;
  }

private:
  std::vector<std::uint8_t> bytes_;
  Ipv4 unitIp_;
};
