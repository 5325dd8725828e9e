// The discovery reply rule on a device table and the search password's
// bytes, without sockets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "protocol/discovery.h"
#include "tests/protocol/discovery_reply_bytes.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::kHost;
using ln48r::test::Reply;

// Feeds hand-built replies to HandleDiscoveryReply and compares the verdict and the device table
// with what the reply's length, kind and MAC address call for. A recorded reply and a dropped one
// can both give Ignore, so the table's count has to be read beside the verdict. Tables are local
// to their test, so no rows carry over from one to another. The password cases at the end exercise
// FormatSearchPassword alone and touch no table.
TEST(DiscoveryReply, A191ByteReplyIsRecordedAnd190IsNot) {
  DeviceTable table;
  EXPECT_EQ(HandleDiscoveryReply(Reply(1, 190), kHost, 0, table), ReplyVerdict::Ignore);
  EXPECT_EQ(table.Count(), 0);
  const Bytes whole = Reply(1, 191);
  EXPECT_EQ(HandleDiscoveryReply(whole, kHost, 0, table), ReplyVerdict::Ignore);
  ASSERT_EQ(table.Count(), 1);
  const DeviceEntry& e = table.Units()[0];
  EXPECT_EQ(e.state, kEntryInUse);
  EXPECT_EQ(e.recordLength, 191u);
  EXPECT_EQ(e.hostIp, kHost);
  EXPECT_EQ(FormatIpv4(e.unitIp), "10.0.0.1");
  EXPECT_EQ(FormatMac(e.macAddress), "02:00:00:00:0C:01");
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), e.record.get()));
}

TEST(DiscoveryReply, LongerRepliesAreKeptWhole) {
  DeviceTable table;
  Bytes reply = Reply(1, 300);
  // Marks the last of the 300 bytes, so a copy that stopped at 191 would show.
  reply[299] = 0xEE;
  HandleDiscoveryReply(reply, kHost, 0, table);
  ASSERT_EQ(table.Count(), 1);
  ASSERT_EQ(table.Units()[0].recordLength, 300u);
  EXPECT_EQ(table.Units()[0].record[299], 0xEE);
}

TEST(DiscoveryReply, Ln46RepliesCountAPollWhateverTheirLength) {
  // Replies of 191 and 300 bytes are long enough to be recorded when they are of another kind, so
  // the empty table here is due to the kind and not the length.
  for (std::size_t length : {20u, 191u, 300u}) {
    DeviceTable table;
    EXPECT_EQ(HandleDiscoveryReply(Reply(1, length, 1), kHost, 0, table), ReplyVerdict::CountPoll) << length;
    EXPECT_EQ(table.Count(), 0);
  }
  // A reply too short to hold deviceKind reads it as 0: an LN46 reply.
  DeviceTable table;
  EXPECT_EQ(HandleDiscoveryReply(Reply(1, 30), kHost, 0, table), ReplyVerdict::CountPoll);
}

TEST(DiscoveryReply, Kind3IsHandledLikeKind2) {
  DeviceTable table;
  HandleDiscoveryReply(Reply(1, 191, 3), kHost, 0, table);
  EXPECT_EQ(table.Count(), 1);
}

TEST(DiscoveryReply, ALaterReplyOfARecordedUnitChangesNothing) {
  DeviceTable table;
  HandleDiscoveryReply(Reply(1, 191), kHost, 0, table);
  // Differs from the first reply in length, in byte 20 and in the host address it is handed in
  // with, so overwriting any of the three would show below.
  Bytes again = Reply(1, 250);
  again[20] = 0x99;
  EXPECT_EQ(HandleDiscoveryReply(again, Ipv4{192, 168, 2, 2}, 3, table), ReplyVerdict::Ignore);
  ASSERT_EQ(table.Count(), 1);
  EXPECT_EQ(table.Units()[0].hostIp, kHost);
  EXPECT_EQ(table.Units()[0].recordLength, 191u);
  EXPECT_EQ(table.Units()[0].record[20], 0x55);
}

TEST(DiscoveryReply, TheSixteenthUnitFillsTheTableAndTheSeventeenthIsNotRecorded) {
  DeviceTable table;
  for (std::uint8_t i = 1; i <= 15; ++i) EXPECT_EQ(HandleDiscoveryReply(Reply(i, 191), kHost, 0, table), ReplyVerdict::Ignore);
  // Done comes with the reply that takes the last row, not first with the one that finds no room.
  EXPECT_EQ(HandleDiscoveryReply(Reply(16, 191), kHost, 0, table), ReplyVerdict::Done);
  EXPECT_EQ(table.Count(), 16);
  EXPECT_EQ(HandleDiscoveryReply(Reply(17, 191), kHost, 0, table), ReplyVerdict::Done);
  EXPECT_EQ(table.Count(), 16);
  int macLast = 1;  // in the order found
  for (const DeviceEntry& e : table.Units()) EXPECT_EQ(e.macAddress[5], macLast++);
}

struct PasswordCase {
  const char* text;
  const char* bytes;  // exactly 8
};

class SearchPassword : public ::testing::TestWithParam<PasswordCase> {};

TEST_P(SearchPassword, IsTheFirstEightCharactersPaddedWithSpaces) {
  std::uint8_t out[kSearchPasswordLength];
  // Fills the buffer with a byte no case expects, so a position left unwritten cannot pass for
  // padding.
  std::memset(out, 0xCC, sizeof out);
  FormatSearchPassword(GetParam().text, out);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 8), GetParam().bytes);
}

// Null counts as empty text. Spaces in the text are kept as characters: " a " is three long and
// gets five more.
INSTANTIATE_TEST_SUITE_P(Cases, SearchPassword,
                         ::testing::Values(PasswordCase{"", "        "}, PasswordCase{nullptr, "        "},
                                           PasswordCase{"abc", "abc     "}, PasswordCase{"12345678", "12345678"},
                                           PasswordCase{"123456789", "12345678"}, PasswordCase{" a ", " a      "}));

}  // namespace
