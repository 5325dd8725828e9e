// The pauses of a paced exchange that a stop cuts short: the exchange looks
// at its stop every kStopLookMs while it waits, so a stop ends it within
// that time rather than after its longest pause.
#pragma once

#include <cstdint>

#include "platform/time.h"
#include "protocol/stop_token.h"

constexpr std::uint32_t kStopLookMs = 50;

// Sleeps until `deadline` (never returning before it, as
// platform::SleepUntil) unless `stop` is raised first. True when the pause
// ran to its end, false when the stop ended it.
bool PauseUntil(platform::Clock::time_point deadline, StopToken stop);
// The same for `ms` milliseconds from now.
bool PauseFor(std::uint32_t ms, StopToken stop);
