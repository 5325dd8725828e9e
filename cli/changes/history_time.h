// The times of `ln48r history`: the bounds a person gives (--since,
// --until) in the journal's form, and the journal's UTC times shown in the
// local time zone.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

// A bound as the journal writes times ("2026-12-17T22:31:05.000Z", UTC),
// so that it compares as text with an event's "at". Taken: an age back
// from `now` ("90s", "30m", "2h", "3d", "1w"), or an ISO date or date and
// time in local time ("2026-12-17", "2026-12-17T23:31", "2026-12-17 23:31:05"),
// or in UTC with a final "Z". Nothing, and `error`, for anything else.
std::optional<std::string> JournalBound(std::string_view text, std::time_t now, std::string& error);

// A journal time ("2026-12-17T22:31:05.120Z") in local time with its offset
// ("2026-12-17 23:31:05 +0100"); the text as it is when it is not one.
std::string LocalTimeText(const std::string& at);
