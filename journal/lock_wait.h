// How a lock that another holds is waited for: the front end's notice and
// stop, and the bounds. Kept apart from the files so that a front end names
// its wait without the system headers of journal_files.h.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

#include "protocol/stop_token.h"

// The defaults wait 30 s in silence and cannot be stopped.
struct LockWait {
  // Called once when the lock is still held by another after `noticeAfter`,
  // with the lock file's path.
  std::function<void(const std::filesystem::path& lock)> onWaiting;
  StopToken stop;  // raised: the wait ends, the lock not taken
  std::chrono::milliseconds noticeAfter{1000};
  std::chrono::milliseconds limit{30000};
};
