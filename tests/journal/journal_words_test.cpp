// The journal's own words: the outcome of an exchange's result (one rule
// for both tools), change ids as people type them, and the run a change
// was part of, read back as written.
#include <gtest/gtest.h>

#include "journal/change_record.h"
#include "protocol/result_codes.h"

namespace {

TEST(JournalWords, EachResultHasOneOutcome) {
  const struct {
    std::int32_t result;
    const char* outcome;
  } cases[] = {{kResultOk, "done"},          {kResultStopped, "stopped"}, {kResultNoReply, "unknown"},
               {kResultSend, "failed"},      {kResultSocket, "failed"},   {kResultBind, "failed"},
               {kResultBroadcastOption, "failed"}};
  for (const auto& c : cases) EXPECT_STREQ(JournalOutcome(c.result), c.outcome) << c.result;
}

TEST(JournalWords, AChangeIsNamedByItsIdOrTheStartOfItsRandomDigits) {
  const std::string id = "20261218T093022217Z-c6e6028f12345678";
  EXPECT_EQ(ShortChangeId(id), "c6e6028f");
  const struct {
    const char* given;
    bool names;
  } cases[] = {{"20261218T093022217Z-c6e6028f12345678", true}, {"c6e6028f", true}, {"c6e602", true},
               {"c6e6028f12345678", true}, {"c6e60", false},  {"6e6028f", false}, {"20261218T093022217Z", false},
               {"c6e6028f0", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(NamesChange(id, c.given), c.names) << c.given;
}

TEST(JournalWords, TheRunOfAChangeIsReadBackAsWritten) {
  JournalEvent e;
  e.id = NewChangeId();
  e.phase = "intent";
  e.action = "write";
  e.run = NewChangeId();
  std::string error;
  const auto read = ParseJournalLine(JournalLine(e, nullptr), nullptr, error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->run, e.run);
  EXPECT_NE(read->run, read->id);
  e.run.clear();
  EXPECT_EQ(JournalLine(e, nullptr).find("\"run\""), std::string::npos) << "a change of no run names none";
}

}  // namespace
