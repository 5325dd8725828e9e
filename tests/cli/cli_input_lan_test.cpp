// What `ln48r` reads from files (plans, backups, firmware images) inside
// scripts/lan: input beyond the limits, in a foreign encoding, nested too
// deep or with unknown or twice-given keys is refused with exit 2 and one
// JSON object, before any search; a plan or backup in UTF-8 (with or
// without a byte-order mark) or UTF-16 with one is read like any other.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "protocol/device_config_block.h"
#include "tests/cli/cli_process.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::SimNetwork;
using Json = nlohmann::json;

// Runs the command-line program on files of many shapes and checks how it reads or refuses them.
// SetUp plays one simulated unit with localPort 8080; a test then writes bytes to a temporary file
// or names a device, passes the path to RunCli, and judges the exit status and the output. The
// refusal test also asks the simulated network whether a search went out. The other test sends one
// plan through in four encodings, then saves a backup as UTF-16 and writes it back to the unit.
constexpr char kMacX[] = "02:00:00:00:0a:01";

// The process id keeps concurrent runs apart, but the same name in one process gives the same
// path, so callers remove the file before they reuse it. The stream is a temporary that closes at
// the end of its statement, so the bytes are written out before the path is returned.
std::string TempFile(const std::string& name, const std::string& bytes) {
  const std::string path = "/tmp/ln48r-input-" + std::to_string(getpid()) + "-" + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// ASCII `text` as UTF-16 with its byte-order mark.
std::string Utf16(const std::string& text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  // Braces build a two-character string, so the zero byte counts: '[' becomes 00 5B big-endian or
  // 5B 00 little-endian. This holds for ASCII only; a multi-byte UTF-8 character would be split
  // into separate code units.
  for (char c : text) out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  return out;
}

class CliInput : public ::testing::Test {
protected:
  // A fatal failure here keeps the test body from running, so no test goes on without its unit.
  void SetUp() override {
    ASSERT_TRUE(net.Available()) << "run inside scripts/lan";
    ASSERT_TRUE(net.SetUnits({{.mac = kMacX, .ip = net.UnitIp(0), .fields = {{"localPort", "8080"}}}}))
        << net.LastError();
  }
  SimNetwork net{'A'};
};

TEST_F(CliInput, InputBeyondItsLimitsOrInAForeignFormIsRefusedBeforeAnySearch) {
  const std::string unit = R"({"mac":"02:00:00:00:0a:01","fields":{"localPort":9000}})";
  // 600000 bytes stay well under the 4194304-byte limit, so it is the nesting check and not the
  // size check that has to refuse this.
  const std::string deep = std::string(300000, '[') + std::string(300000, ']');
  // Several rows depend on exact byte counts. The oversize plan is 14 + 4194304 bytes, just past
  // the limit. Literals with zero bytes pass their length (12 and 4), or they would end at the
  // first zero. The UTF-32 mark starts with the same FF FE as UTF-16 LE, so the longer mark has to
  // be recognised. In the Windows-1252 row the header takes 15 bytes, the address and comma 18 and
  // "caf" 3, which puts 0xE9 at offset 36 counted from zero.
  struct Case {
    const char* name;
    std::string command;  // apply, set (--from) or firmware
    std::string bytes;    // the file; empty: the path below as it is
    std::string path;
    std::string said;  // a part of the error
  } cases[] = {
      {"oversize plan", "apply", "mac,localPort\n" + std::string(4 << 20, ' '), {}, "larger than 4194304 bytes"},
      {"endless plan", "apply", {}, "/dev/zero", "/dev/zero: larger than 4194304 bytes"},
      {"endless backup", "set", {}, "/dev/zero", "/dev/zero: larger than 4194304 bytes"},
      {"endless firmware", "firmware", {}, "/dev/zero", "/dev/zero: larger than 16777220 bytes"},
      {"deep plan", "apply", deep, {}, "nested deeper than 16 levels"},
      {"deep backup", "set", "{\"unit\":" + deep + "}", {}, "nested deeper than 16 levels"},
      {"UTF-32", "apply", std::string("\xFF\xFE\0\0[\0\0\0]\0\0\0", 12), {}, "the file is UTF-32"},
      {"UTF-16 without mark", "apply", std::string("[\0]\0", 4), {}, "UTF-16 without a byte-order mark"},
      {"Windows-1252", "apply", "mac,domainName\n02:00:00:00:0a:01,caf\xE9\n", {}, "not UTF-8 (byte 0xE9 at byte 36"},
      {"odd UTF-16", "apply", Utf16("[]", false) + "x", {}, "UTF-16 LE with an odd number of bytes"},
      {"misspelt key", "apply", R"([{"mac":"02:00:00:00:0a:01","feilds":{"localPort":9000}}])", {},
       "unit 1: unknown key \"feilds\""},
      {"field beside mac", "apply", R"([{"mac":"02:00:00:00:0a:01","localPort":9000}])", {},
       "unit 1: unknown key \"localPort\" (a field goes inside \"fields\")"},
      {"unknown top key", "apply", "{\"unit\":[" + unit + "]}", {}, "unknown key \"unit\" beside \"units\""},
      {"mac twice", "apply", R"([{"mac":"02:00:00:00:0a:01","fields":{},"mac":"02:00:00:00:0a:02"}])", {},
       "the key \"mac\" is given twice in item 1"},
      {"field twice in a plan", "apply", R"({"units":[{"mac":"02:00:00:00:0a:01","fields":{"localPort":1,"localPort":2}}]})",
       {}, "the key \"localPort\" is given twice in units[1].fields"},
      {"field twice in a backup", "set", R"({"unit":{"mac":"02:00:00:00:0A:01","fields":{"localPort":10001,"localPort":0}}})",
       {}, "the key \"localPort\" is given twice in unit.fields"},
      {"misspelt backup key", "set", R"({"unit":{"mac":"02:00:00:00:0A:01","feilds":{"localPort":9000}}})", {},
       "unknown key \"feilds\" in the unit"},
      {"misspelt value member", "set", R"({"unit":{"mac":"02:00:00:00:0A:01","fields":{"parity":{"value":2,"nmae":"even"}}}})",
       {}, "parity: value"},
      {"empty JSON plan", "apply", "[]", {}, "the plan names no unit"},
      {"empty units", "apply", R"({"result":0,"units":[]})", {}, "the plan names no unit"},
      {"header only", "apply", "mac,localPort\r\n", {}, "the plan names no unit"},
  };
  // Taken once before the loop, so the single check after it covers every case.
  const std::size_t mark = net.Mark();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.path.empty() ? TempFile("case", c.bytes) : c.path;
    std::vector<std::string> args{c.command};
    // The path is appended after these options, so --from has to come last to take it as its
    // value.
    if (c.command == "set") args.insert(args.end(), {"--mac", kMacX, "--from"});
    if (c.command == "firmware") args.insert(args.end(), {"--mac", kMacX, "--yes"});
    args.insert(args.end(), {path, "--json"});
    const CliResult r = RunCli(args);
    if (c.path.empty()) std::remove(path.c_str());
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    // With exceptions off, bad JSON gives a discarded value that fails the is_object check and
    // prints the output, instead of throwing out of the test.
    const Json j = Json::parse(r.out, nullptr, false);
    ASSERT_TRUE(j.is_object()) << r.out;
    EXPECT_TRUE(j["result"].is_null()) << r.out;
    // A refused plan lists its problems; anything else says it in "error".
    std::string said = j["error"].get<std::string>();
    // A missing "problems" key yields an empty array, so the same loop serves refusals that have
    // only "error".
    for (const Json& problem : j.value("problems", Json::array())) said += "\n" + problem.get<std::string>();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  EXPECT_TRUE(net.Received("FOND", mark).empty());
}

// The same plan and backup as Windows tools save them: PowerShell's `>`
// writes UTF-16 LE with a byte-order mark, spreadsheets UTF-8 with one.
TEST_F(CliInput, PlansAndBackupsAreReadInUtf8AndUtf16WithAByteOrderMark) {
  const std::string plan = "mac,localPort\r\n02:00:00:00:0a:01,9000\r\n";
  const struct {
    const char* name;
    std::string bytes;
  } plans[] = {{"UTF-8", plan},
               {"UTF-8 with mark", "\xEF\xBB\xBF" + plan},
               {"UTF-16 LE", Utf16(plan, false)},
               {"UTF-16 BE", Utf16(plan, true)}};
  for (const auto& p : plans) {
    SCOPED_TRACE(p.name);
    const std::string path = TempFile("plan.csv", p.bytes);
    // The dry run leaves the unit at 8080, so each encoding meets the same single change to 9000.
    const CliResult r = RunCli({"apply", path, "--dry-run"});
    std::remove(path.c_str());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("1 unit: 1 would change, 0 unchanged, 0 not found, 0 failed\n"), std::string::npos) << r.out;
  }

  const CliResult backup = RunCli({"get", "--mac", kMacX, "--json", "--show-passwords"});
  ASSERT_EQ(backup.status, 0) << backup.err;
  ASSERT_TRUE(net.SetUnits({{.mac = kMacX, .ip = net.UnitIp(0), .fields = {{"localPort", "7070"}}}}))
      << net.LastError();
  // The output of `get --json` serves as the backup file unchanged, apart from its encoding.
  const std::string path = TempFile("unit.json", Utf16(backup.out, false));
  const CliResult restored = RunCli({"set", "--mac", kMacX, "--from", path, "--json"});
  std::remove(path.c_str());
  ASSERT_EQ(restored.status, 0) << restored.out << restored.err;
  ln48r::test::Bytes record = net.Record(kMacX);
  // Read from the simulated unit's own record, so a mere report of success would not pass; 8080 is
  // the port the backup was taken with.
  EXPECT_EQ(DeviceConfigBlock(record.data()).Word(rec::kLocalPort), 8080);
}

}  // namespace
