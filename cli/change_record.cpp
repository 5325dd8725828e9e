/*
 * Journals a change as two events with one id: Begin fills `intent_` and appends it, End copies
 * that event, puts the outcome's values in and appends the copy. `journal_` links the two: it
 * holds a journal only once an intent was written, so End does nothing after a refused Begin or
 * with --no-journal. Call Begin first, send only when it returns nothing, then call End.
 */
#include "cli/change_record.h"

#include <CLI/CLI.hpp>

#include "cli/command_report.h"
#include "protocol/address_text.h"
#include "protocol/exchange_socket.h"
#include "version.h"

#ifdef _WIN32
#include "platform/data_protection.h"
#endif

void AddNoJournalOption(CLI::App& command, JournalChoice& choice) {
  command.add_flag("--no-journal", choice.off,
                   "change the unit even when the change journal cannot be written (see `ln48r history`)");
}

std::optional<ChangeJournal> OpenJournal() {
  const std::optional<std::filesystem::path> folder = DefaultJournalFolder();
  if (!folder) return std::nullopt;
#ifdef _WIN32
  return ChangeJournal(*folder, &UserDataProtector());
#else
  return ChangeJournal(*folder, nullptr);
#endif
}

Bytes RecordOf(const DeviceEntry& unit) {
  const auto record = unit.RecordBytes();
  return {record.begin(), record.end()};
}

std::string JournalRefusal(const std::string& why) {
  return "cannot keep the change journal (" + why + "): nothing sent; --no-journal changes units without it";
}

std::optional<std::string> ChangeRecord::Begin(const std::string& action, const MacAddress& mac, const std::string& unitIp,
                                               std::uint32_t hostIp, Bytes before,
                                               std::optional<JournalFirmware> firmware, const std::string& undoes) {
  if (off_) return std::nullopt;
  journal_ = OpenJournal();
  if (!journal_) return std::string("no folder for it: neither XDG_STATE_HOME nor HOME is set");
  intent_ = JournalEvent{};
  intent_.id = NewChangeId();
  intent_.phase = "intent";
  intent_.at = UtcNow();
  intent_.tool = "ln48r";
  intent_.version = LN48R_VERSION_TEXT;
  intent_.action = action;
  intent_.mac = FormatMac(mac);
  intent_.unitIp = unitIp;
  // A hostIp of 0 stands for no address and is left out, rather than journaled as 0.0.0.0.
  if (hostIp != 0) intent_.hostIp = DottedAddress(hostIp).data();
  intent_.before = std::move(before);
  intent_.firmware = std::move(firmware);
  intent_.undoes = undoes;
  std::string error;
  if (!journal_->Append(intent_, error)) {
    // Without its journal End returns at once, so no outcome is written for an intent that was
    // not.
    journal_.reset();
    return error;
  }
  return std::nullopt;
}

void ChangeRecord::End(const std::string& result, const std::string& detail, Bytes after) {
  if (!journal_) return;
  // The copy carries over the id, action and addresses, which tie the outcome to its intent; only
  // what differs is set below.
  JournalEvent outcome = intent_;
  outcome.phase = "outcome";
  outcome.at = UtcNow();
  outcome.before.clear();  // the intent holds it
  outcome.firmware.reset();
  outcome.after = std::move(after);
  outcome.result = result;
  outcome.detail = detail;
  std::string error;
  if (!journal_->Append(outcome, error))
    Complain("warning: the outcome of the change of " + intent_.mac + " could not be journaled: " + error);
}
