// The scan's ends: a full table, a stop request and a failed socket step.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include "tests/protocol/lan_helpers.h"
#include "protocol/discovery.h"
#include "protocol/result_codes.h"
#include "tests/support/trace_capture.h"

namespace {

using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;

std::int32_t Scan(DeviceTable& table, StopToken stop = {}) {
  std::uint8_t password[kSearchPasswordLength];
  FormatSearchPassword("", password);
  return ScanLN48(password, table, stop);
}

class DiscoveryLimits : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(a.Available()) << a.LastError();
    // Network A is walked before network B (both after or before loopback).
    ASSERT_LT(InterfacePosition(a.HostIp()), InterfacePosition(b.HostIp()));
  }

  // The requests the sims received during this test (their logs span the program).
  std::size_t FondA() const { return a.Received("FOND", markA).size(); }
  std::size_t FondB() const { return b.Received("FOND", markB).size(); }

  SimNetwork a{'A'}, b{'B'};
  std::size_t markA = a.Mark(), markB = b.Mark();
  DeviceTable table;
};

TEST_F(DiscoveryLimits, SeventeenUnitsFillSixteenRowsAndEndTheScan) {
  std::vector<SimUnit> units;
  for (int i = 0; i < 17; ++i) units.push_back({.mac = MacOf('A', i), .ip = a.UnitIp(i)});
  ASSERT_TRUE(a.SetUnits(units)) << a.LastError();
  ASSERT_TRUE(b.SetUnits({{.mac = MacOf('B', 0), .ip = b.UnitIp(0)}})) << b.LastError();

  EXPECT_EQ(Scan(table), kResultOk);
  ASSERT_EQ(table.Count(), 16);
  std::set<std::string> macs;
  for (const DeviceEntry& e : table.Units()) {
    EXPECT_EQ(e.state, kEntryInUse);
    EXPECT_EQ(e.hostIp, a.HostIp());
    macs.insert(FormatMac(e.macAddress));
  }
  EXPECT_EQ(macs.size(), 16u);
  // The table filled on the first request; nothing more went out.
  ASSERT_TRUE(a.Barrier()) << a.LastError();
  ASSERT_TRUE(b.Barrier()) << b.LastError();
  EXPECT_EQ(FondA(), 1u);
  EXPECT_EQ(FondB(), 0u);
}

TEST_F(DiscoveryLimits, AStopDuringTheScanKeepsTheUnitsFound) {
  ASSERT_TRUE(a.SetUnits({{.mac = MacOf('A', 0), .ip = a.UnitIp(0)}, {.mac = MacOf('A', 1), .ip = a.UnitIp(1)}}))
      << a.LastError();
  // B's unit would answer only after the stop has been seen.
  ASSERT_TRUE(b.SetUnits({{.mac = MacOf('B', 0), .ip = b.UnitIp(0), .delayMs = 5000}})) << b.LastError();

  // Stop from another thread once the scan has reached network B.
  StopSource stop;
  std::thread stopper([&] {
    if (SimNetwork::WaitUntil([&] { return FondB() > 0; }, std::chrono::seconds(60))) stop.Request();
  });
  TraceCapture capture;
  const std::int32_t result = Scan(table, stop.Token());
  stopper.join();

  EXPECT_EQ(result, kResultOk);
  ASSERT_EQ(table.Count(), 2);
  EXPECT_NE(FindEntry(table, MacOf('A', 0)), nullptr);
  EXPECT_NE(FindEntry(table, MacOf('A', 1)), nullptr);
  // The stop ended the first try on B: no second request.
  ASSERT_TRUE(b.Barrier()) << b.LastError();
  EXPECT_EQ(FondB(), 1u);
  const auto lines = TraceCapture::Lines();
  const auto level3 = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.find(L"(level 3)") != std::wstring::npos; });
  const auto level2 = std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.find(L"(level 2)") != std::wstring::npos; });
  ASSERT_NE(level3, lines.end());
  ASSERT_NE(level2, lines.end());
  EXPECT_LT(level3, level2);
}

#ifndef _WIN32
TEST_F(DiscoveryLimits, ABindFailureEndsTheScanWithItsCodeAndKeepsTheUnitsFound) {
  ASSERT_TRUE(a.SetUnits({{.mac = MacOf('A', 0), .ip = a.UnitIp(0)}})) << a.LastError();
  ASSERT_TRUE(b.SetUnits({{.mac = MacOf('B', 0), .ip = b.UnitIp(0)}})) << b.LastError();

  // Once the scan works on network A (its interface list is made), B's host
  // address goes away: binding to it must fail.
  const std::string removeB = "ip address del " + b.HostIpText() + "/24 dev eth-b";
  std::thread remover([&] {
    if (SimNetwork::WaitUntil([&] { return FondA() > 0; }, std::chrono::seconds(60))) {
      EXPECT_EQ(std::system(removeB.c_str()), 0);
    }
  });
  TraceCapture capture;
  const std::int32_t result = Scan(table);
  remover.join();

  EXPECT_EQ(result, kResultBind);
  ASSERT_EQ(table.Count(), 1);
  EXPECT_NE(FindEntry(table, MacOf('A', 0)), nullptr);
  EXPECT_EQ(FondB(), 0u);
  EXPECT_EQ(TraceCapture::Count({L" bind()  SOCKET_ERROR  -1"}), 1);
  EXPECT_EQ(std::system(("ip address add " + b.HostIpText() + "/24 dev eth-b").c_str()), 0);
}
#endif

}  // namespace
