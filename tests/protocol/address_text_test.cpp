// MAC and IPv4 text and the trimming of typed text, as every part of the
// product reads and prints them.
#include <gtest/gtest.h>

#include <optional>

#include "protocol/address_text.h"

namespace {

TEST(AddressText, TheWaysPeopleWriteAMacAndNothingElse) {
  const MacAddress expected{0x02, 0x48, 0x52, 0xAA, 0xBB, 0x0C};
  // One separator runs through the whole text: colons or dashes between pairs, dots between groups
  // of four, or none at all. Letter case may mix, and blanks around the text are ignored.
  for (const char* text : {"02:48:52:aa:bb:0c", "02-48-52-AA-BB-0C", "024852aAbB0c", "0248.52aa.bb0c",
                           "  02:48:52:AA:BB:0C\t", "\n0248.52AA.BB0C "})
    EXPECT_EQ(ParseMac(text), expected) << text;
  // Near misses: mixed separators, dots between pairs, eleven or thirteen digits, a g among the
  // digits, inner spaces, a separator left at the end.
  for (const char* text : {"02:48:52-aa:bb:0c", "02.48.52.aa.bb.0c", "0248:52aabb0c", "02485233445", "0248523344556",
                           "02:48:52:aa:bb:cg", "", "   ", "02:48:52:aa:bb:c", "0248.52aa-bb0c", "024.852aa.bb0c",
                           "02 48 52 aa bb 0c", "0248.52aa.bb0g", "02:48:52:aa:bb:0c:"})
    EXPECT_EQ(ParseMac(text), std::nullopt) << text;
  EXPECT_EQ(FormatMac(expected), "02:48:52:AA:BB:0C");
}

TEST(AddressText, DottedIpv4WithEachNumberInRange) {
  // Leading zeros stay decimal, so 010 gives 10 and not octal 8. Blanks may surround the address
  // but not split it.
  const struct {
    const char* text;
    std::optional<Ipv4> ip;
  } cases[] = {
      {"192.0.2.10", Ipv4{192, 0, 2, 10}},  {"0.0.0.0", Ipv4{0, 0, 0, 0}},   {"255.255.255.255", Ipv4{255, 255, 255, 255}},
      {" 10.1.2.3\t", Ipv4{10, 1, 2, 3}},  {"010.001.2.3", Ipv4{10, 1, 2, 3}}, {"256.1.1.1", std::nullopt},
      {"1.2.3", std::nullopt},             {"1.2.3.4.5", std::nullopt},     {"1..2.3", std::nullopt},
      {"1.2.3.", std::nullopt},            {"+1.2.3.4", std::nullopt},      {"1.2.3.4x", std::nullopt},
      {"1 .2.3.4", std::nullopt},          {"1000.2.3.4", std::nullopt},    {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseIpv4(c.text), c.ip) << c.text;
  EXPECT_EQ(FormatIpv4({192, 0, 2, 255}), "192.0.2.255");
}

TEST(AddressText, TrimmingDropsBlanksOnlyWhereAsked) {
  // The leading blank must survive here; only Trimmed cuts both ends.
  EXPECT_EQ(TrimmedRight(" a \t\r\n"), " a");
  EXPECT_EQ(Trimmed(" \v a b \f"), "a b");
  EXPECT_EQ(TrimmedRight(L" a \t"), L" a");
  EXPECT_EQ(Trimmed(L"\t a \t"), L"a");
  EXPECT_EQ(Trimmed("   "), "");
  // The first escape ends at x, which is no hex digit, leaving three bytes.
  EXPECT_EQ(Trimmed(std::string_view("\xA0x\xA0")), "\xA0x\xA0");  // no-break space is not a blank here
}

}  // namespace
