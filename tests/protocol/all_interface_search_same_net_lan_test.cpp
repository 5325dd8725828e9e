// The all-interface search where one network is reached through two host
// interfaces (scripts/lan --same-net): each unit answers through both.
#include <gtest/gtest.h>

#include "tests/protocol/lan_helpers.h"
#include "protocol/all_interface_search.h"
#include "protocol/result_codes.h"

namespace {

using ln48r::test::SimNetwork;

TEST(AllInterfaceSearchSameNet, AUnitHeardThroughTwoInterfacesIsRecordedOnceWithTheFirstInWalkOrder) {
  SimNetwork a('A'), b('B');  // one sim, two host addresses
  ASSERT_EQ(a.Dir(), b.Dir());
  // Either interface may hear a unit first here; walk_order_merge_test
  // covers the later one always hearing it first.
  ASSERT_TRUE(a.SetUnits({{.mac = MacOf('A', 0), .ip = a.UnitIp(0)}, {.mac = MacOf('A', 1), .ip = a.UnitIp(1)}}))
      << a.LastError();
  const int positionA = InterfacePosition(a.HostIp()), positionB = InterfacePosition(b.HostIp());
  ASSERT_GE(positionA, 0);
  ASSERT_GE(positionB, 0);
  const Ipv4 first = positionA < positionB ? a.HostIp() : b.HostIp();
  std::uint8_t password[kSearchPasswordLength];
  FormatSearchPassword("", password);

  DeviceTable sequential, parallel;
  EXPECT_EQ(ScanLN48(password, sequential), kResultOk);
  const std::size_t mark = a.Mark();
  EXPECT_EQ(SearchAllInterfaces(password, parallel), kResultOk);

  ASSERT_EQ(parallel.Count(), 2);
  ASSERT_EQ(sequential.Count(), 2);
  for (const DeviceEntry& e : parallel.Units()) {
    EXPECT_EQ(e.hostIp, first);
    EXPECT_EQ(FindEntry(sequential, FormatMac(e.macAddress))->hostIp, first);
  }
  // Both interfaces were searched: five requests from each host address.
  int fromA = 0, fromB = 0;
  for (const auto& d : a.Received("FOND", mark)) {
    fromA += d.from.rfind(a.HostIpText() + ":", 0) == 0;
    fromB += d.from.rfind(b.HostIpText() + ":", 0) == 0;
  }
  EXPECT_EQ(fromA, 5);
  EXPECT_EQ(fromB, 5);
}

}  // namespace
