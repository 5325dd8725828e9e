// The all-interface search's table against the sequential scan's, without
// sockets: what each interface heard, merged in walk order, must be what
// the reply rule records when the interfaces are heard one after another.
#include <gtest/gtest.h>

#include <vector>

#include "protocol/all_interface_search.h"
#include "protocol/result_codes.h"
#include "tests/protocol/discovery_reply_bytes.h"
#include "tests/support/record_bytes.h"

namespace {

using ln48r::test::RecordOf;
using ln48r::test::Reply;

// One interface's replies in the order they came, and whether a request
// failed to go out after them.
struct Heard {
  std::vector<std::uint8_t> macs;
  bool sendFailed = false;
};

Ipv4 HostOf(std::size_t position) { return {10, 0, static_cast<std::uint8_t>(position), 1}; }

// What the search's interfaces hold: each heard on its own.
std::vector<InterfaceHeard> PerInterface(const std::vector<Heard>& interfaces) {
  std::vector<InterfaceHeard> heard(interfaces.size());
  for (std::size_t i = 0; i < interfaces.size(); ++i) {
    for (std::uint8_t mac : interfaces[i].macs)
      if (HandleDiscoveryReply(Reply(mac), HostOf(i), 0, heard[i].units) == ReplyVerdict::Done) break;
    heard[i].sendFailed = interfaces[i].sendFailed;
  }
  return heard;
}

std::vector<std::uint8_t> Range(std::uint8_t first, int count) {
  std::vector<std::uint8_t> macs;
  for (int i = 0; i < count; ++i) macs.push_back(static_cast<std::uint8_t>(first + i));
  return macs;
}

// A row as the sequential scan records it: the unit (last MAC byte) and the
// walk position of the interface that heard it first.
struct Row {
  std::uint8_t mac;
  std::size_t interface;
};
std::vector<Row> Rows(std::uint8_t first, int count, std::size_t interface) {
  std::vector<Row> rows;
  for (std::uint8_t mac : Range(first, count)) rows.push_back({mac, interface});
  return rows;
}
std::vector<Row> Cat(std::vector<Row> a, const std::vector<Row>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Case {
  const char* name;
  std::vector<Heard> interfaces;
  // What the scan, heard one interface after another, ends with.
  std::vector<Row> rows;
  std::int32_t result;
  int filledBy;
};

TEST(WalkOrderMerge, RecordsWhatTheSequentialScanRecords) {
  const std::vector<Case> cases{
      {"a unit heard through two interfaces keeps the first", {{{1, 2}}, {{3, 1, 4}}},
       {{1, 0}, {2, 0}, {3, 1}, {4, 1}}, kResultOk, -1},
      {"the same unit twice on one interface", {{{5, 5, 6}}, {{6, 5}}}, {{5, 0}, {6, 0}}, kResultOk, -1},
      {"the later interface's units only", {{{}}, {{7, 8}}, {{8}}}, {{7, 1}, {8, 1}}, kResultOk, -1},
      // 8..10 again on the second; 11..16 fill the table there; 60 is never heard.
      {"sixteen across two interfaces", {{Range(1, 10)}, {Range(8, 12)}, {{60}}},
       Cat(Rows(1, 10, 0), Rows(11, 6, 1)), kResultOk, 1},
      {"seventeen on the first", {{Range(1, 17)}, {{40}}}, Rows(1, 16, 0), kResultOk, 0},
      {"a failed send, then units", {{{1}, true}, {{2}}}, {{1, 0}, {2, 1}}, kResultOk, -1},
      {"units, then a failed send", {{{1}}, {{2}, true}}, {{1, 0}, {2, 1}}, kResultSend, -1},
      // The full table ends the walk before the failure counts.
      {"a failed send after the table is full", {{Range(1, 16), true}}, Rows(1, 16, 0), kResultOk, 0},
  };
  for (const Case& c : cases) {
    DeviceTable merged;
    const MergedSearch m = MergeInWalkOrder(PerInterface(c.interfaces), merged);
    EXPECT_EQ(m.result, c.result) << c.name;
    EXPECT_EQ(m.filledBy, c.filledBy) << c.name;
    ASSERT_EQ(merged.Count(), static_cast<int>(c.rows.size())) << c.name;
    for (std::size_t row = 0; row < c.rows.size(); ++row) {
      const DeviceEntry& g = merged.Units()[row];
      const MacAddress mac{0x02, 0, 0, 0, 0x0C, c.rows[row].mac};
      EXPECT_EQ(g.macAddress, mac) << c.name << " row " << row;
      EXPECT_EQ(g.hostIp, HostOf(c.rows[row].interface)) << c.name << " row " << row;
      EXPECT_EQ(RecordOf(g), Reply(c.rows[row].mac)) << c.name << " row " << row;
    }
  }
}

TEST(WalkOrderMerge, ResultIsSendOnlyWhenNoUnitFollowsTheFailure) {
  DeviceTable merged;
  EXPECT_EQ(MergeInWalkOrder(PerInterface({{{1}}, {{}, true}}), merged).result, kResultSend);
  EXPECT_EQ(MergeInWalkOrder(PerInterface({{{}, true}, {{1}}}), merged).result, kResultOk);
}

// ln48r's list: the same merge with no limit, so every interface is heard
// to its end and every unit kept once, with the first interface that heard it.
TEST(WalkOrderMerge, WithoutTheTablesLimitEveryUnitIsKeptOnceWithTheFirstInterfaceThatHeardIt) {
  std::vector<InterfaceHeard> heard(2);
  for (std::size_t i = 0; i < heard.size(); ++i) {
    heard[i].units = UnitList();
    for (std::uint8_t mac : Range(static_cast<std::uint8_t>(1 + 20 * i), 30))
      EXPECT_EQ(HandleDiscoveryReply(Reply(mac), HostOf(i), 0, heard[i].units), ReplyVerdict::Ignore);
  }
  UnitList merged;
  const MergedSearch m = MergeInWalkOrder(heard, merged);
  EXPECT_EQ(m.result, kResultOk);
  EXPECT_EQ(m.filledBy, -1);
  const std::vector<Row> rows = Cat(Rows(1, 30, 0), Rows(31, 20, 1));
  ASSERT_EQ(merged.Units().size(), rows.size());
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const DeviceEntry& g = merged.Units()[row];
    EXPECT_EQ(g.macAddress, (MacAddress{0x02, 0, 0, 0, 0x0C, rows[row].mac})) << "row " << row;
    EXPECT_EQ(g.hostIp, HostOf(rows[row].interface)) << "row " << row;
    EXPECT_EQ(merged.Find(g.macAddress), &g) << "row " << row;
  }
}

}  // namespace
