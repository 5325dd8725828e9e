/*
 * Turns typed times into the journal's UTC text and journal times into local ones, both by way of
 * seconds since the epoch. JournalBound tries the text as an age first, then as an ISO date or
 * time, and sets `error` only when both fail.
 */
#include "cli/changes/history_time.h"

#include <cctype>
#include <cstdio>

#include "journal/change_journal.h"

namespace {

// Both calls read the fields as UTC, where std::mktime would apply the local time zone.
std::time_t UtcSeconds(std::tm& utc) {
#ifdef _WIN32
  return ::_mkgmtime(&utc);
#else
  return ::timegm(&utc);
#endif
}

// "2h" and the like: the seconds back from now.
std::optional<std::time_t> Age(std::string_view text) {
  // At least one digit and a unit, at most eleven digits: even 99999999999w is about 6e16 seconds,
  // which a 64-bit time_t holds.
  if (text.size() < 2 || text.size() > 12) return std::nullopt;
  std::time_t count = 0;
  for (const char c : text.substr(0, text.size() - 1)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    count = count * 10 + (c - '0');
  }
  switch (text.back()) {
    case 's': return count;
    case 'm': return count * 60;
    case 'h': return count * 3600;
    case 'd': return count * 86400;
    case 'w': return count * 7 * 86400;
    default: return std::nullopt;
  }
}

// An ISO date, or date and time (T or a blank between), seconds optional,
// local time unless it ends in "Z": its seconds since the epoch, or nothing.
std::optional<std::time_t> IsoTime(const std::string& text) {
  std::tm t{};
  int consumed = 0;
  // %n gives the number of characters read: "2026-1-2" stops at 8 and is refused, so `at` can
  // start at 10 below.
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &t.tm_year, &t.tm_mon, &t.tm_mday, &consumed) != 3 ||
      consumed != 10)
    return std::nullopt;
  std::size_t at = 10;
  if (at < text.size() && (text[at] == 'T' || text[at] == ' ')) {
    int hm = 0;
    if (std::sscanf(text.c_str() + at + 1, "%2d:%2d%n", &t.tm_hour, &t.tm_min, &hm) != 2 || hm != 5)
      return std::nullopt;
    // Steps over the separator and hh:mm: in "2026-12-17T08:30" from 10 to 16, the end of the
    // text.
    at += 6;
    int s = 0;
    if (at < text.size() && text[at] == ':') {
      if (std::sscanf(text.c_str() + at + 1, "%2d%n", &t.tm_sec, &s) != 1 || s != 2) return std::nullopt;
      at += 3;
    }
  }
  const bool utc = at < text.size() && text[at] == 'Z';
  // Only a final Z may follow what was read, after a bare date as well; any other rest makes the
  // text no time.
  if (at + (utc ? 1 : 0) != text.size()) return std::nullopt;
  // Checked by hand because the conversion would carry month 13 into the next year instead of
  // failing.
  if (t.tm_mon < 1 || t.tm_mon > 12 || t.tm_mday < 1 || t.tm_mday > 31 || t.tm_hour > 23 || t.tm_min > 59 ||
      t.tm_sec > 60)
    return std::nullopt;
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  // Has mktime find out whether daylight saving time applies on that date; 0 would put summer
  // times off in zones that have it.
  t.tm_isdst = -1;
  const std::time_t seconds = utc ? UtcSeconds(t) : std::mktime(&t);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;
  return seconds;
}

}  // namespace

std::optional<std::string> JournalBound(std::string_view text, std::time_t now, std::string& error) {
  if (const auto age = Age(text)) return UtcText(now - *age, 0);
  if (const auto seconds = IsoTime(std::string(text))) return UtcText(*seconds, 0);
  error = "\"" + std::string(text) +
          "\" is not a time: give an age (30m, 2h, 3d, 1w) or an ISO date or time (2026-12-17, "
          "2026-12-17T08:30, with a final Z for UTC)";
  return std::nullopt;
}

std::string LocalTimeText(const std::string& at) {
  std::tm t{};
  int consumed = 0;
  // Matches the 19 characters up to the seconds; the milliseconds and the Z after them are not
  // read, so they do not show in the result.
  if (std::sscanf(at.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                  &t.tm_sec, &consumed) != 6 ||
      consumed != 19)
    return at;
  t.tm_year -= 1900;
  t.tm_mon -= 1;
  std::time_t seconds = UtcSeconds(t);
  std::tm local{};
#ifdef _WIN32
  ::localtime_s(&local, &seconds);
#else
  ::localtime_r(&seconds, &local);
#endif
  char text[48];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
  return text;
}
