/*
 * Sleeps with the system's own call and reads the local time from the wall clock. SleepUntil
 * measures on the steady Clock, so setting the system time does not shift a deadline, whereas
 * LocalTimeOfDay follows it.
 */
#include "platform/time.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <ctime>
#include <thread>
#endif

namespace platform {

// A sleep may end a little early (Sleep's tick on Windows): sleep again for
// the rest until the clock says the deadline has passed.
void SleepUntil(Clock::time_point deadline) {
  for (Clock::time_point now = Clock::now(); now < deadline; now = Clock::now()) {
#ifdef _WIN32
    // Rounded up: with 0.4 ms left, rounding down would give Sleep(0) and the loop would spin
    // until the deadline.
    Sleep(static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count()));
#else
    std::this_thread::sleep_for(deadline - now);
#endif
  }
}

#ifdef _WIN32
void SleepMs(std::uint32_t ms) { Sleep(ms); }

TimeOfDay LocalTimeOfDay() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {static_cast<std::uint8_t>(t.wHour), static_cast<std::uint8_t>(t.wMinute),
          static_cast<std::uint8_t>(t.wSecond), t.wMilliseconds};
}
#else
void SleepMs(std::uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TimeOfDay LocalTimeOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&secs, &local);
  // Taken from the same `now` as the seconds, so the two cannot straddle a second's turn. 1234567
  // ms since the epoch leaves 567.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return {static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
          static_cast<std::uint8_t>(local.tm_sec), static_cast<std::uint16_t>(ms)};
}
#endif

}  // namespace platform
