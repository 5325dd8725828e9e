// Factory-reset answers ("REOK"): byte 0 of the input is the last byte of the
// target MAC address. A reply ends the exchange exactly when it holds at
// least 10 bytes from its tag on and carries the target's MAC address; every
// other tagged part is ignored without counting a poll.
#include <algorithm>

#include "protocol/factory_reset.h"
#include "tests/fuzz/datagram_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DatagramFeed feed({data, size});
  const MacAddress target{0x00, 0x80, 0x4C, 0xF0, 0x00, feed.selector()};
  std::uint32_t polls = 0;
  while (const auto datagram = feed.Next()) {
    const ReceivedDatagram received(*datagram, "REOK");
    if (!received.tagged()) {
      ++polls;  // stands in for the empty polls between replies
      continue;
    }
    const std::span<const std::uint8_t> tagged = *received.tagged();
    const ReplyVerdict verdict = HandleResetReply(tagged, target, Ipv4{192, 168, 1, 1}, polls);
    const bool match = tagged.size() >= 10 && std::equal(target.begin(), target.end(), tagged.begin() + 4);
    FUZZ_CHECK(verdict == (match ? ReplyVerdict::Done : ReplyVerdict::Ignore));
    if (match) break;
  }
  return 0;
}
