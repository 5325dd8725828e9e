// What a firmware image says of itself (its marker, the version its name
// states) and which units it is for.
#include <gtest/gtest.h>

#include "protocol/firmware_image.h"
#include "tests/protocol/discovery_reply_bytes.h"

namespace {

using ln48r::test::kHost;
using ln48r::test::Reply;

TEST(FirmwareImage, TheVersionANameStates) {
  const struct {
    const char* name;
    std::optional<FirmwareVersion> version;
  } cases[] = {
      {"ln48R_2.10.bin", FirmwareVersion{2, 10}},
      {"/images/old/ln48R-v1.4.bin", FirmwareVersion{1, 4}},
      {"C:\\fw\\ln48R_1.9", FirmwareVersion{1, 9}},
      {"ln48R_1.4_then_2.0.bin", FirmwareVersion{2, 0}},  // the last one
      {"ln48R.bin", std::nullopt},                      // the model's digits are no version
      {"ln48R_1.4.2.bin", std::nullopt},                // three numbers: not M.N
      {"ln48R_20261216.bin", std::nullopt},
      {"ln48R_1.256.bin", std::nullopt},  // a unit reports bytes
      {"ln48R_1..4.bin", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(FirmwareVersionInName(c.name), c.version) << c.name;
  EXPECT_EQ(ParseFirmwareVersion("3.0"), (FirmwareVersion{3, 0}));
  for (const char* bad : {"", "3", "3.", ".3", "3.0.1", "a.b", "1.1000", "-1.2"})
    EXPECT_EQ(ParseFirmwareVersion(bad), std::nullopt) << bad;
  EXPECT_LT((FirmwareVersion{1, 9}), (FirmwareVersion{1, 10}));
}

TEST(FirmwareImage, AUnitIsLeftOutWhenNewerOrOfAnotherKind) {
  const auto unit = [](std::uint8_t kind, std::uint8_t major, std::uint8_t minor) {
    auto reply = Reply(1, 191, kind);
    reply[44] = major;
    reply[45] = minor;
    DeviceEntry entry;
    entry.TakeRecord(reply, kHost);
    return entry;
  };
  const struct {
    DeviceEntry unit;
    std::optional<FirmwareVersion> image;
    const char* says;  // nullptr: it takes the image
  } cases[] = {
      {unit(2, 1, 4), FirmwareVersion{1, 9}, nullptr},
      {unit(3, 1, 9), FirmwareVersion{1, 9}, nullptr},  // the same version again
      {unit(2, 1, 10), FirmwareVersion{1, 9}, "its firmware 1.10 is newer than the image's 1.9"},
      {unit(2, 9, 9), std::nullopt, nullptr},  // an image of unknown version goes to any LN48R
      {unit(1, 1, 0), std::nullopt, "it reports kind 1, not an LN48R"},
  };
  for (const auto& c : cases) {
    const auto why = FirmwareMismatch(c.unit, c.image);
    if (!c.says) {
      EXPECT_EQ(why, std::nullopt) << *why;
    } else {
      ASSERT_TRUE(why) << c.says;
      EXPECT_NE(why->find(c.says), std::string::npos) << *why;
    }
  }
}

}  // namespace
