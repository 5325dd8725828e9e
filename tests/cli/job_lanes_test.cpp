// The lanes `apply` writes units on: every job once, no more at once than
// lanes, each end taken in order, and a stop that starts no further job,
// also when it comes while the lanes are still being started.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "cli/units/job_lanes.h"

namespace {

TEST(JobLanes, RunsEveryJobOnceWithNoMoreAtOnceThanItsLanes) {
  constexpr std::size_t kJobs = 50, kLanes = 4;
  std::vector<std::atomic<int>> runs(kJobs);
  std::atomic<int> running{0}, most{0};
  // Every job is held at the gate until as many run as there are lanes: a
  // job that ended at once would leave its lane before the next could start
  // beside it, and the count would hold even if all ran together.
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  JobLanes lanes(
      kJobs, kLanes,
      [&](std::size_t job) {
        {
          std::unique_lock lock(mutex);
          most = std::max(most.load(), ++running);
          changed.notify_all();
          changed.wait(lock, [&] { return open; });
        }
        ++runs[job];
        --running;
      },
      {});
  {
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return running >= static_cast<int>(kLanes); }))
        << "the lanes never ran " << kLanes << " jobs at once";
    open = true;
  }
  changed.notify_all();
  for (std::size_t job = 0; job < kJobs; ++job) EXPECT_TRUE(lanes.Await(job)) << job;
  for (std::size_t job = 0; job < kJobs; ++job) EXPECT_EQ(runs[job], 1) << job;
  EXPECT_EQ(most, static_cast<int>(kLanes));
}

TEST(JobLanes, AJobsExceptionIsThrownWhereItsEndIsTaken) {
  JobLanes lanes(
      3, 2, [](std::size_t job) { if (job == 1) throw std::runtime_error("unit 1"); }, {});
  EXPECT_TRUE(lanes.Await(0));
  EXPECT_THROW(lanes.Await(1), std::runtime_error);
  EXPECT_TRUE(lanes.Await(2));
}

// What fails in a lane outside any job (here the stop question) must not
// escape the thread: every job not started throws it where it is awaited.
TEST(JobLanes, AFailureOutsideAJobIsThrownForTheJobsNeverStarted) {
  std::atomic<int> asked{0};
  JobLanes lanes(
      4, 1, [](std::size_t) {},
      [&] {
        if (++asked == 2) throw std::runtime_error("stop question");
        return false;
      });
  EXPECT_TRUE(lanes.Await(0));
  for (std::size_t job = 1; job < 4; ++job) EXPECT_THROW(lanes.Await(job), std::runtime_error) << job;
}

// The first job raises the stop at once, so lanes end while others are still
// being started: every job after those started must be reported as never
// started, and none may wait for a lane that was never there.
TEST(JobLanes, AStopWhileTheLanesStartEndsEveryJobNotStarted) {
  for (int round = 0; round < 50; ++round) {
    std::atomic<bool> stop{false};
    std::atomic<int> started{0};
    constexpr std::size_t kJobs = 64;
    JobLanes lanes(
        kJobs, kJobs,
        [&](std::size_t) {
          ++started;
          stop = true;
        },
        [&] { return stop.load(); });
    int ended = 0;
    for (std::size_t job = 0; job < kJobs; ++job) ended += lanes.Await(job);
    EXPECT_EQ(ended, started) << "round " << round;
    EXPECT_GE(ended, 1) << "round " << round;
  }
}

}  // namespace
