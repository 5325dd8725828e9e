// Which units `firmware` and `get` act on: a device of another kind is named
// as left out (never "not found"), `--all` lists it, `firmware --force` sends
// to it; and every documented form of naming the units of `firmware`. Run
// inside scripts/lan.
#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_process.h"
#include "tests/support/firmware_file.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::SimNetwork;
using Json = nlohmann::json;

// Typed in lower case here, while the CLI prints MACs in upper case; that is why the expected
// texts below spell them out instead of reusing these constants.
constexpr char kUnitA[] = "02:00:00:00:0d:01";
constexpr char kUnitB[] = "02:00:00:00:0d:02";
constexpr char kOther[] = "02:00:00:00:0d:46";  // deviceKind 1: not an LN48R

// The sim starts without units and the tests set up the ones they need. What they share is an
// image file on disk. Whether a device was sent the image is judged by the streams the sim counted
// for it, not by the CLI's output alone.
class CliUnitKind : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(net.Available()) << "run inside scripts/lan";
    ASSERT_TRUE(net.SetUnits({})) << net.LastError();
    const Bytes file = ln48r::test::FirmwareFile(3000);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a CLI process opens it.
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  void TearDown() override { std::remove(image.c_str()); }

  // The firmware streams the sim ended for `mac` so far.
  long long Streams(const std::string& mac) const { return net.FirmwareStream(mac); }

  SimNetwork net{'A'};
  // The process id keeps test processes running at the same time from overwriting or removing each
  // other's image.
  const std::string image = "/tmp/ln48r-kind-" + std::to_string(getpid()) + ".bin";
};

TEST_F(CliUnitKind, ADeviceOfAnotherKindIsLeftOutNotUnfound) {
  ASSERT_TRUE(net.SetUnits({{.mac = kUnitA, .ip = net.UnitIp(0)}, {.mac = kOther, .ip = net.UnitIp(1), .deviceKind = 1}}))
      << net.LastError();
  const CliResult get = RunCli({"get", kOther});
  // `get` has nothing to show for a left out unit and ends with 1; `firmware` below treats the
  // same case as success.
  EXPECT_EQ(get.status, 1) << get.err;
  EXPECT_NE(get.err.find("unit 02:00:00:00:0D:46 left out: it reports kind 1, not an LN48R"), std::string::npos)
      << get.err;
  EXPECT_EQ(get.err.find("not found"), std::string::npos) << get.err;

  // Left out on purpose is no failure: named, with what --force would do.
  const CliResult one = RunCli({"firmware", kOther, image, "--yes"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.err.find("left out: it reports kind 1, not an LN48R"), std::string::npos) << one.err;
  EXPECT_NE(one.err.find("--force"), std::string::npos) << one.err;

  // --all names it beside the unit it sends to.
  const CliResult all = RunCli({"firmware", "--all", image, "--yes", "--json"});
  EXPECT_EQ(all.status, 0) << all.err;
  // With exceptions turned off, output that is not JSON gives a discarded value, so the next line
  // fails with the text shown instead of the test ending in a parse exception.
  const Json doc = Json::parse(all.out, nullptr, false);
  ASSERT_TRUE(doc.is_object()) << all.out;
  // Collected by MAC so that the order in which units are reported does not matter.
  std::map<std::string, std::string> results;
  for (const Json& u : doc["units"]) results[u["mac"]] = u["result"];
  EXPECT_EQ(results, (std::map<std::string, std::string>{{"02:00:00:00:0D:01", "done"}, {"02:00:00:00:0D:46", "left out"}}))
      << all.out;
  EXPECT_EQ(doc["summary"]["text"], "2 units: 1 done, 1 left out (not an LN48R), 0 failed") << all.out;
  EXPECT_EQ(Streams(kOther), 0) << "a device left out was sent the image";

  // The count before the forced run is the baseline: NextFirmware looks for a stream beyond it. It
  // is read afresh because the check above does not stop the test when it fails.
  const long long before = Streams(kOther);
  const CliResult forced = RunCli({"firmware", kOther, image, "--yes", "--force"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_TRUE(net.NextFirmware(kOther, before).has_value()) << "--force did not send it";
}

TEST_F(CliUnitKind, EveryDocumentedFormOfFirmwareNamesItsUnits) {
  ASSERT_TRUE(net.SetUnits({{.mac = kUnitA, .ip = net.UnitIp(0)}, {.mac = kUnitB, .ip = net.UnitIp(1)}}))
      << net.LastError();
  const std::string a = std::string("--mac=") + kUnitA, b = std::string("--mac=") + kUnitB;
  // toA and toB say which units must get a stream; a false one is checked as well, so a form that
  // reaches too many units fails.
  struct Form {
    std::vector<std::string> args;
    bool toA, toB;
  };
  const std::vector<Form> forms = {
      {{"firmware", kUnitA, image}, true, false},
      {{"firmware", "--mac", kUnitA, image}, true, false},
      {{"firmware", "--mac", kUnitA, "--mac", kUnitB, image}, true, true},
      {{"firmware", a, image}, true, false},
      {{"firmware", a, b, image}, true, true},
      {{"firmware", image, "--mac", kUnitB}, false, true},
      {{"firmware", "--all", image}, true, true},
  };
  for (const Form& form : forms) {
    std::string shown;
    for (const std::string& arg : form.args) shown += arg + " ";
    std::vector<std::string> args = form.args;
    // Added at the end, so the rows above show just the form under test.
    args.push_back("--yes");
    // The units stay in place for all rows and their counts keep growing, so each row is measured
    // from the counts just before it.
    const long long streamsA = Streams(kUnitA), streamsB = Streams(kUnitB);
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 0) << shown << r.err;
    if (form.toA) EXPECT_TRUE(net.NextFirmware(kUnitA, streamsA).has_value()) << shown;
    if (form.toB) EXPECT_TRUE(net.NextFirmware(kUnitB, streamsB).has_value()) << shown;
    // Wanted streams are awaited first, then the barrier lets the sim catch up, and only then are
    // the other counts compared. Checked earlier, an unwanted stream could go unseen.
    ASSERT_TRUE(net.Barrier()) << net.LastError();
    if (!form.toA) EXPECT_EQ(Streams(kUnitA), streamsA) << shown;
    if (!form.toB) EXPECT_EQ(Streams(kUnitB), streamsB) << shown;
  }
}

}  // namespace
