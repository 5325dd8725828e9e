/*
 * Takes one unit's lock by trying its lock file again and again until the lock is had, the file
 * proves unusable or the wait ends. LockUnit makes the folder first, then loops over
 * OpenAndTryLock, giving the notice and checking the limit and the stop between tries. The lock
 * belongs to the open handle, so the handle itself moves into the returned UnitLock, and a try
 * that fails closes its own.
 */
#include "journal/unit_lock.h"

#include <cstdio>
#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using unit_lock_detail::LockHandle;

namespace {

constexpr std::chrono::milliseconds kLockPoll{50};

enum class LockTry { Taken, Held, Failed };

// Opens the lock file (made only the user's when new) and tries its lock
// once. The one place that touches the file: a regular file of our own,
// never followed through a link.
LockTry OpenAndTryLock(const fs::path& file, LockHandle& out, std::string& error) {
#ifdef _WIN32
  LockHandle handle(::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!handle) {
    error = "cannot open " + file.string() + " (error " + std::to_string(::GetLastError()) + ")";
    return LockTry::Failed;
  }
  // Offset 0 with the largest length in both halves covers the whole file, even while it is empty.
  OVERLAPPED whole{};
  if (!::LockFileEx(handle.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
    if (::GetLastError() == ERROR_LOCK_VIOLATION) return LockTry::Held;
    error = "cannot lock " + file.string() + " (error " + std::to_string(::GetLastError()) + ")";
    return LockTry::Failed;
  }
#else
  // O_NOFOLLOW makes the open fail on a link at the end of the path. O_CLOEXEC keeps the
  // descriptor out of programs started by exec, which would otherwise go on holding the lock.
  LockHandle handle(::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
  struct stat st {};
  if (!handle || ::fstat(handle.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "cannot use " + file.string() + ": " + (handle ? "not a regular file" : std::strerror(errno));
    return LockTry::Failed;
  }
  // flock ties the lock to this one open of the file, so a second open in the same process has to
  // wait too.
  if (::flock(handle.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return LockTry::Held;
    error = "cannot lock " + file.string() + ": " + std::strerror(errno);
    return LockTry::Failed;
  }
#endif
  out = std::move(handle);
  return LockTry::Taken;
}

// The folder, made only the user's when this makes it; one made by someone
// else is left as it is.
bool MakeLockFolder(const fs::path& folder, std::string& error) {
  std::error_code code;
  if (fs::is_directory(folder, code)) return true;
  fs::create_directories(folder, code);
#ifndef _WIN32
  // The umask affects the mode a new folder gets, so it is set outright; parents made on the way
  // keep theirs.
  if (!code && ::chmod(folder.c_str(), 0700) != 0) code = std::error_code(errno, std::generic_category());
#endif
  if (code) error = "cannot make the folder " + folder.string() + ": " + code.message();
  return !code;
}

}  // namespace

#ifndef _WIN32
void unit_lock_detail::CloseFd::operator()(int fd) const noexcept { ::close(fd); }
#endif

fs::path UnitLockFile(const fs::path& folder, const MacAddress& mac) {
  // The name takes 5 + 12 + 5 = 22 characters and a terminator, within the 32.
  char name[32];
  std::snprintf(name, sizeof name, "unit-%02X%02X%02X%02X%02X%02X.lock", mac[0], mac[1], mac[2], mac[3], mac[4],
                mac[5]);
  return folder / name;
}

std::variant<UnitLock, UnitLockRefused> LockUnit(const fs::path& folder, const MacAddress& mac,
                                                 const UnitLockWait& wait) {
  using Clock = std::chrono::steady_clock;
  const fs::path file = UnitLockFile(folder, mac);
  std::string error;
  if (!MakeLockFolder(folder, error)) return UnitLockRefused{UnitLockRefused::Why::Unusable, error};
  const Clock::time_point start = Clock::now();
  bool noticed = false;
  // Each round tries before it checks, so a free lock is taken even with the stop already raised
  // or a limit of 0.
  for (;;) {
    LockHandle held;
    switch (OpenAndTryLock(file, held, error)) {
      case LockTry::Taken: return UnitLock(std::move(held));
      case LockTry::Failed: return UnitLockRefused{UnitLockRefused::Why::Unusable, error};
      case LockTry::Held: break;
    }
    const auto waited = Clock::now() - start;
    if (!noticed && waited >= wait.noticeAfter) {
      noticed = true;
      if (wait.onWaiting) wait.onWaiting(file);
    }
    // Tested before the stop, so TimedOut wins when both apply. The text gives whole seconds,
    // rounded down: 1500 ms reads as 1 s.
    if (waited >= wait.limit)
      return UnitLockRefused{UnitLockRefused::Why::TimedOut,
                             file.string() + " is still held after " +
                                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait.limit).count()) +
                                 " s"};
    if (wait.stop.Requested()) return UnitLockRefused{UnitLockRefused::Why::Stopped, "stopped"};
    std::this_thread::sleep_for(kLockPoll);
  }
}
