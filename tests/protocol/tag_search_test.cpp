// The tag search on received bytes: where a reply's tag is found, and where
// it must not be seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "protocol/exchange_socket.h"
#include "tests/support/bytes.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::BytesOf;

struct TagCase {
  const char* name;
  Bytes datagram;
  std::optional<std::size_t> position;  // of "IAMI"
  std::size_t received = SIZE_MAX;      // how many of the datagram's bytes arrived (all by default)
};

class TagSearch : public ::testing::TestWithParam<TagCase> {};

TEST_P(TagSearch, FindsTheTagBeforeTheFirstZeroByte) {
  const TagCase& c = GetParam();
  const std::span<const std::uint8_t> received(c.datagram.data(), std::min(c.received, c.datagram.size()));
  EXPECT_EQ(FindTag(received, "IAMI"), c.position);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TagSearch,
    ::testing::Values(TagCase{"AtStart", BytesOf("IAMIxyz"), 0}, TagCase{"AtByte2", BytesOf("xxIAMI"), 2},
                      TagCase{"ZeroBeforeTag", Bytes{'x', 0, 'I', 'A', 'M', 'I'}, std::nullopt},
                      TagCase{"ZeroFirst", Bytes{0, 'I', 'A', 'M', 'I'}, std::nullopt},
                      TagCase{"ZeroAfterTag", Bytes{'I', 'A', 'M', 'I', 0, 1}, 0},
                      TagCase{"CutTag", BytesOf("xIAM"), std::nullopt},
                      TagCase{"OtherTag", BytesOf("SETI0123"), std::nullopt},
                      TagCase{"Empty", Bytes{}, std::nullopt},
                      // The tag's letters lie beyond the received bytes: they must not be seen.
                      TagCase{"NeverReadsPastTheReceivedBytes", BytesOf("xxIAMI"), std::nullopt, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
