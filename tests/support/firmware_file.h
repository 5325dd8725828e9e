// Firmware images for the transfer tests.
#pragma once

#include <cstddef>

#include "tests/support/bytes.h"

namespace ln48r::test {

// `length` payload bytes whose run never repeats at a power-of-two period,
// so a block sent twice, dropped or out of order shows in the comparison.
inline Bytes FirmwarePattern(std::size_t length) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

// An image file the program takes: the "S334" marker, then the pattern.
inline Bytes FirmwareFile(std::size_t payloadLength) {
  Bytes file = BytesOf("S334");
  const Bytes payload = FirmwarePattern(payloadLength);
  file.insert(file.end(), payload.begin(), payload.end());
  return file;
}

}  // namespace ln48r::test
