// One change of one unit as a tool journals it: its intent, written before
// anything is sent, and its outcome, written once the unit has answered.
// Each tool decides what a journal that cannot be written means: ln48r
// stops the change, the desktop tool traces it and goes on.
#pragma once

#include <optional>
#include <string>

#include "journal/change_journal.h"
#include "protocol/device_table.h"

// Why there is no journal when OpenJournal gives none.
inline constexpr char kNoJournalFolder[] =
    "no journal folder: the environment names none (XDG_STATE_HOME or HOME; LOCALAPPDATA on Windows)";

// The user's journal, with the passwords sealed where the system can
// (Windows); nothing when no folder can be named. `wait`: how a writer
// waits for the journal's lock (change_journal.h).
std::optional<ChangeJournal> OpenJournal(LockWait wait = {});

// What a change is part of: the change an undo takes back, the run (an
// apply of many units) it was made in.
struct ChangeLinks {
  std::string undoes;
  std::string run;
};

// The journal's outcome of an exchange that ended with `result`: "done",
// "stopped", "unknown" (no answer: the unit may or may not have taken what
// went out) or "failed". Both tools journal with it; a write whose answer
// holds other values than those sent is "kept" instead of "done".
const char* JournalOutcome(std::int32_t result);

// A unit's record as a row holds it now.
Bytes RecordOf(const DeviceEntry& unit);

class ChangeRecord {
public:
  // `tool` and `version` name the program in every event; `wait` says how
  // the journal's lock is waited for.
  ChangeRecord(std::string tool, std::string version, LockWait wait = {})
      : tool_(std::move(tool)), version_(std::move(version)), wait_(std::move(wait)) {}

  // Writes the intent of `action` ("write", "reset", "firmware", "undo") on
  // the unit at `unitIp` (empty when unknown) through `hostIp`, whose record
  // is `before` (empty when unknown: `beforeUnknown` says why); a write's
  // `sent` is the record it sends. Nothing when it is on disk; otherwise
  // why not.
  std::optional<std::string> Begin(const std::string& action, const MacAddress& mac, const std::string& unitIp,
                                   const Ipv4& hostIp, Bytes before, std::optional<JournalFirmware> firmware = {},
                                   const ChangeLinks& links = {}, Bytes sent = {},
                                   const std::string& beforeUnknown = {});
  // Writes the outcome: "done", "kept", "failed", "stopped" or "unknown",
  // why in words, and for a write the record the unit answered with. A stop
  // does not end its wait for the journal's lock.
  // Nothing when it is on disk, or when no intent was; otherwise why not.
  std::optional<std::string> End(const std::string& result, const std::string& detail, Bytes after = {});

  // The change's id, once its intent is written.
  const std::string& id() const { return intent_.id; }

private:
  std::string tool_, version_;
  LockWait wait_;
  std::optional<ChangeJournal> journal_;
  JournalEvent intent_;
};
