// The change journal: every settings write, factory reset and firmware
// transfer either tool makes, one JSON line per event (journal_event.h),
// appended to journal.jsonl in one folder per user. Lines are only ever
// appended; a file that reaches kJournalFileBytes is renamed aside
// (journal-<n>-<UTC time>.jsonl, n counting up, so that a clock set wrong
// cannot reorder them) and a new one begun, and of those renamed the newest
// kJournalFilesKept stay. Both tools may write at once: a lock file
// (journal.lock) orders their appends and renames. The files are opened as
// journal_files.h says: the user's alone, never through a link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_event.h"
#include "journal/lock_wait.h"

inline constexpr std::uintmax_t kJournalFileBytes = 1024 * 1024;
inline constexpr std::size_t kJournalFilesKept = 16;
// A longer line is no event: it is counted unreadable, never read whole.
inline constexpr std::size_t kJournalLineBytes = 1024 * 1024;
// The lock file of the journal folder.
inline constexpr char kJournalLockName[] = "journal.lock";

// The user's journal folder: %LOCALAPPDATA%\LN48R\journal on Windows,
// $XDG_STATE_HOME/ln48r (default ~/.local/state/ln48r) elsewhere; nothing
// when the environment names no such place.
std::optional<std::filesystem::path> DefaultJournalFolder();

// Now in UTC with milliseconds: "2026-12-17T22:31:05.120Z".
std::string UtcNow();
// A time in the journal's form: "2026-12-17T22:31:05.120Z".
std::string UtcText(std::time_t seconds, int ms);
// A new change id: the time and 64 random bits, unique across both tools.
std::string NewChangeId();
// The id as people read and type it (`history` shows it): the first 8 of
// its random digits, "1f3a9c07".
std::string ShortChangeId(const std::string& id);
// Whether `given` names the change (or run) `id`: the whole id, or the
// start (6 digits or more) of its random digits.
bool NamesChange(const std::string& id, std::string_view given);

// A change as the journal tells it: its intent and, once the unit answered
// (or did not), its outcome; none when the run ended in between.
struct JournaledChange {
  JournalEvent intent;
  std::optional<JournalEvent> outcome;
};
// The changes of `events` in the order their intents were written; an
// outcome without its intent (in a file dropped by the rotation) is left out.
std::vector<JournaledChange> PairChanges(std::vector<JournalEvent> events);

class ChangeJournal {
public:
  // `sealer` protects the passwords of the records (Windows); without one
  // they are written as they are, into a folder (0700) and files (0600)
  // only the user can read. `wait` says how a lock held by another writer
  // is waited for.
  ChangeJournal(std::filesystem::path folder, const PasswordProtector* sealer, LockWait wait = {},
                std::uintmax_t fileBytes = kJournalFileBytes, std::size_t filesKept = kJournalFilesKept);

  // Appends the event's line and makes it durable (flushed to the disk)
  // before it returns; false with `error` when it cannot. The line always
  // starts a line of its own (after a line cut off, say), and an append
  // that fails part-way is cut back, so no other event is lost with it.
  bool Append(const JournalEvent& event, std::string& error) const;

  // Every event, oldest first, across the renamed files and the current
  // one. `unreadable` counts the lines that hold no event (a line cut off
  // by a power loss, a line longer than kJournalLineBytes); `refused`, when
  // given, gets why a file was not read (journal_files.h).
  std::vector<JournalEvent> Read(std::size_t& unreadable, std::vector<std::string>* refused = nullptr) const;

  const std::filesystem::path& folder() const { return folder_; }
  void SetLockWait(LockWait wait) { wait_ = std::move(wait); }

private:
  std::filesystem::path folder_;
  const PasswordProtector* sealer_;
  LockWait wait_;
  std::uintmax_t fileBytes_;
  std::size_t filesKept_;
};
