// The all-interface search on a LAN of loopback plus two networks: it
// records what the sequential scan records, ends early only where it may,
// and its quick plan finds the units that answer at once.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/protocol/lan_helpers.h"
#include "protocol/all_interface_search.h"
#include "protocol/result_codes.h"
#include "tests/support/record_bytes.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::RecordOf;
using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;

struct Row {
  Ipv4 host;
  Bytes record;
  bool operator==(const Row&) const = default;
};

// A table by MAC, and the walk position of each row's interface in row order.
std::map<std::string, Row> Rows(const DeviceTable& table) {
  std::map<std::string, Row> rows;
  for (const DeviceEntry& e : table.Units()) rows[FormatMac(e.macAddress)] = {e.hostIp, RecordOf(e)};
  return rows;
}
std::vector<int> Positions(const DeviceTable& table) {
  std::vector<int> positions;
  for (const DeviceEntry& e : table.Units()) positions.push_back(InterfacePosition(e.hostIp));
  return positions;
}

class AllInterfaceSearch : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(a.Available()) << a.LastError();
    ASSERT_LT(InterfacePosition(a.HostIp()), InterfacePosition(b.HostIp()));
    FormatSearchPassword("pass", password);
  }
  std::size_t FondA() const { return a.Received("FOND", markA).size(); }
  std::size_t FondB() const { return b.Received("FOND", markB).size(); }
  void Mark() { markA = a.Mark(), markB = b.Mark(); }
  // After it, the logs hold every request the search sent.
  void Barrier() {
    EXPECT_TRUE(a.Barrier()) << a.LastError();
    EXPECT_TRUE(b.Barrier()) << b.LastError();
  }

  SimNetwork a{'A'}, b{'B'};
  std::size_t markA = 0, markB = 0;
  std::uint8_t password[kSearchPasswordLength];
};

TEST_F(AllInterfaceSearch, RecordsWhatTheSequentialScanRecords) {
  // A's units answer late, so B's replies come in first; the rows must still
  // follow the walk. Around them, units the reply rule passes over.
  ASSERT_TRUE(a.SetUnits({
      {.mac = MacOf('A', 0), .ip = a.UnitIp(0), .password = "pass", .delayMs = 300},
      {.mac = MacOf('A', 1), .ip = a.UnitIp(1), .password = "pass", .delayMs = 2000},  // heard after a later request
      {.mac = MacOf('A', 2), .ip = a.UnitIp(2), .password = "other"},                  // does not answer "pass"
      {.mac = MacOf('A', 3), .ip = a.UnitIp(3), .password = "pass", .deviceKind = 1},  // an LN46
  })) << a.LastError();
  ASSERT_TRUE(b.SetUnits({
      {.mac = MacOf('B', 0), .ip = b.UnitIp(0), .password = "pass", .repeat = 3},
      {.mac = MacOf('B', 1), .ip = b.UnitIp(1), .password = "pass", .fault = "short"},
      {.mac = MacOf('B', 2), .ip = b.UnitIp(2), .password = "pass", .fault = "prefix"},
  })) << b.LastError();

  DeviceTable sequential, parallel;
  EXPECT_EQ(ScanLN48(password, sequential), kResultOk);
  Mark();
  EXPECT_EQ(SearchAllInterfaces(password, parallel), kResultOk);

  EXPECT_EQ(Rows(sequential).size(), 4u);
  EXPECT_EQ(Rows(parallel), Rows(sequential));
  EXPECT_EQ(Positions(parallel), Positions(sequential));
  EXPECT_TRUE(std::ranges::is_sorted(Positions(parallel)));
  // The full plan: five requests on each interface.
  EXPECT_EQ(FondA(), 5u);
  EXPECT_EQ(FondB(), 5u);
}

TEST_F(AllInterfaceSearch, SixteenUnitsAcrossTwoInterfacesKeepTheFirstInterfacesUnits) {
  std::vector<SimUnit> unitsA, unitsB;
  for (int i = 0; i < 10; ++i) {
    unitsA.push_back({.mac = MacOf('A', i), .ip = a.UnitIp(i), .password = "pass", .delayMs = 200});
    unitsB.push_back({.mac = MacOf('B', i), .ip = b.UnitIp(i), .password = "pass"});
  }
  ASSERT_TRUE(a.SetUnits(unitsA)) << a.LastError();
  ASSERT_TRUE(b.SetUnits(unitsB)) << b.LastError();

  for (const bool all : {false, true}) {
    DeviceTable table;
    EXPECT_EQ(all ? SearchAllInterfaces(password, table) : ScanLN48(password, table), kResultOk);
    ASSERT_EQ(table.Count(), 16) << all;
    for (int i = 0; i < 10; ++i) {
      const DeviceEntry* e = FindEntry(table, MacOf('A', i));
      ASSERT_NE(e, nullptr) << all << " " << i;
      EXPECT_EQ(e->hostIp, a.HostIp()) << all;
      EXPECT_EQ(table.Units()[static_cast<std::size_t>(i)].hostIp, a.HostIp()) << all << " row " << i;
    }
    for (int row = 10; row < 16; ++row) EXPECT_EQ(table.Units()[static_cast<std::size_t>(row)].hostIp, b.HostIp());
  }
}

TEST_F(AllInterfaceSearch, SeventeenUnitsOnTheFirstInterfaceEndTheSearchAfterOneRequest) {
  std::vector<SimUnit> units;
  for (int i = 0; i < 17; ++i) units.push_back({.mac = MacOf('A', i), .ip = a.UnitIp(i), .password = "pass"});
  ASSERT_TRUE(a.SetUnits(units)) << a.LastError();
  ASSERT_TRUE(b.SetUnits({{.mac = MacOf('B', 0), .ip = b.UnitIp(0), .password = "pass"}})) << b.LastError();
  Mark();

  DeviceTable table;
  EXPECT_EQ(SearchAllInterfaces(password, table), kResultOk);
  ASSERT_EQ(table.Count(), 16);
  for (const DeviceEntry& e : table.Units()) EXPECT_EQ(e.hostIp, a.HostIp());
  ASSERT_TRUE(a.Barrier()) << a.LastError();
  EXPECT_EQ(FondA(), 1u);
}

TEST_F(AllInterfaceSearch, StopsOnceTheWantedUnitIsRecordedAndNotBefore) {
  ASSERT_TRUE(a.SetUnits({{.mac = MacOf('A', 0), .ip = a.UnitIp(0), .password = "pass"}})) << a.LastError();
  ASSERT_TRUE(b.SetUnits({{.mac = MacOf('B', 0), .ip = b.UnitIp(0), .password = "pass"},
                          {.mac = MacOf('B', 1), .ip = b.UnitIp(1), .password = "pass", .delayMs = 5000}}))
      << b.LastError();

  struct Want {
    std::string mac;
    bool present;
  };
  for (const Want& want : {Want{MacOf('B', 0), true}, Want{"02:00:00:00:0C:77", false}}) {
    Mark();
    const MacAddress wanted = ln48r::test::MacBytes(want.mac);
    int asked = 0;
    SearchOptions options;
    options.stopWhenFound = [&](const DeviceEntry& unit) {
      ++asked;
      return unit.macAddress == wanted;
    };
    DeviceTable table;
    EXPECT_EQ(SearchAllInterfaces(password, table, options), kResultOk);
    const DeviceEntry* found = FindEntry(table, want.mac);
    if (want.present) {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->hostIp, b.HostIp());
      ASSERT_TRUE(b.Barrier()) << b.LastError();
      EXPECT_EQ(FondB(), 1u) << "the search went on after its unit answered the first request";
      EXPECT_EQ(FindEntry(table, MacOf('B', 1)), nullptr);
      // The request went out on A as well; the sim may log it after the
      // search has ended. It must be in A's log before the next mark, or the
      // next search would be charged with it.
      EXPECT_TRUE(SimNetwork::WaitUntil([&] { return FondA() == 1; })) << "A's log holds " << FondA();
    } else {
      EXPECT_EQ(found, nullptr);
      EXPECT_EQ(FondA(), 5u) << "a unit that is not there gets the full search";
      EXPECT_EQ(FondB(), 5u);
      EXPECT_EQ(table.Count(), 3);
      EXPECT_EQ(asked, 3);  // once per unit, however often it answered
    }
  }
}

TEST_F(AllInterfaceSearch, QuickPlanFindsUnitsThatAnswerAtOnceAndListensAsLongAsAsked) {
  std::vector<SimUnit> unitsA, unitsB;
  for (int i = 0; i < 8; ++i) unitsA.push_back({.mac = MacOf('A', i), .ip = a.UnitIp(i), .password = "pass"});
  for (int i = 0; i < 7; ++i) unitsB.push_back({.mac = MacOf('B', i), .ip = b.UnitIp(i), .password = "pass"});
  // Its answers come 6 s after each request: long after a quick search's
  // 1.5 s, even on a busy machine.
  unitsB.push_back({.mac = MacOf('B', 9), .ip = b.UnitIp(9), .password = "pass", .delayMs = 6000});
  ASSERT_TRUE(a.SetUnits(unitsA)) << a.LastError();
  ASSERT_TRUE(b.SetUnits(unitsB)) << b.LastError();

  Mark();
  DeviceTable quick;
  EXPECT_EQ(SearchAllInterfaces(password, quick, {.plan = QuickSearch()}), kResultOk);
  EXPECT_EQ(quick.Count(), 15);
  EXPECT_EQ(FindEntry(quick, MacOf('B', 9)), nullptr);
  Barrier();
  EXPECT_EQ(FondA(), 3u);
  EXPECT_EQ(FondB(), 3u);

  DeviceTable longer;
  EXPECT_EQ(SearchAllInterfaces(password, longer, {.plan = QuickSearch(12000)}), kResultOk);
  EXPECT_EQ(longer.Count(), 16);
  EXPECT_NE(FindEntry(longer, MacOf('B', 9)), nullptr);
}

TEST_F(AllInterfaceSearch, AStopEndsTheSearchWithTheUnitsHeard) {
  ASSERT_TRUE(a.SetUnits({{.mac = MacOf('A', 0), .ip = a.UnitIp(0), .password = "pass"}})) << a.LastError();
  ASSERT_TRUE(b.SetUnits({{.mac = MacOf('B', 0), .ip = b.UnitIp(0), .password = "pass", .delayMs = 5000}}))
      << b.LastError();
  Mark();

  // Stopped from another thread once A's unit is reported, as a Ctrl-C would.
  StopSource stop;
  std::atomic<int> found{-1};
  SearchOptions options{.stop = stop.Token()};
  options.onProgress = [&](const SearchProgress& p) { found = p.unitsFound; };
  std::thread stopper([&] {
    SimNetwork::WaitUntil([&] { return found >= 1; }, std::chrono::seconds(60));
    stop.Request();
  });
  DeviceTable table;
  EXPECT_EQ(SearchAllInterfaces(password, table, options), kResultOk);
  stopper.join();

  ASSERT_EQ(table.Count(), 1);
  EXPECT_NE(FindEntry(table, MacOf('A', 0)), nullptr);
  Barrier();
  EXPECT_LT(FondB(), 3u);  // it ended long before the plan's five requests

  // Raised before the search: nothing goes out.
  Mark();
  DeviceTable none;
  EXPECT_EQ(SearchAllInterfaces(password, none, options), kResultOk);
  EXPECT_EQ(none.Count(), 0);
  Barrier();
  EXPECT_EQ(FondA(), 0u);
  EXPECT_EQ(FondB(), 0u);
}

}  // namespace
