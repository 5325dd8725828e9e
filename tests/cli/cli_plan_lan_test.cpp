// `ln48r inventory` and `ln48r apply` run as programs inside scripts/lan,
// with units on both networks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "platform/handles.h"
#include "protocol/device_config_block.h"
#include "protocol/discovery.h"
#include "protocol/exchange_socket.h"
#include "tests/cli/cli_process.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::SimNetwork;
using Json = nlohmann::json;

// X and Y on network A, Z and W on network B; M is on neither.
constexpr char kMacX[] = "02:00:00:00:0a:01";
constexpr char kMacY[] = "02:00:00:00:0a:02";
constexpr char kMacZ[] = "02:00:00:00:0b:01";
constexpr char kMacW[] = "02:00:00:00:0b:02";
constexpr char kMacM[] = "02:00:00:00:0c:01";

// Writes the text to a file named after this process and returns its path. The stream is a
// temporary, so it is flushed and closed before the return and the child reads a complete file.
// The caller removes it.
std::string TempFile(const std::string& name, const std::string& text) {
  const std::string path = "/tmp/ln48r-" + std::to_string(getpid()) + "-" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Puts two units on each network and gives the tests two ways to see what a run did: the records
// the units hold afterwards, and the requests each sim received since a mark. The two networks
// keep separate marks, so a test takes one from each before the run.
class CliPlan : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(a.Available()) << "run inside scripts/lan";
    SetUnits({});
  }
  // Every unit from its factory record (an earlier test's writes undone); X
  // may be given a fault; W holds a parity code no page offers.
  void SetUnits(const ln48r::test::SimUnit& xFault) {
    ASSERT_TRUE(a.SetUnits({}) && b.SetUnits({})) << a.LastError() << b.LastError();
    // The caller's unit is copied and then given X's MAC, address and port, so only its other
    // members, such as keepSettings, have an effect. The port 8080 is the old value that the
    // change reports below are checked for.
    ln48r::test::SimUnit x = xFault;
    x.mac = kMacX;
    x.ip = a.UnitIp(0);
    x.fields = {{"localPort", "8080"}};
    ASSERT_TRUE(a.SetUnits({x, {.mac = kMacY, .ip = a.UnitIp(1)}})) << a.LastError();
    // Z's version is what the inventory test looks for as "2.1" in its row.
    ASSERT_TRUE(b.SetUnits({{.mac = kMacZ, .ip = b.UnitIp(0), .fwMajor = 2, .fwMinor = 1},
                            {.mac = kMacW, .ip = b.UnitIp(1), .fields = {{"parity", "7"}}}}))
        << b.LastError();
  }
  // Whole records are returned, not chosen fields, so that comparing two of these maps also shows
  // a change to a field that nobody asked for.
  std::map<std::string, Bytes> Records() const {
    return {{kMacX, a.Record(kMacX)}, {kMacY, a.Record(kMacY)}, {kMacZ, b.Record(kMacZ)}, {kMacW, b.Record(kMacW)}};
  }
  std::size_t SetsSince(std::size_t markA, std::size_t markB) const {
    return a.Received("SETS", markA).size() + b.Received("SETS", markB).size();
  }
  SimNetwork a{'A'};
  SimNetwork b{'B'};
};

// The block works on the bytes of the record it is given, so a Set call on the returned object
// changes that record itself. The record has to outlive the block, which is why callers keep it in
// a named variable or a map.
DeviceConfigBlock Config(Bytes& record) { return DeviceConfigBlock(record.data()); }

Ipv4 IpOf(const std::string& text) {
  unsigned b[4] = {};
  std::sscanf(text.c_str(), "%u.%u.%u.%u", &b[0], &b[1], &b[2], &b[3]);
  return {static_cast<std::uint8_t>(b[0]), static_cast<std::uint8_t>(b[1]), static_cast<std::uint8_t>(b[2]),
          static_cast<std::uint8_t>(b[3])};
}

TEST_F(CliPlan, APlanOfThreeUnitsOnTwoNetworksChangesExactlyThoseFieldsAfterOneSearch) {
  // The expected state starts as a copy of what the units hold now and gets just the planned
  // changes. Comparing it with the records after the run therefore checks the changed fields and
  // that all the others stayed as they were.
  auto expected = Records();
  Config(expected[kMacX]).SetWord(rec::kLocalPort, 9000);
  Config(expected[kMacX]).SetByte(rec::kParity, 2);
  Config(expected[kMacY]).SetIp(rec::kLocalIp, IpOf(a.UnitIp(5)));
  // The record holds codes, not the text of the plan: 115200 is stored as 0xFF, "even" as 2 and
  // "on" as 1. Empty cells in the plan have no counterpart here because they leave their field
  // alone.
  Config(expected[kMacZ]).SetByte(rec::kBaudCode, 0xFF);
  Config(expected[kMacZ]).SetByte(rec::kDhcp, 1);
  // Quoted cells, a cell with a comma, CRLF and LF line ends and any MAC form.
  const std::string plan = TempFile("three.csv",
                                    "mac,localPort,parity,\"localIp\",baudCode,dhcp,domainName\r\n"
                                    "02:00:00:00:0A:01,9000,even,,,,\r\n"
                                    "02-00-00-00-0a-02,,,\"" + a.UnitIp(5) + "\",,,\n"
                                    "02000000" "0b01,,,,115200,on,\n");
  const std::size_t markA = a.Mark(), markB = b.Mark();
  const CliResult r = RunCli({"apply", plan});
  std::remove(plan.c_str());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("02:00:00:00:0A:01 (line 2): written\n  localPort: 8080 -> 9000\n  parity: 0 (none) -> 2 (even)\n"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3 units: 3 written, 0 kept, 0 unchanged, 0 not found, 0 failed\n"), std::string::npos) << r.out;
  EXPECT_EQ(Records(), expected);
  // Five fields change in all, two on X, one on Y and two on Z, but each unit gets a single write
  // that carries its whole change.
  EXPECT_EQ(SetsSince(markA, markB), 3u);
  // One search: every request of each network from one socket, no more
  // rounds than one search sends, and it ended before its last round.
  for (const SimNetwork* net : {&a, &b}) {
    const auto fond = net->Received("FOND", net == &a ? markA : markB);
    ASSERT_FALSE(fond.empty());
    EXPECT_LT(fond.size(), static_cast<std::size_t>(kSearchTries));
    std::set<std::string> senders;
    for (const auto& d : fond) senders.insert(d.from);
    EXPECT_EQ(senders.size(), 1u);
  }
}

TEST_F(CliPlan, AUnitMissingFromTheLanIsReportedAndTheOthersWritten) {
  // The values come as a number, as text, as true and as null, and the plan has to be accepted
  // with all of them. The missing unit stands in the middle, so the test also shows that the one
  // after it is still written.
  const std::string plan = TempFile("missing.json", R"({"units":[
      {"mac":")" + std::string(kMacX) + R"(","fields":{"localPort":9001}},
      {"mac":")" + std::string(kMacM) + R"(","fields":{"localPort":"9002"}},
      {"mac":")" + std::string(kMacZ) + R"(","fields":{"serverPort":4000,"dhcp":true,"opMode":null}}]})");
  const CliResult r = RunCli({"apply", plan, "--json"});
  std::remove(plan.c_str());
  EXPECT_EQ(r.status, 1) << r.err;
  const Json j = Json::parse(r.out, nullptr, false);
  ASSERT_TRUE(j.is_object()) << r.out;
  EXPECT_EQ(j["result"], -1);
  EXPECT_NE(j["error"].get<std::string>().find("1 not found"), std::string::npos) << r.out;
  ASSERT_EQ(j["units"].size(), 3u) << r.out;
  EXPECT_EQ(j["units"][0]["status"], "written");
  EXPECT_EQ(j["units"][1]["status"], "not found");
  // A JSON plan has no useful line numbers, so a unit is named by its place in the list, counted
  // from 1.
  EXPECT_EQ(j["units"][1]["where"], "unit 2");
  EXPECT_EQ(j["units"][2]["status"], "written");
  EXPECT_EQ(j["summary"], Json::parse(R"({"written":2,"kept":0,"unchanged":0,"notFound":1,"failed":0,"notWritten":0})"));
  Bytes x = a.Record(kMacX), z = b.Record(kMacZ);
  EXPECT_EQ(Config(x).Word(rec::kLocalPort), 9001);
  EXPECT_EQ(Config(z).Word(rec::kServerPort), 4000);
  EXPECT_EQ(Config(z).Byte(rec::kDhcp), 1);
}

TEST_F(CliPlan, AUnitThatKeepsItsSettingsIsReportedKeptNotWritten) {
  // X accepts the write but goes on holding its old values, while Y behaves normally.
  SetUnits({.keepSettings = true});
  const std::string plan = TempFile("kept.csv", "mac,localPort\n" + std::string(kMacX) + ",9000\n" +
                                                    std::string(kMacY) + ",9001\n");
  const CliResult r = RunCli({"apply", plan});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // The plan is applied a second time for the JSON form. X still holds 8080 and is reported kept
  // again, but Y already has 9001 from the first run, so only the kept count of this summary is
  // checked.
  const CliResult j = RunCli({"apply", plan, "--json"});
  std::remove(plan.c_str());
  EXPECT_NE(r.out.find("02:00:00:00:0A:01 (line 2): kept: the unit kept other values (sent -> now): "
                       "localPort: 9000 -> 8080\n  localPort: 8080 -> 9000\n"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("02:00:00:00:0A:02 (line 3): written\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2 units: 1 written, 1 kept, 0 unchanged, 0 not found, 0 failed\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("1 kept other values of 2 units"), std::string::npos) << r.err;

  EXPECT_EQ(j.status, 1) << j.err;
  const Json o = Json::parse(j.out, nullptr, false);
  ASSERT_TRUE(o.is_object()) << j.out;
  ASSERT_EQ(o["units"].size(), 2u) << j.out;
  EXPECT_EQ(o["units"][0]["status"], "kept");
  EXPECT_EQ(o["units"][0]["kept"], Json::parse(R"([{"field":"localPort","sent":"9000","now":"8080"}])"));
  EXPECT_EQ(o["summary"]["kept"], 1);
  Bytes x = a.Record(kMacX), y = a.Record(kMacY);
  EXPECT_EQ(Config(x).Word(rec::kLocalPort), 8080);
  EXPECT_EQ(Config(y).Word(rec::kLocalPort), 9001);
}

// The same MAC on both networks with different records: listed in both
// places, never acted on by guess; --host-ip picks one place.
TEST_F(CliPlan, AMacThatAnswersOnTwoNetworksIsListedTwiceAndNeverGuessed) {
  // Replaces the units of both networks with X alone. The two ports differ on purpose, since the
  // error expected below speaks of different settings.
  ASSERT_TRUE(a.SetUnits({{.mac = kMacX, .ip = a.UnitIp(0), .fields = {{"localPort", "8080"}}}})) << a.LastError();
  ASSERT_TRUE(b.SetUnits({{.mac = kMacX, .ip = b.UnitIp(0), .fields = {{"localPort", "9090"}}}})) << b.LastError();
  const std::string onA = "at " + a.UnitIp(0) + " through " + a.HostIpText();
  const std::string onB = "at " + b.UnitIp(0) + " through " + b.HostIpText();

  const CliResult search = RunCli({"search", "--json"});
  ASSERT_EQ(search.status, 0) << search.err;
  const Json listed = Json::parse(search.out, nullptr, false);
  ASSERT_TRUE(listed.is_object()) << search.out;
  // Both entries carry the same MAC, so the host address is the only thing collected to show that
  // each network is listed.
  std::set<std::string> hosts;
  for (const Json& u : listed["units"]) {
    EXPECT_EQ(u["mac"], "02:00:00:00:0A:01");
    EXPECT_EQ(u["duplicate"], true);
    hosts.insert(u["hostIp"].get<std::string>());
  }
  EXPECT_EQ(hosts, (std::set<std::string>{a.HostIpText(), b.HostIpText()})) << search.out;

  const std::size_t markA = a.Mark(), markB = b.Mark();
  // Taken before the commands run and compared afterwards, so that a firmware transfer started on
  // either network would show even without a FIRM request.
  const long long streamA = a.FirmwareStream(kMacX), streamB = b.FirmwareStream(kMacX);
  const std::string image = TempFile("ln48R_1.9.bin", "S334" + std::string(6000, 'F'));
  // Each command is complete and valid but for the doubled MAC, and the error text is checked
  // along with the status, so a refusal for some other reason does not pass. For `firmware` both
  // the named unit and `--all` are tried.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"set", "--mac", kMacX, "localPort=7000"},
                                               std::vector<std::string>{"get", "--mac", kMacX},
                                               std::vector<std::string>{"reset", "--yes", kMacX},
                                               std::vector<std::string>{"firmware", image, "--mac", kMacX, "--yes"},
                                               std::vector<std::string>{"firmware", image, "--all", "--yes"},
                                               std::vector<std::string>{"monitor", "--mac", kMacX}}) {
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 1) << args[0] << ": " << r.out;
    EXPECT_NE(r.err.find("answers in 2 places with different settings: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(onA), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(onB), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--host-ip"), std::string::npos) << r.err;
  }
  const std::string plan = TempFile("twice.csv", "mac,localPort\n" + std::string(kMacX) + ",7000\n");
  const CliResult apply = RunCli({"apply", plan});
  std::remove(plan.c_str());
  EXPECT_EQ(apply.status, 1);
  // For `apply` the doubled MAC is a failure of one plan line, so it is looked for in the report
  // on standard output, not on stderr as with the commands above.
  EXPECT_NE(apply.out.find("(line 2): failed: unit 02:00:00:00:0A:01 answers in 2 places"), std::string::npos)
      << apply.out;
  std::remove(image.c_str());
  ASSERT_TRUE(a.Barrier() && b.Barrier()) << a.LastError() << b.LastError();
  // These are the requests that would act on a unit. FOND is left out because the commands have to
  // search to find out that the MAC answers twice.
  for (const char* tag : {"SETS", "REST", "FIRM"}) {
    EXPECT_TRUE(a.Received(tag, markA).empty()) << tag;
    EXPECT_TRUE(b.Received(tag, markB).empty()) << tag;
  }
  EXPECT_EQ(a.FirmwareStream(kMacX), streamA);
  EXPECT_EQ(b.FirmwareStream(kMacX), streamB);

  const CliResult picked = RunCli({"set", "--mac", kMacX, "--host-ip", b.HostIpText(), "localPort=7000"});
  EXPECT_EQ(picked.status, 0) << picked.err;
  // With the host address given, only B's unit goes from 9090 to 7000; A's unit of the same MAC
  // keeps 8080.
  Bytes x = a.Record(kMacX), xb = b.Record(kMacX);
  EXPECT_EQ(Config(x).Word(rec::kLocalPort), 8080);
  EXPECT_EQ(Config(xb).Word(rec::kLocalPort), 7000);

  const std::size_t restA = a.Mark(), restB = b.Mark();
  const CliResult reset = RunCli({"reset", "--yes", "--json", "--host-ip", a.HostIpText(), kMacX});
  EXPECT_EQ(reset.status, 0) << reset.err;
  EXPECT_EQ(Json::parse(reset.out, nullptr, false)["hostIp"], a.HostIpText()) << reset.out;
  // Only B needs the barrier, as it is the network where the test claims that nothing arrived.
  ASSERT_TRUE(b.Barrier()) << b.LastError();
  EXPECT_FALSE(a.Received("REST", restA).empty());
  EXPECT_TRUE(b.Received("REST", restB).empty());
}

TEST_F(CliPlan, APlanWithAnyProblemSendsNothingAndListsEveryProblemWithItsLine) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> problems;  // each a part of one stderr line
  } cases[] = {
      {"rows.csv",
       "mac,localPort,localIp\n"
       "02:00:00:00:0a:01,9000,\n"
       "02:00:00:00:0a:02,0,\n"
       "02-00-00-00-0A-01,,\n"
       "02:00:00:00:0b:01,,192.0.2.50\n"
       "02:00:00:00:0b:02,,192.0.2.050\n"
       "nonsense,,\n"
       "02:00:00:00:0c:01,1\n",
       {"line 3: localPort: \"0\" is out of range", "line 4: 02:00:00:00:0A:01 is listed already (line 2)",
        "line 7: \"nonsense\" is not a MAC",
        "line 8: 2 cells where the header has 3"}},
      {"header.csv", "mac,baudRate,fwMajor\n02:00:00:00:0a:01,9600,1\n",
       {"line 1: baudRate: no such field (did you mean baudCode?)", "line 1: fwMajor: this field is never written"}},
      {"quote.csv", "mac,domainName\n02:00:00:00:0a:01,\"open\n", {"line 2: a quoted cell is never closed"}},
      {"bad.json", R"([{"mac":"02:00:00:00:0a:01","fields":{"parity":"mark","dhcp":[1]}},{"fields":{}}])",
       {"unit 1: parity: \"mark\" is not one of", "unit 1: dhcp: value [1]", "unit 2: no MAC address"}},
  };
  const auto before = Records();
  const std::size_t markA = a.Mark(), markB = b.Mark();
  for (const Case& c : cases) {
    const std::string path = TempFile(c.name, c.text);
    const CliResult r = RunCli({"apply", path});
    EXPECT_EQ(r.status, 2) << c.name;
    // The text stops at "problem" so that it fits both one problem and several.
    EXPECT_NE(r.err.find("plan refused, nothing sent: " + std::to_string(c.problems.size()) + " problem"),
              std::string::npos) << c.name << ": " << r.err;
    for (const std::string& p : c.problems)
      EXPECT_NE(r.err.find(path + ": " + p), std::string::npos) << c.name << ": " << p << "\n" << r.err;
    const CliResult json = RunCli({"apply", path, "--json"});
    std::remove(path.c_str());
    EXPECT_EQ(json.status, 2) << c.name;
    const Json j = Json::parse(json.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << json.out;
    // A refused plan has null here, unlike the -1 of a plan that was carried out in part.
    EXPECT_TRUE(j["result"].is_null());
    EXPECT_EQ(j["problems"].size(), c.problems.size()) << json.out;
  }
  ASSERT_TRUE(a.Barrier()) << a.LastError();
  ASSERT_TRUE(b.Barrier()) << b.LastError();
  EXPECT_TRUE(a.Received("FOND", markA).empty());
  EXPECT_TRUE(b.Received("FOND", markB).empty());
  EXPECT_EQ(Records(), before);
}

TEST_F(CliPlan, AnInventoryFedBackUnchangedWritesNothing) {
  const CliResult csv = RunCli({"inventory", "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  // The header is cut out with its line end included, so the CRLF is checked too.
  EXPECT_EQ(csv.out.substr(0, csv.out.find('\n') + 1),
            "mac,unitIp,hostIp,firmware,kind,opMode,localIp,subnetMask,gateway,localPort,serverIp,serverPort,"
            "baudCode,dataBits,parity,stopBits,flowControl,dhcp\r\n");
  EXPECT_NE(csv.out.find("02:00:00:00:0B:01," + b.UnitIp(0) + "," + b.HostIpText() + ",2.1,LN48R,TCP Server," +
                         b.UnitIp(0) + ","),
            std::string::npos) << csv.out;
  // W's parity code is one no page offers: left empty, so left as it is.
  EXPECT_NE(csv.out.find(",9600,8,,1,"), std::string::npos) << csv.out;
  const CliResult json = RunCli({"inventory", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(Json::parse(json.out)["units"].size(), 4u) << json.out;

  const auto before = Records();
  // The listing has columns beside the settings, such as hostIp and firmware, and `apply` has to
  // accept them in both formats. Exit 0 with four units unchanged shows that no value was altered
  // on its way out and back in.
  for (const auto& [name, listing] : {std::pair{"inventory.csv", csv.out}, std::pair{"inventory.json", json.out}}) {
    const std::string path = TempFile(name, listing);
    const std::size_t markA = a.Mark(), markB = b.Mark();
    const CliResult r = RunCli({"apply", path});
    std::remove(path.c_str());
    EXPECT_EQ(r.status, 0) << name << ": " << r.out << r.err;
    EXPECT_NE(r.out.find("4 units: 0 written, 0 kept, 4 unchanged, 0 not found, 0 failed"), std::string::npos) << r.out;
    EXPECT_EQ(SetsSince(markA, markB), 0u) << name;
  }
  EXPECT_EQ(Records(), before);
  // The wide table, for people, shows what W holds.
  const CliResult table = RunCli({"inventory", "--wide"});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find("opMode"), std::string::npos) << table.out;
  // The spaces around the 7 keep it from matching a digit inside an address or a port.
  EXPECT_NE(table.out.find("  7  "), std::string::npos) << table.out;
}

// Z answers on B with X's address. The listing fed back keeps that as it is:
// a warning. A plan that moves Y onto X's address is refused once the
// search has shown that it changes Y, before anything is written.
TEST_F(CliPlan, ASharedAddressIsAWarningAsItStandsAndRefusedWhereThePlanMakesIt) {
  ASSERT_TRUE(b.SetUnits({{.mac = kMacZ, .ip = a.UnitIp(0)}})) << b.LastError();
  const CliResult csv = RunCli({"inventory", "--format", "csv"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  const std::string listing = TempFile("shared.csv", csv.out);
  const std::string moving =
      TempFile("moving.csv", "mac,localIp\n" + std::string(kMacX) + ",\n" + kMacY + "," + a.UnitIp(0) + "\n");
  const auto before = Records();
  const std::size_t markA = a.Mark(), markB = b.Mark();
  const CliResult kept = RunCli({"apply", listing});
  EXPECT_EQ(kept.status, 0) << kept.out << kept.err;
  EXPECT_NE(kept.out.find("3 units: 0 written, 0 kept, 3 unchanged"), std::string::npos) << kept.out;
  EXPECT_NE(kept.err.find("ln48r: warning: " + listing + ": line "), std::string::npos) << kept.err;
  EXPECT_NE(kept.err.find(": localIp " + a.UnitIp(0) + " is shared with line "), std::string::npos) << kept.err;

  const CliResult moved = RunCli({"apply", moving, "--json"});
  std::remove(listing.c_str());
  std::remove(moving.c_str());
  // The status is the 2 of a plan refused at once, although this one was refused only after the
  // search.
  EXPECT_EQ(moved.status, 2) << moved.out << moved.err;
  const Json j = Json::parse(moved.out, nullptr, false);
  ASSERT_TRUE(j.is_object()) << moved.out;
  EXPECT_EQ(j["error"], "plan refused, nothing sent: 1 problem");
  EXPECT_EQ(j["problems"], Json::array({"line 3: localIp " + a.UnitIp(0) + " is given to another unit too (line 2)"}));
  ASSERT_TRUE(a.Barrier() && b.Barrier()) << a.LastError() << b.LastError();
  EXPECT_FALSE(a.Received("FOND", markA).empty());
  EXPECT_EQ(SetsSince(markA, markB), 0u);
  EXPECT_EQ(Records(), before);
}

TEST_F(CliPlan, DryRunShowsTheChangesAndSendsNothing) {
  // X's parity is already none, so the report may show only the port as a change. Z has nothing
  // but empty cells and counts as unchanged.
  const std::string plan = TempFile("dry.csv", "mac,localPort,parity\n02:00:00:00:0a:01,9000,none\n"
                                               "02:00:00:00:0b:01,,\n");
  const auto before = Records();
  const std::size_t markA = a.Mark(), markB = b.Mark();
  const CliResult r = RunCli({"apply", plan, "--dry-run"});
  std::remove(plan.c_str());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("02:00:00:00:0A:01 (line 2): would change\n  localPort: 8080 -> 9000\n02:00:00:00:0B:01 "
                       "(line 3): unchanged\n2 units: 1 would change, 1 unchanged, 0 not found, 0 failed\n"),
            std::string::npos) << r.out;
  EXPECT_EQ(SetsSince(markA, markB), 0u);
  EXPECT_EQ(Records(), before);
}

// `count` units on A that never answer a write, so every write under way
// waits out its answer; their plan lines set localPort=9000.
std::string SilentUnits(SimNetwork& a, int count, std::vector<ln48r::test::SimUnit>& units) {
  // Adds the units to the caller's list and returns their plan lines without a header; the caller
  // still has to hand the list to SetUnits. Addresses start at UnitIp(2) because 0 and 1 belong to
  // X and Y.
  std::string csv;
  for (int i = 0; i < count; ++i) {
    // Seventeen characters and the closing zero. The last byte is printed as two hex digits, so
    // unit 16 ends in 0D:10.
    char mac[18];
    std::snprintf(mac, sizeof mac, "02:00:00:00:0D:%02X", i);
    units.push_back({.mac = mac, .ip = a.UnitIp(2 + i), .fault = "silent", .faultOn = {"SETS"}});
    csv += std::string(mac) + ",9000\n";
  }
  return csv;
}

// The MACs the sim was sent a write for since `mark`.
std::set<std::string> WrittenMacs(const SimNetwork& net, std::size_t mark) {
  // The MAC stands in bytes 4 to 9, behind the four-byte tag. It is printed in capitals to match
  // the form in the program's reports, and the set counts a unit once even if its write was sent
  // again.
  std::set<std::string> sent;
  for (const auto& d : net.Received("SETS", mark)) {
    char mac[18];
    std::snprintf(mac, sizeof mac, "%02X:%02X:%02X:%02X:%02X:%02X", d.bytes[4], d.bytes[5], d.bytes[6], d.bytes[7],
                  d.bytes[8], d.bytes[9]);
    sent.insert(mac);
  }
  return sent;
}

// Seventeen silent units fill the 16 lanes; a stop, whatever sends it, then
// lets the writes under way end and starts no other: Y and Z, last in the
// plan, are never sent anything, and the one JSON object says so.
TEST_F(CliPlan, AStopDuringTheWritesLetsThoseUnderWayEndAndStartsNoMore) {
  const struct {
    int signal;
    const char* said;
  } stops[] = {{SIGINT, "stopped by Ctrl-C"}, {SIGTERM, "stopped by SIGTERM"}, {SIGHUP, "stopped by SIGHUP"}};
  for (const auto& stop : stops) {
    SCOPED_TRACE(stop.said);
    ASSERT_TRUE(a.SetUnits({})) << a.LastError();  // every unit from its factory record again
    std::vector<ln48r::test::SimUnit> units;
    // With Y and Z added at the end the plan has 19 units, and no silent unit can free its lane
    // quickly. Y and Z come at index 17 and 18 of the report.
    const std::string csv = "mac,localPort\n" + SilentUnits(a, 17, units);
    units.push_back({.mac = kMacY, .ip = a.UnitIp(1)});
    ASSERT_TRUE(a.SetUnits(units)) << a.LastError();
    const auto before = Records();
    const std::string plan = TempFile("stop.csv", csv + kMacY + ",9000\n" + kMacZ + ",9000\n");
    const std::size_t markA = a.Mark(), markB = b.Mark();
    CliProcess p({"apply", plan, "--json"});
    // The signal must arrive while writes are under way, so it is held back until the sim has
    // received the first one.
    ASSERT_TRUE(SimNetwork::WaitUntil([&] { return !a.Received("SETS", markA).empty(); }, std::chrono::seconds(90)));
    p.Signal(stop.signal);
    // All three signals end with 130, and the JSON checked next shows that the run finished its
    // report instead of being killed.
    ASSERT_EQ(p.Wait(std::chrono::seconds(60)), 130) << p.Err();
    std::remove(plan.c_str());
    const Json j = Json::parse(p.Out(), nullptr, false);
    ASSERT_TRUE(j.is_object()) << p.Out();
    EXPECT_EQ(j["error"].get<std::string>().rfind(std::string(stop.said) + "; written: none; not written: ", 0), 0u)
        << j["error"];
    ASSERT_EQ(j["units"].size(), 19u) << p.Out();
    // A unit was sent its write exactly when it is reported failed (no
    // answer); every other is reported not written.
    const std::set<std::string> sent = WrittenMacs(a, markA);
    EXPECT_FALSE(sent.empty());
    // How many writes had begun when the signal came varies from run to run, so the expected
    // status is taken from what the sim received. If 16 units were sent a write, 16 are failed and
    // 3 not written.
    for (const Json& u : j["units"])
      EXPECT_EQ(u["status"], sent.count(u["mac"].get<std::string>()) ? "failed" : "not written") << u.dump();
    EXPECT_EQ(j["units"][17]["status"], "not written");
    EXPECT_EQ(j["units"][18]["status"], "not written");
    EXPECT_EQ(j["summary"]["notWritten"], 19 - static_cast<int>(sent.size()));
    ASSERT_TRUE(b.Barrier()) << b.LastError();
    EXPECT_TRUE(b.Received("SETS", markB).empty());
    EXPECT_EQ(a.Record(kMacY), before.at(kMacY));
    EXPECT_EQ(b.Record(kMacZ), before.at(kMacZ));
  }
}

// `apply plan | head -1` once head has gone: Y is written, its report
// cannot be, and that ends the run as a stop: the silent units under way
// end, Z after them is never sent anything, and stderr says which were
// written and which not. The reader goes before the run starts, so the
// first report is the one that finds it gone whatever the machine's pace.
TEST_F(CliPlan, AClosedOutputDuringTheWritesIsAStopReportedOnStderr) {
  // Y comes first in the plan and is the only unit before Z that answers. Y and 15 silent units
  // fill the 16 lanes; even if the last silent unit takes the lane Y leaves, there is none free
  // for Z.
  std::vector<ln48r::test::SimUnit> units{{.mac = kMacY, .ip = a.UnitIp(1)}};
  const std::string csv = "mac,localPort\n" + std::string(kMacY) + ",9000\n" + SilentUnits(a, 16, units) + kMacZ +
                          ",9000\n";
  ASSERT_TRUE(a.SetUnits(units)) << a.LastError();
  const auto before = Records();
  const std::string plan = TempFile("closed.csv", csv);
  int ends[2];
  // O_CLOEXEC keeps the read end out of the running program. If the child held a reader itself,
  // its writes to the pipe would not fail and the run would never notice that its output was
  // closed.
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0) << std::strerror(errno);
  platform::Fd reader(ends[0]), writer(ends[1]);
  const std::size_t markA = a.Mark(), markB = b.Mark();
  CliProcess p({"apply", plan}, {}, {}, writer.get());
  writer.Reset();
  reader.Reset();
  // A closed output ends with the same status as a stop by signal.
  ASSERT_EQ(p.Wait(std::chrono::seconds(90)), 130) << p.Err();
  std::remove(plan.c_str());
  EXPECT_NE(p.Err().find("ln48r: stopped: standard output was closed; written: 02:00:00:00:0A:02; not written: "),
            std::string::npos) << p.Err();
  EXPECT_NE(p.Err().find("02:00:00:00:0B:01"), std::string::npos) << p.Err();
  // Y has its new port even though its report could not be printed, so stderr is right to list it
  // as written.
  Bytes y = a.Record(kMacY);
  EXPECT_EQ(Config(y).Word(rec::kLocalPort), 9000);
  ASSERT_TRUE(b.Barrier()) << b.LastError();
  EXPECT_TRUE(b.Received("SETS", markB).empty());
  EXPECT_EQ(b.Record(kMacZ), before.at(kMacZ));
  EXPECT_EQ(WrittenMacs(a, markA).count("02:00:00:00:0A:02"), 1u);
}

}  // namespace
