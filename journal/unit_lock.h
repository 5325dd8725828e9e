// One unit's lock across the ln48r processes of this computer: held from the
// read a change is based on (the search) until the unit has answered the
// write, so two changes of one unit are made one after the other and never
// undo each other. A lock file per unit in the journal's folder, named by its
// MAC (unit-020000000A01.lock), taken as the journal's own lock is
// (journal_files.h): closing it, or the end of the process, releases it.
// The desktop tool and other computers do not take it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "journal/lock_wait.h"
#include "protocol/device_table.h"

class JournalFileLock;

// A held lock; moving it moves the hold.
class UnitLock {
public:
  explicit UnitLock(std::unique_ptr<JournalFileLock> held);
  UnitLock(UnitLock&&) noexcept;
  UnitLock& operator=(UnitLock&&) noexcept;
  ~UnitLock();

private:
  std::unique_ptr<JournalFileLock> held_;
};

// Why a lock was not taken: a stop, the limit, or a lock file that cannot be
// had (a link in its place, its folder cannot be made, ...); `text` says
// which, naming the file.
struct UnitLockRefused {
  enum class Why { Stopped, TimedOut, Unusable } why;
  std::string text;
};

// The name of the lock file of `mac` in the journal's folder.
std::string UnitLockName(const MacAddress& mac);

// Waits for the unit's lock as `wait` says (polling, so a stop is seen at once).
std::variant<UnitLock, UnitLockRefused> LockUnit(const std::filesystem::path& folder, const MacAddress& mac,
                                                 const LockWait& wait);
