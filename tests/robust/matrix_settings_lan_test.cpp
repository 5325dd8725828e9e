// Fault matrix, settings-write column: every reply fault of ln48r-sim alone
// (without a proper answer after it), a flood, delays on both sides of the
// 3.5 s wait, repeated answers and port 5053 taken on the host. Each cell
// asserts the result code, what the entry holds afterwards (the unit's
// answer, or the user's edits untouched) and that exactly one request went
// out. See FAULT_MATRIX.md.
#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/handles.h"
#include "platform/net.h"
#include "protocol/result_codes.h"
#include "protocol/settings_write.h"
#include "tests/support/record_bytes.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::RecordOf;
using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;

constexpr char kMac[] = "02:00:00:00:0E:01";

struct Cell {
  const char* name;
  SimUnit unit;             // mac and ip are filled in
  std::int32_t result;      // expected result code
  std::uint32_t answerLength = 191;  // recordLength after a successful write
  bool takePort = false;    // hold UDP port 5053 on the host address during the write
};

class FaultMatrixSettings : public ::testing::TestWithParam<Cell> {};

TEST_P(FaultMatrixSettings, ResultAndEntry) {
  const Cell& cell = GetParam();
  SimNetwork net('A');
  ASSERT_TRUE(net.Available()) << "run inside scripts/lan";
  SimUnit unit = cell.unit;
  unit.mac = kMac;
  unit.ip = net.UnitIp(5);
  unit.faultOn = {"SETS"};
  ASSERT_TRUE(net.SetUnits({unit})) << net.LastError();

  DeviceEntry entry = net.EntryOf(kMac);
  entry.Config().SetWord(rec::kRxTime, 4242);  // the user's edit
  const Bytes edited = RecordOf(entry);

  platform::UniqueSocket holder;
  if (cell.takePort) {
    holder.Reset(socket(AF_INET, SOCK_DGRAM, 0));
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(DevicePort);
    at.sin_addr.s_addr = InAddr(net.HostIp());
    ASSERT_EQ(bind(holder.get(), reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
  }
  const std::size_t mark = net.Mark();
  EXPECT_EQ(WriteSettings_LN48(entry), cell.result);
  holder.Reset();

  ASSERT_TRUE(net.Barrier()) << net.LastError();
  EXPECT_EQ(net.Received("SETS", mark).size(), 1u);  // one request, never a retry
  if (cell.result == kResultOk) {
    // The unit's answer replaced the record: its tag, its length, the edit it took.
    ASSERT_EQ(entry.recordLength, cell.answerLength);
    EXPECT_EQ(Bytes(entry.record.get(), entry.record.get() + 4), (Bytes{'S', 'E', 'T', 'I'}));
    EXPECT_EQ(entry.Config().Word(rec::kRxTime), 4242);
    EXPECT_EQ(entry.macAddress, ln48r::test::MacBytes(kMac));
  } else {
    EXPECT_EQ(RecordOf(entry), edited);  // a failed write keeps the edits
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cells, FaultMatrixSettings,
    ::testing::Values(Cell{"plain", {}, kResultOk},
                      Cell{"silent", {.fault = "silent"}, kResultNoReply},
                      Cell{"short", {.fault = "short"}, kResultNoReply},
                      Cell{"ln46", {.fault = "ln46"}, kResultNoReply},
                      Cell{"other_mac", {.fault = "other-mac"}, kResultNoReply},
                      Cell{"prefix", {.fault = "prefix", .faultArg = 5}, kResultOk},
                      Cell{"zero_prefix", {.fault = "zero-prefix"}, kResultNoReply},
                      Cell{"oversize", {.fault = "oversize", .faultArg = 300}, kResultOk, 300},
                      Cell{"flood", {.flood = 100}, kResultOk},
                      Cell{"delay_inside_wait", {.delayMs = 1000}, kResultOk},
                      Cell{"delay_past_wait", {.delayMs = 6000}, kResultNoReply},
                      Cell{"repeat", {.repeat = 3}, kResultOk},
                      Cell{"port_5053_taken", {}, kResultOk, 191, true}),
    [](const ::testing::TestParamInfo<Cell>& info) { return std::string(info.param.name); });

}  // namespace
