// A unit that answers no request but floods whoever asked with untagged
// datagrams, as fast as the sim can and for longer than any wait: a search,
// a settings write and a factory reset each still end about when their
// polls would have run out (inside scripts/lan).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

#include "protocol/discovery.h"
#include "protocol/factory_reset.h"
#include "protocol/host_interfaces.h"
#include "protocol/result_codes.h"
#include "protocol/settings_write.h"
#include "tests/support/sim_lan.h"

namespace {

using namespace std::chrono_literals;
using ln48r::test::SimNetwork;
using Clock = std::chrono::steady_clock;

constexpr char kMac[] = "02:00:00:00:F1:01";
// Longer than the generous bound of every case below, so a wait the flood
// could stretch would show.
constexpr int kFloodMs = 20000;
// Each wait's nominal length: 70 polls of its pause, plus the loop's small
// margin of 250 ms; printed only, timing figures are in bench/README.md.
constexpr double kMarginS = 0.25;

int UsableInterfaces() {
  const auto list = GetHostInterfaces();
  return list ? static_cast<int>(std::count_if(list->begin(), list->end(),
                                               [](const HostInterface& row) { return !IsSkippedInterface(row); }))
              : 0;
}

class FloodWait : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(net.Available()) << "run inside scripts/lan"; }
  void TearDown() override { net.SetUnits({}); }  // ends any flood still going
  SimNetwork net{'A'};
};

TEST_F(FloodWait, SearchWriteAndResetEndOnTimeWhateverArrives) {
  struct Case {
    const char* name;
    const char* request;
    double nominalS;  // the waits' nominal length, margins included
    std::int32_t expected;
    std::function<std::int32_t(DeviceEntry&)> run;
  };
  const int interfaces = UsableInterfaces();
  ASSERT_GT(interfaces, 0);
  const Case cases[] = {
      // 5 requests per interface, each waited for 70 x 25 ms.
      {"search", "FOND", interfaces * 5 * (1.75 + kMarginS), kResultOk,
       [](DeviceEntry&) {
         std::uint8_t password[8];
         FormatSearchPassword("", password);
         DeviceTable table;
         const std::int32_t result = ScanLN48(password, table);
         return table.Count() == 0 ? result : 99;  // the flooding unit never answered
       }},
      // One request, 70 x 50 ms.
      {"settings write", "SETS", 3.5 + kMarginS, kResultNoReply,
       [](DeviceEntry& entry) { return WriteSettings_LN48(entry); }},
      // 5 requests through network A only, each 70 x 20 ms.
      {"factory reset", "REST", 5 * (1.4 + kMarginS), kResultNoReply,
       [this](DeviceEntry& entry) {
         return FactoryReset_LN48(entry.macAddress.data(), SendBroadcast, {}, net.HostIp());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(net.SetUnits({{.mac = kMac, .ip = net.UnitIp(0), .fault = "silent", .floodMs = kFloodMs}}))
        << net.LastError();
    DeviceEntry entry = net.EntryOf(kMac);
    const std::size_t mark = net.Mark();
    const Clock::time_point start = Clock::now();
    const std::int32_t result = c.run(entry);
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%s under a flood: %.3f s (nominal %.3f s)\n", c.name, took, c.nominalS);
    EXPECT_EQ(result, c.expected);
    // The flood goes on for kFloodMs after each request the unit has: a wait
    // it stretched would end only after the flood. The barrier's marker, sent
    // on return, is timed on the sim's clock as the last request is.
    ASSERT_TRUE(net.Barrier()) << net.LastError();
    const auto requests = net.Received(c.request, mark);
    const auto markers = net.Received("MARK", mark);
    // The flood did come: the unit had the request.
    ASSERT_FALSE(requests.empty());
    ASSERT_FALSE(markers.empty());
    EXPECT_LT(markers.front().atUs - requests.back().atUs, kFloodMs * 1000LL)
        << "the call ended only once the flood after its last request had";
    ASSERT_TRUE(net.SetUnits({})) << net.LastError();
  }
}

}  // namespace
