// The change journal as ln48r keeps it: written before and after every
// change, listed by `history`, taken back by `undo`; run inside scripts/lan.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "platform/handles.h"
#include "protocol/record_fields.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/state_folder.h"
#include "tests/support/record_bytes.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::SimNetwork;
using ln48r::test::WritableBytes;
using Json = nlohmann::json;
namespace fs = std::filesystem;

// Follows changes through the journal from the command line: commands change a simulated unit,
// `history` must list what they did, and `undo` must bring the earlier record back. Every run in a
// test shares one state folder, so the journal grows from command to command and the order of the
// runs matters. Where the effect on the unit counts, the tests read its record or the datagrams
// received since a mark, not just the program's own report. Others hold the lock or block the
// folder to show that no change goes out without its journal entry.
constexpr char kMac[] = "02:00:00:00:0a:01";
// The address as the program prints it, in upper case; the tests pass it in lower case.
constexpr char kShown[] = "02:00:00:00:0A:01";

class CliJournal : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(net.Available()) << "run inside scripts/lan";
    // The sim keeps a unit it already plays: none first, so each test
    // starts from the same record.
    ASSERT_TRUE(net.SetUnits({})) << net.LastError();
    ASSERT_TRUE(net.SetUnits({{.mac = kMac, .ip = net.UnitIp(0), .fields = {{"localPort", "8080"}}}}))
        << net.LastError();
    // Only the path is set here. Tests that put something in the folder before the first run
    // create it themselves.
    state = ln48r::test::TestStateFolder("ln48r-journal");
  }
  void TearDown() override { fs::remove_all(state); }

  // `ln48r args...` with this test's journal, to its end.
  CliResult Run(const std::vector<std::string>& args) {
    // The environment entry points the program at this test's folder, so one test's changes do not
    // show up in another's history.
    CliProcess p(args, {ln48r::test::StateEnv(state)});
    const int status = p.Wait();
    return {status, p.Out(), p.Err()};
  }
  fs::path Journal() const { return state / "ln48r" / "journal.jsonl"; }

  SimNetwork net{'A'};
  fs::path state;
};

TEST_F(CliJournal, AWriteIsJournaledAndListedWithWhatChanged) {
  const CliResult set = Run({"set", kMac, "localPort=9000", "connectPassword=secret1"});
  ASSERT_EQ(set.status, 0) << set.err;

  const CliResult text = Run({"history"});
  ASSERT_EQ(text.status, 0) << text.err;
  // The line carries the tool with its version, the unit, the kind of change and its outcome, with
  // two spaces between them.
  EXPECT_NE(text.out.find(std::string("ln48r 2.1.0  ") + kShown + "  write  done"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("localPort: 8080 -> 9000"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("secret1"), std::string::npos) << "a password without --show-passwords: " << text.out;
  EXPECT_NE(Run({"history", "--show-passwords"}).out.find("secret1"), std::string::npos);

  const CliResult json = Run({"history", kMac, "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const Json doc = Json::parse(json.out);
  // One change makes two events: the intent, with the record before the write, and the outcome,
  // with the record after it.
  ASSERT_EQ(doc["events"].size(), 2u) << json.out;
  EXPECT_EQ(doc["events"][0]["phase"], "intent");
  EXPECT_EQ(doc["events"][0]["before"]["localPort"], 8080);
  EXPECT_EQ(doc["events"][1]["phase"], "outcome");
  EXPECT_EQ(doc["events"][1]["after"]["localPort"], 9000);
  // The JSON form leaves the password out as well when --show-passwords is not given.
  EXPECT_FALSE(doc["events"][0]["before"].contains("connectPassword"));
  // A unit without changes gives an empty list, matched here as raw text without spaces.
  EXPECT_TRUE(Run({"history", "02:00:00:00:0a:09", "--json"}).out.find("\"events\":[]") != std::string::npos);

  // Only the user may read it: the passwords are in it.
  struct stat st {};
  ASSERT_EQ(::stat(Journal().c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions: read and write for the owner,
  // nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// history --json pairs each change (id, outcome, fields) beside the events;
// --since, --until and --limit pick the changes and their events.
TEST_F(CliJournal, HistoryGivesPairedChangesPickedByTimeAndLimit) {
  for (const char* port : {"localPort=9000", "localPort=9001"}) ASSERT_EQ(Run({"set", kMac, port}).status, 0);
  const Json all = Json::parse(Run({"history", "--json"}).out);
  ASSERT_EQ(all["changes"].size(), 2u) << all;
  ASSERT_EQ(all["events"].size(), 4u) << all;
  for (std::size_t i = 0; i < 2; ++i) {
    const Json& change = all["changes"][i];
    // Without filters the events lie in pairs, so change i starts at event 2 * i: change 1 belongs
    // to events 2 and 3.
    EXPECT_EQ(change["id"], all["events"][2 * i]["id"]) << change;
    EXPECT_EQ(change["outcome"], "done") << change;
    EXPECT_EQ(change["mac"], kShown) << change;
    // The paired form gives values as text, "8080", while the events' "before" and "after" hold
    // the number 8080.
    EXPECT_EQ(change["fields"],
              Json::parse(i == 0 ? R"([{"field": "localPort", "old": "8080", "new": "9000"}])"
                                 : R"([{"field": "localPort", "old": "9000", "new": "9001"}])"))
        << change;
  }
  // Limits are set far from the present, such as 2000 and 2999, or generously back from now, so
  // the results do not hang on when the test runs. A limit of 1 keeps the newest change, index 1,
  // not the oldest.
  const struct {
    std::vector<std::string> filter;
    std::vector<std::size_t> changes;  // indexes into all["changes"]
  } cases[] = {{{"--limit", "1"}, {1}},
               {{"--since", "1h"}, {0, 1}},
               {{"--until", "2000-01-01"}, {}},
               {{"--since", "2999-01-01T00:00Z"}, {}},
               {{"--since", "2d", "--until", "2999-01-01", "--limit", "5"}, {0, 1}}};
  for (const auto& c : cases) {
    std::vector<std::string> args{"history", "--json", kMac};
    args.insert(args.end(), c.filter.begin(), c.filter.end());
    const CliResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    const Json doc = Json::parse(r.out);
    // Both sizes are asserted before the loop indexes into the arrays; each chosen change must
    // bring its two events along.
    ASSERT_EQ(doc["changes"].size(), c.changes.size()) << c.filter[0] << ": " << r.out;
    ASSERT_EQ(doc["events"].size(), 2 * c.changes.size()) << c.filter[0] << ": " << r.out;
    for (std::size_t i = 0; i < c.changes.size(); ++i)
      EXPECT_EQ(doc["changes"][i]["id"], all["changes"][c.changes[i]]["id"]) << c.filter[0];
  }
  // A time that cannot be read is a usage error with status 2, not an empty result.
  EXPECT_EQ(Run({"history", "--since", "yesterday"}).status, 2);
}

TEST_F(CliJournal, UndoWritesBackTheEarlierBytesAndIsItselfJournaled) {
  const Bytes original = net.Record(kMac);
  ASSERT_EQ(Run({"set", kMac, "localPort=9000", "parity=odd", "domainName=plant-7"}).status, 0);
  // Makes sure the write really altered the record; otherwise the comparisons with the original
  // would pass without any undo.
  ASSERT_NE(WritableBytes(net.Record(kMac)), WritableBytes(original));

  // The mark is set before the dry run and used again after the real undo, so the one SETS counted
  // below has to be the undo's.
  const std::size_t mark = net.Mark();
  const CliResult dry = Run({"undo", kMac, "--dry-run"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("localPort: 9000 -> 8080"), std::string::npos) << dry.out;
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  EXPECT_TRUE(net.Received("SETS", mark).empty()) << "a dry run sent a write";

  const CliResult undo = Run({"undo", kMac});
  ASSERT_EQ(undo.status, 0) << undo.err;
  const auto sets = net.Received("SETS", mark);
  ASSERT_EQ(sets.size(), 1u);
  // The datagram and the unit's record are both compared with the original, so the undo is checked
  // as sent and as stored.
  EXPECT_EQ(WritableBytes(sets[0].bytes), WritableBytes(original));
  EXPECT_EQ(WritableBytes(net.Record(kMac)), WritableBytes(original));

  // The undo is a change of its own: undoing it brings the edit back.
  EXPECT_NE(Run({"history"}).out.find("  undo  done  "), std::string::npos);
  // The newest change is now the undo itself, so the port goes 8080, 9000, 8080 and back to 9000.
  ASSERT_EQ(Run({"undo", kMac}).status, 0);
  EXPECT_EQ(Json::parse(Run({"get", kMac, "--json"}).out)["unit"]["fields"]["localPort"], 9000);
}

TEST_F(CliJournal, AUnitChangedSinceIsNotOverwrittenUnlessForced) {
  ASSERT_EQ(Run({"set", kMac, "localPort=9000"}).status, 0);
  // Someone else's change, to a field the undo would not restore: the undo
  // writes the whole record, so it would take that change back unseen.
  ASSERT_EQ(Run({"set", kMac, "--no-journal", "parity=odd"}).status, 0);
  // Set after both writes, so any SETS found below could only come from the refused undo.
  const std::size_t mark = net.Mark();
  const CliResult refused = Run({"undo", kMac});
  EXPECT_EQ(refused.status, 1);
  // The refusal names the field that differs, from the value the journal last knew to the one the
  // unit has now.
  EXPECT_NE(refused.err.find("parity: 0 (none) -> 1 (odd)"), std::string::npos) << refused.err;
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  EXPECT_TRUE(net.Received("SETS", mark).empty());

  const CliResult forced = Run({"undo", kMac, "--force"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  // With --force the undo goes through in spite of the difference, and the port is back at its
  // first value.
  EXPECT_EQ(Json::parse(Run({"get", kMac, "--json"}).out)["unit"]["fields"]["localPort"], 8080);
}

TEST_F(CliJournal, AnIntentIsOnDiskBeforeTheWriteAndSurvivesAKill) {
  // The unit takes the write but never answers: ln48r waits for it.
  ASSERT_TRUE(net.SetUnits({{.mac = kMac, .ip = net.UnitIp(0), .fault = "silent", .faultOn = {"SETS"}}}))
      << net.LastError();
  // The journal's lock held here: ln48r cannot write its intent yet.
  fs::create_directories(state / "ln48r");
  // Holding this lock stops the program between its decision to write and its intent, a moment
  // that would otherwise be too short to observe.
  const platform::Fd lock(::open((state / "ln48r" / "journal.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(lock);
  ASSERT_EQ(::flock(lock.get(), LOCK_EX), 0);
  const std::size_t mark = net.Mark();
  CliProcess set({"set", kMac, "localPort=9000"}, {ln48r::test::StateEnv(state)});
  ASSERT_TRUE(SimNetwork::WaitUntil([&] {
    return set.Err().find("waiting for the journal's lock (another ln48r is writing)\n") != std::string::npos;
  })) << set.Err();
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  // The program has said it is waiting for the lock, so a SETS at this point would have overtaken
  // its journal entry.
  EXPECT_TRUE(net.Received("SETS", mark).empty()) << "written before its intent was on disk";

  // Released while the program is still waiting, so it can now write its intent and go on to the
  // unit.
  ASSERT_EQ(::flock(lock.get(), LOCK_UN), 0);
  ASSERT_TRUE(SimNetwork::WaitUntil([&] { return !net.Received("SETS", mark).empty(); })) << "the write never came";
  // SIGKILL cannot be caught, so the program gets no chance to add an outcome; what history shows
  // afterwards was on disk before.
  set.Signal(SIGKILL);
  // Death by a signal is reported as 128 plus its number, here 128 + 9 = 137.
  EXPECT_EQ(set.Wait(), 128 + SIGKILL);
  EXPECT_EQ(net.Received("SETS", mark).size(), 1u);

  const CliResult history = Run({"history"});
  // An intent without its outcome is still listed, so a change that may have reached the unit does
  // not vanish from the history.
  EXPECT_NE(history.out.find("write  no outcome"), std::string::npos) << history.out;
}

TEST_F(CliJournal, AJournalThatCannotBeWrittenStopsTheChangeUnlessNoJournal) {
  fs::create_directories(state);
  // A plain file takes the name the program needs for its folder. The parent has to exist first,
  // or this file could not be created.
  std::ofstream(state / "ln48r") << "a file where the folder should be";
  const std::size_t mark = net.Mark();
  const CliResult refused = Run({"set", kMac, "localPort=9000"});
  EXPECT_EQ(refused.status, 1);
  // The message has to name the option that lets the user go on without a journal.
  EXPECT_NE(refused.err.find("--no-journal"), std::string::npos) << refused.err;
  EXPECT_TRUE(net.Received("SETS", mark).empty()) << "written without its journal";

  const CliResult anyway = Run({"set", kMac, "localPort=9000", "--no-journal"});
  EXPECT_EQ(anyway.status, 0) << anyway.err;
  // Counted from the mark before the refused run, so the single write belongs to the run with
  // --no-journal.
  EXPECT_EQ(net.Received("SETS", mark).size(), 1u);
}

TEST_F(CliJournal, AResetIsJournaledWithTheRecordBeforeAndCanBeUndone) {
  ASSERT_EQ(Run({"set", kMac, "localPort=9000"}).status, 0);
  // The record with port 9000, taken just before the reset; the undo must restore this one,
  // neither the factory values nor the 8080 from SetUp.
  const Bytes configured = net.Record(kMac);
  const CliResult reset = Run({"reset", kMac, "--yes"});
  ASSERT_EQ(reset.status, 0) << reset.err;
  EXPECT_NE(Run({"history"}).out.find("  reset  done  every setting to its factory value"), std::string::npos);

  // Set after the reset, so only what the undo sends is counted.
  const std::size_t mark = net.Mark();
  // What the reset left is not journaled: undoing it is asked for with --force.
  const CliResult undo = Run({"undo", kMac, "--force"});
  ASSERT_EQ(undo.status, 0) << undo.err << undo.out;
  const auto sets = net.Received("SETS", mark);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(WritableBytes(sets[0].bytes), WritableBytes(configured));
}

TEST_F(CliJournal, AFirmwareTransferIsJournaledWithTheImagesDigest) {
  const std::string image = "S334" + std::string(6000, 'F');
  // The image lies beside the state folder, not in it, with the process id in its name; TearDown
  // does not reach it, so the test removes it as soon as the transfer has ended.
  const std::string file = (state.parent_path() / ("ln48r-image-" + std::to_string(getpid()) + ".bin")).string();
  std::ofstream(file, std::ios::binary) << image;
  const CliResult sent = Run({"firmware", kMac, file, "--yes"});
  fs::remove(file);
  ASSERT_EQ(sent.status, 0) << sent.err;
  const Json doc = Json::parse(Run({"history", "--json"}).out);
  ASSERT_EQ(doc["events"].size(), 2u);
  // The size is that of the whole file, 4 + 6000 = 6004 bytes, and it stands in the intent, the
  // first of the two events.
  EXPECT_EQ(doc["events"][0]["firmware"]["size"], image.size());
  // SHA-256 of the image, from outside the product (sha256sum).
  EXPECT_EQ(doc["events"][0]["firmware"]["sha256"], "d10ee32eff122dc606d302919c5d3d0b1470114de232c307730123d6f338f47e");
  EXPECT_EQ(doc["events"][1]["result"], "done");
}

// Every other command that changes a unit refuses alike when its journal
// cannot be written: exit 1, the journal named, nothing sent but the search.
TEST_F(CliJournal, ResetFirmwareAndApplyRefuseWhenTheJournalCannotBeWritten) {
  // The input files need a folder of their own, because the place of the journal folder inside the
  // state folder is about to be blocked.
  const fs::path files = state.parent_path() / ("ln48r-journal-files-" + std::to_string(getpid()));
  fs::create_directories(files);
  const std::string image = (files / "ln48R_1.9.bin").string(), plan = (files / "plan.csv").string();
  std::ofstream(image, std::ios::binary) << "S334" << std::string(6000, 'F');
  std::ofstream(plan) << "mac,localPort\n" << kMac << ",9000\n";
  fs::create_directories(state);
  std::ofstream(state / "ln48r") << "a file where the folder should be";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"reset", kMac, "--yes"},
                                               std::vector<std::string>{"firmware", kMac, image, "--yes"},
                                               std::vector<std::string>{"apply", plan}}) {
    SCOPED_TRACE(args[0]);
    const std::size_t mark = net.Mark();
    // The transfer's own count is noted before each run, as the datagrams checked below would not
    // show a firmware stream.
    const long long stream = net.FirmwareStream(kMac);
    const CliResult refused = Run(args);
    EXPECT_EQ(refused.status, 1);
    // Output and errors are searched together, so it does not matter on which of the two a command
    // reports the refusal.
    EXPECT_NE((refused.out + refused.err).find("cannot keep the change journal (refused " + (state / "ln48r").string() +
                                               ": not a folder)"),
              std::string::npos)
        << refused.out << refused.err;
    ASSERT_TRUE(net.Barrier()) << net.LastError();
    // Here the empty filter stands for datagrams of every kind, and each must begin with FOND, the
    // search. Taking at most four bytes keeps the range inside a datagram shorter than that, which
    // then fails the comparison instead of being read past its end.
    for (const auto& d : net.Received("", mark))
      EXPECT_EQ(std::string(d.bytes.begin(), d.bytes.begin() + std::min<std::size_t>(4, d.bytes.size())), "FOND");
    EXPECT_EQ(net.FirmwareStream(kMac), stream) << "a firmware stream reached the unit";
  }
  fs::remove_all(files);
}

}  // namespace
