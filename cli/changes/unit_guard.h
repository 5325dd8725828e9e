// The unit locks a command that changes units holds (journal/unit_lock.h),
// with ln48r's words: after a second of waiting a notice on stderr, a stop
// while waiting ends the command with 130, a lock held too long with 1
// naming its file; nothing is sent in any of these cases. Held until the
// guard goes, after the unit's answer.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "cli/changes/change_record.h"
#include "cli/command_report.h"
#include "journal/unit_lock.h"

class UnitGuard {
public:
  explicit UnitGuard(const JournalChoice& journal) : journalOff_(journal.off) {}

  // Takes the locks of `macs`, in MAC order (so two commands never wait for
  // each other). Nothing when they are held, or when no journal folder can
  // be named (the journal refuses the change then) or a lock file cannot be
  // had with --no-journal (said on stderr); otherwise the exit status, as
  // reported.
  std::optional<int> Take(std::span<const MacAddress> macs, CommandReport& report);

private:
  bool journalOff_;
  std::vector<UnitLock> held_;
};
