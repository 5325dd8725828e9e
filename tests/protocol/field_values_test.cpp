// Which writable fields differ between the record sent and the unit's
// answer (what a unit kept of a write), and a search's tally of what the
// list could not show. The rules both front ends share.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/field_values.h"
#include "protocol/search_tally.h"
#include "tests/protocol/discovery_reply_bytes.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::kHost;
using ln48r::test::kOtherHost;
using ln48r::test::Reply;

std::vector<std::string> Names(const std::vector<const rec::Field*>& fields) {
  std::vector<std::string> names;
  for (const rec::Field* f : fields) names.emplace_back(f->name);
  return names;
}

TEST(FieldValues, OnlyWritableFieldsWhoseValuesDifferAreNamed) {
  const struct {
    const char* name;
    std::size_t offset;
    std::vector<std::uint8_t> bytes;  // written into the second record at offset
    std::vector<std::string> differing;
  } cases[] = {
      {"nothing changed", 0, {}, {}},
      {"a port", 23, {0x1F, 0x90}, {"localPort"}},
      {"a NUL is not a blank", 54 + 3, {0}, {"domainName"}},
      {"another port", 29, {0x27, 0x11}, {"serverPort"}},
      {"the firmware version is never written", 44, {9, 9}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes a = Reply(1), b = Reply(1);
    DeviceConfigBlock(a.data()).SetText(rec::kDomainName, "abc");
    DeviceConfigBlock(b.data()).SetText(rec::kDomainName, "abc");
    std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(c.offset));
    EXPECT_EQ(Names(DifferingWritableFields(DeviceConfigBlock(a.data()), DeviceConfigBlock(b.data()))), c.differing);
  }
}

TEST(FieldValues, ValuesReadAsAPersonReadsThemWithPasswordsMasked) {
  Bytes r = Reply(1);
  DeviceConfigBlock block(r.data());
  block.SetWord(rec::kLocalPort, 8080);
  block.SetText(rec::kConnectPassword, std::string("ab\0\0\0\0\0\0", 8));
  EXPECT_EQ(FieldValueText(rec::kLocalPort, block, false), "8080");
  EXPECT_EQ(FieldValueText(rec::kConnectPassword, block, false), "********");
  EXPECT_EQ(FieldValueText(rec::kConnectPassword, block, true), "ab      ");
  block.SetText(rec::kConnectPassword, "");
  EXPECT_EQ(FieldValueText(rec::kConnectPassword, block, false), "");
}

TEST(SearchTally, CountsEachMacOnceAndAMacHeardWithAnotherRecord) {
  SearchTally tally;
  tally.Hear(Reply(1), kHost);
  tally.Hear(Reply(1), kOtherHost);  // the same unit through another interface
  tally.Hear(Reply(2), kHost);
  EXPECT_EQ(tally.Units(), 2u);
  EXPECT_EQ(tally.SharedMacs(), 0u);

  Bytes other = Reply(2);
  other[23] = 0x42;  // another unit with MAC ...:02: other settings
  tally.Hear(other, kOtherHost);
  tally.Hear(other, kOtherHost);
  EXPECT_EQ(tally.Units(), 2u);
  EXPECT_EQ(tally.SharedMacs(), 1u);

  tally.Clear();
  EXPECT_EQ(tally.Units(), 0u);
  EXPECT_EQ(tally.SharedMacs(), 0u);
}

}  // namespace
