// ln48r's part of the change journal (journal/change_journal.h): each change
// of a unit is written as its intent before anything is sent and as its
// outcome once the unit has answered, so a run cut short leaves its intent.
// A journal that cannot take the intent stops the change: nothing is sent
// unless --no-journal said to go without one.
#pragma once

#include <optional>
#include <string>

#include "cli/parser_fwd.h"
#include "journal/change_journal.h"
#include "protocol/device_table.h"

struct JournalChoice {
  bool off = false;  // --no-journal
};
// --no-journal, for the commands that change units.
void AddNoJournalOption(CLI::App& command, JournalChoice& choice);

// The user's journal, with the passwords sealed where the system can
// (Windows); nothing when no folder can be named.
std::optional<ChangeJournal> OpenJournal();

// One change of one unit.
class ChangeRecord {
public:
  explicit ChangeRecord(const JournalChoice& choice) : off_(choice.off) {}

  // Writes the intent of `action` ("write", "reset", "firmware", "undo") on
  // the unit at `unitIp` (empty when unknown) through `hostIp`, whose record is `before` (empty
  // when unknown). Nothing when the change may go ahead; otherwise why the
  // journal could not take it.
  std::optional<std::string> Begin(const std::string& action, const MacAddress& mac, const std::string& unitIp,
                                   std::uint32_t hostIp, Bytes before, std::optional<JournalFirmware> firmware = {},
                                   const std::string& undoes = {});
  // Writes the outcome: "done", "kept", "failed", "stopped" or "unknown",
  // why in words, and for a write the record the unit answered with. The
  // change has happened by now, so a journal that fails here is said on
  // stderr and nothing else changes.
  void End(const std::string& result, const std::string& detail, Bytes after = {});

private:
  bool off_;
  std::optional<ChangeJournal> journal_;
  JournalEvent intent_;
};

// A unit's record as the row holds it now.
Bytes RecordOf(const DeviceEntry& unit);
// "cannot keep the change journal (...): nothing sent; --no-journal changes
// units without it".
std::string JournalRefusal(const std::string& why);
