// One report of the pin status exchange: the four line characters a unit sent
// and the local time they came in.
#pragma once

#include <string>

#include "platform/time.h"

// CTS, DSR, RI and DCD, each the character the unit sent for it.
struct LineStates {
  char cts = 0, dsr = 0, ri = 0, dcd = 0;
  bool operator==(const LineStates&) const = default;
};

struct LineStatus {
  LineStates lines;
  platform::TimeOfDay time{};
};

// "9:03:07.040": the time of a report to the hundredth, as every front end
// shows it.
std::string ClockText(const platform::TimeOfDay& time);
