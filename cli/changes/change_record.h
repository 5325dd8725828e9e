// ln48r's use of the change journal (journal/change_record.h): each change
// of a unit is written as its intent before anything is sent and as its
// outcome once the unit has answered, so a run cut short leaves its intent.
// A journal that cannot take the intent stops the change: nothing is sent
// unless --no-journal said to go without one.
#pragma once

#include <optional>
#include <string>

#include "cli/parser_fwd.h"
#include "cli/command_report.h"
#include "journal/change_record.h"

struct JournalChoice {
  bool off = false;  // --no-journal
};
// --no-journal, for the commands that change units.
void AddNoJournalOption(CLI::App& command, JournalChoice& choice);

// ln48r's change record: nothing journaled with --no-journal, and an
// outcome that cannot be written said on stderr (the change has happened).
class CliChangeRecord {
public:
  explicit CliChangeRecord(const JournalChoice& choice);
  // See ChangeRecord::Begin; with --no-journal, nothing is written.
  std::optional<std::string> Begin(const std::string& action, const MacAddress& mac, const std::string& unitIp,
                                   const Ipv4& hostIp, Bytes before, std::optional<JournalFirmware> firmware = {},
                                   const ChangeLinks& links = {}, Bytes sent = {},
                                   const std::string& beforeUnknown = {});
  void End(const std::string& result, const std::string& detail, Bytes after = {});

private:
  bool off_;
  ChangeRecord record_;
  std::string mac_;
};

// "cannot keep the change journal (...): nothing sent; --no-journal changes
// units without it".
std::string JournalRefusal(const std::string& why);
// How a command ends when the journal refused a change's intent (nothing was
// sent): 130 when a stop ended the wait for the journal's lock, else 1 with
// `refusal` (JournalRefusal's text).
int JournalRefused(CommandReport& report, const std::string& refusal, std::optional<std::int32_t> result = std::nullopt);

// What ln48r says on stderr once the journal's lock has been held by
// another writer for a second.
inline constexpr char kJournalLockWaiting[] = "waiting for the journal's lock (another ln48r is writing)";
