// The runner's worker procedures as the program runs them: on a worker
// thread, reporting only through posted reports, with stop requests from the
// other thread. scripts/test-extra runs this program under ThreadSanitizer
// too (with the CLI's Ctrl-C tests of tests/cli).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "protocol/discovery.h"
#include "protocol/result_codes.h"
#include "protocol/runner.h"
#include "tests/support/sim_lan.h"

namespace {

using namespace std::chrono_literals;
using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;

const std::string kMac = "02:00:00:00:00:31";

// Collects what a worker posts; the test thread waits for the end message.
class ReportLog {
public:
  ReportTarget Target() { return {nullptr, &ReportLog::Post, this}; }

  // The end message's result, or nothing when it has not come within `limit`.
  std::optional<std::int32_t> WaitForEnd(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    if (!done_.wait_for(lock, limit, [&] { return end_.has_value(); })) return std::nullopt;
    return end_;
  }

private:
  static void Post(void* self, std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
    auto* log = static_cast<ReportLog*>(self);
    std::lock_guard lock(log->mutex_);
    if (message == WM_SLR_THREAD_PROC_END) log->end_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(wParam));
    log->done_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable done_;
  std::optional<std::int32_t> end_;
};

// Runs one worker procedure on a thread of its own, as the runner does.
std::int32_t RunWorker(WorkerProcedure procedure, RunnerParams& params, const std::function<void()>& whileRunning = {}) {
  ReportLog log;
  params.dialogWindow = log.Target();
  g_Exit_Thread = 0;
  std::thread worker(procedure, &params);
  if (whileRunning) whileRunning();
  const auto result = log.WaitForEnd(60s);
  worker.join();
  g_Exit_Thread = 0;
  return result.value_or(-1000);
}

class StopThreads : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(a.Available()) << a.LastError();
    ASSERT_TRUE(a.SetUnits({{.mac = kMac, .ip = a.UnitIp(1)}})) << a.LastError();
    ASSERT_TRUE(b.SetUnits({})) << b.LastError();
  }
  // Requests sim A received during this test (its log spans the program).
  std::size_t FondA() const { return a.Received("FOND", markA).size(); }

  SimNetwork a{'A'}, b{'B'};
  std::size_t markA = a.Mark();
};

TEST_F(StopThreads, WorkerProceduresReportTheirEndAcrossThreads) {
  // Search, stopped once the unit has had a request: the unit found stays.
  RunnerParams search;
  FormatSearchPassword("", search.payload);
  const std::int32_t found = RunWorker(SearchProc, search, [&] {
    ASSERT_TRUE(SimNetwork::WaitUntil([&] { return FondA() >= 2; }, 60s));
    g_Exit_Thread = 1;
  });
  EXPECT_EQ(found, kResultOk);
  ASSERT_EQ(g_DeviceTable.unitCount, 1);
  DeviceEntry& unit = g_DeviceTable.entries[0];

  // Settings write and factory reset run to their end whatever the flag says.
  RunnerParams write;
  write.target = &unit;
  EXPECT_EQ(RunWorker(WriteSettingsProc, write, [] { g_Exit_Thread = 1; }), kResultOk);
  EXPECT_EQ(unit.record[0], 'S');  // the record is now the unit's "SETI" answer

  RunnerParams reset;
  std::copy(unit.macAddress.begin(), unit.macAddress.end(), reset.payload);
  EXPECT_EQ(RunWorker(FactoryResetProc, reset, [] { g_Exit_Thread = 1; }), kResultOk);
  ClearDeviceTable();
}

}  // namespace
