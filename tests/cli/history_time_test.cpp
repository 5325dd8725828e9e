// The times of `ln48r history`: the bounds a person gives, in the journal's
// UTC form, and the journal's times shown in local time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "cli/changes/history_time.h"

namespace {

// Central European time (UTC+1 in December), whatever the machine's zone.
class HistoryTime : public ::testing::Test {
protected:
  // The rule string carries its own summer time dates, from the last Sunday in March to the last
  // Sunday in October. tzset makes the C library take up the changed variable.
  void SetUp() override {
    ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    ::tzset();
  }
  // Without this the zone would stay set for later tests in the same process.
  void TearDown() override {
    ::unsetenv("TZ");
    ::tzset();
  }
};

constexpr std::time_t kNow = 1700000000;  // 2023-11-14T22:13:20Z

// Ages are taken off kNow: 90s before 22:13:20 is 22:11:50. Times without Z are local, so a bare
// date means local midnight, which in December is 23:00 UTC on the day before.
TEST_F(HistoryTime, AgesAndIsoTimesBecomeJournalTimes) {
  const struct {
    const char* given;
    const char* journal;
  } cases[] = {
      {"90s", "2023-11-14T22:11:50.000Z"},        {"30m", "2023-11-14T21:43:20.000Z"},
      {"2h", "2023-11-14T20:13:20.000Z"},         {"3d", "2023-11-11T22:13:20.000Z"},
      {"1w", "2023-11-07T22:13:20.000Z"},         {"2026-12-17", "2026-12-16T23:00:00.000Z"},
      {"2026-12-17T08:30", "2026-12-17T07:30:00.000Z"}, {"2026-12-17 08:30:05", "2026-12-17T07:30:05.000Z"},
      {"2026-07-01T08:30", "2026-07-01T06:30:00.000Z"},  // summer time
      {"2026-12-17T08:30Z", "2026-12-17T08:30:00.000Z"}, {"2026-12-17Z", "2026-12-17T00:00:00.000Z"},
  };
  for (const auto& c : cases) {
    std::string error;
    // On refusal the error text takes the place of the result, so a failure shows the reason.
    EXPECT_EQ(JournalBound(c.given, kNow, error).value_or("none: " + error), c.journal) << c.given;
  }
}

TEST_F(HistoryTime, AnythingElseIsRefusedWithTheFormsItTakes) {
  for (const char* bad : {"", "h", "2x", "-2h", "yesterday", "2026-13-01", "2026-12-17T8:30", "2026-12-17T08:30+01",
                          "2026-12-17T08", "17.12.2026"}) {
    std::string error;
    EXPECT_FALSE(JournalBound(bad, kNow, error).has_value()) << bad;
    EXPECT_NE(error.find("2h"), std::string::npos) << bad << ": " << error;
  }
}

TEST_F(HistoryTime, JournalTimesAreShownInLocalTimeWithTheirOffset) {
  EXPECT_EQ(LocalTimeText("2026-12-17T22:31:05.120Z"), "2026-12-17 23:31:05 +0100");
  EXPECT_EQ(LocalTimeText("2026-07-01T06:30:00.000Z"), "2026-07-01 08:30:00 +0200");
  // Text that is no journal time comes back unchanged.
  EXPECT_EQ(LocalTimeText("not a time"), "not a time");
}

}  // namespace
