// The record's encodings: each case is a field, the bytes at its offset and
// the value they stand for, read one way and written the other.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

#include "protocol/device_config_block.h"

namespace {

// A record of known filler, 0xA0 to 0xA6 repeating. No byte is zero and neighbours always differ,
// so a read from the wrong offset or a stray write shows up.
std::array<std::uint8_t, rec::kRecordSize> Blank() {
  std::array<std::uint8_t, rec::kRecordSize> r{};
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<std::uint8_t>(0xA0 + i % 7);
  return r;
}

// One word as stored and as read: hi is the byte at the field's offset, lo the one after it.
struct WordCase {
  const rec::Field* field;
  std::uint8_t hi, lo;
  std::uint16_t value;
};

class WordEncoding : public ::testing::TestWithParam<WordCase> {};

TEST_P(WordEncoding, ReadsAndWritesBigEndian) {
  const WordCase& c = GetParam();
  auto r = Blank();
  // The block works on r's own bytes: Word must see the two set after the block was built, so r
  // has to outlive b.
  DeviceConfigBlock b(r.data());
  r[c.field->offset] = c.hi;
  r[c.field->offset + 1] = c.lo;
  EXPECT_EQ(b.Word(*c.field), c.value);

  // A fresh record, so that the bytes found afterwards come from SetWord and not from the read
  // half above.
  auto w = Blank();
  DeviceConfigBlock(w.data()).SetWord(*c.field, c.value);
  EXPECT_EQ(w[c.field->offset], c.hi);
  EXPECT_EQ(w[c.field->offset + 1], c.lo);
  // Nothing else moved.
  const auto before = Blank();
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (i == c.field->offset || i == c.field->offset + 1u) continue;
    EXPECT_EQ(w[i], before[i]) << i;
  }
}

// The high byte counts 256 times: 0x1F, 0x90 is 31 * 256 + 144 = 8080. Swapped bytes would turn
// 0x00, 0x01 into 256, and a signed read would make 0x80, 0x00 negative.
INSTANTIATE_TEST_SUITE_P(
    Fields, WordEncoding,
    ::testing::Values(WordCase{&rec::kLocalPort, 0x1F, 0x90, 8080}, WordCase{&rec::kLocalPort, 0x27, 0x11, 10001},
                      WordCase{&rec::kServerPort, 0xFF, 0xFF, 65535}, WordCase{&rec::kRxSize, 0x01, 0x2C, 300},
                      WordCase{&rec::kRxTime, 0x00, 0x01, 1}, WordCase{&rec::kDisconnectTime, 0x80, 0x00, 32768},
                      WordCase{&rec::kKeepAliveInterval, 0x00, 0x00, 0}));

TEST(RecordEncoding, Ipv4IsStoredInDottedOrder) {
  auto r = Blank();
  DeviceConfigBlock b(r.data());
  const std::uint8_t bytes[] = {192, 168, 0, 10};
  std::memcpy(r.data() + rec::kLocalIp.offset, bytes, 4);
  EXPECT_EQ(FormatIpv4(b.localIp()), "192.168.0.10");
  b.SetIp(rec::kRemotePeerIp, {10, 1, 2, 254});
  // Literal positions, not the field's offset, so a shifted kRemotePeerIp fails here.
  EXPECT_EQ(r[183], 10);
  EXPECT_EQ(r[184], 1);
  EXPECT_EQ(r[185], 2);
  EXPECT_EQ(r[186], 254);
}

// stored is the raw byte in the record; on is the meaning Flag must give it.
struct FlagCase {
  const rec::Field* field;
  std::uint8_t stored;
  bool on;
};

class FlagEncoding : public ::testing::TestWithParam<FlagCase> {};

TEST_P(FlagEncoding, ReadsAnyNonZeroAsSetAndHonoursInversion) {
  const FlagCase& c = GetParam();
  auto r = Blank();
  DeviceConfigBlock b(r.data());
  r[c.field->offset] = c.stored;
  EXPECT_EQ(b.Flag(*c.field), c.on);
}

// kDebugModeOff is stored inverted: 0 reads as on and any other value as off. 0x80 and 0xFF show
// that the whole byte counts, not just its lowest bit.
INSTANTIATE_TEST_SUITE_P(Fields, FlagEncoding,
                         ::testing::Values(FlagCase{&rec::kDhcp, 0, false}, FlagCase{&rec::kDhcp, 1, true},
                                           FlagCase{&rec::kUdpMode, 0x80, true},
                                           FlagCase{&rec::kDebugModeOff, 0, true},
                                           FlagCase{&rec::kDebugModeOff, 1, false},
                                           FlagCase{&rec::kDebugModeOff, 0xFF, false}));

TEST(RecordEncoding, FlagsAreWrittenAsZeroOrOne) {
  auto r = Blank();
  DeviceConfigBlock b(r.data());
  b.SetFlag(rec::kDhcp, true);
  EXPECT_EQ(r[rec::kDhcp.offset], 1);
  // SetFlag takes the meaning, not the stored byte, and does the inversion itself; a caller that
  // inverted as well would cancel it.
  b.SetFlag(rec::kDebugModeOff, true);  // debug mode ticked
  EXPECT_EQ(r[rec::kDebugModeOff.offset], 0);
  b.SetFlag(rec::kDebugModeOff, false);
  EXPECT_EQ(r[rec::kDebugModeOff.offset], 1);
}

TEST(RecordEncoding, TextIsSpacePaddedAndCutToItsWidth) {
  auto r = Blank();
  DeviceConfigBlock b(r.data());
  b.SetText(rec::kDomainName, "abc");
  // The field is 32 wide, 3 letters and 29 spaces, with no terminating zero.
  EXPECT_EQ(b.RawText(rec::kDomainName), "abc" + std::string(29, ' '));
  b.SetText(rec::kSearchPassword, "longer than eight");
  EXPECT_EQ(b.RawText(rec::kSearchPassword), "longer t");
  // This is the byte just past the 8 of the password, still the filler 0xA6. A ninth letter or a
  // terminating zero would have overwritten it.
  EXPECT_EQ(r[rec::kSearchPassword.offset + 8], Blank()[181]);  // keepAliveInterval untouched
}

TEST(RecordEncoding, PrintableTextShowsUnprintableBytesAsSpacesAndLeavesTheRecord) {
  auto r = Blank();
  DeviceConfigBlock b(r.data());
  // 0x1F and 0x7F lie just outside the printable range 0x20 to 0x7E. Each unprintable byte becomes
  // one space, so the text keeps its 8 characters and their positions.
  const std::uint8_t raw[8] = {'a', 0, 'b', 0x7F, 0x1F, 'c', 0x80, ' '};
  std::memcpy(r.data() + rec::kConnectPassword.offset, raw, 8);
  EXPECT_EQ(b.PrintableText(rec::kConnectPassword), "a b  c  ");
  // The record keeps the unit's bytes: an untouched field goes back as sent.
  EXPECT_TRUE(std::equal(raw, raw + 8, r.data() + rec::kConnectPassword.offset));
}

TEST(RecordEncoding, BaudCodesFollowTheRateTable) {
  // The codes follow 256 - 115200 / rate: 9600 gives 256 - 12 = 0xF4, and 115200 gives 256 - 1 =
  // 0xFF.
  const std::pair<std::uint32_t, std::uint8_t> table[] = {{1200, 0xA0},  {2400, 0xD0},  {4800, 0xE8},
                                                          {9600, 0xF4},  {19200, 0xFA}, {38400, 0xFD},
                                                          {57600, 0xFE}, {115200, 0xFF}};
  // Must hold before the loop, which indexes both tables with the same i and so needs equal length
  // and order.
  ASSERT_EQ(rec::kBaudCode.codes.size(), std::size(table));
  for (std::size_t i = 0; i < std::size(table); ++i) {
    EXPECT_EQ(rec::BaudCodeForRate(table[i].first), table[i].second);
    // Comparing addresses shows that FindCode returns the table's own row and that no earlier row
    // has the same code.
    EXPECT_EQ(rec::FindCode(rec::kBaudCode, table[i].second), &rec::kBaudCode.codes[i]);
    EXPECT_EQ(rec::kBaudCode.codes[i].alias, table[i].first);
    EXPECT_EQ(rec::kBaudCode.codes[i].name, std::to_string(table[i].first));
  }
  // A code outside the table gives a null pointer, so callers must check before using the row.
  EXPECT_EQ(rec::FindCode(rec::kBaudCode, 0x00), nullptr);
}

TEST(RecordEncoding, OnlyKinds2And3AreLn48) {
  // 0x82 is kind 2 with the top bit set; a test that masked that bit off would wrongly accept it.
  const struct {
    const char* name;
    std::uint8_t kind;
    bool ln48;
  } kinds[] = {{"none (a reply too short to hold it)", 0, false},
               {"LN46", 1, false},
               {"LN48R", 2, true},
               {"LN48R, second kind", 3, true},
               {"next above", 4, false},
               {"LN48R with the top bit set", 0x82, false},
               {"all bits set", 0xFF, false}};
  for (const auto& k : kinds) EXPECT_EQ(IsLN48Kind(k.kind), k.ln48) << k.name;
  // No value outside the table is taken for an LN48R either.
  int ln48Kinds = 0;
  // The counter is an int because a std::uint8_t wraps at 255 and would never reach 256. As 2 and
  // 3 were accepted above, a count of 2 rules out all the others.
  for (int kind = 0; kind < 256; ++kind) ln48Kinds += IsLN48Kind(static_cast<std::uint8_t>(kind)) ? 1 : 0;
  EXPECT_EQ(ln48Kinds, 2);
}

TEST(RecordEncoding, MacAndVersionFields) {
  auto r = Blank();
  // The 0x00 and 0xFF ends check that the text keeps leading zeros and uses capital letters.
  const std::uint8_t mac[] = {0x00, 0x80, 0xA3, 0x1B, 0x2C, 0xFF};
  std::memcpy(r.data() + 4, mac, 6);
  r[44] = 1;
  // The version bytes are plain binary: 12 reads back as minor version 12.
  r[45] = 12;
  const DeviceConfigBlock b(r.data());
  EXPECT_EQ(FormatMac(b.Mac()), "00:80:A3:1B:2C:FF");
  EXPECT_EQ(b.fwMajor(), 1);
  EXPECT_EQ(b.fwMinor(), 12);
}

}  // namespace
