// Fault matrix, discovery column: the cells that tests/protocol does not
// already assert (silence, a foreign MAC address, a delayed answer), in one
// scan of the real exchange against ln48r-sim. See FAULT_MATRIX.md.
#include <gtest/gtest.h>

#include <algorithm>

#include "protocol/discovery.h"
#include "protocol/result_codes.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::MacBytes;
using ln48r::test::SimNetwork;

TEST(FaultMatrixDiscovery, SilenceForeignMacAndDelay) {
  SimNetwork a('A'), b('B');
  ASSERT_TRUE(a.Available()) << "run inside scripts/lan";
  ASSERT_TRUE(a.SetUnits({{.mac = "02:00:00:00:0D:01", .ip = a.UnitIp(1)},
                          {.mac = "02:00:00:00:0D:02", .ip = a.UnitIp(2), .fault = "silent"},
                          {.mac = "02:00:00:00:0D:03", .ip = a.UnitIp(3), .fault = "other-mac"},
                          // Longer than one try's window: the answer to try 1 lands in try 2.
                          {.mac = "02:00:00:00:0D:04", .ip = a.UnitIp(4), .delayMs = 2000}}))
      << a.LastError();
  ASSERT_TRUE(b.SetUnits({})) << b.LastError();

  DeviceTable table;
  std::uint8_t password[kSearchPasswordLength];
  FormatSearchPassword("", password);
  EXPECT_EQ(ScanLN48(password, table), kResultOk);

  std::vector<MacAddress> rows;
  for (const DeviceEntry& e : table.Units()) rows.push_back(e.macAddress);
  const auto has = [&](const char* mac) { return std::count(rows.begin(), rows.end(), MacBytes(mac)) == 1; };
  ASSERT_EQ(table.Count(), 3);
  EXPECT_TRUE(has("02:00:00:00:0D:01"));
  EXPECT_TRUE(has("02:00:00:00:0D:04"));  // delayed, recorded once
  // The foreign-MAC unit is recorded under the address its reply carries.
  EXPECT_TRUE(has("02:00:00:00:0D:FC"));
  EXPECT_FALSE(has("02:00:00:00:0D:02"));
  EXPECT_FALSE(has("02:00:00:00:0D:03"));
  for (const DeviceEntry& e : table.Units()) EXPECT_EQ(e.recordLength, 191u);
  ClearDeviceTable(table);
}

}  // namespace
