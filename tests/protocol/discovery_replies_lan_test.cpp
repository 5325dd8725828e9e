// One scan against units on two networks that answer in every way the reply
// rule must tell apart; each test checks one rule on the scan's outcome.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/protocol/lan_helpers.h"
#include "protocol/discovery.h"
#include "protocol/result_codes.h"
#include "tests/support/trace_capture.h"
#include "tests/support/record_bytes.h"

namespace {

using ln48r::test::PatternByte;
using ln48r::test::RecordOf;
using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;

struct Scan {
  SimNetwork a{'A'}, b{'B'};
  DeviceTable table;
  std::int32_t result = -100;
  std::vector<std::wstring> trace;
  std::string setupError;
};

// Units, by MAC: A0 plain (answers all five tries), A1 one byte short, A2 a
// 300-byte record, A3 a 3000-byte reply, A4 three LN46 replies per request,
// A5 another password; B0 plain, B1 two bytes before the tag, B2 a zero byte
// before the tag, B3 deviceKind 3, B4 200 untagged datagrams, then the answer.
Scan& TheScan() {
  static Scan* scan = [] {
    auto* s = new Scan;
    const bool ok =
        s->a.SetUnits({{.mac = MacOf('A', 0), .ip = s->a.UnitIp(0)},
                       {.mac = MacOf('A', 1), .ip = s->a.UnitIp(1), .fault = "short", .faultArg = 190},
                       {.mac = MacOf('A', 2), .ip = s->a.UnitIp(2), .recordLength = 300},
                       {.mac = MacOf('A', 3), .ip = s->a.UnitIp(3), .fault = "oversize", .faultArg = 3000},
                       {.mac = MacOf('A', 4), .ip = s->a.UnitIp(4), .fault = "ln46", .repeat = 3},
                       {.mac = MacOf('A', 5), .ip = s->a.UnitIp(5), .password = "secret"}}) &&
        s->b.SetUnits({{.mac = MacOf('B', 0), .ip = s->b.UnitIp(0), .fwMajor = 2, .fwMinor = 7},
                       {.mac = MacOf('B', 1), .ip = s->b.UnitIp(1), .fault = "prefix", .faultArg = 2},
                       {.mac = MacOf('B', 2), .ip = s->b.UnitIp(2), .fault = "zero-prefix"},
                       {.mac = MacOf('B', 3), .ip = s->b.UnitIp(3), .deviceKind = 3},
                       {.mac = MacOf('B', 4), .ip = s->b.UnitIp(4), .flood = 200}});
    if (!ok) {
      s->setupError = s->a.LastError() + s->b.LastError();
      return s;
    }
    std::uint8_t password[kSearchPasswordLength];
    FormatSearchPassword("", password);
    TraceCapture capture;
    s->result = ScanLN48(password, s->table);
    s->trace = TraceCapture::Lines();
    return s;
  }();
  return *scan;
}

class DiscoveryReplies : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_EQ(TheScan().setupError, ""); }
  Scan& scan = TheScan();
};

TEST_F(DiscoveryReplies, RecordsExactlyTheUnitsWithWholeReplies) {
  EXPECT_EQ(scan.result, kResultOk);
  std::vector<std::string> found;
  for (const DeviceEntry& e : scan.table.Units()) found.push_back(FormatMac(e.macAddress));
  std::sort(found.begin(), found.end());
  const std::vector<std::string> expected{MacOf('A', 0), MacOf('A', 2), MacOf('A', 3), MacOf('B', 0),
                                          MacOf('B', 1), MacOf('B', 3), MacOf('B', 4)};
  EXPECT_EQ(found, expected);
}

TEST_F(DiscoveryReplies, EachUnitCarriesTheHostAddressOfItsNetwork) {
  for (const char net : {'A', 'B'}) {
    const SimNetwork& sim = net == 'A' ? scan.a : scan.b;
    for (int i : {0, 3}) {
      const DeviceEntry* e = FindEntry(scan.table, MacOf(net, i));
      ASSERT_NE(e, nullptr) << MacOf(net, i);
      EXPECT_EQ(e->hostIp, sim.HostIp()) << MacOf(net, i);
      EXPECT_EQ(FormatIpv4(e->unitIp), sim.UnitIp(i));
      EXPECT_EQ(e->state, kEntryInUse);
    }
  }
  const DeviceEntry* b0 = FindEntry(scan.table, MacOf('B', 0));
  ASSERT_NE(b0, nullptr);
  EXPECT_EQ(b0->fwMajor, 2);
  EXPECT_EQ(b0->fwMinor, 7);
}

TEST_F(DiscoveryReplies, RecordsHoldTheRepliesByteForByte) {
  for (const auto& [net, i] : {std::pair{'A', 0}, {'A', 2}, {'B', 0}, {'B', 1}, {'B', 4}}) {
    const SimNetwork& sim = net == 'A' ? scan.a : scan.b;
    const DeviceEntry* e = FindEntry(scan.table, MacOf(net, i));
    ASSERT_NE(e, nullptr) << MacOf(net, i);
    EXPECT_EQ(RecordOf(*e), sim.Record(MacOf(net, i))) << MacOf(net, i);
  }
  // The 300-byte record is kept whole, the bytes beyond 191 included.
  const DeviceEntry* a2 = FindEntry(scan.table, MacOf('A', 2));
  ASSERT_NE(a2, nullptr);
  ASSERT_EQ(a2->recordLength, 300u);
  EXPECT_EQ(a2->record[299], PatternByte(299));
  // The tag: a stored record starts with the reply's "IAMI", also when two
  // bytes came before it.
  const DeviceEntry* b1 = FindEntry(scan.table, MacOf('B', 1));
  ASSERT_NE(b1, nullptr);
  EXPECT_EQ(std::memcmp(b1->record.get(), "IAMI", 4), 0);
}

TEST_F(DiscoveryReplies, OversizeReplyIsCutTo2047Bytes) {
  const DeviceEntry* e = FindEntry(scan.table, MacOf('A', 3));
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->recordLength, 2047u);
  const auto unit = scan.a.Record(MacOf('A', 3));
  ASSERT_EQ(unit.size(), 191u);
  EXPECT_TRUE(std::equal(unit.begin(), unit.end(), e->record.get()));
  EXPECT_EQ(e->record[2046], PatternByte(2046));
}

TEST_F(DiscoveryReplies, FiveRepliesOfOneUnitMakeOneRow) {
  // Every unit answered each of the five requests; A0's four later replies
  // are traced as already detected.
  EXPECT_EQ(scan.a.Received("FOND").size(), 5u);
  int already = 0;
  const std::string text = MacOf('A', 0);
  const std::wstring mac(text.begin(), text.end());
  for (const auto& line : scan.trace)
    if (line.find(L"Already detected") != std::wstring::npos && line.find(mac) != std::wstring::npos) ++already;
  EXPECT_EQ(already, 4);
}

TEST_F(DiscoveryReplies, Ln46RepliesCountAsPolls) {
  // Each request brings three LN46 replies back to back; each counts a poll,
  // so the poll counter traced with them goes up by one from one to the next.
  std::vector<unsigned> counters;
  for (std::size_t i = 0; i + 1 < scan.trace.size(); ++i) {
    unsigned counter = 0;
    if (scan.trace[i + 1].find(L"--- LN46 ---") == std::wstring::npos) continue;
    ASSERT_EQ(std::swscanf(scan.trace[i].c_str(), L" [IAMI] FIND  LN48R!  dev:%*u  (loopCounter=%u)", &counter), 1);
    counters.push_back(counter);
  }
  ASSERT_EQ(counters.size(), 15u);  // 5 requests x 3 replies
  for (std::size_t i = 0; i < counters.size(); i += 3) {
    EXPECT_EQ(counters[i + 1], counters[i] + 1);
    EXPECT_EQ(counters[i + 2], counters[i] + 2);
  }
}

TEST_F(DiscoveryReplies, EmptyPasswordGoesOutAsEightSpaces) {
  for (const SimNetwork* sim : {&scan.a, &scan.b}) {
    const auto fond = sim->Received("FOND");
    ASSERT_EQ(fond.size(), 5u);
    for (const auto& d : fond) {
      EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.end()), "FOND        ");
      EXPECT_EQ(d.to, "255.255.255.255");
      EXPECT_EQ(d.from.substr(0, d.from.find(':')), sim->HostIpText());
    }
  }
}

}  // namespace
