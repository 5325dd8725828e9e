// The journal's files as ln48r meets them: what is not the user's own is
// refused before anything is sent, a held lock is said and can be stopped,
// a cut-off line loses no later change, and the journal's text is printed
// escaped. Run inside scripts/lan.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/handles.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/state_folder.h"
#include "tests/support/journal_traps.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::SimNetwork;
namespace fs = std::filesystem;

// Checks how the program deals with the files in its journal folder when something is wrong with
// them. SetUp plays a unit with localPort 8080 and creates a state folder, which each run receives
// through its environment and TearDown deletes. The tests first disturb that folder with a planted
// trap, a held lock, a cut-off line or control characters, then run commands. They compare the
// messages with what was disturbed and, where a write must not happen, with what the simulated
// unit received.
constexpr char kMac[] = "02:00:00:00:0a:01";
// The closing newline is part of the match, so a half-printed line does not count as the message.
constexpr char kWaiting[] = "waiting for the journal's lock (another ln48r is writing)\n";

class CliJournalFiles : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(net.Available()) << "run inside scripts/lan";
    // The simulator keeps a unit it already plays, so the list is emptied first; otherwise a port
    // written by an earlier test would still be there and the expected old value 8080 would be
    // wrong.
    ASSERT_TRUE(net.SetUnits({})) << net.LastError();
    ASSERT_TRUE(net.SetUnits({{.mac = kMac, .ip = net.UnitIp(0), .fields = {{"localPort", "8080"}}}}))
        << net.LastError();
    state = ln48r::test::TestStateFolder("ln48r-journal-files");
    fs::create_directories(state);
  }
  void TearDown() override { fs::remove_all(state); }

  std::vector<std::string> Environment() const { return {ln48r::test::StateEnv(state)}; }
  // Waits for the process to end before it takes Out and Err, so both texts are complete.
  CliResult Run(const std::vector<std::string>& args) {
    CliProcess p(args, Environment());
    const int status = p.Wait();
    return {status, p.Out(), p.Err()};
  }
  fs::path Folder() const { return state / "ln48r"; }

  SimNetwork net{'A'};
  fs::path state;
};

TEST_F(CliJournalFiles, WhatIsNotTheUsersOwnIsRefusedNamedAndNothingIsSent) {
  for (const ln48r::test::JournalTrap& trap : ln48r::test::JournalTraps()) {
    SCOPED_TRACE(trap.name);
    ln48r::test::PlantTrap(trap, state);
    // A new mark for each trap ties a stray write to the trap that let it through.
    const std::size_t mark = net.Mark();
    CliProcess set({"set", kMac, "localPort=9000"}, Environment());
    // The time limit turns a trap that makes the program hang on opening a file into a failed test
    // instead of a stuck one.
    ASSERT_EQ(set.Wait(std::chrono::seconds(60)), 1) << "blocked, or not refused: " << set.Err();
    EXPECT_NE(set.Err().find((state / trap.refused).string() + ": " + trap.why), std::string::npos) << set.Err();
    EXPECT_NE(set.Err().find("nothing sent"), std::string::npos) << set.Err();
    ASSERT_TRUE(net.Barrier()) << net.LastError();
    EXPECT_TRUE(net.Received("SETS", mark).empty()) << "written without its journal";
    ln48r::test::ExpectVictimsUntouched(state);
  }
}

TEST_F(CliJournalFiles, AStopWhileTheLockIsHeldEndsWith130AndNothingSent) {
  fs::create_directories(Folder());
  // No command has run yet, so O_CREAT makes the lock file. A flock lock belongs to the open file
  // description, so the program's own open of the same file has to wait even though this test
  // started it. O_CLOEXEC keeps the descriptor out of the child.
  const platform::Fd lock(::open((Folder() / "journal.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(lock);
  ASSERT_EQ(::flock(lock.get(), LOCK_EX), 0);
  for (const auto& [signal, said] : {std::pair{SIGTERM, "stopped by SIGTERM"}, {SIGINT, "stopped by Ctrl-C"}}) {
    const std::size_t mark = net.Mark();
    CliProcess set({"set", kMac, "localPort=9000"}, Environment());
    // The signal is sent only once the program says it is waiting; sent earlier, it could arrive
    // before the program reached the lock.
    ASSERT_TRUE(SimNetwork::WaitUntil([&] { return set.Err().find(kWaiting) != std::string::npos; })) << set.Err();
    set.Signal(signal);
    // Both signals are expected to give 130, although 128 + SIGTERM would be 143: the program ends
    // by itself with one status for a stop.
    EXPECT_EQ(set.Wait(std::chrono::seconds(30)), 130) << set.Err();
    EXPECT_NE(set.Err().find(std::string(said) + "; nothing was sent to the unit"), std::string::npos) << set.Err();
    ASSERT_TRUE(net.Barrier()) << net.LastError();
    EXPECT_TRUE(net.Received("SETS", mark).empty()) << "written after a stop";
  }
}

TEST_F(CliJournalFiles, AChangeAfterACutOffLineIsListedAndUndoneOnItsOwn) {
  ASSERT_EQ(Run({"set", kMac, "localPort=1111"}).status, 0);
  // The fragment has no newline, so an event simply appended after it would join the broken line
  // and be lost with it.
  std::ofstream(Folder() / "journal.jsonl", std::ios::binary | std::ios::app) << "{\"id\":\"cut\",\"phase\":\"int";
  const CliResult set = Run({"set", kMac, "localPort=2222"});
  ASSERT_EQ(set.status, 0) << set.err;

  const CliResult history = Run({"history"});
  EXPECT_NE(history.out.find("localPort: 8080 -> 1111"), std::string::npos) << history.out;
  EXPECT_NE(history.out.find("localPort: 1111 -> 2222"), std::string::npos) << history.out;
  // Exactly one line is unreadable, the fragment itself, while both changes around it are still
  // listed.
  EXPECT_NE(history.err.find("1 line(s) of the journal hold no event"), std::string::npos) << history.err;
  const CliResult dry = Run({"undo", kMac, "--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  // Undo goes back one step, to 1111 and not to 8080, which shows that the change after the
  // fragment is the one it found.
  EXPECT_NE(dry.out.find("localPort: 2222 -> 1111"), std::string::npos) << dry.out;
}

TEST_F(CliJournalFiles, TheJournalsTextIsPrintedWithItsControlsEscaped) {
  // A firmware file whose name would retitle and clear the terminal.
  const std::string hostile = "ln48R_1.5\x1b]0;HACKED\x07\x1b[2J.bin";
  const fs::path image = state / hostile;
  std::ofstream(image, std::ios::binary) << "S334" + std::string(6000, 'F');
  const CliResult sent = Run({"firmware", kMac, image.string(), "--yes"});
  ASSERT_EQ(sent.status, 0) << sent.err;
  // A write whose journaled tool name holds controls (a journal written by anyone).
  ASSERT_EQ(Run({"set", kMac, "localPort=9000"}).status, 0);
  std::string journal = CliProcess::Slurp((Folder() / "journal.jsonl").string());
  for (std::size_t at = 0; (at = journal.find("\"tool\":\"ln48r\"", at)) != std::string::npos;)
    journal.replace(at, 14, "\"tool\":\"ln48r\\u001b[2J\\u009b1m\"");
  std::ofstream(Folder() / "journal.jsonl", std::ios::binary | std::ios::trunc) << journal;

  // Looks for ESC, BEL and the control U+009B in its two-byte UTF-8 form C2 9B. Searching for 9B
  // alone would also hit continuation bytes of harmless characters.
  const auto raw = [](const std::string& text) {
    return text.find_first_of("\x1b\x07") != std::string::npos || text.find("\xc2\x9b") != std::string::npos;
  };
  const CliResult history = Run({"history"});
  ASSERT_EQ(history.status, 0) << history.err;
  EXPECT_FALSE(raw(history.out)) << history.out;
  EXPECT_NE(history.out.find("ln48R_1.5\\x1B]0;HACKED\\x07\\x1B[2J.bin"), std::string::npos) << history.out;
  // A control beyond ASCII is escaped byte by byte, so U+009B comes out as \xC2\x9B.
  EXPECT_NE(history.out.find("ln48r\\x1B[2J\\xC2\\x9B1m"), std::string::npos) << history.out;
  const CliResult undo = Run({"undo", kMac, "--dry-run"});
  ASSERT_EQ(undo.status, 0) << undo.err;
  // Both streams are checked, since either can end up on the terminal.
  EXPECT_FALSE(raw(undo.out + undo.err)) << undo.out;
  EXPECT_NE(undo.out.find("ln48r\\x1B[2J\\xC2\\x9B1m"), std::string::npos) << undo.out;
}

}  // namespace
