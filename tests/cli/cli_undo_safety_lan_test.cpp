// What `undo` must never do, and what the journal must tell it: the record
// sent by a write with no sure outcome (history shows it, undo says which
// record the unit holds), passwords the journal cannot read, a unit in
// another place, resets whose record before is unknown and what a reset
// left. Run inside scripts/lan.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "protocol/device_config_block.h"
#include "protocol/hex_text.h"
#include "protocol/record_fields.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/state_folder.h"
#include "tests/support/record_bytes.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;
using ln48r::test::WritableBytes;
using Json = nlohmann::json;
namespace fs = std::filesystem;

// Runs `undo`, `history`, `set` and `reset` as processes that share one journal in a state folder
// made for each test, against units on two simulated networks. A test first builds up a past in
// the journal, sometimes changing the unit behind the journal's back or altering the journal
// itself, and then checks what `undo` says and whether it writes. Refusals are proved on the
// unit's side: mark, run, barrier, then no SETS frame since the mark. The tests turn on comparing
// three records: the one before a change, the one sent, and the one the unit holds now.
constexpr char kMac[] = "02:00:00:00:0e:01";

class CliUndoSafety : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(a.Available() && b.Available()) << "run inside scripts/lan";
    // Both networks start empty; each test then describes the units it needs.
    ASSERT_TRUE(a.SetUnits({}) && b.SetUnits({})) << a.LastError() << b.LastError();
    state = ln48r::test::TestStateFolder("ln48r-undo");
  }
  // Also runs when a test has failed, so the journal does not stay behind.
  void TearDown() override { fs::remove_all(state); }

  // The same MAC on whichever network is passed, with that network's address. Port 8080 is the
  // starting value the expected texts refer to, and the connect password gives the sealing tests
  // something to lose.
  SimUnit Unit(SimNetwork& net) const {
    return {.mac = kMac, .ip = net.UnitIp(0), .fields = {{"localPort", "8080"}, {"connectPassword", "conn1"}}};
  }
  std::vector<std::string> Env() const { return {ln48r::test::StateEnv(state)}; }
  // Starts the process itself so that every command gets Env(): a `history` or `undo` finds an
  // earlier `set` only when both use the same state folder.
  CliResult Run(const std::vector<std::string>& args) {
    CliProcess p(args, Env());
    const int status = p.Wait();
    return {status, p.Out(), p.Err()};
  }
  // Gives -1 when there is no full record, which no real port equals, so a missing unit fails the
  // comparison instead of causing a read past the end.
  int Port(SimNetwork& net) const {
    Bytes record = net.Record(kMac);
    return record.size() < rec::kRecordSize ? -1 : DeviceConfigBlock(record.data()).Word(rec::kLocalPort);
  }
  // The journal as another user's or computer's: every password of every
  // record sealed, and none of the seals can be opened here.
  void SealPasswordsAway() {
    // The journal has one JSON event per line; each is parsed, altered and written back in the
    // same order.
    const fs::path file = state / "ln48r" / "journal.jsonl";
    std::ifstream in(file);
    std::string line, lines;
    while (std::getline(in, line)) {
      Json event = Json::parse(line);
      // An event need not have all three records, so those it lacks are skipped.
      for (const char* name : {"before", "sent", "after"}) {
        if (!event.contains(name)) continue;
        Bytes record = HexBytes(event[name].get<std::string>()).value_or(Bytes(rec::kRecordSize));
        for (const rec::Field* f : rec::kAllFields)
          if (f->rule == rec::Rule::Password) {
            // Blanks the password bytes in the record and puts a seal beside it, filed under the
            // record's name and the field's name. The other bytes stay, so everything but the
            // passwords can still be compared.
            std::fill_n(record.begin() + f->offset, f->width, std::uint8_t{0});
            event["sealed"][name][std::string(f->name)] = "c2VhbGVkIGVsc2V3aGVyZQ==";
          }
        event[name] = HexText(record);
      }
      lines += event.dump() + "\n";
    }
    // Closed before the same file is opened again and cut to nothing; all its lines are in memory
    // by now.
    in.close();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << lines;
  }

  // Two networks, so that one MAC can exist in two places at once.
  SimNetwork a{'A'}, b{'B'};
  fs::path state;
};

// Follows one unfinished write through the three states `undo` can find: the unit holds 9000 as
// sent, 8080 as before, or 9100, which is neither.
TEST_F(CliUndoSafety, AWriteWithNoOutcomeShowsWhatItSentAndUndoSaysWhatTheUnitHolds) {
  // The unit takes the write but never answers; the run is killed waiting.
  SimUnit silent = Unit(a);
  silent.fault = "silent";
  silent.faultOn = {"SETS"};
  ASSERT_TRUE(a.SetUnits({silent})) << a.LastError();
  const std::size_t mark = a.Mark();
  CliProcess set({"set", kMac, "localPort=9000"}, Env());
  // The kill must wait until the write has reached the unit; sooner, there might be no write to be
  // unsure about.
  ASSERT_TRUE(SimNetwork::WaitUntil([&] { return !a.Received("SETS", mark).empty(); })) << "the write never came";
  set.Signal(SIGKILL);
  // A process ended by a signal is reported as 128 plus its number: 128 + 9 = 137 for SIGKILL.
  EXPECT_EQ(set.Wait(), 128 + SIGKILL);
  // Confirms that the unit took the write although nobody heard so; the next steps depend on it.
  ASSERT_EQ(Port(a), 9000);

  const CliResult history = Run({"history"});
  EXPECT_NE(history.out.find("write  no outcome"), std::string::npos) << history.out;
  EXPECT_NE(history.out.find("sent: localPort: 8080 -> 9000"), std::string::npos) << history.out;

  const CliResult holdsSent = Run({"undo", kMac, "--dry-run"});
  EXPECT_EQ(holdsSent.status, 0) << holdsSent.err;
  EXPECT_NE(holdsSent.out.find("holds what the write of"), std::string::npos) << holdsSent.out;
  EXPECT_NE(holdsSent.out.find("localPort: 9000 -> 8080"), std::string::npos) << holdsSent.out;

  // The unit as it was before (a new description starts from the factory record).
  ASSERT_TRUE(a.SetUnits({Unit(a)})) << a.LastError();
  const CliResult holdsBefore = Run({"undo", kMac, "--dry-run"});
  EXPECT_EQ(holdsBefore.status, 0) << holdsBefore.err;
  EXPECT_NE(holdsBefore.out.find("holds the record of before the write of"), std::string::npos) << holdsBefore.out;

  // --no-journal keeps this change out of the journal, so the unit moves to 9100 while the journal
  // still knows only 8080 and 9000.
  ASSERT_EQ(Run({"set", kMac, "--no-journal", "localPort=9100"}).status, 0);
  const std::size_t sent = a.Mark();
  const CliResult neither = Run({"undo", kMac, "--yes"});
  EXPECT_EQ(neither.status, 1) << neither.out;
  EXPECT_NE(neither.out.find("holds neither what the write of"), std::string::npos) << neither.out;
  // The difference shown runs from what the write sent to what the unit holds now, so the user
  // sees what undoing would overwrite.
  EXPECT_NE(neither.err.find("localPort: 9000 -> 9100"), std::string::npos) << neither.err;
  ASSERT_TRUE(a.Barrier()) << a.LastError();
  EXPECT_TRUE(a.Received("SETS", sent).empty());
}

TEST_F(CliUndoSafety, AKeptWriteShowsWhatItSent) {
  SimUnit keeps = Unit(a);
  keeps.keepSettings = true;
  ASSERT_TRUE(a.SetUnits({keeps})) << a.LastError();
  // Status 1 because the unit answered with its old settings; the journal still has to keep what
  // was sent.
  EXPECT_EQ(Run({"set", kMac, "localPort=9000"}).status, 1);
  const CliResult history = Run({"history", kMac});
  EXPECT_NE(history.out.find("write  kept  sent: localPort: 8080 -> 9000"), std::string::npos) << history.out;
  const CliResult undo = Run({"undo", kMac, "--dry-run"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_NE(undo.out.find("holds the record of before"), std::string::npos) << undo.out;
}

// A sealed password matters only if the change touched it. After a port change `undo` can go ahead
// with the password the unit has now; after a password change it has nothing to write back.
TEST_F(CliUndoSafety, UnreadablePasswordsAreKeptWhenUntouchedAndNeverWrittenWhenChanged) {
  ASSERT_TRUE(a.SetUnits({Unit(a)})) << a.LastError();
  const Bytes original = a.Record(kMac);
  ASSERT_EQ(Run({"set", kMac, "localPort=9000"}).status, 0);
  // Sealed after the `set`, since it is that event's records that `undo` will read.
  SealPasswordsAway();
  EXPECT_EQ(Json::parse(Run({"history", "--json"}).out)["events"][0]["passwordsUnreadable"], true);

  std::size_t mark = a.Mark();
  const CliResult undo = Run({"undo", kMac, "--yes"});
  ASSERT_EQ(undo.status, 0) << undo.err;
  const auto sets = a.Received("SETS", mark);
  ASSERT_EQ(sets.size(), 1u);
  // The journal's password bytes are zero by now, so a match with the original shows that they
  // were not sent.
  EXPECT_EQ(WritableBytes(sets[0].bytes), WritableBytes(original)) << "the passwords the unit had, the port before";

  // A change of a password that cannot be read back: refused, --force too.
  ASSERT_EQ(Run({"set", kMac, "connectPassword=conn2"}).status, 0);
  SealPasswordsAway();
  mark = a.Mark();
  // --force does not help here: it can override a conflict, but it cannot supply a password nobody
  // can read.
  const CliResult refused = Run({"undo", kMac, "--yes", "--force"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("changed connectPassword, and the journal cannot read its earlier value"),
            std::string::npos)
      << refused.err;
  ASSERT_TRUE(a.Barrier()) << a.LastError();
  EXPECT_TRUE(a.Received("SETS", mark).empty());
}

TEST_F(CliUndoSafety, AChangeMadeOnTheSameMacElsewhereIsNeverUndoneHere) {
  ASSERT_TRUE(a.SetUnits({Unit(a)}) && b.SetUnits({Unit(b)})) << a.LastError() << b.LastError();
  // --host-ip picks the network, so the journal records this change as made through A's address.
  ASSERT_EQ(Run({"set", kMac, "--host-ip", a.HostIpText(), "localPort=998"}).status, 0);
  const std::size_t mark = b.Mark();
  // The MAC matches but the network does not. Even with --force, A's record must not go to B,
  // whose address and settings are its own.
  const CliResult undo = Run({"undo", kMac, "--host-ip", b.HostIpText(), "--yes", "--force"});
  EXPECT_EQ(undo.status, 1);
  EXPECT_NE(undo.err.find("was made through " + a.HostIpText()), std::string::npos) << undo.err;
  ASSERT_TRUE(b.Barrier()) << b.LastError();
  EXPECT_TRUE(b.Received("SETS", mark).empty()) << "unit A's record written into unit B";
  EXPECT_EQ(Port(b), 8080);
}

TEST_F(CliUndoSafety, AResetWhoseRecordBeforeIsUnknownIsNamedAndNotSkipped) {
  SimUnit guarded = Unit(a);
  // With a password set, a search without it does not find the unit; the reset below uses this to
  // leave the record before it unknown.
  guarded.password = "pw";
  ASSERT_TRUE(a.SetUnits({guarded})) << a.LastError();
  ASSERT_EQ(Run({"set", kMac, "--password", "pw", "localPort=9000"}).status, 0);
  ASSERT_EQ(Run({"reset", kMac, "--yes"}).status, 0);  // without the password: the search does not hear it

  const CliResult history = Run({"history", kMac});
  EXPECT_NE(history.out.find("reset  done  every setting to its factory value; the record before it is unknown: "
                             "the search did not hear the unit"),
            std::string::npos)
      << history.out;
  const std::size_t mark = a.Mark();
  // The older write of port 9000 is still in the journal, but `undo` must stop at the reset rather
  // than pass over it and undo that write instead.
  const CliResult undo = Run({"undo", kMac, "--password", "pw", "--yes", "--force"});
  EXPECT_EQ(undo.status, 1);
  EXPECT_NE(undo.err.find("cannot be undone: the record before it is unknown"), std::string::npos) << undo.err;
  ASSERT_TRUE(a.Barrier()) << a.LastError();
  EXPECT_TRUE(a.Received("SETS", mark).empty());
}

TEST_F(CliUndoSafety, UndoAfterAResetNeverOverwritesALaterChangeUnasked) {
  ASSERT_TRUE(a.SetUnits({Unit(a)})) << a.LastError();
  ASSERT_EQ(Run({"set", kMac, "localPort=9000"}).status, 0);
  // The record just before the reset, with port 9000, is what undoing the reset should bring back,
  // not the 8080 from before the first `set`.
  const Bytes configured = a.Record(kMac);
  ASSERT_EQ(Run({"reset", kMac, "--yes"}).status, 0);
  ASSERT_EQ(Run({"set", kMac, "--no-journal", "localPort=9100"}).status, 0);  // another computer's change

  const std::size_t mark = a.Mark();
  const CliResult refused = Run({"undo", kMac, "--yes"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
  // Here the difference runs from what the unit holds to what `undo` would write: 9100 would be
  // lost to 9000.
  EXPECT_NE(refused.err.find("localPort: 9100 -> 9000"), std::string::npos) << "what may be lost: " << refused.err;
  ASSERT_TRUE(a.Barrier()) << a.LastError();
  EXPECT_TRUE(a.Received("SETS", mark).empty());

  const CliResult forced = Run({"undo", kMac, "--yes", "--force"});
  ASSERT_EQ(forced.status, 0) << forced.err;
  // With --force the later 9100 is given up and the writable bytes match those from before the
  // reset.
  EXPECT_EQ(WritableBytes(a.Record(kMac)), WritableBytes(configured));
}

}  // namespace
