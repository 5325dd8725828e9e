// A unit's record as the device table holds it, as bytes to compare.
#pragma once

#include "protocol/device_table.h"
#include "protocol/record_fields.h"
#include "tests/support/bytes.h"

namespace ln48r::test {

// Tag first, recordLength bytes.
inline Bytes RecordOf(const DeviceEntry& entry) { return {entry.record.get(), entry.record.get() + entry.recordLength}; }

// The bytes of every writable field of a record (tag first), in field order.
inline Bytes WritableBytes(const Bytes& record) {
  Bytes out;
  for (const rec::Field* f : rec::kAllFields)
    if (f->writable()) out.insert(out.end(), record.begin() + f->offset, record.begin() + f->offset + f->width);
  return out;
}

}  // namespace ln48r::test
