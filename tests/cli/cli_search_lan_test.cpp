// `ln48r search` run as a program inside scripts/lan.
#include <gtest/gtest.h>

#include <memory>

#include <nlohmann/json.hpp>

#include "protocol/record_fields.h"
#include "tests/cli/cli_process.h"
#include "version.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::SimNetwork;
using Json = nlohmann::json;

// Given in lower case to the sim and the commands; the letters in 0a and 0b make the upper-case
// output differ from the input.
constexpr char kMacA[] = "02:00:00:00:0a:01";
constexpr char kMacB[] = "02:00:00:00:0b:01";
// As `ln48r` prints them.
constexpr char kShownA[] = "02:00:00:00:0A:01";
constexpr char kShownB[] = "02:00:00:00:0B:01";

// Two networks with one unit each, both with the password "pw", so a search has to cover both
// networks and name that password to list two units. The units differ where tests tell them apart:
// A has a record length of 200 and the sim's own firmware number, B has firmware 2.7. The fixture
// is built anew for each test, so packets received in one are not counted in another.
class CliSearch : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(a.Available()) << "run inside scripts/lan";
    ASSERT_TRUE(a.SetUnits({{.mac = kMacA, .ip = a.UnitIp(0), .password = "pw", .recordLength = 200}}))
        << a.LastError();
    ASSERT_TRUE(b.SetUnits({{.mac = kMacB, .ip = b.UnitIp(0), .password = "pw", .fwMajor = 2, .fwMinor = 7}}))
        << b.LastError();
  }
  SimNetwork a{'A'};
  SimNetwork b{'B'};
};

TEST_F(CliSearch, UsageErrorsExitWith2AndSendNothing) {
  // The nine-character password is one longer than the eight bytes that follow FOND in a search
  // packet. The MAC addresses fail in different ways: a last pair of one digit, mixed separators,
  // eleven digits, a letter that is not hexadecimal. A wait of 3000 is refused without --quick,
  // and 100 is refused even with it.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"search", "--password", "123456789"}, {"search", "--bogus"}, {"search", "extra"}, {"frobnicate"},
           {"get"}, {"get", "--mac", "02:00:00:00:0a:1"}, {"get", "--mac", "02-00:00-00-0a-01"},
           {"get", "--mac", "0200000000a"}, {"reset", "02:00:00:00:0a:0g"}, {"set", "--mac", kMacA},
           {"help", "frobnicate"}, {"search", "--wait", "3000"}, {"search", "--quick", "--wait", "100"}, {}}) {
    const CliResult r = RunCli(args);
    // The empty argument list has no args[0] or back(), so it gets a name of its own; it is also
    // the one case answered with the usage text and not a pointer to `ln48r help`.
    const std::string named = args.empty() ? "(none)" : args[0] + " " + args.back();
    EXPECT_EQ(r.status, 2) << named;
    EXPECT_NE(r.err.find(args.empty() ? "Usage" : "ln48r help"), std::string::npos) << named << ": " << r.err;
    EXPECT_TRUE(r.out.empty()) << named;
  }
  // With --json the complaint is the one object on stdout.
  const CliResult json = RunCli({"get", "--mac", "nonsense", "--json"});
  EXPECT_EQ(json.status, 2);
  // Parsing without exceptions turns bad output into a discarded value, which is_object() rejects,
  // so the test fails with the raw text shown.
  const Json j = Json::parse(json.out, nullptr, false);
  ASSERT_TRUE(j.is_object()) << json.out;
  EXPECT_TRUE(j["result"].is_null());
  EXPECT_NE(j["error"].get<std::string>().find("not a MAC address"), std::string::npos) << json.out;
  // A mistyped command is answered with the one meant.
  EXPECT_NE(RunCli({"serach"}).err.find("did you mean search?"), std::string::npos);
  // The check comes after all the commands above, so a single FOND from any of them on network A
  // fails the test.
  ASSERT_TRUE(a.Barrier()) << a.LastError();
  EXPECT_TRUE(a.Received("FOND").empty());
}

TEST_F(CliSearch, HelpAndVersionAnswerOnStdoutWithExit0) {
  // Each text has to occur somewhere in stdout; the rest of the output is free to change. The
  // version rows join LN48R_VERSION_TEXT to its neighbours at compile time, so it must be a string
  // literal.
  struct Case {
    std::vector<std::string> args;
    std::vector<const char*> shows;
  } cases[] = {
      {{"--help"}, {"search", "firmware", "fields", "Exit status", "130"}},
      {{"-h"}, {"monitor", "reset"}},
      {{"help"}, {"get", "set"}},
      {{"help", "get"}, {"--mac", "--show-passwords", "set --from"}},
      {{"get", "--help"}, {"--mac", "--password", "--json"}},
      {{"set", "--help"}, {"--from", "--clone", "--dry-run", "baudCode", "115200 (255)", "localIp", "1..65535"}},
      {{"reset", "--help"}, {"--yes"}},
      {{"--version"}, {"ln48r " LN48R_VERSION_TEXT "\n"}},
      {{"--version", "--json"}, {"{\"version\":\"" LN48R_VERSION_TEXT "\",\"json\":1}\n"}},
      {{"--json", "--version"}, {"{\"version\":\"" LN48R_VERSION_TEXT "\",\"json\":1}\n"}},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
    for (const char* text : c.shows) EXPECT_NE(r.out.find(text), std::string::npos) << c.args[0] << ": " << text;
  }
  ASSERT_TRUE(a.Barrier()) << a.LastError();
  EXPECT_TRUE(a.Received("FOND").empty());
}

TEST_F(CliSearch, FieldsListsEveryFieldWithTheValuesItTakes) {
  const CliResult text = RunCli({"fields"});
  ASSERT_EQ(text.status, 0) << text.err;
  // The space after the name keeps a longer field name that begins the same way from passing for
  // this one.
  for (const rec::Field* f : rec::kAllFields)
    EXPECT_NE(text.out.find(std::string(f->name) + " "), std::string::npos) << f->name;
  EXPECT_NE(text.out.find("TCP Client (0) | Mixed (1) | TCP Server (2)"), std::string::npos) << text.out;

  const CliResult json = RunCli({"fields", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const Json j = Json::parse(json.out, nullptr, false);
  ASSERT_TRUE(j["fields"].is_array()) << json.out;
  ASSERT_EQ(j["fields"].size(), std::size(rec::kAllFields));
  // An unknown name gives a null value. Looking up "range" in it gives null again, so the
  // comparison fails with a message instead of a crash.
  const auto field = [&](const char* name) {
    for (const Json& f : j["fields"])
      if (f["name"] == name) return f;
    return Json();
  };
  EXPECT_EQ(field("localPort")["range"], Json::parse(R"({"low":1,"high":65535})"));
  // Takes the last entry, so the order of the codes counts: 255 has to stay at the end of the
  // list.
  EXPECT_EQ(field("baudCode")["codes"].back(), Json::parse(R"({"value":255,"name":"115200"})"));
  EXPECT_EQ(field("fwMajor")["writable"], false);
  EXPECT_EQ(field("rxChar")["form"], "one byte in hexadecimal, 00..FF");
}

TEST_F(CliSearch, PlainAndJsonListTheUnitsInTableOrder) {
  // The constructor returns as soon as the child is forked, so both searches run at the same time
  // and the test waits about as long as for one.
  CliProcess plain({"search", "--password", "pw"});
  CliProcess json({"search", "--password", "pw", "--json"});
  ASSERT_EQ(plain.Wait(), 0) << plain.Err();
  ASSERT_EQ(json.Wait(), 0) << json.Err();

  const std::string out = plain.Out();
  const auto lineA = out.find(std::string(kShownA) + "  " + a.UnitIp(0));
  const auto lineB = out.find(std::string(kShownB) + "  " + b.UnitIp(0));
  ASSERT_NE(lineA, std::string::npos) << out;
  ASSERT_NE(lineB, std::string::npos) << out;
  // Searching starts at the unit's own row, so a match in an earlier row does not count.
  EXPECT_NE(out.find(a.HostIpText(), lineA), std::string::npos);
  EXPECT_NE(out.find("2.7", lineB), std::string::npos);

  const Json j = Json::parse(json.Out(), nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << json.Out();
  EXPECT_EQ(j["result"], 0);
  ASSERT_EQ(j["units"].size(), 2u);
  // Either unit may come first, but both outputs must agree. If A's row starts at 120 and B's at
  // 60, A is expected at index 1 of the JSON list.
  const Json& first = j["units"][lineA < lineB ? 0 : 1];
  EXPECT_EQ(first["mac"], kShownA);
  EXPECT_EQ(first["unitIp"], a.UnitIp(0));
  EXPECT_EQ(first["hostIp"], a.HostIpText());
  EXPECT_EQ(first["firmware"], "1.4");
  EXPECT_EQ(first["recordLength"], 200);
  // Each unit carries its fields as `get` prints them, passwords left out.
  EXPECT_EQ(first["fields"]["macAddress"], kShownA);
  EXPECT_EQ(first["fields"]["localIp"], a.UnitIp(0));
  EXPECT_FALSE(first["fields"].contains("searchPassword"));
  const Json& second = j["units"][lineA < lineB ? 1 : 0];
  EXPECT_EQ(second["mac"], kShownB);
  EXPECT_EQ(second["firmware"], "2.7");
}

// Every way of searching finds the same units, records and host addresses:
// the full search, the quick one, and `get` that stops at its unit.
TEST_F(CliSearch, EverySearchModeFindsTheSameUnits) {
  CliProcess full({"search", "--password", "pw", "--json", "--show-passwords"});
  CliProcess quick({"search", "--quick", "--password", "pw", "--json", "--show-passwords"});
  CliProcess slowQuick({"search", "--quick", "--wait", "3000", "--password", "pw", "--json", "--show-passwords"});
  CliProcess get({"get", "--mac", kMacB, "--password", "pw", "--json", "--show-passwords"});
  // When one search fails, the assertion leaves the test and the destructors kill and reap the
  // children not yet waited for.
  for (CliProcess* p : {&full, &quick, &slowQuick, &get}) ASSERT_EQ(p->Wait(), 0) << p->Err();
  const Json units = Json::parse(full.Out(), nullptr, false)["units"];
  ASSERT_EQ(units.size(), 2u) << full.Out();
  // Compares the whole arrays, so the order of the units has to match as well as their content.
  EXPECT_EQ(Json::parse(quick.Out(), nullptr, false)["units"], units) << quick.Out();
  EXPECT_EQ(Json::parse(slowQuick.Out(), nullptr, false)["units"], units) << slowQuick.Out();
  Json unitB = units[0]["mac"] == kShownB ? units[0] : units[1];
  EXPECT_EQ(unitB["duplicate"], false);
  EXPECT_EQ(unitB["duplicateAddress"], false);
  unitB.erase("duplicate");  // a listing's marks, not fields of the unit
  unitB.erase("duplicateAddress");
  EXPECT_EQ(Json::parse(get.Out(), nullptr, false)["unit"], unitB) << get.Out();
}

TEST_F(CliSearch, WrongPasswordFindsNothingAndStillExits0) {
  // No password is given, which goes out as eight spaces after FOND and does not match "pw".
  const CliResult r = RunCli({"search", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out), Json::parse(R"({"result":0,"units":[]})"));
  const auto fond = a.Received("FOND");
  // Has to stop the test here, since back() on an empty list is undefined.
  ASSERT_FALSE(fond.empty());
  EXPECT_EQ(fond.back().bytes, (ln48r::test::Bytes{'F', 'O', 'N', 'D', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}));
}

TEST_F(CliSearch, EveryWayOfWritingAMacNamesTheUnit) {
  // CliProcess can be neither copied nor moved, so the vector holds pointers. All three commands
  // are started before the first is waited for.
  std::vector<std::unique_ptr<CliProcess>> gets;
  for (const char* mac : {"02-00-00-00-0A-01", "020000000a01", "02:00:00:00:0A:01"})
    gets.push_back(std::make_unique<CliProcess>(std::vector<std::string>{"get", "--mac", mac, "--password", "pw"}));
  for (auto& p : gets) {
    ASSERT_EQ(p->Wait(), 0) << p->Err();
    EXPECT_NE(p->Out().find(std::string("macAddress: ") + kShownA + "\n"), std::string::npos) << p->Out();
  }
}

TEST_F(CliSearch, CtrlCMidScanPrintsTheUnitsFoundSoFar) {
  // B answers another password: only A can be found before the stop.
  ASSERT_TRUE(b.SetUnits({{.mac = kMacB, .ip = b.UnitIp(0), .password = "other"}})) << b.LastError();
  const std::size_t markA = a.Mark();
  // With the trace on, stderr says the moment the search has taken a unit.
  CliProcess p({"search", "--password", "pw", "--json"}, {"LN48R_TRACE=1"});
  // The child's stderr goes to a file, so Err() can read it again on each try while the search is
  // still running.
  ASSERT_TRUE(SimNetwork::WaitUntil([&] { return p.Err().find("+[0]---") != std::string::npos; },
                                    std::chrono::seconds(60)));
  p.Interrupt();
  // 130 is 128 + 2 for SIGINT, and Wait() would give the same number for a child killed by the
  // signal. The complete JSON checked below shows that the program handled it and finished its
  // output.
  ASSERT_EQ(p.Wait(std::chrono::seconds(30)), 130) << p.Err();
  // Stopped before its plan ran out: a whole search asks five times.
  ASSERT_TRUE(a.Barrier()) << a.LastError();
  EXPECT_LT(a.Received("FOND", markA).size(), 5u);

  const Json j = Json::parse(p.Out(), nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << p.Out();
  ASSERT_EQ(j["units"].size(), 1u) << p.Out();
  EXPECT_EQ(j["units"][0]["mac"], kShownA);
  // A stopped search reports its result and an error text beside the units, so the list is not
  // lost.
  EXPECT_EQ(j["result"], 14);
  EXPECT_NE(j["error"].get<std::string>().find("1 unit found before the stop"), std::string::npos) << p.Out();
}

}  // namespace
