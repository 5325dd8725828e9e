// The runner's worker procedures as the program runs them: on a worker
// thread, reporting only through posted reports, with stop requests from the
// other thread. scripts/test-extra runs this program under ThreadSanitizer
// too (with the CLI's Ctrl-C tests of tests/cli).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "protocol/discovery.h"
#include "protocol/result_codes.h"
#include "protocol/runner.h"
#include "tests/support/report_log.h"
#include "tests/support/sim_lan.h"

namespace {

using namespace std::chrono_literals;
using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;

const std::string kMac = "02:00:00:00:00:31";

// Runs one worker procedure on a thread of its own, as the runner does;
// `whileRunning` runs on this thread with the worker's stop request.
std::int32_t RunWorker(WorkerProcedure procedure, RunnerParams& params,
                       const std::function<void(StopSource&)>& whileRunning = {}) {
  ReportLog log;
  StopSource stop;
  params.report = &log;
  params.stop = stop.Token();
  std::thread worker(procedure, &params);
  if (whileRunning) whileRunning(stop);
  const auto result = log.WaitForEnd(60s);
  worker.join();
  return result.value_or(-1000);
}

void StopAtOnce(StopSource& stop) { stop.Request(); }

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
  const std::int32_t found = RunWorker(SearchProc, search, [&](StopSource& stop) {
    ASSERT_TRUE(SimNetwork::WaitUntil([&] { return FondA() >= 2; }, 60s));
    stop.Request();
  });
  EXPECT_EQ(found, kResultOk);
  ASSERT_EQ(g_DeviceTable.Count(), 1);
  DeviceEntry& unit = g_DeviceTable.Units()[0];

  // Settings write and factory reset run to their end unless stopped...
  RunnerParams write;
  write.target = &unit;
  EXPECT_EQ(RunWorker(WriteSettingsProc, write), kResultOk);
  EXPECT_EQ(unit.record[0], 'S');  // the record is now the unit's "SETI" answer

  // ...and see a stop request raised before they send: nothing goes out.
  const std::size_t mark = a.Mark();
  EXPECT_EQ(RunWorker(WriteSettingsProc, write, StopAtOnce), kResultStopped);
  RunnerParams reset;
  std::copy(unit.macAddress.begin(), unit.macAddress.end(), reset.payload);
  EXPECT_EQ(RunWorker(FactoryResetProc, reset, StopAtOnce), kResultStopped);
  ASSERT_TRUE(a.Barrier()) << a.LastError();
  EXPECT_TRUE(a.Received("SETS", mark).empty());
  EXPECT_TRUE(a.Received("REST", mark).empty());

  EXPECT_EQ(RunWorker(FactoryResetProc, reset), kResultOk);
  ClearDeviceTable();
}

}  // namespace
