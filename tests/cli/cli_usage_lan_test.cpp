// What a technician types and reads: the MAC in any common form as the
// operand, mistyped options and fields answered with the closest, every bad
// value listed at once, what changed instead of the whole record, nothing
// sent when nothing changes, warnings for unusual addresses, hints when
// nothing answers, and one JSON shape for a field everywhere. Run as
// programs inside scripts/lan.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "protocol/device_config_block.h"
#include "tests/cli/cli_process.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::SimNetwork;
using Json = nlohmann::json;

// kMac is what the tests type and kShown is how the CLI prints the same address; comparing output
// with kMac would fail on the letter case.
constexpr char kMac[] = "02:00:00:00:0a:01";
constexpr char kShown[] = "02:00:00:00:0A:01";

// One unit with localPort 8080 is set up afresh for each test. Tests of refusals take a mark, run
// the CLI and then ask Sent for zero, since a refusal must be shown by the absence of traffic and
// not only by its message.
class CliUsage : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(net.Available()) << "run inside scripts/lan";
    ASSERT_TRUE(net.SetUnits({{.mac = kMac, .ip = net.UnitIp(0), .fields = {{"localPort", "8080"}}}}))
        << net.LastError();
  }
  // The datagrams with `tag` the sim took since `mark`, after a barrier.
  std::size_t Sent(const char* tag, std::size_t mark) {
    // A fatal assertion cannot be used in a function that returns a value, so a failed barrier is
    // recorded here and the count is still returned.
    EXPECT_TRUE(net.Barrier()) << net.LastError();
    return net.Received(tag, mark).size();
  }
  SimNetwork net{'A'};
};

// Parses without exceptions: bad output records a failure that shows both streams, and the test
// goes on with a discarded value.
Json ParsedOut(const CliResult& r) {
  const Json j = Json::parse(r.out, nullptr, false);
  EXPECT_FALSE(j.is_discarded()) << r.out << r.err;
  return j;
}

TEST_F(CliUsage, TheMacIsTakenAsTheOperandInEveryCommonFormAndAsOption) {
  const char* forms[] = {"02:00:00:00:0a:01", "02-00-00-00-0A-01", "02000000 0a01", "0200.0000.0a01",
                         "  0200.0000.0A01 ", "020000000a01"};
  for (const char* form : forms) {
    // The one form that must fail has a space between its digits. Spaces around the address are
    // accepted, as the form with leading and trailing ones shows.
    const bool good = std::string(form) != "02000000 0a01";
    const CliResult get = RunCli({"get", form, "--json"});
    EXPECT_EQ(get.status, good ? 0 : 2) << form << ": " << get.err;
    if (good) EXPECT_EQ(ParsedOut(get)["unit"]["mac"], kShown) << form;
  }
  // Operand or option, before or after the rest, for each command that
  // names a unit; these refusals come before anything is sent.
  const std::size_t mark = net.Mark();
  // Each `said` need only occur somewhere in stderr. In the `port=1` row the first operand is
  // taken as the MAC, so that is what gets reported. The row with a file but no unit expects the
  // missing unit to be named, although the file does not exist either.
  const struct {
    std::vector<std::string> args;
    const char* said;
  } refusals[] = {
      {{"set", "0200.0000.0a01", "noSuchField=1"}, "noSuchField: no such field"},
      {{"set", "noSuchField=1", "--mac", "0200.0000.0a01"}, "noSuchField: no such field"},
      {{"set", "port=1"}, "\"port=1\" is not a MAC address"},
      {{"firmware", "0200.0000.0a01", "/nonexistent/ln48R_x.bin"}, "/nonexistent/ln48R_x.bin"},
      {{"firmware", "/nonexistent/ln48R_x.bin", "--mac", kMac}, "/nonexistent/ln48R_x.bin"},
      {{"firmware", "/nonexistent/ln48R_x.bin"}, "name the units: the unit's MAC before FILE, --mac MAC"},
      {{"firmware", "0200.0000.0a01", "/nonexistent/ln48R_x.bin", "--all"}, "name no MAC beside it"},
      {{"monitor"}, "mac"},
  };
  for (const auto& r : refusals) {
    const CliResult refused = RunCli(r.args);
    EXPECT_EQ(refused.status, 2) << r.args[1];
    EXPECT_NE(refused.err.find(r.said), std::string::npos) << refused.err;
  }
  // The mark was taken before the loop, so this single check covers all the refusals.
  EXPECT_EQ(Sent("", mark), 0u);
}

TEST_F(CliUsage, VerboseTracesTheExchangesOnStderrAsTheEnvironmentSwitchDoes) {
  // The switch is tried in its short form before the command and in its long form after the
  // operand.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-v", "get", kMac, "--json"},
                                               std::vector<std::string>{"get", kMac, "--verbose", "--json"}}) {
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("NIC IP Address [" + net.HostIpText() + "]"), std::string::npos) << r.err;
    EXPECT_EQ(ParsedOut(r)["unit"]["mac"], kShown);  // stdout keeps its one object
  }
  const CliResult quiet = RunCli({"get", kMac, "--json"});
  // Without the switch stderr must be completely empty, so a stray trace line in an ordinary run
  // fails here.
  EXPECT_EQ(quiet.err, "");
}

TEST_F(CliUsage, AMistypedOptionIsAnsweredWithTheClosestOneAndNothingIsSent) {
  const std::size_t mark = net.Mark();
  // In the last case the expected text ends in a newline right after the option name, which rules
  // out a suggestion when nothing known is close.
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"get", "--mca", kMac}, "unknown option --mca (did you mean --mac?)"},
      {{"set", kMac, "--dryrun", "port=1"}, "unknown option --dryrun (did you mean --dry-run?)"},
      {{"reset", kMac, "--yse"}, "unknown option --yse (did you mean --yes?)"},
      {{"search", "--frobnicate"}, "unknown option --frobnicate\n"},
  };
  for (const auto& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, 2) << c.args[1];
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
  EXPECT_EQ(Sent("", mark), 0u);
}

TEST_F(CliUsage, SetListsEveryProblemAtOnceAndSendsNothing) {
  const std::size_t mark = net.Mark();
  // Five of the six edits are bad. PORT=9000 is good and must not be counted, yet it must not be
  // sent on its own either. The short names are reported under the field's own name: IP as
  // localIp, baud as baudCode.
  const CliResult r = RunCli({"set", kMac, "IP=300.1.1.1", "baud=7", "ipAdress=10.0.0.1", "macAdress=1", "nonsense",
                              "PORT=9000", "--json"});
  EXPECT_EQ(r.status, 2);
  const Json j = ParsedOut(r);
  EXPECT_EQ(j["error"], "set refused, nothing sent: 5 problems");
  const std::vector<std::string> problems = j["problems"];
  ASSERT_EQ(problems.size(), 5u) << r.out;
  const char* expected[] = {"ipAdress: no such field (did you mean localIp?)", "macAdress: no such field;",
                            "\"nonsense\" is not FIELD=VALUE", "localIp: \"300.1.1.1\"", "baudCode: \"7\""};
  // Each expected text may turn up in any entry, so the order of the problems is left open; the
  // count above rules out extra ones.
  for (const char* e : expected) {
    bool listed = false;
    for (const std::string& p : problems) listed = listed || p.find(e) != std::string::npos;
    EXPECT_TRUE(listed) << e << " in " << r.out;
  }
  EXPECT_EQ(Sent("", mark), 0u);
}

TEST_F(CliUsage, SetPrintsWhatChangesAndSendsNothingWhenNothingDoes) {
  const std::size_t mark = net.Mark();
  // SetUp gave the unit port 8080, so this edit asks for what is already there. Field names are
  // written in another case on purpose.
  const CliResult same = RunCli({"set", kMac, "Port=8080", "DHCP=off"});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_NE(same.out.find("nothing to change on 02:00:00:00:0A:01"), std::string::npos) << same.out;
  // Only settings writes are counted, because the CLI may exchange other datagrams to learn what
  // the unit holds.
  EXPECT_EQ(Sent("SETS", mark), 0u);

  const CliResult changed = RunCli({"set", kMac, "port=9000", "baud=115200", "--json"});
  EXPECT_EQ(changed.status, 0) << changed.err;
  // The array is compared with its order, which is that of the edits. The raw string needs the
  // delimiter j: the text contains a closing parenthesis followed by a quote, as in "244 (9600)",
  // which would end a plain raw string.
  EXPECT_EQ(ParsedOut(changed)["changes"],
            Json::parse(R"j([{"field":"localPort","old":"8080","new":"9000"},
                             {"field":"baudCode","old":"244 (9600)","new":"255 (115200)"}])j"));
  // Counted from the same mark as before, so one write is the total for both runs.
  EXPECT_EQ(Sent("SETS", mark), 1u);
  Bytes record = net.Record(kMac);
  EXPECT_EQ(DeviceConfigBlock(record.data()).Word(rec::kLocalPort), 9000);
}

TEST_F(CliUsage, UnusualAddressesAreWrittenWithAWarning) {
  const std::string subnet = net.UnitIp(0).substr(0, net.UnitIp(0).rfind('.'));
  const struct {
    std::vector<std::string> edits;
    const char* warning;  // nullptr: none
  } cases[] = {
      {{"mask=255.0.255.0"}, "subnetMask 255.0.255.0 is not a contiguous mask"},
      {{"gateway=203.0.113.1"}, "gateway 203.0.113.1 is outside the unit's subnet"},
      {{"gateway=" + subnet + ".254"}, nullptr},
  };
  for (const auto& c : cases) {
    // A dry run leaves the unit as it was, so no case sees the edits of the one before, and it
    // shows that warnings come without a write.
    std::vector<std::string> args{"set", kMac, "--dry-run"};
    args.insert(args.end(), c.edits.begin(), c.edits.end());
    const CliResult r = RunCli(args);
    // A warning does not change the status.
    EXPECT_EQ(r.status, 0) << r.err;
    if (c.warning) EXPECT_NE(r.err.find("warning: 02:00:00:00:0A:01: " + std::string(c.warning)), std::string::npos)
        << r.err;
    else EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
  }
  // A clone into another subnet keeps the source's gateway: said too.
  const std::string backup = "/tmp/ln48r-" + std::to_string(getpid()) + "-clone.json";
  // The backup holds a gateway and a port but no address, so the foreign gateway meets the subnet
  // of the unit being set.
  std::ofstream(backup) << R"({"unit":{"fields":{"gateway":"198.51.100.1","localPort":8080}}})";
  const CliResult clone = RunCli({"set", kMac, "--from", backup, "--clone", "--json"});
  // Removed before the assertions, since a failing ASSERT leaves the test at once and would leave
  // the file behind.
  std::remove(backup.c_str());
  EXPECT_EQ(clone.status, 0) << clone.out;
  const Json j = ParsedOut(clone);
  ASSERT_TRUE(j["warnings"].is_array()) << clone.out;
  EXPECT_NE(j["warnings"][0].get<std::string>().find("gateway 198.51.100.1 is outside"), std::string::npos);
}

TEST_F(CliUsage, WhenNothingAnswersTheHintNamesWhichPasswordWasUsedNeverThePassword) {
  const CliResult none = RunCli({"search", "--quick", "--password", "s3cret"});
  // Finding nothing is a valid answer for `search`, so it ends with 0, while `get` of a unit that
  // does not answer ends with 1 below.
  EXPECT_EQ(none.status, 0);
  EXPECT_NE(none.out.find("no units found (units with another search password stay silent; this search used the "
                          "password given with --password)"),
            std::string::npos)
      << none.out;
  // Both processes are started before either is waited for, so their searches for a unit that is
  // not there run side by side.
  CliProcess fromEnvironment({"get", "02:00:00:00:0b:09"}, {"LN48R_PASSWORD=s3cret"});
  CliProcess empty({"get", "02:00:00:00:0b:09"});
  EXPECT_EQ(fromEnvironment.Wait(), 1);
  EXPECT_EQ(empty.Wait(), 1);
  EXPECT_NE(fromEnvironment.Err().find("this search used the password saved in LN48R_PASSWORD"), std::string::npos)
      << fromEnvironment.Err();
  EXPECT_NE(empty.Err().find("this search used the empty password"), std::string::npos) << empty.Err();
  // Both output streams are searched, as the password must not slip out through the one the hint
  // is not on. The run with the empty password has nothing to look for.
  for (const std::string& said : {none.out + none.err, fromEnvironment.Err() + fromEnvironment.Out()})
    EXPECT_EQ(said.find("s3cret"), std::string::npos) << said;
}

TEST_F(CliUsage, InventoryJsonGivesEachFieldInGetsShape) {
  const CliResult inventory = RunCli({"--json", "inventory"});  // --json before the command
  ASSERT_EQ(inventory.status, 0) << inventory.err;
  const CliResult get = RunCli({"get", kMac, "--json"});
  ASSERT_EQ(get.status, 0) << get.err;
  const Json listed = ParsedOut(inventory)["units"][0]["fields"];
  const Json unit = ParsedOut(get)["unit"]["fields"];
  ASSERT_TRUE(listed.is_object() && !listed.empty()) << inventory.out;
  // The loop goes over what `inventory` lists, so `get` may show more fields, but a listed one
  // must be equal in value and in JSON type.
  for (const auto& [name, value] : listed.items()) EXPECT_EQ(value, unit[name]) << name;
  // Numbers, booleans and {value, name}: never the text of the table.
  EXPECT_EQ(listed["localPort"], 8080);
  EXPECT_TRUE(listed["dhcp"].is_boolean()) << listed["dhcp"];
  // A coded field is an object that carries the raw number and its readable name, so a reader of
  // the JSON need not split a text such as "255 (115200)".
  EXPECT_TRUE(listed["baudCode"]["value"].is_number() && listed["baudCode"]["name"].is_string()) << listed["baudCode"];

  // Usage errors of the JSON forms are the one JSON object too.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"inventory", "--format", "json", "--bogus"},
                                                std::vector<std::string>{"--json", "inventory", "--format", "xml"}}) {
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 2);
    const Json j = ParsedOut(r);
    EXPECT_TRUE(j["result"].is_null() && j["error"].is_string()) << r.out;
  }
}

}  // namespace
