/*
 * Locks the units a command is about to change, one at a time, and collects the locks in `held_`.
 * Take runs before anything is sent: nothing means go on, a number is the exit status to end with.
 * Locks taken before a refusal stay in `held_` as long as the guard lives.
 */
#include "cli/terminal/standard_output.h"
#include "cli/changes/unit_guard.h"

#include <algorithm>

#include "cli/exit_status.h"
#include "cli/terminal/stop_signal.h"
#include "cli/units/unit_search.h"
#include "protocol/address_text.h"

std::optional<int> UnitGuard::Take(std::span<const MacAddress> macs, CommandReport& report) {
  const std::optional<std::filesystem::path> folder = DefaultJournalFolder();
  if (!folder) return std::nullopt;
  std::vector<MacAddress> ordered(macs.begin(), macs.end());
  // Sorting also brings equal MACs together, which std::unique needs to drop them; a unit named
  // twice is locked once.
  std::ranges::sort(ordered);
  ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
  for (const MacAddress& mac : ordered) {
    const LockWait wait{.onWaiting =
                            [&mac](const std::filesystem::path& file) {
                              Complain("waiting for the lock of unit " + FormatMac(mac) +
                                       " (another ln48r is changing it; " + file.string() + ")");
                            },
                        .stop = CtrlCStop(),
                        .limit = std::chrono::minutes(2)};
    auto taken = LockUnit(*folder, mac, wait);
    if (UnitLock* lock = std::get_if<UnitLock>(&taken)) {
      held_.push_back(std::move(*lock));
      continue;
    }
    const UnitLockRefused& refused = std::get<UnitLockRefused>(taken);
    if (refused.why == UnitLockRefused::Why::Stopped) return StoppedBeforeSending(report);
    if (refused.why == UnitLockRefused::Why::TimedOut)
      return report.Fail(kExitFailed, std::nullopt,
                         "unit " + FormatMac(mac) + " is being changed by another ln48r: the lock " + refused.text +
                             "; nothing was sent to the unit");
    // Only reasons other than a stop or a timeout get this far, so --no-journal does not override
    // a lock still held after two minutes. With it, the loop goes on to the next unit.
    if (!journalOff_) return report.Fail(kExitFailed, std::nullopt, JournalRefusal(refused.text));
    if (!report.json()) Complain("warning: changing " + FormatMac(mac) + " without its lock: " + refused.text);
  }
  return std::nullopt;
}
