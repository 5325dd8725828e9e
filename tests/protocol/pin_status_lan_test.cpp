// Pin status exchange against ln48r-sim over real sockets (inside scripts/lan).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/time.h"
#include "protocol/exchange_socket.h"
#include "protocol/pin_status.h"
#include "protocol/result_codes.h"
#include "tests/support/report_log.h"
#include "tests/support/trace_capture.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::SimNetwork;
using Clock = std::chrono::steady_clock;

constexpr char kMac[] = "02:00:00:00:0A:01";

// Milliseconds since midnight.
long MsOfDay(const platform::TimeOfDay& t) { return ((t.hour * 60L + t.minute) * 60L + t.second) * 1000L + t.millisecond; }

// Runs the watch on a thread of its own, as the runner does.
class Watch {
public:
  Watch(const DeviceEntry& entry, ReportLog& log)
      : thread_([this, &entry, &log] { result_ = PinStatus_LN48(entry, log, stop_.Token()); }) {}
  ~Watch() { Stop(); }
  // Raises the watch's stop request and waits for it.
  void Stop() {
    if (!thread_.joinable()) return;
    stop_.Request();
    thread_.join();
  }
  std::int32_t result() const { return result_; }

private:
  StopSource stop_;
  std::int32_t result_ = 99;
  std::thread thread_;
};

class PinStatus : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(net.Available()) << "run inside scripts/lan";
    ASSERT_TRUE(net.SetUnits({{.mac = kMac, .ip = net.UnitIp(0)}})) << net.LastError();
    entry = net.EntryOf(kMac);
  }

  // Pushes `chars` until the watch reports something (it may not be bound
  // yet when the first push goes out).
  bool PushUntilReported(const std::string& chars) {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
      if (!net.PushLineStatus(kMac, chars)) return false;
      if (SimNetwork::WaitUntil([&] { return !log.All().empty(); }, std::chrono::milliseconds(500))) return true;
    }
    return false;
  }

  SimNetwork net{'A'};
  DeviceEntry entry;
  ReportLog log;
  TraceCapture trace;
};

TEST_F(PinStatus, ReportsTheCharactersAsSentWithTheTimeOfDay) {
  const long before = MsOfDay(platform::LocalTimeOfDay());
  Watch watch(entry, log);
  ASSERT_TRUE(PushUntilReported("10 1"));
  const long after = MsOfDay(platform::LocalTimeOfDay());
  const Report r = log.All().front();
  EXPECT_EQ(r.kind, Report::Kind::LineStatus);
  EXPECT_EQ(r.status.lines, (LineStates{'1', '0', ' ', '1'}));
  const long stamp = MsOfDay(r.status.time);
  if (before <= after) {  // not across midnight
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
  }

  // The watch looks at the request every second (bench/README.md); should
  // it never end, the test's timeout says so.
  watch.Stop();
  EXPECT_EQ(watch.result(), kResultNoReply);
}

TEST_F(PinStatus, AThreeByteTailIsDroppedAndTheWatchGoesOn) {
  Watch watch(entry, log);
  ASSERT_TRUE(PushUntilReported("0000"));  // the watch is listening
  const std::size_t reported = log.All().size();
  TraceCapture::Clear();
  ASSERT_TRUE(net.PushLineStatus(kMac, "101"));
  ASSERT_TRUE(SimNetwork::WaitUntil([] { return TraceCapture::Count({L" GET SCPS !!! "}) >= 1; }));
  ASSERT_TRUE(net.PushLineStatus(kMac, "1111"));
  ASSERT_TRUE(SimNetwork::WaitUntil([&] { return log.All().size() > reported; }));
  const auto all = log.All();
  ASSERT_EQ(all.size(), reported + 1);
  EXPECT_EQ(all.back().status.lines, (LineStates{'1', '1', '1', '1'}));
  watch.Stop();
}

TEST_F(PinStatus, AnotherUnitsReportsAreDroppedNotShownAsThisUnitsLines) {
  constexpr char kOther[] = "02:00:00:00:0A:02";
  ASSERT_TRUE(net.SetUnits({{.mac = kMac, .ip = net.UnitIp(0)}, {.mac = kOther, .ip = net.UnitIp(1)}}))
      << net.LastError();
  Watch watch(entry, log);
  ASSERT_TRUE(PushUntilReported("0000"));  // the watch is listening
  const std::size_t reported = log.All().size();
  const std::string other = net.UnitIp(1);
  const std::wstring dropped = L" 8 bytes from " + std::wstring(other.begin(), other.end()) +
                               L" dropped: not the unit watched";
  ASSERT_TRUE(net.PushLineStatus(kOther, "1111"));
  ASSERT_TRUE(SimNetwork::WaitUntil([&] { return TraceCapture::Count({dropped}) >= 1; }));
  ASSERT_TRUE(net.PushLineStatus(kMac, "1010"));
  ASSERT_TRUE(SimNetwork::WaitUntil([&] { return log.All().size() > reported; }));
  const auto all = log.All();
  ASSERT_EQ(all.size(), reported + 1);
  EXPECT_EQ(all.back().status.lines, (LineStates{'1', '0', '1', '0'}));
  watch.Stop();
}

TEST_F(PinStatus, PortAlreadyTakenGivesBindFailure) {
  ExchangeSocket holder;
  ASSERT_EQ(OpenExchangeSocket(net.HostIp(), DevicePort, nullptr, holder), kResultOk);
  EXPECT_EQ(PinStatus_LN48(entry, log, StopToken{}), kResultBind);
}

}  // namespace
