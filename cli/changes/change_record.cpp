/*
 * Fits the journal's ChangeRecord to the command line. The constructor gives it the tool's name
 * and version and a lock wait that speaks on stderr and heeds Ctrl+C; Begin and End pass their
 * arguments on unless `off_` is set. Begin also keeps the MAC as text for the warning End may
 * print, so it has to come first. JournalRefused turns a refused Begin into the command's exit
 * status.
 */
#include "cli/changes/change_record.h"

#include <cstdio>

#include <CLI/CLI.hpp>

#include "cli/command_report.h"
#include "cli/exit_status.h"
#include "cli/terminal/standard_output.h"
#include "cli/terminal/stop_signal.h"
#include "cli/terminal/terminal.h"
#include "cli/units/unit_search.h"
#include "protocol/address_text.h"
#include "version.h"

void AddNoJournalOption(CLI::App& command, JournalChoice& choice) {
  command.add_flag("--no-journal", choice.off,
                   "change the unit even when the change journal cannot be written (see `ln48r history`)");
}

std::string JournalRefusal(const std::string& why) {
  return "cannot keep the change journal (" + why + "): nothing sent; --no-journal changes units without it";
}

int JournalRefused(CommandReport& report, const std::string& refusal, std::optional<std::int32_t> result) {
  // A stop during the lock wait reaches the caller as a refusal too, so it is asked for first;
  // otherwise Ctrl+C would be reported as a journal failure with kExitFailed.
  if (Stopped()) return StoppedBeforeSending(report);
  return report.Fail(kExitFailed, result, refusal);
}

namespace {

// A held journal lock is waited for with a word after a second, until a
// stop or the wait's bound.
LockWait CliLockWait() {
  LockWait wait;
  wait.onWaiting = [](const std::filesystem::path&) {
    ClearStatusLine();
    std::fprintf(stderr, "%s\n", kJournalLockWaiting);
    std::fflush(stderr);
  };
  wait.stop = CtrlCStop();
  return wait;
}

}  // namespace

CliChangeRecord::CliChangeRecord(const JournalChoice& choice)
    : off_(choice.off), record_("ln48r", LN48R_VERSION_TEXT, CliLockWait()) {}

std::optional<std::string> CliChangeRecord::Begin(const std::string& action, const MacAddress& mac,
                                                  const std::string& unitIp, const Ipv4& hostIp, Bytes before,
                                                  std::optional<JournalFirmware> firmware, const ChangeLinks& links,
                                                  Bytes sent, const std::string& beforeUnknown) {
  if (off_) return std::nullopt;
  mac_ = FormatMac(mac);
  return record_.Begin(action, mac, unitIp, hostIp, std::move(before), std::move(firmware), links, std::move(sent),
                       beforeUnknown);
}

void CliChangeRecord::End(const std::string& result, const std::string& detail, Bytes after) {
  // With --no-journal Begin returned before it reached `record_`, so there is no intent an outcome
  // could belong to.
  if (off_) return;
  if (const auto why = record_.End(result, detail, std::move(after)))
    Complain("warning: the outcome of the change of " + mac_ + " could not be journaled: " + *why);
}
