#include "cli/units/job_lanes.h"

#include <algorithm>

#include "diagnostics/debug_trace.h"

JobLanes::JobLanes(std::size_t jobs, std::size_t lanes, std::function<void(std::size_t)> run,
                   std::function<bool()> stopTaking)
    : run_(std::move(run)), stopTaking_(std::move(stopTaking)), states_(jobs, State::Waiting), thrown_(jobs) {
  // Counted before the first starts: a lane may end (and count itself off)
  // while the others are still being started.
  const std::size_t count = std::min(jobs, lanes);
  lanesLeft_ = count;
  try {
    for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { Lane(); });
  } catch (...) {
    // No thread to be had: the started lanes take no further job, and
    // their ends are awaited before the caller sees the failure.
    const std::lock_guard lock(mutex_);
    closing_ = true;
    throw;
  }
}

JobLanes::~JobLanes() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  threads_.clear();  // joins
}

// The thread's entry: nothing may escape it. What fails outside a job
// (asking stopTaking_) is handed to the caller as that job's failure.
void JobLanes::Lane() {
  try {
    TakeJobs();
  } catch (...) {
    DebugTrace(L"ln48r: a lane of jobs failed outside its job\n");
    const std::lock_guard lock(mutex_);
    failure_ = std::current_exception();
    closing_ = true;
  }
  {
    const std::lock_guard lock(mutex_);
    --lanesLeft_;
  }
  changed_.notify_all();
}

void JobLanes::TakeJobs() {
  for (;;) {
    std::size_t job;
    {
      const std::lock_guard lock(mutex_);
      if (closing_ || next_ >= states_.size() || (stopTaking_ && stopTaking_())) break;
      job = next_++;
      states_[job] = State::Running;
    }
    std::exception_ptr thrown;
    try {
      run_(job);
    } catch (...) {
      thrown = std::current_exception();  // handed to the caller's Await
    }
    {
      const std::lock_guard lock(mutex_);
      states_[job] = State::Ended;
      thrown_[job] = thrown;
    }
    changed_.notify_all();
  }
}

bool JobLanes::Await(std::size_t job) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] {
    return states_[job] == State::Ended || (states_[job] == State::Waiting && lanesLeft_ == 0);
  });
  if (thrown_[job]) std::rethrow_exception(thrown_[job]);
  if (states_[job] == State::Waiting && failure_) std::rethrow_exception(failure_);
  return states_[job] == State::Ended;
}
