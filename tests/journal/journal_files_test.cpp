// The journal's files: appends that never merge or lose an event, files
// that are the user's alone, the lock's wait, the rotation's order and the
// reader's bound on a line.
#include "journal/journal_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "journal/change_journal.h"
#include "journal/change_record.h"
#include "tests/journal/journal_fixture.h"

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "tests/support/journal_traps.h"
#endif

namespace fs = std::filesystem;

namespace {

using ln48r::test::ReadText;
using ln48r::test::TempFolder;
using ln48r::test::WriteIntent;

// Keeps the order and any repeats of the events, so comparing against a list checks sequence and
// count as well as content.
std::vector<std::string> Ids(const std::vector<JournalEvent>& events) {
  std::vector<std::string> ids;
  for (const JournalEvent& e : events) ids.push_back(e.id);
  return ids;
}

// Writes past the journal and its lock, and adds no line end of its own. The temporary stream
// closes at the end of the statement, so the bytes are in the file before the next append opens
// it.
void AppendRaw(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

#ifndef _WIN32
// `journal.Append(event)` in a thread of its own, awaited for at most 20 s:
// an append that blocks fails the test instead of hanging it.
std::optional<bool> AppendWithin(const ChangeJournal& journal, const JournalEvent& event, std::string& error) {
  // On a timeout the detached thread outlives this call, so it shares ownership of the promise and
  // holds its own copies of the journal and the event; references to the caller's objects could
  // dangle.
  auto done = std::make_shared<std::promise<std::pair<bool, std::string>>>();
  std::future<std::pair<bool, std::string>> result = done->get_future();
  std::thread([journal, event, done] {
    std::string why;
    const bool ok = journal.Append(event, why);
    done->set_value({ok, why});
  }).detach();
  // An empty result means no answer in time, as opposed to false for a refused append. A future
  // taken from a promise does not wait in its destructor, so returning here cannot hang.
  if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return std::nullopt;
  const auto [ok, why] = result.get();
  // The caller's string is set here, on the caller's thread, so a thread that finishes late has
  // nothing of the caller's to write to.
  error = why;
  return ok;
}
#endif

}  // namespace

TEST(JournalAppend, AfterALineWithoutItsEndTheNextEventStartsALineOfItsOwn) {
  TempFolder folder;
  const ChangeJournal journal(folder.path(), nullptr);
  std::string error;
  ASSERT_TRUE(journal.Append(WriteIntent("before-the-cut"), error)) << error;
  AppendRaw(folder.path() / "journal.jsonl", "{\"id\":\"cut\",\"phase\":\"int");  // a full disk mid-line
  ASSERT_TRUE(journal.Append(WriteIntent("after-the-cut"), error)) << error;
  ASSERT_TRUE(journal.Append(WriteIntent("later"), error)) << error;

  std::size_t unreadable = 0;
  EXPECT_EQ(Ids(journal.Read(unreadable)), (std::vector<std::string>{"before-the-cut", "after-the-cut", "later"}));
  EXPECT_EQ(unreadable, 1u) << "the broken tail is one unreadable line";
}

#ifndef _WIN32
TEST(JournalAppend, AnAppendCutShortLeavesTheFileAsAReaderCanReadIt) {
  TempFolder folder;
  const ChangeJournal journal(folder.path(), nullptr);
  std::string error;
  ASSERT_TRUE(journal.Append(WriteIntent("first"), error)) << error;
  const auto size = fs::file_size(folder.path() / "journal.jsonl");

  // The file may grow by 40 bytes only: the next write stops part-way.
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // Growing a file past RLIMIT_FSIZE raises SIGXFSZ, which by default ends the process. With the
  // signal ignored, the write reports an error that Append can return.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  // Lowers the soft limit and keeps the hard one, so that the old value can be restored without
  // privileges.
  rlimit small = old;
  small.rlim_cur = size + 40;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked later: the limit binds the whole process, so it and the signal
  // handler are put back before a failing check has to write its message.
  const bool appended = journal.Append(WriteIntent("cut-short"), error);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(appended);
  EXPECT_NE(error.find("journal.jsonl"), std::string::npos) << error;

  ASSERT_TRUE(journal.Append(WriteIntent("next"), error)) << error;
  std::size_t unreadable = 0;
  EXPECT_EQ(Ids(journal.Read(unreadable)), (std::vector<std::string>{"first", "next"}));
  // Zero here, against one in the test above: the part that was written must be gone again, not
  // left behind as a broken line.
  EXPECT_EQ(unreadable, 0u) << ReadText(folder.path() / "journal.jsonl");
}

// Each trap is refused, named with why, never written through, never
// re-moded, and nothing blocks.
TEST(JournalFiles, WhatIsNotTheUsersOwnIsRefusedAndLeftAsItWas) {
  for (const ln48r::test::JournalTrap& trap : ln48r::test::JournalTraps()) {
    SCOPED_TRACE(trap.name);
    TempFolder state;
    ln48r::test::PlantTrap(trap, state.path());
    const ChangeJournal journal(state.path() / "ln48r", nullptr);
    std::string error;
    const std::optional<bool> appended = AppendWithin(journal, WriteIntent("x"), error);
    // This tests whether the optional holds a value, not the bool inside it; a refused append
    // passes here and is checked on the next line.
    ASSERT_TRUE(appended) << "the append blocked";
    EXPECT_FALSE(*appended);
    EXPECT_NE(error.find((state.path() / trap.refused).string() + ": " + trap.why), std::string::npos) << error;
    ln48r::test::ExpectVictimsUntouched(state.path());

    // A reader neither blocks nor reads through.
    std::size_t unreadable = 0;
    std::vector<std::string> refused;
    EXPECT_TRUE(journal.Read(unreadable, &refused).empty());
  }
}

TEST(JournalFiles, WhatTheToolDidNotMakeIsNeverReModed) {
  TempFolder state;
  const fs::path folder = state.path() / "ln48r";
  // The modes are set with chmod after creation, because the mode given at creation is cut down by
  // the umask.
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 0750);
  std::ofstream(folder / "journal.jsonl") << "";
  ::chmod((folder / "journal.jsonl").c_str(), 0640);
  std::string error;
  ASSERT_TRUE(ChangeJournal(folder, nullptr).Append(WriteIntent("x"), error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  ASSERT_EQ(::stat((folder / "journal.jsonl").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // What it makes, it makes private.
  ASSERT_EQ(::stat((folder / "journal.lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}
#endif

TEST(JournalLock, AHeldLockIsWaitedForWithANoticeUntilItsBoundOrAStop) {
  TempFolder folder;
  std::string error;
  ASSERT_TRUE(ChangeJournal(folder.path(), nullptr).Append(WriteIntent("first"), error)) << error;
  // Built inside an optional so that reset() can release the lock at a chosen moment. The holder
  // is in the same process, so the lock has to exclude a second holder there too.
  std::optional<JournalFileLock> other(std::in_place, folder.path(), "journal.lock");
  ASSERT_TRUE(other->held()) << other->error();

  // Atomic because the stopper thread polls it while the waiting append raises it.
  std::atomic<int> notices{0};
  fs::path noticed;
  StopSource stop;
  LockWait wait;
  wait.onWaiting = [&](const fs::path& lock) {
    noticed = lock;
    ++notices;
  };
  wait.stop = stop.Token();
  // The notice is due at 100 ms and the bound at 600 ms, so a notice repeated at each interval
  // would push the count past the one expected below.
  wait.noticeAfter = std::chrono::milliseconds(100);
  wait.limit = std::chrono::milliseconds(600);
  const ChangeJournal journal(folder.path(), nullptr, wait);

  // The bound: refused, naming the lock file.
  EXPECT_FALSE(journal.Append(WriteIntent("timed-out"), error));
  EXPECT_NE(error.find((folder.path() / "journal.lock").string() + " is still locked"), std::string::npos) << error;
  EXPECT_EQ(notices.load(), 1);
  EXPECT_EQ(noticed, folder.path() / "journal.lock");

  // A stop ends the wait.
  wait.limit = std::chrono::minutes(5);
  const ChangeJournal patient(folder.path(), nullptr, wait);
  // The first append left the count at 1, so a count of 2 shows that the second journal is already
  // waiting. An earlier stop would not test the end of a wait in progress.
  std::thread stopper([&] {
    while (notices.load() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop.Request();
  });
  EXPECT_FALSE(patient.Append(WriteIntent("stopped"), error));
  stopper.join();
  EXPECT_NE(error.find("stopped while waiting for the lock of "), std::string::npos) << error;

  // Released: the next append goes through, and only it was written.
  other.reset();
  // This journal was given the same stop token, and the stop has been requested by now. The append
  // must still succeed: a stop ends a wait, and a free lock needs none.
  ASSERT_TRUE(journal.Append(WriteIntent("after"), error)) << error;
  std::size_t unreadable = 0;
  EXPECT_EQ(Ids(journal.Read(unreadable)), (std::vector<std::string>{"first", "after"}));
}

#ifndef _WIN32
TEST(JournalLock, AStopEndsTheWaitOfAnIntentButNotOfTheOutcomeOfWhatWasSent) {
  TempFolder state;
  ::setenv("XDG_STATE_HOME", state.path().c_str(), 1);
  StopSource stop;
  LockWait wait;
  wait.stop = stop.Token();
  ChangeRecord record("ln48r", "2.1.0", wait);
  // The intent goes in while the lock is free and no stop is requested; an empty result means no
  // error.
  ASSERT_EQ(record.Begin("write", MacAddress{2, 0, 0, 0, 0, 1}, "192.0.2.10", Ipv4{}, WriteIntent("x").before), std::nullopt);

  // Stopped while the unit's answer was awaited; another writer holds the
  // lock a moment.
  stop.Request();
  std::optional<JournalFileLock> other(std::in_place, state.path() / "ln48r", "journal.lock");
  ASSERT_TRUE(other->held()) << other->error();
  std::thread release([&] {
    // Long enough that End meets a held lock. If it obeyed the stop, it would give up during this
    // time and return an error text.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.reset();
  });
  const std::optional<std::string> ended = record.End("stopped", "stopped by Ctrl-C");
  // Joined before the ASSERT lines, since one of them returning early with the thread still
  // joinable would terminate the process.
  release.join();
  EXPECT_EQ(ended, std::nullopt);
  std::size_t unreadable = 0;
  const std::vector<JournaledChange> changes = PairChanges(ChangeJournal(state.path() / "ln48r", nullptr).Read(unreadable));
  ASSERT_EQ(changes.size(), 1u);
  ASSERT_TRUE(changes[0].outcome);
  EXPECT_EQ(changes[0].outcome->result, "stopped");
  ::unsetenv("XDG_STATE_HOME");
}
#endif

TEST(JournalRotation, ANameInTheFutureNeverGetsTheFileJustSetAsidePruned) {
  TempFolder folder;
  // The extra byte is the line end. The ids change-0 to change-6 are equally long, so one line's
  // size serves for all seven.
  const std::size_t lineBytes = JournalLine(WriteIntent("change-0"), nullptr).size() + 1;
  fs::create_directories(folder.path());
  // Set aside by an older version while the clock ran years ahead.
  for (const char* name : {"journal-29990101T000000000Z-000.jsonl", "journal-29990101T000000000Z-001.jsonl"})
    std::ofstream(folder.path() / name) << JournalLine(WriteIntent(name), nullptr) << "\n";
  const ChangeJournal journal(folder.path(), nullptr, {}, lineBytes * 2, 2);
  std::string error;
  // Two lines fill a file, so the third, fifth and seventh appends each set one aside. Each time
  // that makes three such files, one more than is kept, and one is pruned.
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(journal.Append(WriteIntent("change-" + std::to_string(i)), error)) << error;

  // Set aside in turn: change-0 and -1, then -2 and -3, then -4 and -5.
  // With two kept, the future-named ones went first, then the oldest fresh
  // one; never the one just set aside.
  std::size_t unreadable = 0;
  EXPECT_EQ(Ids(journal.Read(unreadable)),
            (std::vector<std::string>{"change-2", "change-3", "change-4", "change-5", "change-6"}));
}

TEST(JournalRotation, OlderVersionsNamesAreReadFirstThenTheCountedOnesInOrder) {
  TempFolder folder;
  fs::create_directories(folder.path());
  const auto plant = [&](const std::string& name, const std::string& id) {
    std::ofstream(folder.path() / name) << JournalLine(WriteIntent(id), nullptr) << "\n";
  };
  // Planted in reverse of the expected order. The count outranks the date, so 000002 from 2030
  // comes before 000010 from 2020. A plain sort by name would wrongly put both counted files ahead
  // of the two dated ones.
  plant("journal-000010-20200101T000000000Z.jsonl", "fourth");
  plant("journal-000002-20300101T000000000Z.jsonl", "third");
  plant("journal-20261217T223105120Z-001.jsonl", "second");
  plant("journal-20261217T223105120Z-000.jsonl", "first");
  plant("journal.jsonl", "current");
  std::size_t unreadable = 0;
  EXPECT_EQ(Ids(ChangeJournal(folder.path(), nullptr).Read(unreadable)),
            (std::vector<std::string>{"first", "second", "third", "fourth", "current"}));
}

TEST(JournalRotation, AnIntentSetAsideIsPairedWithItsOutcomeInTheCurrentFile) {
  TempFolder folder;
  const JournalEvent intent = WriteIntent("the-change");
  const std::size_t lineBytes = JournalLine(intent, nullptr).size() + 1;
  // The limit is exactly one intent line, so the intent fills the file and the outcome forces a
  // rotation. Four files are kept, so the intent's file is not pruned.
  const ChangeJournal journal(folder.path(), nullptr, {}, lineBytes, 4);
  JournalEvent outcome = intent;
  outcome.phase = "outcome";
  outcome.after = intent.before;
  outcome.result = "done";
  std::string error;
  ASSERT_TRUE(journal.Append(intent, error)) << error;
  ASSERT_TRUE(journal.Append(outcome, error)) << error;
  // Without this check the test could pass with both events in one file and prove nothing about
  // pairing across files.
  ASSERT_EQ(ReadText(folder.path() / "journal.jsonl").find("\"intent\""), std::string::npos) << "no rotation";

  std::size_t unreadable = 0;
  const std::vector<JournaledChange> changes = PairChanges(journal.Read(unreadable));
  ASSERT_EQ(changes.size(), 1u);
  ASSERT_TRUE(changes[0].outcome);
  EXPECT_EQ(changes[0].outcome->result, "done");
}

TEST(JournalRead, ALineLongerThanTheBoundIsCountedUnreadableEvenWhenItIsAnEvent) {
  TempFolder folder;
  // A rotation size of 64 MiB is meant to keep these long lines together in one file.
  const ChangeJournal journal(folder.path(), nullptr, {}, 64 * 1024 * 1024);
  std::string error;
  ASSERT_TRUE(journal.Append(WriteIntent("short"), error)) << error;
  JournalEvent huge = WriteIntent("huge");
  huge.detail = std::string(3 * kJournalLineBytes, 'x');
  ASSERT_TRUE(journal.Append(huge, error)) << error;
  ASSERT_TRUE(journal.Append(WriteIntent("after"), error)) << error;
  // One just under the bound is still read.
  JournalEvent fits = WriteIntent("fits");
  fits.detail = "y";
  fits.detail = std::string(kJournalLineBytes - JournalLine(fits, nullptr).size() + 1, 'y');
  ASSERT_EQ(JournalLine(fits, nullptr).size(), kJournalLineBytes);
  ASSERT_TRUE(journal.Append(fits, error)) << error;

  std::size_t unreadable = 0;
  EXPECT_EQ(Ids(journal.Read(unreadable)), (std::vector<std::string>{"short", "after", "fits"}));
  // The long line counts once although it is over three times the bound: its remainder must be
  // skipped up to the line end, not taken for further lines.
  EXPECT_EQ(unreadable, 1u);
}
