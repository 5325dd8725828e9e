// Sleeping and the local time of day, the two clock needs of the exchanges.
#pragma once

#include <cstdint>

namespace platform {

void SleepMs(std::uint32_t milliseconds);

struct TimeOfDay {
  std::uint8_t hour, minute, second;
  std::uint16_t millisecond;
};
TimeOfDay LocalTimeOfDay();

}  // namespace platform
