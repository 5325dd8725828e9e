// Settings-write answers ("SETI") against the entry being written: byte 0 of
// the input picks the entry's record length (191 or 220) and the last byte
// of its MAC address. Until an answer is taken the entry must stay exactly as
// it was (the user's edits survive a failed write); the answer taken must be
// the first reply of at least 191 bytes from a unit of kind 2 or 3 carrying
// the entry's MAC address, and it must replace the record completely.
#include <algorithm>
#include <cstring>

#include "protocol/settings_write.h"
#include "tests/fuzz/datagram_feed.h"
#include "tests/support/record_bytes.h"

namespace {

struct EntryCopy {
  Ipv4 unitIp;
  MacAddress mac;
  Ipv4 hostIp;
  std::uint8_t fwMajor, fwMinor, state;
  std::vector<std::uint8_t> record;

  explicit EntryCopy(const DeviceEntry& e)
      : unitIp(e.unitIp), mac(e.macAddress), hostIp(e.hostIp), fwMajor(e.fwMajor), fwMinor(e.fwMinor),
        state(e.state), record(ln48r::test::RecordOf(e)) {}
  bool operator==(const EntryCopy&) const = default;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DatagramFeed feed({data, size});
  std::vector<std::uint8_t> stored((feed.selector() & 1) ? 220 : rec::kRecordSize, 0x5A);
  std::memcpy(stored.data(), "IAMI", 4);
  const std::uint8_t mac[6] = {0x00, 0x80, 0x4C, 0xF0, 0x00, static_cast<std::uint8_t>(feed.selector() >> 1)};
  std::copy(mac, mac + 6, stored.begin() + rec::kMacAddress.offset);
  stored[rec::kDeviceKind.offset] = 3;
  DeviceEntry entry;
  entry.TakeRecord(stored, Ipv4{192, 168, 1, 1});
  const EntryCopy before(entry);

  std::uint32_t polls = 0;
  while (const auto datagram = feed.Next()) {
    const ReceivedDatagram received(*datagram, "SETI");
    if (!received.tagged()) continue;
    const std::span<const std::uint8_t> tagged = *received.tagged();

    const ReplyVerdict verdict = HandleSettingsReply(tagged, entry, polls);
    const bool isRecord = tagged.size() >= rec::kRecordSize;
    if (!isRecord) {
      FUZZ_CHECK(verdict == ReplyVerdict::Ignore);
    } else if (!IsLN48Kind(tagged[rec::kDeviceKind.offset])) {
      FUZZ_CHECK(verdict == ReplyVerdict::CountPoll);
    } else if (!std::equal(mac, mac + 6, tagged.begin() + rec::kMacAddress.offset)) {
      FUZZ_CHECK(verdict == ReplyVerdict::Ignore);
    } else {
      FUZZ_CHECK(verdict == ReplyVerdict::Done);
    }

    if (verdict != ReplyVerdict::Done) {
      FUZZ_CHECK(EntryCopy(entry) == before);
      if (verdict == ReplyVerdict::CountPoll) ++polls;
      continue;
    }
    // The answer replaces the record; the host address stays.
    FUZZ_CHECK(entry.recordLength == tagged.size());
    FUZZ_CHECK(std::equal(tagged.begin(), tagged.end(), entry.record.get()));
    FUZZ_CHECK(entry.state == kEntryInUse && entry.macAddress == before.mac && entry.hostIp == before.hostIp);
    FUZZ_CHECK(entry.unitIp == entry.Config().localIp() && entry.fwMajor == tagged[44] && entry.fwMinor == tagged[45]);
    break;  // the exchange ends with the first answer taken
  }
  return 0;
}
