// A unit's record as the device table holds it, as bytes to compare.
#pragma once

#include "protocol/device_table.h"
#include "tests/support/bytes.h"

namespace ln48r::test {

// Tag first, recordLength bytes.
inline Bytes RecordOf(const DeviceEntry& entry) { return {entry.record.get(), entry.record.get() + entry.recordLength}; }

}  // namespace ln48r::test
