// Addresses a unit takes but a technician rarely means: warned about.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/plans/address_warnings.h"

namespace {

struct Addresses {
  Ipv4 local, mask, gateway;
};

// Puts the three addresses into a record that is otherwise zero, so the warnings that come back
// can stem from nothing else a test has set.
std::vector<std::string> WarningsOf(const Addresses& a) {
  std::uint8_t bytes[rec::kRecordSize] = {};
  DeviceConfigBlock config(bytes);
  config.SetIp(rec::kLocalIp, a.local);
  config.SetIp(rec::kSubnetMask, a.mask);
  config.SetIp(rec::kGateway, a.gateway);
  return AddressWarnings(config);
}

TEST(AddressWarnings, EachUnusualAddressIsNamedAndUsualOnesAreNot) {
  const Ipv4 mask24{255, 255, 255, 0};
  const struct {
    Addresses addresses;
    std::vector<std::string> warnings;
  } cases[] = {
      {{{192, 0, 2, 10}, mask24, {192, 0, 2, 1}}, {}},
      {{{192, 0, 2, 10}, mask24, {0, 0, 0, 0}}, {}},  // no gateway
      {{{10, 1, 2, 3}, {255, 0, 0, 0}, {10, 200, 0, 1}}, {}},
      {{{255, 255, 255, 255}, mask24, {0, 0, 0, 0}}, {"localIp 255.255.255.255 is the broadcast address"}},
      {{{192, 0, 2, 255}, mask24, {192, 0, 2, 1}}, {"localIp 192.0.2.255 is the broadcast address of its subnet"}},
      {{{127, 0, 0, 1}, {255, 0, 0, 0}, {0, 0, 0, 0}}, {"localIp 127.0.0.1 is a loopback address"}},
      {{{224, 0, 0, 1}, mask24, {0, 0, 0, 0}}, {"localIp 224.0.0.1 is a multicast address"}},
      {{{239, 1, 1, 1}, mask24, {0, 0, 0, 0}}, {"localIp 239.1.1.1 is a multicast address"}},
      {{{192, 0, 2, 10}, {255, 0, 255, 0}, {192, 0, 2, 1}},
       {"subnetMask 255.0.255.0 is not a contiguous mask (ones, then zeros)"}},
      {{{192, 0, 2, 10}, mask24, {192, 0, 3, 1}},
       {"gateway 192.0.3.1 is outside the unit's subnet (192.0.2.10 with mask 255.255.255.0)"}},
      {{{192, 0, 2, 10}, {255, 255, 255, 255}, {0, 0, 0, 0}}, {}},  // a host mask has no broadcast
  };
  for (const auto& c : cases) EXPECT_EQ(WarningsOf(c.addresses), c.warnings) << c.warnings.size();
}

// Compares the record before an edit with the one after it. Both start with the same odd mask.
TEST(AddressWarnings, AnEditIsWarnedOnlyAboutWhatItBrings) {
  std::uint8_t before[rec::kRecordSize] = {}, after[rec::kRecordSize] = {};
  DeviceConfigBlock old(before), now(after);
  for (DeviceConfigBlock* c : {&old, &now}) {
    c->SetIp(rec::kLocalIp, {192, 0, 2, 10});
    c->SetIp(rec::kSubnetMask, {255, 0, 255, 0});  // held already: not this edit's doing
  }
  EXPECT_TRUE(NewAddressWarnings(old, now).empty());
  // Now the address alone differs, so its warning comes without one for the mask.
  now.SetIp(rec::kLocalIp, {127, 0, 0, 2});
  EXPECT_EQ(NewAddressWarnings(old, now), std::vector<std::string>{"localIp 127.0.0.2 is a loopback address"});
}

}  // namespace
