// Sleeping, deadlines and the local time of day: the clock needs of the
// exchanges.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

void SleepMs(std::uint32_t milliseconds);

// The clock paced exchanges measure their deadlines with: never set back.
using Clock = std::chrono::steady_clock;
// Sleeps until `deadline` has passed (at once when it has): never returns
// before it, whatever the system's sleep granularity.
void SleepUntil(Clock::time_point deadline);

struct TimeOfDay {
  std::uint8_t hour, minute, second;
  std::uint16_t millisecond;
};
TimeOfDay LocalTimeOfDay();

}  // namespace platform
