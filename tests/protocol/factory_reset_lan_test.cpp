// Factory reset against ln48r-sim over real sockets (inside scripts/lan).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "protocol/factory_reset.h"
#include "protocol/host_interfaces.h"
#include "protocol/result_codes.h"
#include "tests/support/trace_capture.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;

constexpr char kMac[] = "02:00:00:00:0A:01";

// Fails the first send of the exchange, then sends for real.
std::atomic<int> g_sends{0};
bool FailFirstSend(platform::Socket s, const std::uint8_t* data, std::size_t length) {
  if (g_sends++ == 0) return false;
  return SendBroadcast(s, data, length);
}

class FactoryReset : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(a.Available()) << "run inside scripts/lan";
    g_sends = 0;
    TraceCapture::Clear();
  }
  SimNetwork a{'A'};
  SimNetwork b{'B'};
  TraceCapture trace;
};

TEST_F(FactoryReset, ForeignMacIsIgnoredThenTheTargetsAnswerCounts) {
  ASSERT_TRUE(a.SetUnits({{.mac = kMac, .ip = a.UnitIp(0), .fault = "other-mac", .faultOn = {"REST"},
                           .thenAnswer = true}}))
      << a.LastError();
  const std::size_t mark = a.Mark();
  const auto mac = ln48r::test::MacBytes(kMac);
  EXPECT_EQ(FactoryReset_LN48(mac.data()), kResultOk);

  EXPECT_EQ(TraceCapture::Count({L"... MAC Adrs  not match!!!"}), 1);
  EXPECT_EQ(TraceCapture::Count({L"FactoryReset_LN48()  EXIT!   1 "}), 1);
  const auto requests = a.Received("REST", mark);
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].to, "255.255.255.255");
  EXPECT_EQ(requests[0].bytes, (ln48r::test::Bytes{'R', 'E', 'S', 'T', mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]}));
  // The first match ends the exchange: network B is never asked.
  ASSERT_TRUE(b.Barrier()) << b.LastError();
  EXPECT_TRUE(b.Received("REST").empty());
}

TEST_F(FactoryReset, SendFailureOnTheFirstInterfaceThenAMatchGivesOk) {
  // The unit sits on a network whose interface is not the first one walked
  // (the system's order differs between Linux and Windows).
  const auto interfaces = GetHostInterfaces();
  ASSERT_TRUE(interfaces);
  const auto first = std::find_if(interfaces->begin(), interfaces->end(),
                                  [](const HostInterface& row) { return !IsSkippedInterface(row); });
  ASSERT_NE(first, interfaces->end());
  SimNetwork& target = first->address == a.HostIp() ? b : a;
  ASSERT_TRUE(target.SetUnits({{.mac = kMac, .ip = target.UnitIp(1)}})) << target.LastError();
  const std::size_t mark = target.Mark();
  const auto mac = ln48r::test::MacBytes(kMac);
  EXPECT_EQ(FactoryReset_LN48(mac.data(), FailFirstSend), kResultOk);
  EXPECT_GE(g_sends.load(), 2);
  EXPECT_FALSE(target.Received("REST", mark).empty());
  EXPECT_EQ(TraceCapture::Count({L" sendto( )  Fail"}), 0);  // the seam failed it, not the socket
}

TEST_F(FactoryReset, SendFailureThenSilenceEverywhereGivesSendFailure) {
  ASSERT_TRUE(a.SetUnits({})) << a.LastError();
  const auto mac = ln48r::test::MacBytes("02:00:00:00:0A:7F");
  EXPECT_EQ(FactoryReset_LN48(mac.data(), FailFirstSend), kResultSend);
  EXPECT_EQ(TraceCapture::Count({L"(TRY_COUNT:5)"}), 2);  // both later interfaces tried to the end
}

}  // namespace
