// A change that came in while `apply` or `undo` waited at its question (made
// at the sim, as the desktop tool or another computer would make it, neither
// of which takes ln48r's unit lock): apply writes only its own fields on top
// of it, undo refuses and sends nothing. Run inside scripts/lan.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "protocol/device_config_block.h"
#include "protocol/record_fields.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/state_folder.h"
#include "tests/cli/cli_terminal.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;
using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr char kMac[] = "02:00:00:00:0f:01";

// One simulated network and one state folder per test. The `ln48r` processes of a test all get the
// same Env(), because `undo` has to take back what an earlier `set` or `apply` process did.
class CliRecheck : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(net.Available()) << "run inside scripts/lan";
    state = ln48r::test::TestStateFolder("ln48r-recheck");
  }
  void TearDown() override { fs::remove_all(state); }

  // MAC and address are the same in each description, so SetUnits with other values changes this
  // unit's record and adds no second unit. Both fields are always stated: a description meant to
  // leave a written port alone has to name that port.
  SimUnit Unit(const std::string& port, const std::string& parity) const {
    return {.mac = kMac, .ip = net.UnitIp(0), .fields = {{"localPort", port}, {"parity", parity}}};
  }
  // The unit from its factory record again (a description the sim plays
  // already keeps the record it holds).
  bool Fresh() { return net.SetUnits({}) && net.SetUnits({Unit("8080", "0")}); }
  std::vector<std::string> Env() const { return {ln48r::test::StateEnv(state)}; }
  // Reads the record the sim holds, not what `ln48r` reports. One shorter than kRecordSize gives
  // {-1, -1}, a pair no test expects, so the comparison fails and no field is read past the end of
  // the data.
  std::pair<int, int> PortAndParity() const {
    Bytes record = net.Record(kMac);
    if (record.size() < rec::kRecordSize) return {-1, -1};
    DeviceConfigBlock block(record.data());
    return {block.Word(rec::kLocalPort), block.Byte(rec::kParity)};
  }

  SimNetwork net{'A'};
  fs::path state;
};

TEST_F(CliRecheck, ApplyWritesOnlyItsFieldsOnTopOfAChangeMadeWhileItsQuestionWaited) {
  const std::string plan =
      (fs::temp_directory_path() / ("ln48r-recheck-" + std::to_string(getpid()) + ".csv")).string();
  // The temporary stream closes at the end of this statement, so the whole plan is in the file
  // before `apply` opens it.
  std::ofstream(plan) << "mac,localPort\n" << kMac << ",9000\n";
  struct Case {
    bool changed, json;
  };
  // The text output has only a changed case, because its branch below expects the sentence about
  // the change without looking at c.changed. An unchanged text case would need a condition there.
  for (const Case c : {Case{false, true}, Case{true, true}, Case{true, false}}) {
    SCOPED_TRACE(std::string(c.changed ? "changed meanwhile" : "not changed") + (c.json ? ", --json" : ", text"));
    ASSERT_TRUE(Fresh()) << net.LastError();
    const std::size_t mark = net.Mark();
    std::vector<std::string> args{"apply", plan, "--password", ""};
    if (c.json) args.push_back("--json");
    TerminalCli apply(args, 80, 24, Env());
    // Once the question shows, `apply` has its picture of the unit. A change made any earlier
    // could simply become the value it starts from.
    ASSERT_TRUE(apply.WaitFor("[y/N]")) << apply.Screen();
    if (c.changed) ASSERT_TRUE(net.SetUnits({Unit("8080", "2")})) << net.LastError();
    apply.Type("y\n");
    ASSERT_EQ(apply.Wait(), 0) << apply.Screen() << apply.Out();
    // The other change kept, the plan's field written.
    EXPECT_EQ(PortAndParity(), std::make_pair(9000, c.changed ? 2 : 0));
    ASSERT_TRUE(net.Barrier()) << net.LastError();
    // One write in each case: the mark was set before `apply` started, so a second SETS, sent to
    // correct the first, would be counted too.
    EXPECT_EQ(net.Received("SETS", mark).size(), 1u);
    if (c.json) {
      const Json unit = Json::parse(apply.Out())["units"][0];
      EXPECT_EQ(unit["status"], "written") << unit;
      ASSERT_EQ(unit.contains("changedMeanwhile"), c.changed) << unit;
      if (c.changed)
        EXPECT_EQ(unit["changedMeanwhile"],
                  Json::parse(R"j([{"field":"parity","then":"0 (none)","now":"2 (even)"}])j"));
    } else {
      const std::string named = "was changed while the question waited (then -> now: parity: 0 (none) -> 2 (even))";
      EXPECT_NE(apply.Screen().find(named), std::string::npos) << apply.Screen();
    }
  }
  std::remove(plan.c_str());
}

TEST_F(CliRecheck, UndoSendsNothingWhenTheUnitChangedWhileItsQuestionWaited) {
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed meanwhile" : "not changed");
    ASSERT_TRUE(Fresh()) << net.LastError();
    CliProcess set({"set", kMac, "localPort=9000"}, Env());
    ASSERT_EQ(set.Wait(), 0) << set.Err();
    TerminalCli undo({"undo", kMac, "--password", ""}, 80, 24, Env());
    ASSERT_TRUE(undo.WaitFor("[y/N]")) << undo.Screen();
    if (changed) ASSERT_TRUE(net.SetUnits({Unit("9000", "2")})) << net.LastError();
    // Marked after `set` has ended and the change is made, since the SETS of `set` would otherwise
    // count as one sent by `undo`.
    const std::size_t mark = net.Mark();
    undo.Type("y\n");
    ASSERT_EQ(undo.Wait(), changed ? 1 : 0) << undo.Screen();
    ASSERT_TRUE(net.Barrier()) << net.LastError();
    EXPECT_EQ(net.Received("SETS", mark).size(), changed ? 0u : 1u);
    // A refused undo leaves both the port 9000 from `set` and the parity 2 from outside; an
    // accepted one brings back 8080 and 0.
    EXPECT_EQ(PortAndParity(), changed ? std::make_pair(9000, 2) : std::make_pair(8080, 0));
    const std::string named = "changed while the question waited (then -> now):\r\n  parity: 0 (none) -> 2 (even)";
    if (changed)
      EXPECT_NE(undo.Screen().find(named), std::string::npos) << undo.Screen();
  }
}

// Each unit of a run is searched for again after the question: one changed
// meanwhile is skipped and named, the other taken back.
TEST_F(CliRecheck, UndoOfARunSkipsAUnitChangedWhileItsQuestionWaited) {
  const std::string other = "02:00:00:00:0f:02";
  const auto units = [&](const std::string& port, const std::string& otherPort, const std::string& otherParity) {
    return std::vector<SimUnit>{Unit(port, "0"),
                                {.mac = other, .ip = net.UnitIp(1),
                                 .fields = {{"localPort", otherPort}, {"parity", otherParity}}}};
  };
  // Fresh() would load only the first unit, so the same clearing and loading is done here with
  // both.
  ASSERT_TRUE(net.SetUnits({}) && net.SetUnits(units("8080", "8080", "0"))) << net.LastError();
  const std::string plan =
      (fs::temp_directory_path() / ("ln48r-recheck-run-" + std::to_string(getpid()) + ".csv")).string();
  std::ofstream(plan) << "mac,localPort\n" << kMac << ",9000\n" << other << ",9001\n";
  CliProcess apply({"apply", plan, "--json"}, Env());
  ASSERT_EQ(apply.Wait(), 0) << apply.Err();
  std::remove(plan.c_str());
  const std::string run = Json::parse(apply.Out())["run"].get<std::string>();

  TerminalCli undo({"undo", "--apply", run, "--password", ""}, 80, 24, Env());
  ASSERT_TRUE(undo.WaitFor("[y/N]")) << undo.Screen();
  // The other unit's parity changes meanwhile; the first unit stays as the run left it.
  ASSERT_TRUE(net.SetUnits(units("9000", "9001", "2"))) << net.LastError();
  const std::size_t mark = net.Mark();
  undo.Type("y\n");
  // One skipped unit is enough for exit status 1, although the other was taken back.
  ASSERT_EQ(undo.Wait(), 1) << undo.Screen();
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  const auto sets = net.Received("SETS", mark);
  ASSERT_EQ(sets.size(), 1u);
  // The packet is indexed with the record's own offset. The sixth MAC byte is 01 for kMac and 02
  // for the other unit, and at() throws on a packet too short to hold it.
  EXPECT_EQ(sets[0].bytes.at(rec::kMacAddress.offset + 5), 0x01) << "only the unit not changed meanwhile";
  EXPECT_EQ(PortAndParity(), std::make_pair(8080, 0));
  EXPECT_NE(undo.Out().find("02:00:00:00:0F:02  skipped: changed while the question waited (then -> now: parity"),
            std::string::npos)
      << undo.Out();
}

}  // namespace
