// One unit's lock across the ln48r processes of this computer: held from the
// read a change is based on (the search) until the unit has answered the
// write, so two changes of one unit are made one after the other and never
// undo each other. A lock file per unit in the journal's folder, named by its
// MAC (unit-020000000A01.lock), locked whole (flock / LockFileEx): closing
// it, or the end of the process, releases it. The desktop tool and other
// computers do not take it.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <variant>

#include "protocol/device_table.h"
#include "protocol/stop_token.h"

#ifdef _WIN32
#include "ui/handles.h"
#else
#include "ui/unique.h"
#endif

namespace unit_lock_detail {
#ifdef _WIN32
using LockHandle = ui::FileHandle;
#else
struct CloseFd {
  static int Invalid() noexcept { return -1; }
  void operator()(int fd) const noexcept;
};
using LockHandle = ui::Unique<int, CloseFd>;
#endif
}  // namespace unit_lock_detail

// A held lock; moving it moves the hold.
class UnitLock {
public:
  explicit UnitLock(unit_lock_detail::LockHandle file) : file_(std::move(file)) {}

private:
  unit_lock_detail::LockHandle file_;  // closing it releases the lock
};

struct UnitLockWait {
  StopToken stop{};                                       // raised: the wait ends, nothing held
  std::chrono::milliseconds noticeAfter{1000};            // then onWaiting, once
  std::chrono::milliseconds limit{std::chrono::minutes(2)};  // then the wait ends, nothing held
  std::function<void(const std::filesystem::path& file)> onWaiting{};
};

// Why a lock was not taken: a stop, the limit, or a lock file that cannot be
// had (its folder cannot be made, ...); `text` says which, naming the file.
struct UnitLockRefused {
  enum class Why { Stopped, TimedOut, Unusable } why;
  std::string text;
};

// The lock file of `mac` in `folder`.
std::filesystem::path UnitLockFile(const std::filesystem::path& folder, const MacAddress& mac);

// Waits for the unit's lock (polling, so a stop is seen within 50 ms).
std::variant<UnitLock, UnitLockRefused> LockUnit(const std::filesystem::path& folder, const MacAddress& mac,
                                                 const UnitLockWait& wait);
