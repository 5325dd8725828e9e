/*
 * Formats a time of day for display, cutting the milliseconds to the hundredth: 47 / 10 * 10 shows
 * as 040.
 */
#include "protocol/line_status.h"

#include <cstdio>

std::string ClockText(const platform::TimeOfDay& time) {
  char text[24];
  std::snprintf(text, sizeof text, "%u:%02u:%02u.%03u", static_cast<unsigned>(time.hour),
                static_cast<unsigned>(time.minute), static_cast<unsigned>(time.second),
                static_cast<unsigned>(time.millisecond / 10 * 10));
  return text;
}
