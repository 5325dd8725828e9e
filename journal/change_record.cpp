/*
 * Journals one change of one unit as two events that share an id. Begin opens the user's journal
 * and appends the intent before the caller sends anything; End turns the intent kept in intent_
 * into the outcome and appends it through the same journal. Whether journal_ is set tells End if
 * there is an intent on disk to complete.
 */
#include "journal/change_record.h"

#include "protocol/address_text.h"
#include "protocol/exchange_socket.h"
#include "protocol/result_codes.h"

#ifdef _WIN32
#include "platform/data_protection.h"
#endif

std::optional<ChangeJournal> OpenJournal(LockWait wait) {
  const std::optional<std::filesystem::path> folder = DefaultJournalFolder();
  if (!folder) return std::nullopt;
#ifdef _WIN32
  return ChangeJournal(*folder, &UserDataProtector(), std::move(wait));
#else
  return ChangeJournal(*folder, nullptr, std::move(wait));
#endif
}

const char* JournalOutcome(std::int32_t result) {
  switch (result) {
    case kResultOk: return "done";
    case kResultStopped: return "stopped";
    case kResultNoReply: return "unknown";
    // Every other code counts as failed, so a new result that leaves the unit's state open needs a
    // case of its own above.
    default: return "failed";
  }
}

Bytes RecordOf(const DeviceEntry& unit) {
  const auto record = unit.RecordBytes();
  return {record.begin(), record.end()};
}

std::optional<std::string> ChangeRecord::Begin(const std::string& action, const MacAddress& mac,
                                               const std::string& unitIp, const Ipv4& hostIp, Bytes before,
                                               std::optional<JournalFirmware> firmware, const ChangeLinks& links,
                                               Bytes sent, const std::string& beforeUnknown) {
  journal_ = OpenJournal(wait_);
  if (!journal_) return std::string(kNoJournalFolder);
  intent_ = JournalEvent{};
  intent_.id = NewChangeId();
  intent_.phase = "intent";
  intent_.at = UtcNow();
  intent_.tool = tool_;
  intent_.version = version_;
  intent_.action = action;
  intent_.mac = FormatMac(mac);
  intent_.unitIp = unitIp;
  if (hostIp != Ipv4{}) intent_.hostIp = FormatIpv4(hostIp);
  intent_.before = std::move(before);
  intent_.firmware = std::move(firmware);
  intent_.undoes = links.undoes;
  intent_.run = links.run;
  intent_.sent = std::move(sent);
  intent_.detail = beforeUnknown;
  std::string error;
  if (!journal_->Append(intent_, error)) {
    // Makes End a no-op: an outcome without its intent would only be dropped by PairChanges.
    journal_.reset();
    return error;
  }
  return std::nullopt;
}

std::optional<std::string> ChangeRecord::End(const std::string& result, const std::string& detail, Bytes after) {
  if (!journal_) return std::nullopt;
  // The outcome of what was sent is written even after a stop: only the
  // wait's bound ends it.
  LockWait unstopped = wait_;
  unstopped.stop = StopToken{};
  // Only this journal gets the changed wait; wait_ keeps its stop token for the journal the next
  // Begin opens.
  journal_->SetLockWait(std::move(unstopped));
  // The copy carries the id, tool, action, addresses and links over, so the outcome pairs with its
  // intent and can be read alone.
  JournalEvent outcome = intent_;
  outcome.phase = "outcome";
  outcome.at = UtcNow();
  outcome.before.clear();  // the intent holds them
  outcome.sent.clear();
  outcome.firmware.reset();
  outcome.after = std::move(after);
  outcome.result = result;
  outcome.detail = detail;
  std::string error;
  if (!journal_->Append(outcome, error)) return error;
  return std::nullopt;
}
