// The reply rules and helpers of the exchanges as pure functions: the code
// the exchanges run on every datagram, without sockets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "protocol/factory_reset.h"
#include "protocol/firmware_image.h"
#include "protocol/firmware_transfer.h"
#include "protocol/pin_status.h"
#include "protocol/settings_write.h"
#include "tests/support/record_bytes.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::BytesOf;
using ln48r::test::RecordOf;

// Builds a reply with the tag at 0, the MAC at 4, the unit address at 11 and the kind at 48, and
// 0x41 elsewhere. The tag is copied whole, so length must be at least 4; later fields are written
// only where they fit.
Bytes Reply(const char* tag, std::size_t length, std::uint8_t kind, const MacAddress& mac) {
  Bytes b(length, 0x41);
  std::memcpy(b.data(), tag, 4);
  // A short reply carries as much of the MAC as fits.
  std::copy_n(mac.begin(), std::min<std::size_t>(6, length > 4 ? length - 4 : 0), b.begin() + 4);
  if (length > 48) b[48] = kind;
  if (length > 14) {
    b[11] = 10, b[12] = 0, b[13] = 0, b[14] = 7;
  }
  return b;
}

constexpr MacAddress kMac{0x02, 0, 0, 0, 0x0A, 0x01};
constexpr MacAddress kOtherMac{0x02, 0, 0, 0, 0x0A, 0x02};

DeviceEntry EntryFor(const MacAddress& mac) {
  DeviceEntry e;
  e.TakeRecord(Reply("IAMI", 191, 2, mac), Ipv4{10, 0, 0, 1});
  return e;
}

}  // namespace

TEST(SettingsReplyRule, TakesOnlyAFullLN48ReplyWithTheEntrysMac) {
  // Each of the first three cases breaks one condition: 190 bytes is one short of a full record,
  // kind 1 marks an LN46 unit, and the third has a foreign MAC. Only the LN46 reply uses up a
  // poll. Kind 3 and a longer reply still end the exchange.
  struct Case {
    const char* what;
    Bytes reply;
    ReplyVerdict verdict;
  } cases[] = {
      {"190 bytes", Reply("SETI", 190, 2, kMac), ReplyVerdict::Ignore},
      {"LN46 unit", Reply("SETI", 191, 1, kMac), ReplyVerdict::CountPoll},
      {"other unit", Reply("SETI", 191, 2, kOtherMac), ReplyVerdict::Ignore},
      {"kind 3", Reply("SETI", 191, 3, kMac), ReplyVerdict::Done},
      {"220 bytes", Reply("SETI", 220, 2, kMac), ReplyVerdict::Done},
  };
  for (const Case& c : cases) {
    DeviceEntry entry = EntryFor(kMac);
    // Copied first, because a reply that is taken overwrites the entry's record.
    const Bytes before = RecordOf(entry);
    EXPECT_EQ(HandleSettingsReply(c.reply, entry, 0), c.verdict) << c.what;
    EXPECT_EQ(RecordOf(entry), c.verdict == ReplyVerdict::Done ? c.reply : before) << c.what;
  }
}

TEST(SettingsReplyRule, TheAnswerReplacesRecordAndAddressButKeepsTheHost) {
  DeviceEntry entry = EntryFor(kMac);
  Bytes reply = Reply("SETI", 220, 2, kMac);
  // Bytes 11 to 14 hold the unit address, 44 and 45 the firmware version. All differ from what
  // EntryFor stored, so the checks below fail if a field is not read again from the new record.
  reply[11] = 192, reply[12] = 168, reply[13] = 5, reply[14] = 9;
  reply[44] = 3, reply[45] = 1;
  ASSERT_EQ(HandleSettingsReply(reply, entry, 4), ReplyVerdict::Done);
  EXPECT_EQ(entry.recordLength, 220u);
  EXPECT_EQ(entry.unitIp, (Ipv4{192, 168, 5, 9}));
  EXPECT_EQ(entry.hostIp, (Ipv4{10, 0, 0, 1}));
  EXPECT_EQ(entry.fwMajor, 3);
  EXPECT_EQ(entry.fwMinor, 1);
  EXPECT_EQ(entry.state, kEntryInUse);
}

TEST(ResetReplyRule, MatchesTheTargetMacOnlyAndNeverCountsAPoll) {
  // Ten bytes are the least that hold the 4-byte tag and the 6-byte MAC; at nine the last MAC byte
  // is missing. Kind plays no part here: the 64-byte reply has kind 0 and still matches.
  EXPECT_EQ(HandleResetReply(Reply("REOK", 10, 0, kMac), kMac, Ipv4{}, 0), ReplyVerdict::Done);
  EXPECT_EQ(HandleResetReply(Reply("REOK", 64, 0, kMac), kMac, Ipv4{}, 0), ReplyVerdict::Done);
  EXPECT_EQ(HandleResetReply(Reply("REOK", 10, 0, kOtherMac), kMac, Ipv4{}, 0), ReplyVerdict::Ignore);
  EXPECT_EQ(HandleResetReply(Reply("REOK", 9, 0, kMac), kMac, Ipv4{}, 0), ReplyVerdict::Ignore);
}

// The tag may stand behind other bytes, and what follows the four characters is ignored. Without
// four characters after the tag there is no report at all, not a partial one.
TEST(PinStatusRule, ReportsTheFourCharactersOfAFullDatagram) {
  struct Case {
    Bytes datagram;
    std::optional<LineStates> report;
  } cases[] = {
      {BytesOf("SCPS10 1"), LineStates{'1', '0', ' ', '1'}},
      {BytesOf("xxSCPS0101tail"), LineStates{'0', '1', '0', '1'}},
      {BytesOf("SCPS10 "), std::nullopt},                       // a 3-byte tail is dropped
      {Bytes{'Z', 0, 'S', 'C', 'P', 'S', '1', '1', '1', '1'}, std::nullopt},  // not seen behind a zero byte
      {BytesOf("SCPX1111"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(PinStatusFromDatagram(c.datagram), c.report);
}

// The last digit is always 0 because milliseconds are cut, not rounded: 987 gives .980, and 999
// gives .990 without carrying into the next second. The hour has no leading zero.
TEST(PinStatusRule, ClockTextShowsTheTimeToTheHundredth) {
  const struct {
    platform::TimeOfDay time;
    const char* text;
  } cases[] = {{{13, 5, 42, 987}, "13:05:42.980"},
               {{23, 59, 59, 999}, "23:59:59.990"},
               {{9, 3, 7, 40}, "9:03:07.040"},
               {{0, 0, 0, 9}, "0:00:00.000"}};
  for (const auto& c : cases) EXPECT_EQ(ClockText(c.time), c.text);
}

TEST(FirmwareStream, LengthFieldIsBigEndianAndBlocksAreAtMost5120) {
  EXPECT_EQ(FirmwareLengthField(12000), (std::array<std::uint8_t, 4>{0x00, 0x00, 0x2E, 0xE0}));
  EXPECT_EQ(FirmwareLengthField(0x01020304), (std::array<std::uint8_t, 4>{1, 2, 3, 4}));
  std::vector<std::uint32_t> blocks;
  // Each block size is added to sent before the next call: 0, 5120, 10240, which leaves 1760. The
  // loop ends only if every call before the end returns more than zero.
  for (std::uint32_t sent = 0; sent < 12000; sent += blocks.back()) blocks.push_back(FirmwareBlockSize(sent, 12000));
  EXPECT_EQ(blocks, (std::vector<std::uint32_t>{5120, 5120, 1760}));
  // An image of exactly one full block goes out in one piece.
  EXPECT_EQ(FirmwareBlockSize(0, 5120), 5120u);
}

// The marker is case-sensitive and is not part of the payload: five bytes in give one byte out.
// The marker alone is refused, as is empty input.
TEST(FirmwareImage, NeedsTheMarkerAndAtLeastOneDataByte) {
  const Bytes four = BytesOf("S334");
  const Bytes five = BytesOf("S334x");
  const Bytes lower = BytesOf("s334xyz");
  const Bytes other = BytesOf("S335xyz");
  EXPECT_FALSE(FirmwarePayload(four));
  EXPECT_FALSE(FirmwarePayload(lower));
  EXPECT_FALSE(FirmwarePayload(other));
  EXPECT_FALSE(FirmwarePayload({}));
  const auto payload = FirmwarePayload(five);
  ASSERT_TRUE(payload);
  ASSERT_EQ(payload->size(), 1u);
  EXPECT_EQ((*payload)[0], 'x');
}
