// `undo` of a change named by its id, and of a whole apply run: each unit
// checked as `undo MAC` checks it, a unit changed since skipped and named,
// the others written back. Run inside scripts/lan.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include <nlohmann/json.hpp>

#include "protocol/address_text.h"
#include "protocol/device_config_block.h"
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

// Spelled in upper-case hex because the tests compare these strings letter for letter with what
// FormatMac and the CLI's JSON return.
const std::vector<std::string> kMacs = {"02:00:00:00:0F:01", "02:00:00:00:0F:02", "02:00:00:00:0F:03"};

// The fixture gives a test three simulated units, all with localPort 8080, and a state folder that
// its CLI runs share. Commands go through Run as separate processes. Port, Written and the sim's
// records then show the outcome from the units' side, so a test does not depend on the CLI's own
// report alone.
class CliUndoTarget : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(a.Available()) << "run inside scripts/lan";
    std::vector<SimUnit> units;
    for (std::size_t i = 0; i < kMacs.size(); ++i)
      units.push_back({.mac = kMacs[i], .ip = a.UnitIp(static_cast<int>(i)), .fields = {{"localPort", "8080"}}});
    ASSERT_TRUE(a.SetUnits(units)) << a.LastError();
    state = ln48r::test::TestStateFolder("ln48r-undo-target");
  }
  void TearDown() override { fs::remove_all(state); }

  // All runs of a test get the same state folder through the environment, which is how a later
  // `undo` or `history` finds what an earlier `set` or `apply` journaled. Wait comes before Out
  // and Err are read, so the result is that of a finished process.
  CliResult Run(const std::vector<std::string>& args) {
    CliProcess p(args, {ln48r::test::StateEnv(state)});
    const int status = p.Wait();
    return {status, p.Out(), p.Err()};
  }
  int Port(const std::string& mac) const {
    Bytes record = a.Record(mac);
    // A record shorter than kRecordSize gives -1, which matches no port a test expects, so the
    // check fails instead of Word reading past the end of the buffer.
    return record.size() < rec::kRecordSize ? -1 : DeviceConfigBlock(record.data()).Word(rec::kLocalPort);
  }
  // The MACs of the units the sim was sent a settings write for since `mark`.
  std::vector<std::string> Written(std::size_t mark) const {
    std::vector<std::string> macs;
    for (const auto& sets : a.Received("SETS", mark)) {
      MacAddress mac{};
      // The unit is identified by the MAC field inside the bytes sent, so the bytes must reach at
      // least to the end of that field.
      std::copy_n(sets.bytes.begin() + rec::kMacAddress.offset, mac.size(), mac.begin());
      macs.push_back(FormatMac(mac));
    }
    return macs;
  }
  // The 8-digit ids `history` prints first on each line, oldest first.
  std::vector<std::string> HistoryIds() {
    const CliResult history = Run({"history", "--utc"});
    std::vector<std::string> ids;
    // Group 1 ties the match to the start of the text or of a line, so hex digits further along
    // are not taken for an id. The two spaces after the id are part of the pattern: if `history`
    // changed that gap, the list would come back empty.
    const std::regex line("(^|\n)([0-9a-f]{8})  ");
    for (auto m = std::sregex_iterator(history.out.begin(), history.out.end(), line); m != std::sregex_iterator(); ++m)
      ids.push_back((*m)[2]);
    return ids;
  }

  SimNetwork a{'A'};
  fs::path state;
};

// The port goes 8080, 9000, 9100 and must come back by the same steps: undoing ids[0] first is
// refused, undoing ids[1] gives 9000, and only then does ids[0] fit again and give 8080.
TEST_F(CliUndoTarget, AChangeNamedByItsIdIsTakenBackOnlyWhileTheUnitHoldsWhatItLeft) {
  const std::string& mac = kMacs[0];
  ASSERT_EQ(Run({"set", mac, "localPort=9000"}).status, 0);
  ASSERT_EQ(Run({"set", mac, "localPort=9100"}).status, 0);
  const std::vector<std::string> ids = HistoryIds();
  ASSERT_EQ(ids.size(), 2u);

  // The first change left 9000; the unit holds 9100 now: refused, nothing sent.
  std::size_t mark = a.Mark();
  const CliResult older = Run({"undo", ids[0], "--yes"});
  EXPECT_EQ(older.status, 1) << older.out;
  EXPECT_NE(older.err.find("localPort: 9000 -> 9100"), std::string::npos) << older.err;
  // The barrier has to precede the look at Written; without it an empty list could mean only that
  // a datagram had not been counted yet.
  ASSERT_TRUE(a.Barrier()) << a.LastError();
  EXPECT_TRUE(Written(mark).empty());

  // Taking the second back first makes the first one's turn come.
  ASSERT_EQ(Run({"undo", ids[1], "--yes"}).status, 0);
  EXPECT_EQ(Port(mac), 9000);
  const CliResult first = Run({"undo", ids[0], "--yes", "--json"});
  ASSERT_EQ(first.status, 0) << first.out;
  EXPECT_EQ(Port(mac), 8080);
  const Json changes = Json::parse(Run({"history", "--json"}).out)["changes"];
  // Two sets and two undos make four entries, oldest first. The refused undo adds none, and a
  // change taken back stays in the journal, with the undo pointing at it.
  ASSERT_EQ(changes.size(), 4u);
  EXPECT_EQ(Json::parse(first.out)["undoes"], changes[0]["id"]);
  EXPECT_EQ(changes[3]["undoes"], changes[0]["id"]);

  // An id no change has, and too few digits to name one.
  for (const std::string& given : {std::string("abcdef99"), ids[0].substr(0, 3)}) {
    mark = a.Mark();
    const CliResult none = Run({"undo", given, "--yes"});
    // Any non-zero status will do here, so an unknown id and a too short one are free to end with
    // different codes.
    EXPECT_NE(none.status, 0) << given;
    ASSERT_TRUE(a.Barrier()) << a.LastError();
    EXPECT_TRUE(Written(mark).empty()) << given;
  }
}

TEST_F(CliUndoTarget, AnApplyRunIsTakenBackUnitByUnitAndAUnitChangedSinceIsSkippedAndNamed) {
  const fs::path plan = state / "plan.csv";
  // The plan is written before the first CLI run of this test, so the folder is made here;
  // TearDown removes the plan along with it.
  fs::create_directories(state);
  std::ofstream(plan) << "mac,localPort\n" << kMacs[0] << ",7001\n" << kMacs[1] << ",7002\n" << kMacs[2] << ",7003\n";
  std::map<std::string, Bytes> before;
  for (const std::string& mac : kMacs) before[mac] = a.Record(mac);

  const CliResult apply = Run({"apply", plan.string(), "--yes"});
  ASSERT_EQ(apply.status, 0) << apply.err;
  std::smatch run;
  // The run's id is picked out of the hint that `apply` prints, and both undo calls pass it on as
  // run[1]. A smatch holds iterators into the searched string, so apply.out must stay alive and
  // unchanged while `run` is used.
  ASSERT_TRUE(std::regex_search(apply.out, run, std::regex("run ([0-9a-f]{8}) \\(`ln48r undo --apply"))) << apply.out;
  // Someone changes the second unit after the run.
  ASSERT_EQ(Run({"set", kMacs[1], "--no-journal", "localPort=7777"}).status, 0);
  const Bytes changedSince = a.Record(kMacs[1]);

  std::size_t mark = a.Mark();
  const CliResult dry = Run({"undo", "--apply", run[1], "--dry-run"});
  // One skipped unit is enough for status 1, in a dry run as in the real one below.
  EXPECT_EQ(dry.status, 1) << dry.out;
  EXPECT_NE(dry.out.find("3 units: 2 would be taken back, 0 unchanged, 1 skipped"), std::string::npos) << dry.out;
  ASSERT_TRUE(a.Barrier()) << a.LastError();
  EXPECT_TRUE(Written(mark).empty());

  mark = a.Mark();
  const CliResult undo = Run({"undo", "--apply", run[1], "--yes", "--json"});
  EXPECT_EQ(undo.status, 1) << undo.out;
  ASSERT_TRUE(a.Barrier()) << a.LastError();
  // The vectors are compared in order, so this also requires one write per unit, in the order of
  // the plan.
  EXPECT_EQ(Written(mark), (std::vector<std::string>{kMacs[0], kMacs[2]}));
  // Units written back are compared by their writable bytes only, while the skipped unit must
  // match its earlier record in full.
  EXPECT_EQ(WritableBytes(a.Record(kMacs[0])), WritableBytes(before[kMacs[0]]));
  EXPECT_EQ(WritableBytes(a.Record(kMacs[2])), WritableBytes(before[kMacs[2]]));
  EXPECT_EQ(a.Record(kMacs[1]), changedSince);

  const Json out = Json::parse(undo.out);
  ASSERT_EQ(out["units"].size(), 3u);
  const Json& skipped = out["units"][1];
  EXPECT_EQ(skipped["mac"], kMacs[1]);
  EXPECT_EQ(skipped["status"], "skipped");
  EXPECT_NE(skipped["why"].get<std::string>().find("changed since"), std::string::npos) << skipped;
  EXPECT_EQ(out["units"][0]["status"], "taken back");
  EXPECT_EQ(out["units"][2]["status"], "taken back");
  // The whole object is compared, so a counter added to the summary makes this fail until it is
  // listed here.
  EXPECT_EQ(out["summary"], (Json{{"takenBack", 2}, {"unchanged", 0}, {"skipped", 1}, {"failed", 0}, {"notWritten", 0}}));

  // The undo is a run of its own, journaled as taking back each change.
  std::map<std::string, Json> applied, undone;  // by MAC
  const Json history = Json::parse(Run({"history", "--json"}).out);
  // The maps are keyed by MAC, so a second change of the same sort for one unit would replace the
  // first: the sizes below count units, not journal entries. The skipped unit has no undo entry,
  // hence 3 and 2.
  for (const Json& change : history["changes"])
    (change["action"] == "undo" ? undone : applied)[change["mac"]] = change;
  ASSERT_EQ(applied.size(), 3u);
  ASSERT_EQ(undone.size(), 2u);
  for (const std::string& mac : {kMacs[0], kMacs[2]}) {
    EXPECT_EQ(undone[mac]["undoes"], applied[mac]["id"]) << mac;
    EXPECT_EQ(undone[mac]["run"], out["run"]) << mac;
    EXPECT_NE(undone[mac]["run"], applied[mac]["run"]) << mac;
  }
}

}  // namespace
