// Jobs run on a few threads at once, taken in order of their number, with
// their ends taken by the caller in the same order: `apply` writes many units
// at once and still reports them in the plan's order.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class JobLanes {
public:
  // Starts min(jobs, lanes) threads that run jobs 0, 1, ... in turn. Once
  // `stopTaking` says so (asked before each job), no further job starts.
  JobLanes(std::size_t jobs, std::size_t lanes, std::function<void(std::size_t job)> run,
           std::function<bool()> stopTaking);
  // Lets the running jobs end, starts no other and joins the threads.
  ~JobLanes();
  JobLanes(const JobLanes&) = delete;
  JobLanes& operator=(const JobLanes&) = delete;

  // Waits until job `job` has ended (true) or is sure never to start
  // (false). What the job threw is thrown here, and so is what ended a lane
  // outside its jobs for every job that never started.
  bool Await(std::size_t job);

private:
  enum class State { Waiting, Running, Ended };
  void Lane();
  void TakeJobs();

  const std::function<void(std::size_t)> run_;
  const std::function<bool()> stopTaking_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<State> states_;
  std::vector<std::exception_ptr> thrown_;
  std::exception_ptr failure_;  // what ended a lane outside any job
  std::size_t next_ = 0;
  std::size_t lanesLeft_ = 0;
  bool closing_ = false;
  std::vector<std::jthread> threads_;  // last: joined before the rest goes
};
