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

std::uint32_t HostOf(std::size_t position) { return 0x0100000A + static_cast<std::uint32_t>(position << 16); }

// ScanLN48's rule applied interface after interface, as the sequential scan does.
std::int32_t Sequential(const std::vector<Heard>& interfaces, DeviceTable& table) {
  std::int32_t result = kResultOk;
  for (std::size_t i = 0; i < interfaces.size(); ++i) {
    for (std::uint8_t mac : interfaces[i].macs) {
      const int before = table.unitCount;
      const ReplyVerdict verdict = HandleDiscoveryReply(Reply(mac), HostOf(i), 0, table);
      if (table.unitCount > before) result = kResultOk;
      if (verdict == ReplyVerdict::Done) return result;
    }
    if (interfaces[i].sendFailed) result = kResultSend;
  }
  return result;
}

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

struct Case {
  const char* name;
  std::vector<Heard> interfaces;
  int filledBy;
};

TEST(WalkOrderMerge, RecordsWhatTheSequentialScanRecords) {
  const std::vector<Case> cases{
      {"a unit heard through two interfaces keeps the first", {{{1, 2}}, {{3, 1, 4}}}, -1},
      {"the same unit twice on one interface", {{{5, 5, 6}}, {{6, 5}}}, -1},
      {"the later interface's units only", {{{}}, {{7, 8}}, {{8}}}, -1},
      {"sixteen across two interfaces", {{Range(1, 10)}, {Range(8, 12)}, {{60}}}, 1},
      {"seventeen on the first", {{Range(1, 17)}, {{40}}}, 0},
      {"a failed send, then units", {{{1}, true}, {{2}}}, -1},
      {"units, then a failed send", {{{1}}, {{2}, true}}, -1},
      {"a failed send after the table is full", {{Range(1, 16), true}}, 0},
  };
  for (const Case& c : cases) {
    DeviceTable expected, merged;
    const std::int32_t expectedResult = Sequential(c.interfaces, expected);
    const MergedSearch m = MergeInWalkOrder(PerInterface(c.interfaces), merged);
    EXPECT_EQ(m.result, expectedResult) << c.name;
    EXPECT_EQ(m.filledBy, c.filledBy) << c.name;
    ASSERT_EQ(merged.unitCount, expected.unitCount) << c.name;
    for (int row = 0; row < expected.unitCount; ++row) {
      const DeviceEntry& e = expected.entries[static_cast<std::size_t>(row)];
      const DeviceEntry& g = merged.entries[static_cast<std::size_t>(row)];
      EXPECT_EQ(g.macAddress, e.macAddress) << c.name << " row " << row;
      EXPECT_EQ(g.hostIp, e.hostIp) << c.name << " row " << row;
      EXPECT_EQ(RecordOf(g), RecordOf(e)) << c.name << " row " << row;
    }
  }
}

TEST(WalkOrderMerge, ResultIsSendOnlyWhenNoUnitFollowsTheFailure) {
  DeviceTable merged;
  EXPECT_EQ(MergeInWalkOrder(PerInterface({{{1}}, {{}, true}}), merged).result, kResultSend);
  EXPECT_EQ(MergeInWalkOrder(PerInterface({{{}, true}, {{1}}}), merged).result, kResultOk);
}

}  // namespace
