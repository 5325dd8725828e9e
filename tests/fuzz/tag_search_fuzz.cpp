// The tag search on raw received bytes: byte 0 picks the tag, the rest is one
// datagram. ReceivedDatagram checks FindTag against a plain text search of
// the bytes before the first zero byte; here the tagged part must also start
// with the tag and lie inside the received bytes.
#include <cstring>

#include "tests/fuzz/datagram_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr char kTags[][5] = {"IAMI", "SETI", "REOK", "SCPS"};
  const char(&tag)[5] = kTags[data[0] % 4];
  const std::span<const std::uint8_t> datagram(data + 1, size - 1);
  const ReceivedDatagram received(datagram, tag);
  if (const auto tagged = received.tagged()) {
    FUZZ_CHECK(tagged->size() >= 4 && tagged->size() <= kMaxDatagram);
    FUZZ_CHECK(std::memcmp(tagged->data(), tag, 4) == 0);
  }
  return 0;
}
