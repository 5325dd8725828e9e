#include "journal/unit_lock.h"

#include <cstdio>

#include "journal/journal_files.h"

UnitLock::UnitLock(std::unique_ptr<JournalFileLock> held) : held_(std::move(held)) {}
UnitLock::UnitLock(UnitLock&&) noexcept = default;
UnitLock& UnitLock::operator=(UnitLock&&) noexcept = default;
UnitLock::~UnitLock() = default;

std::string UnitLockName(const MacAddress& mac) {
  char name[32];
  std::snprintf(name, sizeof name, "unit-%02X%02X%02X%02X%02X%02X.lock", mac[0], mac[1], mac[2], mac[3], mac[4],
                mac[5]);
  return name;
}

std::variant<UnitLock, UnitLockRefused> LockUnit(const std::filesystem::path& folder, const MacAddress& mac,
                                                 const LockWait& wait) {
  auto lock = std::make_unique<JournalFileLock>(folder, UnitLockName(mac), wait);
  switch (lock->state()) {
    case JournalFileLock::State::Held: return UnitLock(std::move(lock));
    case JournalFileLock::State::Stopped: return UnitLockRefused{UnitLockRefused::Why::Stopped, lock->error()};
    case JournalFileLock::State::TimedOut: return UnitLockRefused{UnitLockRefused::Why::TimedOut, lock->error()};
    case JournalFileLock::State::Refused: break;
  }
  return UnitLockRefused{UnitLockRefused::Why::Unusable, lock->error()};
}
