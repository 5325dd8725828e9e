// Line-status datagrams ("SCPS") as the watch takes them (up to 2048 bytes
// per receive): a datagram is reported exactly when the tag is found before
// its first zero byte with at least 8 bytes from the tag on, and the report
// carries the four bytes after the tag, CTS first.
#include <algorithm>
#include <vector>

#include "protocol/pin_status.h"
#include "tests/fuzz/datagram_feed.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DatagramFeed feed({data, size});
  while (const auto datagram = feed.Next()) {
    const std::vector<std::uint8_t> received(datagram->begin(),
                                             datagram->begin() + std::min<std::size_t>(datagram->size(), 2048));
    const std::optional<LineStates> report = PinStatusFromDatagram(received);
    const std::optional<std::size_t> tag = FindTag(received, "SCPS");
    FUZZ_CHECK(report.has_value() == (tag && received.size() - *tag >= 8));
    if (report) {
      const std::uint8_t* c = received.data() + *tag + 4;
      const LineStates sent{static_cast<char>(c[0]), static_cast<char>(c[1]), static_cast<char>(c[2]),
                            static_cast<char>(c[3])};
      FUZZ_CHECK(*report == sent);
    }
  }
  return 0;
}
