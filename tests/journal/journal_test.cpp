/*
 * Checks the change journal from its digest and its single lines up to the files on disk. Events
 * from WriteIntent become one line of text through JournalLine and come back through
 * ParseJournalLine, at first in memory and then through Append and Read in a folder that goes away
 * with the test. The later tests add what happens around the files: renaming by size, several
 * writers at once, a signal during the wait for the lock and a line cut short. The last test
 * changes environment variables of the whole process.
 */
#include "journal/change_journal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <thread>

#include "journal/sha256.h"
#include "platform/handles.h"
#include "protocol/record_fields.h"
#include "tests/journal/journal_fixture.h"
#include "tests/support/fake_protector.h"

#ifndef _WIN32
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace fs = std::filesystem;

namespace {

using ln48r::test::ReadText;
using ln48r::test::TempFolder;
using ln48r::test::WriteIntent;

// With this in place of the fake's opening half, a line sealed a moment ago reads as it would for
// a user who lacks the key.
std::optional<Bytes> NeverUnseals(const Bytes&) { return std::nullopt; }

}  // namespace

// The inputs are chosen by length, as padding is where a digest goes wrong. A million bytes are
// exactly 15625 blocks of 64, so the padding there takes a block of its own.
TEST(Sha256, KnownDigests) {
  const struct {
    std::string input;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits the last block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    const Bytes bytes(c.input.begin(), c.input.end());
    EXPECT_EQ(Sha256Hex(bytes), c.digest) << c.input.size() << " bytes";
  }
}

TEST(JournalLine, SealedPasswordsAreNeverInTheClearAndComeBack) {
  JournalEvent e = WriteIntent("id-1");
  const std::string password = "secret12";
  // Eight characters fill the field to its last byte, so the searches below look for the whole
  // password with no padding after it.
  std::copy(password.begin(), password.end(), e.before.begin() + rec::kConnectPassword.offset);
  e.after = e.before;
  // Flipping the lowest bit makes the two records differ whatever port the sample holds, so a
  // reader that mixed up before and after would be caught.
  e.after[rec::kLocalPort.offset] ^= 1;
  // The digest is of three bytes while the size says 60004: the line only has to carry both
  // values, and nothing here compares them with a file.
  e.firmware = JournalFirmware{"LN48R_v2.0.bin", 60004, Sha256Hex(Bytes{1, 2, 3})};

  const std::string line = JournalLine(e, &ln48r::test::FakeProtector());
  // The reader takes one event per line, so a line break inside the text would split the event in
  // two.
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(line.find("secret12"), std::string::npos) << line;
  EXPECT_EQ(line.find("7365637265743132"), std::string::npos) << "the password in hexadecimal: " << line;
  // A password that was simply dropped would pass the two searches above; this shows that
  // something sealed was written in its place.
  EXPECT_NE(line.find("\"sealed\""), std::string::npos) << line;

  std::string error;
  const std::optional<JournalEvent> back = ParseJournalLine(line, &ln48r::test::FakeProtector(), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->before, e.before);
  EXPECT_EQ(back->after, e.after);
  EXPECT_FALSE(back->secretsLost);
  ASSERT_TRUE(back->firmware);
  EXPECT_EQ(back->firmware->size, 60004u);
  EXPECT_EQ(back->firmware->sha256, e.firmware->sha256);
  EXPECT_EQ(back->mac, e.mac);

  // Another user (or machine) cannot unseal: the passwords read as zeros.
  const PasswordProtector stranger{ln48r::test::FakeProtector().protect, NeverUnseals};
  // Failing to open a password does not fail the line: the event is still returned, with
  // secretsLost set, so that the rest of the change can be read.
  const std::optional<JournalEvent> blind = ParseJournalLine(line, &stranger, error);
  ASSERT_TRUE(blind) << error;
  EXPECT_TRUE(blind->secretsLost);
  EXPECT_TRUE(std::all_of(blind->before.begin() + rec::kConnectPassword.offset,
                          blind->before.begin() + rec::kConnectPassword.offset + rec::kConnectPassword.width,
                          [](std::uint8_t b) { return b == 0; }));
}

// With no protector the whole record, passwords included, goes through the line unchanged and
// secretsLost has no part in it.
TEST(JournalLine, WithoutASealerTheRecordIsKeptAsItIs) {
  const JournalEvent e = WriteIntent("id-2");
  std::string error;
  const std::optional<JournalEvent> back = ParseJournalLine(JournalLine(e, nullptr), nullptr, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->before, e.before);
}

// Each line breaks one rule: no text, not an object, no id, an unknown phase, a digit that is not
// hexadecimal, a number where text belongs, and a firmware entry with only its file name. Every
// refusal must also leave a reason in error.
TEST(JournalLine, WhatIsNotAnEventIsRefused) {
  for (const char* line : {"", "[]", "{\"phase\":\"intent\"}", "{\"id\":\"x\",\"phase\":\"later\"}",
                           "{\"id\":\"x\",\"phase\":\"intent\",\"before\":\"0g\"}",
                           "{\"id\":\"x\",\"phase\":\"intent\",\"mac\":5}",
                           "{\"id\":\"x\",\"phase\":\"intent\",\"firmware\":{\"file\":\"a\"}}"}) {
    std::string error;
    EXPECT_FALSE(ParseJournalLine(line, nullptr, error)) << line;
    EXPECT_FALSE(error.empty()) << line;
  }
}

TEST(ChangeJournal, AppendsIntentThenOutcomeAndReadsThemInOrder) {
  TempFolder folder;
  // Neither folder of this path exists yet, nor does the one above them, so the first append has
  // to make them all.
  const ChangeJournal journal(folder.path() / "state" / "ln48r", &ln48r::test::FakeProtector());
  JournalEvent intent = WriteIntent(NewChangeId());
  // The outcome is a copy of the intent and so keeps its id, which is what ties the two lines of
  // one change together.
  JournalEvent outcome = intent;
  outcome.phase = "outcome";
  outcome.after = intent.before;
  outcome.result = "done";
  std::string error;
  ASSERT_TRUE(journal.Append(intent, error)) << error;
  ASSERT_TRUE(journal.Append(outcome, error)) << error;

  // Starting at 1 shows that Read sets the count itself and does not add to what it is given.
  std::size_t unreadable = 1;
  const std::vector<JournalEvent> events = journal.Read(unreadable);
  EXPECT_EQ(unreadable, 0u);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].phase, "intent");
  EXPECT_EQ(events[1].phase, "outcome");
  EXPECT_EQ(events[0].id, events[1].id);
  EXPECT_EQ(events[1].result, "done");
#ifndef _WIN32
  // Passwords may be in the clear here: the folder and file are the user's alone.
  struct stat st {};
  ASSERT_EQ(::stat(journal.folder().c_str(), &st), 0);
  // The mask drops the bits for the kind of file and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((journal.folder() / "journal.jsonl").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
#endif
}

TEST(ChangeJournal, RotatesBySizeKeepsTheNewestFilesAndNeverRewritesOne) {
  TempFolder folder;
  // The one byte added is the line break. The id measured is longer than the "change-0" to
  // "change-9" written below, so two lines fit the limit with a little room, but not a third.
  const std::size_t lineBytes = JournalLine(WriteIntent(NewChangeId()), nullptr).size() + 1;
  // Two events per file, two renamed files kept.
  const ChangeJournal journal(folder.path(), nullptr, {}, lineBytes * 2, 2);
  std::vector<std::string> ids;
  std::string error;
  // Nine events at two a file leave 4 and 5, then 6 and 7 in the two renamed files kept, and 8 in
  // the current one; 0 to 3 went with the older files.
  for (int i = 0; i < 9; ++i) {
    ids.push_back("change-" + std::to_string(i));
    ASSERT_TRUE(journal.Append(WriteIntent(ids.back()), error)) << error;
  }
  std::vector<fs::path> rotated;
  for (const auto& entry : fs::directory_iterator(folder.path()))
    if (entry.path().filename().string().starts_with("journal-")) rotated.push_back(entry.path());
  ASSERT_EQ(rotated.size(), 2u);
  // The names must sort by age for this to work: the last one is taken as the newest renamed file.
  std::sort(rotated.begin(), rotated.end());
  const std::string newestRenamed = ReadText(rotated[1]);

  // The current file holds one event, so this one joins it without a rename and the three files
  // end up with two events each.
  ASSERT_TRUE(journal.Append(WriteIntent("change-9"), error)) << error;
  ids.push_back("change-9");
  // A renamed file is never written again (only dropped when too old, and
  // the newer of the two outlives one more rename).
  ASSERT_TRUE(fs::exists(rotated[1]));
  EXPECT_EQ(ReadText(rotated[1]), newestRenamed);

  std::size_t unreadable = 0;
  const std::vector<JournalEvent> events = journal.Read(unreadable);
  ASSERT_FALSE(events.empty());
  ASSERT_LE(events.size(), 6u);  // two renamed files and the current one
  // The newest events, oldest first, none lost in between.
  const std::size_t first = ids.size() - events.size();
  for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].id, ids[first + i]);
  EXPECT_EQ(events.back().id, "change-9");
  // Exactly what the three files hold: reading takes the renamed files too.
  std::vector<std::string> read;
  for (const JournalEvent& e : events) read.push_back(e.id);
  EXPECT_EQ(read, (std::vector<std::string>{"change-4", "change-5", "change-6", "change-7", "change-8", "change-9"}));
}

// Writers in processes of their own (threads on Windows), into files of
// three events each, every one kept: appends and renames from all of them
// interleave, and each event must still be read once and whole.
TEST(ChangeJournal, AppendsFromManyWritersAtOnceStayWholeLines) {
  TempFolder folder;
  const std::size_t lineBytes = JournalLine(WriteIntent("w0-00"), nullptr).size() + 1;
  constexpr int kWriters = 4, kEach = 40;
  // As many renamed files may stay as there are events, 160, so none is dropped: at three events a
  // file about 54 files are enough.
  const ChangeJournal journal(folder.path(), nullptr, {}, lineBytes * 3, kWriters * kEach);
  // Ids of one length, so every line is lineBytes long.
  const auto idOf = [](int w, int i) { return "w" + std::to_string(w) + "-" + (i < 10 ? "0" : "") + std::to_string(i); };
  const auto write = [&](int w) {
    std::string error;
    for (int i = 0; i < kEach; ++i) {
      if (!journal.Append(WriteIntent(idOf(w, i)), error)) {
        // A writer may be a forked process, whose failed expectations the test would not see, so
        // the reason goes to stderr and only the result goes back.
        std::fprintf(stderr, "writer %d, event %d: %s\n", w, i, error.c_str());
        return false;
      }
    }
    return true;
  };
#ifdef _WIN32
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) writers.emplace_back([&, w] { EXPECT_TRUE(write(w)) << w; });
  for (std::thread& t : writers) t.join();
#else
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << "fork";
    // The child leaves through _exit, so no destructor runs in it; an ordinary return would let
    // its copy of TempFolder remove the folder under the other writers.
    if (pid == 0) ::_exit(write(w) ? 0 : 1);
    writers.push_back(pid);
  }
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer process " << pid << ": status " << status;
  }
#endif
  std::size_t unreadable = 0;
  // A multiset keeps duplicates, so an event read twice shows up as well as one lost. The order
  // among writers is not fixed and is not compared.
  std::multiset<std::string> read;
  for (const JournalEvent& e : journal.Read(unreadable)) read.insert(e.id);
  std::multiset<std::string> written;
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kEach; ++i) written.insert(idOf(w, i));
  EXPECT_EQ(read, written);
  EXPECT_EQ(unreadable, 0u);
}

#ifndef _WIN32
// The handler may run on the writer's thread while the test's thread polls the flag, hence the
// atomic.
std::atomic<bool> g_signalSeen{false};
void NoteSignal(int) { g_signalSeen = true; }

// The tools stop on a signal whose handler restarts no call: one that comes
// while another writer holds the lock must not fail the append under way.
TEST(ChangeJournal, AnAppendWaitingForTheLockOutlastsASignal) {
  TempFolder folder;
  std::atomic<bool> waiting{false};
  LockWait wait;
  // No delay before the notice: onWaiting is called as soon as the append finds the lock taken,
  // which tells the test when to send the signal.
  wait.noticeAfter = std::chrono::milliseconds(0);
  wait.limit = std::chrono::minutes(5);  // generous: the test releases the lock itself
  wait.onWaiting = [&](const fs::path&) { waiting = true; };
  const ChangeJournal journal(folder.path(), nullptr, wait);
  std::string error;
  ASSERT_TRUE(journal.Append(WriteIntent("first"), error)) << error;  // makes the lock file
  const fs::path lockFile = folder.path() / "journal.lock";
  // A flock belongs to the open file description, so this separate open shuts out the journal's
  // own descriptor even inside one process.
  platform::Fd held(::open(lockFile.c_str(), O_RDWR | O_CLOEXEC));
  ASSERT_TRUE(held);
  ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);
  struct sigaction action {}, old{};
  // The flags stay zero, without SA_RESTART, so a blocking call interrupted by the signal returns
  // EINTR and the append has to carry on by itself.
  action.sa_handler = NoteSignal;
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &old), 0);
  g_signalSeen = false;

  bool appended = false;
  std::string appendError;
  // The two results are plain variables: the writer sets them, and they are read only after join.
  std::thread writer([&] { appended = journal.Append(WriteIntent("second"), appendError); });
  // The append says it waits for the lock; the signal comes while it does.
  for (int i = 0; i < 6000 && !waiting; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // From the start of the thread to its join the checks are EXPECT ones. An early return would
  // destroy a thread still joinable, which ends the process.
  EXPECT_TRUE(waiting) << "the append never waited for the lock";
  ::pthread_kill(writer.native_handle(), SIGUSR1);
  // The lock is let go only once the handler has run; otherwise the append could finish before the
  // signal and the test would prove nothing. The loop gives up after about 60 seconds, well within
  // the append's five minutes.
  for (int i = 0; i < 6000 && !g_signalSeen; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(g_signalSeen);
  // This has to come before join, as the writer cannot end while the lock is held.
  held.Reset();  // releases the lock
  writer.join();
  ::sigaction(SIGUSR1, &old, nullptr);
  EXPECT_TRUE(appended) << appendError;
  std::size_t unreadable = 0;
  const std::vector<JournalEvent> events = journal.Read(unreadable);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].id, "second");
}
#endif

TEST(ChangeJournal, ALineCutOffIsCountedAndTheRestRead) {
  TempFolder folder;
  const ChangeJournal journal(folder.path(), nullptr);
  std::string error;
  ASSERT_TRUE(journal.Append(WriteIntent("before-the-cut"), error)) << error;
  {
    std::ofstream cut(folder.path() / "journal.jsonl", std::ios::binary | std::ios::app);
    // The text stops inside the value of phase, so the line has an id but is no complete JSON.
    cut << "{\"id\":\"cut\",\"phase\":\"int";  // a power loss mid-line
  }
  {
    std::ofstream next(folder.path() / "journal.jsonl", std::ios::binary | std::ios::app);
    // Ending the broken line by hand keeps it to one unreadable line and gives the next event a
    // line of its own.
    next << "\n";
  }
  ASSERT_TRUE(journal.Append(WriteIntent("after-the-cut"), error)) << error;
  std::size_t unreadable = 0;
  const std::vector<JournalEvent> events = journal.Read(unreadable);
  EXPECT_EQ(unreadable, 1u);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].id, "after-the-cut");
}

TEST(ChangeJournal, TheDefaultFolderFollowsTheEnvironment) {
#ifdef _WIN32
  ASSERT_TRUE(_wputenv(L"LOCALAPPDATA=C:\\Users\\tech\\AppData\\Local") == 0);
  EXPECT_EQ(DefaultJournalFolder(), fs::path(L"C:\\Users\\tech\\AppData\\Local\\LN48R\\journal"));
#else
  // The value is copied into a string before HOME is changed, because the pointer from getenv need
  // not outlive a setenv.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_STATE_HOME", "/tmp/state", 1);
  EXPECT_EQ(DefaultJournalFolder(), fs::path("/tmp/state/ln48r"));
  ::setenv("XDG_STATE_HOME", "relative/state", 1);  // ignored, as the rule says
  ::setenv("HOME", "/home/tech", 1);
  // A relative XDG_STATE_HOME counts as none, so the folder is built from HOME with .local/state
  // in between.
  EXPECT_EQ(DefaultJournalFolder(), fs::path("/home/tech/.local/state/ln48r"));
  ::unsetenv("XDG_STATE_HOME");
  ::setenv("HOME", home.c_str(), 1);
#endif
}
