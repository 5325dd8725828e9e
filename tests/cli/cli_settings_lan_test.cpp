// `ln48r get` and `ln48r set` run as programs inside scripts/lan.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "protocol/device_config_block.h"
#include "protocol/exchange_socket.h"
#include "tests/cli/cli_process.h"
#include "tests/support/record_bytes.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::SimNetwork;
using ln48r::test::WritableBytes;
using Json = nlohmann::json;

// Starts `ln48r get` and `ln48r set` as real processes against simulated units, and judges them by
// exit status, by text or JSON output, and by what the units received and hold afterwards. Every
// test starts from the fixture's two units, X with a few known settings and Y with the simulator's
// own. A test that expects no write takes a mark on the network, runs the program, passes a
// barrier and only then looks for frames since the mark. In the failures tested here, status 2
// means the request itself was refused, and status 1 that the unit was not found, did not answer
// or kept other values.
constexpr char kMacX[] = "02:00:00:00:0a:01";
constexpr char kMacY[] = "02:00:00:00:0a:02";
// As `ln48r` prints them.
constexpr char kShownX[] = "02:00:00:00:0A:01";

class CliSettings : public ::testing::Test {
protected:
  // A failed ASSERT in SetUp keeps the test body from running, so no test goes on against a
  // network or units that are not there.
  void SetUp() override {
    ASSERT_TRUE(net.Available()) << "run inside scripts/lan";
    // X gets values the tests look for later (port 8080, example.org, opMode 0). Y names no
    // fields, so what it holds comes from the simulator; the last test relies on serverPort 10001
    // and baud code 244 there.
    ASSERT_TRUE(net.SetUnits({{.mac = kMacX, .ip = net.UnitIp(0), .deviceKind = 3, .fwMajor = 2, .fwMinor = 0,
                               .fields = {{"localPort", "8080"}, {"domainName", "example.org"}, {"opMode", "0"}}},
                              {.mac = kMacY, .ip = net.UnitIp(1)}}))
        << net.LastError();
  }
  // A member, so each test has its own network object: gtest builds a new fixture for every test.
  SimNetwork net{'A'};
};

// Each bad assignment must end the run before anything reaches the unit: neither a SETS nor a FOND
// frame may arrive.
TEST_F(CliSettings, SetRefusesEveryKindOfBadValueAndWritesNothing) {
  const Bytes before = net.Record(kMacY);
  // Received() is asked for frames since this mark, so one check after the loop covers the runs of
  // all the cases.
  const std::size_t mark = net.Mark();
  // One refused argument and the text the message must hold. Many cases sit just past a limit:
  // serverPort=65536 is one more than 16 bits hold, rxSize=256 one more than 255, and
  // searchPassword=123456789 has nine characters for a field of eight.
  struct Case {
    const char* assignment;
    const char* named;  // the field the message names
  } cases[] = {
      {"localPort=0", "localPort"},          {"serverPort=65536", "serverPort"},
      {"localPort=80x", "localPort"},        {"rxSize=256", "rxSize"},
      {"rxTime=70000", "rxTime"},            {"baudCode=1234", "baudCode"},
      {"dataBits=6", "dataBits"},            {"parity=mark", "parity"},
      {"flowControl=4", "flowControl"},      {"opMode=client", "opMode"},
      {"localIp=0.1.2.3", "localIp"},        {"subnetMask=0.0.0.0", "subnetMask"},
      {"gateway=10.0.0.256", "gateway"},     {"rxChar=G1", "rxChar"},
      {"triggerCode=1B 02", "triggerCode"},  {"searchPassword= ab", "searchPassword"},
      {"searchPassword=123456789", "searchPassword"},
      {"domainName=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "domainName"},
      {"connectPassword=p\xC3\xA4ss", "connectPassword"},
      {"dhcp=maybe", "dhcp"},                {"macAddress=02:00:00:00:0a:09", "macAddress"},
      {"fwMajor=9", "fwMajor"},              {"noSuchField=1", "noSuchField"},
      {"baudRate=115200", "did you mean baudCode?"},
  };
  for (const Case& c : cases) {
    // A good value first: the whole write is refused, not just the bad field.
    const CliResult r = RunCli({"set", "--mac", kMacY, "localPort=9000", c.assignment});
    // The cases are checked with EXPECT and print their assignment, so one that fails does not
    // hide the cases after it.
    EXPECT_EQ(r.status, 2) << c.assignment;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << c.assignment << ": " << r.err;
  }
  // The barrier has to come before the checks for absent frames: without it, a frame still on its
  // way would go unseen and the test would pass wrongly.
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  EXPECT_TRUE(net.Received("SETS", mark).empty());
  EXPECT_TRUE(net.Received("FOND", mark).empty());
  // Compares the whole record, so the good localPort=9000 that came with each bad value must not
  // have been written either.
  EXPECT_EQ(net.Record(kMacY), before);
}

std::string TempFile(const std::string& name, const std::string& text) {
  // The process id keeps test processes running side by side apart. Within one process the same
  // name means the same file, which the next call overwrites; the caller removes it.
  const std::string path = "/tmp/ln48r-" + std::to_string(getpid()) + "-" + name;
  // The stream is a temporary, closed at the end of this statement, so the text is in the file
  // before its path reaches a program.
  std::ofstream(path) << text;
  return path;
}

Json ParsedOut(const CliResult& r) {
  // With exceptions off, bad JSON gives a discarded value instead of a throw, and the next line
  // reports it together with the output that failed to parse.
  const Json j = Json::parse(r.out, nullptr, false);
  // EXPECT, because gtest's ASSERT macros return without a value and cannot stand in a function
  // that returns one.
  EXPECT_FALSE(j.is_discarded()) << r.out;
  return j;
}

TEST_F(CliSettings, GetPrintsTheUnitDecodedAndThePasswordsOnlyWhenAsked) {
  const CliResult masked = RunCli({"get", "--mac", kMacX, "--json"});
  ASSERT_EQ(masked.status, 0) << masked.err;
  const Json j = ParsedOut(masked);
  EXPECT_EQ(j["result"], 0);
  const Json& unit = j["unit"];
  // The MAC was given in lower case and comes back in upper case.
  EXPECT_EQ(unit["mac"], kShownX);
  EXPECT_EQ(unit["unitIp"], net.UnitIp(0));
  EXPECT_EQ(unit["hostIp"], net.HostIpText());
  EXPECT_EQ(unit["firmware"], "2.0");
  EXPECT_EQ(unit["recordLength"], 191);
  const Json& x = unit["fields"];
  EXPECT_EQ(x["macAddress"], kShownX);
  // Plain numbers are JSON numbers, while a coded field such as opMode is an object with the
  // stored value and its name.
  EXPECT_EQ(x["localPort"], 8080);
  EXPECT_EQ(x["localIp"], net.UnitIp(0));
  EXPECT_EQ(x["opMode"], Json::parse(R"({"value":0,"name":"TCP Client"})"));
  // SetUp does not set the baud code, so this is the simulator's own value: 244, shown as 9600.
  EXPECT_EQ(x["baudCode"], Json::parse(R"({"value":244,"name":"9600"})"));
  EXPECT_EQ(x["domainName"], "example.org");
  // Byte fields are text in upper-case hex, with a blank between the bytes when there are several.
  EXPECT_EQ(x["rxChar"], "0D");
  EXPECT_EQ(x["triggerCode"], "2B 2B 2B");
  // Without --show-passwords the keys are left out altogether, so a masked output cannot be taken
  // for a unit with empty passwords. Absence is tested with contains() because operator[] on a
  // const Json needs the key to exist.
  EXPECT_FALSE(x.contains("searchPassword"));
  EXPECT_FALSE(x.contains("connectPassword"));

  const CliResult shown = RunCli({"get", "--mac", kMacX, "--json", "--show-passwords"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  // Once asked for, an empty password appears as an empty string, which tells it apart from one
  // that was held back.
  EXPECT_EQ(ParsedOut(shown)["unit"]["fields"]["searchPassword"], "");
  EXPECT_TRUE(ParsedOut(shown)["unit"]["fields"].contains("connectPassword"));
}

// A record the settings pages would refuse in many places: a DHCP unit with
// zero addresses, a TCP Server with serverPort 0, codes outside their
// tables, rxSize over 255, a flag byte that is neither 0 nor 1.
const std::map<std::string, std::string> kOddRecord = {
    {"dhcp", "1"},        {"localIp", "0.0.0.0"},    {"subnetMask", "0.0.0.0"}, {"gateway", "0.0.0.0"},
    {"opMode", "2"},      {"serverPort", "0"},       {"localPort", "0"},        {"parity", "7"},
    {"baudCode", "17"},   {"rxSize", "300"},         {"dnsConnect", "5"},       {"searchPassword", "pw"},
    {"connectPassword", " lead"}, {"domainName", " spaced name"}};


// Restoring must not apply the checks that typed values go through: kOddRecord holds values such
// as rxSize 300 and serverPort 0, which a typed assignment may not have, and they must come back
// exactly.
TEST_F(CliSettings, ABackupRestoresTheUnitByteForByteWhateverThePagesWouldAccept) {
  // Replaces the fixture's units. The unit's password is the searchPassword of the record, so
  // every command below passes it.
  ASSERT_TRUE(net.SetUnits({{.mac = kMacX, .ip = net.UnitIp(0), .password = "pw", .fields = kOddRecord}}))
      << net.LastError();
  const Bytes original = net.Record(kMacX);
  const CliResult backup = RunCli({"get", "--mac", kMacX, "--password", "pw", "--json", "--show-passwords"});
  ASSERT_EQ(backup.status, 0) << backup.err;
  // The program's standard output, saved as it is, is the backup file; --from reads it without any
  // conversion.
  const std::string file = TempFile("backup.json", backup.out);

  // Change it by hand, then restore.
  const CliResult changed = RunCli({"set", "--mac", kMacX, "--password", "pw", "localIp=192.0.2.99", "parity=odd",
                                    "serverPort=4000", "rxSize=20", "dnsConnect=off", "domainName=other"});
  ASSERT_EQ(changed.status, 0) << changed.err;
  // Makes sure the change by hand took effect. If the record were still the original, the restore
  // below would prove nothing.
  ASSERT_NE(WritableBytes(net.Record(kMacX)), WritableBytes(original));
  // Taken after the change by hand, so that the one SETS frame counted below is the restore's.
  const std::size_t mark = net.Mark();
  const CliResult restored = RunCli({"set", "--mac", kMacX, "--password", "pw", "--from", file});
  // Removed before the status is checked, because a failing ASSERT leaves the test at once and
  // would leave the file behind.
  std::remove(file.c_str());
  ASSERT_EQ(restored.status, 0) << restored.err;

  const auto sets = net.Received("SETS", mark);
  ASSERT_EQ(sets.size(), 1u);
  // Checks the frame sent, then the record held: the first shows what the program wrote, the
  // second that the unit ended up byte for byte as before.
  EXPECT_EQ(WritableBytes(sets[0].bytes), WritableBytes(original));
  EXPECT_EQ(net.Record(kMacX), original);
}

// A backup carries the MAC of its unit. Without --clone, a file from X is refused for Y; with it,
// Y takes X's settings but keeps its own MAC and IP address.
TEST_F(CliSettings, ABackupOfAnotherUnitIsRefusedUnlessClonedAndACloneKeepsTheTargetsAddress) {
  const CliResult backup = RunCli({"get", "--mac", kMacX, "--json", "--show-passwords"});
  ASSERT_EQ(backup.status, 0) << backup.err;
  const std::string file = TempFile("clone.json", backup.out);
  const Bytes yBefore = net.Record(kMacY);
  const std::size_t mark = net.Mark();

  const CliResult refused = RunCli({"set", "--mac", kMacY, "--from", file, "--json"});
  EXPECT_EQ(refused.status, 2);
  // The error has to name the unit the file came from, so the user can see which backup was
  // picked.
  EXPECT_NE(ParsedOut(refused)["error"].get<std::string>().find(kShownX), std::string::npos) << refused.out;
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  EXPECT_TRUE(net.Received("", mark).empty());  // refused before the search

  const CliResult clone = RunCli({"set", "--mac", kMacY, "--from", file, "--clone", "--json"});
  ASSERT_EQ(clone.status, 0) << clone.err;
  EXPECT_EQ(ParsedOut(clone)["unit"]["fields"]["localPort"], 8080);
  const Bytes y = net.Record(kMacY);
  // An ASSERT, since the reads below use fixed offsets up to byte 154 and would run past a shorter
  // or empty record.
  ASSERT_EQ(y.size(), 191u);
  // DeviceConfigBlock wants a pointer to writable bytes; the cast drops const only for that, and
  // the block is only read here.
  DeviceConfigBlock yConfig(const_cast<std::uint8_t*>(y.data()));
  EXPECT_EQ(yConfig.Mac(), ln48r::test::MacBytes(kMacY));
  EXPECT_EQ(FormatIpv4(yConfig.localIp()), net.UnitIp(1));  // its own address
  EXPECT_EQ(yConfig.Word(rec::kLocalPort), 8080);
  EXPECT_EQ(yConfig.opMode(), 0);
  // Text fields are filled up with blanks: 11 characters of example.org and 21 blanks make the
  // field's 32 bytes.
  EXPECT_EQ(yConfig.RawText(rec::kDomainName), "example.org" + std::string(21, ' '));
  // The bytes the tool does not interpret are Y's own.
  EXPECT_TRUE(std::equal(y.begin() + 90, y.begin() + 154, yBefore.begin() + 90));

  // Asked for, the address is copied too.
  const CliResult withAddress =
      RunCli({"set", "--mac", kMacY, "--from", file, "--clone", "localIp=" + net.UnitIp(2)});
  std::remove(file.c_str());
  ASSERT_EQ(withAddress.status, 0) << withAddress.err;
  const Bytes y2 = net.Record(kMacY);
  // UnitIp(2) is neither X's address (0) nor Y's (1), so only the assignment after --clone can
  // have put it there.
  EXPECT_EQ(FormatIpv4(DeviceConfigBlock(const_cast<std::uint8_t*>(y2.data())).localIp()), net.UnitIp(2));
}

TEST_F(CliSettings, DryRunShowsTheChangesAndSendsNothing) {
  const std::size_t mark = net.Mark();
  const Bytes before = net.Record(kMacX);
  // opMode is given by name and equals what X already holds, so it must be accepted and yet not
  // appear among the changes.
  const CliResult text = RunCli({"set", "--mac", kMacX, "--dry-run", "localPort=9000", "parity=even", "opMode=TCP Client"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("localPort: 8080 -> 9000\n"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("parity: 0 (none) -> 2 (even)\n"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("opMode"), std::string::npos) << text.out;  // unchanged: not listed

  const CliResult json = RunCli({"set", "--mac", kMacX, "--dry-run", "--json", "localPort=9000"});
  ASSERT_EQ(json.status, 0) << json.err;
  // The changes carry old and new values as text, "8080" and not 8080, unlike the fields that `get
  // --json` prints.
  EXPECT_EQ(ParsedOut(json), Json::parse(R"({"result":0,"changes":[{"field":"localPort","old":"8080","new":"9000"}]})"));
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  // Only SETS is ruled out: a dry run still has to read the unit to know the old values.
  EXPECT_TRUE(net.Received("SETS", mark).empty());
  EXPECT_EQ(net.Record(kMacX), before);
}

// With --json, a failed run must still print one JSON object with a result and a readable error,
// whatever stage it failed at: an unknown unit, an unreadable file or a bad value.
TEST_F(CliSettings, FailuresKeepTheOutputContract) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* error;  // part of the JSON "error"
  } cases[] = {
      {{"get", "--mac", "02:00:00:00:0a:09", "--json"}, 1, "02:00:00:00:0A:09 not found"},
      {{"set", "--mac", kMacX, "--from", "/nonexistent/unit.json", "--json"}, 2, "No such file or directory"},
      {{"set", "--mac", kMacX, "--json", "localPort=0"}, 2, "localPort"},
  };
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    const Json j = ParsedOut(r);
    // Stops here when the output is no object, since the lines below look up keys in it.
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_TRUE(j.contains("result")) << r.out;
    ASSERT_TRUE(j["error"].is_string()) << r.out;
    EXPECT_NE(j["error"].get<std::string>().find(c.error), std::string::npos) << r.out;
  }
  // As text the reason goes to stderr.
  const CliResult text = RunCli({"set", "--mac", kMacX, "--from", "/nonexistent/unit.json"});
  EXPECT_EQ(text.status, 2);
  EXPECT_NE(text.err.find("/nonexistent/unit.json: No such file or directory"), std::string::npos) << text.err;
}

// A write is done when the unit's answer holds what was sent, and a write
// with no answer is not called a plain failure: it may have taken.
TEST_F(CliSettings, AWriteTheUnitDidNotTakeOrDidNotAnswerIsNotReportedWritten) {
  // X answers a write but keeps its old settings; Y gives no answer to SETS. Together they cover
  // both ways a write can end without being confirmed.
  ASSERT_TRUE(net.SetUnits({{.mac = kMacX, .ip = net.UnitIp(0), .fields = {{"localPort", "8080"}}, .keepSettings = true},
                            {.mac = kMacY, .ip = net.UnitIp(1), .fault = "silent", .faultOn = {"SETS"}}}))
      << net.LastError();
  // Two fields, to see that each one kept is listed. The expected text stops after "serverPort:
  // 4000 -> " because no value for it was set above.
  const CliResult text = RunCli({"set", "--mac", kMacX, "localPort=4444", "serverPort=4000"});
  EXPECT_EQ(text.status, 1) << text.out;
  EXPECT_NE(text.err.find("the unit kept other values (sent -> now): localPort: 4444 -> 8080; serverPort: 4000 -> "),
            std::string::npos) << text.err;
  EXPECT_EQ(text.out.find("written"), std::string::npos) << text.out;

  const CliResult json = RunCli({"set", "--mac", kMacX, "localPort=4444", "--json"});
  EXPECT_EQ(json.status, 1);
  const Json j = ParsedOut(json);
  // Result 0 stands beside exit status 1: the unit answered, but its answer holds 8080 and not the
  // 4444 sent. A caller has to look at the exit status or at "kept", not at the result alone.
  EXPECT_EQ(j["result"], 0);
  EXPECT_EQ(j["kept"], Json::parse(R"([{"field":"localPort","sent":"4444","now":"8080"}])")) << json.out;
  // The unit printed is what it holds now, not what was sent.
  EXPECT_EQ(j["unit"]["fields"]["localPort"], 8080) << json.out;
  Bytes x = net.Record(kMacX);
  EXPECT_EQ(DeviceConfigBlock(x.data()).Word(rec::kLocalPort), 8080);

  const CliResult silent = RunCli({"set", "--mac", kMacY, "localPort=4444"});
  EXPECT_EQ(silent.status, 1);
  // Without an answer the program cannot know whether the write took, so the message must say so
  // and name the command that finds out.
  EXPECT_NE(silent.err.find("no reply (result -1): the unit may already hold the new settings"), std::string::npos)
      << silent.err;
  EXPECT_NE(silent.err.find("`ln48r get --mac 02:00:00:00:0A:02` shows what it holds"), std::string::npos) << silent.err;
}

TEST_F(CliSettings, SetWritesTheFieldsAndPrintsWhatChanged) {
  const CliResult r = RunCli({"set", "--mac", kMacY, "serverPort=4000", "baudCode=115200", "parity=even",
                              "dhcp=on", "rxChar=0a", "triggerCode=01 02 7e", "searchPassword=pw  "});
  ASSERT_EQ(r.status, 0) << r.err;
  // The leading line break ties the match to the start of a line, so the text cannot match in the
  // middle of another one.
  EXPECT_NE(r.out.find("\nserverPort: 10001 -> 4000\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nbaudCode: 244 (9600) -> 255 (115200)\n"), std::string::npos) << r.out;
  // The old password is empty, hence the two blanks before the arrow; the new one is masked even
  // though the user has just typed it.
  EXPECT_NE(r.out.find("\nsearchPassword:  -> ********\n"), std::string::npos) << r.out;  // not shown in clear
  EXPECT_EQ(r.out.find("localIp"), std::string::npos) << r.out;  // what did not change is not listed
  const Bytes y = net.Record(kMacY);
  ASSERT_EQ(y.size(), 191u);
  DeviceConfigBlock c(const_cast<std::uint8_t*>(y.data()));
  EXPECT_EQ(c.Word(rec::kServerPort), 4000);
  // The record holds the code, not the rate: 115200 is stored as 255, which is 0xFF.
  EXPECT_EQ(c.Byte(rec::kBaudCode), 0xFF);
  EXPECT_EQ(c.Byte(rec::kParity), 2);
  EXPECT_EQ(c.Byte(rec::kDhcp), 1);
  EXPECT_EQ(c.Byte(rec::kRxChar), 0x0A);
  EXPECT_EQ(c.TriggerCode(), (std::array<std::uint8_t, 3>{1, 2, 0x7E}));
  // The password was typed with two trailing blanks and the field is filled to eight bytes with
  // blanks, so typed blanks and filling look the same in the record.
  EXPECT_EQ(c.RawText(rec::kSearchPassword), "pw      ");
}

}  // namespace
