// "IAMI" replies built in memory, for the reply rule's tests without sockets.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "tests/support/bytes.h"

namespace ln48r::test {

// An "IAMI" reply of `length` bytes from a unit with the given MAC's last
// byte and kind.
inline Bytes Reply(std::uint8_t macLast, std::size_t length = 191, std::uint8_t kind = 2) {
  Bytes r(length, 0x55);
  std::memcpy(r.data(), "IAMI", std::min<std::size_t>(4, length));
  const std::uint8_t mac[6] = {0x02, 0, 0, 0, 0x0C, macLast};
  for (std::size_t i = 0; i < 6 && 4 + i < length; ++i) r[4 + i] = mac[i];
  if (length > 14) {
    r[11] = 10, r[12] = 0, r[13] = 0, r[14] = macLast;
  }
  if (length > 48) r[48] = kind;
  return r;
}

constexpr Ipv4 kHost{192, 168, 1, 1};
constexpr Ipv4 kOtherHost{192, 168, 1, 2};

}  // namespace ln48r::test
