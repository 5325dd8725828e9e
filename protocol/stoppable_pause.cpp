/*
 * Waits in slices of at most kStopLookMs with a look at the stop before each: a 120 ms pause
 * sleeps about 50, 50 and 20 ms.
 */
#include "protocol/stoppable_pause.h"

#include <algorithm>

bool PauseUntil(platform::Clock::time_point deadline, StopToken stop) {
  for (;;) {
    // Tested before the deadline, so a raised stop wins even when the time is already up.
    if (stop.Requested()) return false;
    const platform::Clock::time_point now = platform::Clock::now();
    if (now >= deadline) return true;
    platform::SleepUntil(std::min(deadline, now + std::chrono::milliseconds(kStopLookMs)));
  }
}

bool PauseFor(std::uint32_t ms, StopToken stop) {
  return PauseUntil(platform::Clock::now() + std::chrono::milliseconds(ms), stop);
}
