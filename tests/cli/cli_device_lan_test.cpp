// `ln48r reset`, `ln48r firmware` and `ln48r monitor` run as programs
// inside scripts/lan.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/net.h"
#include "protocol/exchange_socket.h"
#include "protocol/result_codes.h"
#include "tests/cli/cli_process.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::SimNetwork;
using Json = nlohmann::json;

constexpr char kMac[] = "02:00:00:00:0a:01";
constexpr char kShown[] = "02:00:00:00:0A:01";  // as `ln48r` prints it

std::string WriteFile(const std::string& name, const Bytes& bytes) {
  const std::string path = "/tmp/ln48r-" + std::to_string(getpid()) + "-" + name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

class CliDevice : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(net.Available()) << "run inside scripts/lan";
    ASSERT_TRUE(net.SetUnits({{.mac = kMac, .ip = net.UnitIp(0)}})) << net.LastError();
  }
  SimNetwork net{'A'};
};

// The reset goes through the interface where the search heard the unit; a
// unit it cannot hear (a password not given) is still reset, through every
// interface in turn.
TEST_F(CliDevice, ResetGoesWhereTheUnitAnswersAndNeedsNoPassword) {
  std::size_t mark = net.Mark();
  const CliResult heard = RunCli({"reset", "--yes", "--json", kMac});
  ASSERT_EQ(heard.status, 0) << heard.err;
  EXPECT_EQ(Json::parse(heard.out), Json::parse(std::string(R"({"result":0,"mac":")") + kShown +
                                                R"(","hostIp":")" + net.HostIpText() + "\"}"));
  EXPECT_FALSE(net.Received("FOND", mark).empty());
  EXPECT_FALSE(net.Received("REST", mark).empty());

  ASSERT_TRUE(net.SetUnits({{.mac = kMac, .ip = net.UnitIp(0), .password = "pw"}})) << net.LastError();
  mark = net.Mark();
  const CliResult unheard = RunCli({"reset", "--yes", "--json", kMac});
  ASSERT_EQ(unheard.status, 0) << unheard.err;
  EXPECT_EQ(Json::parse(unheard.out), Json::parse(std::string(R"({"result":0,"mac":")") + kShown + "\"}"));
  EXPECT_FALSE(net.Received("REST", mark).empty());
}

TEST_F(CliDevice, ResetAndFirmwareWithoutATerminalNeedYes) {
  const std::string path = WriteFile("ln48R_yes.bin", Bytes{'S', '3', '3', '4', 1, 2, 3});
  const std::size_t mark = net.Mark();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"reset", kMac}, std::vector<std::string>{"firmware", "--mac", kMac, path}}) {
    const CliResult r = RunCli(args);  // stdin is not a terminal here
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_NE(r.err.find("--yes"), std::string::npos) << r.err;
  }
  std::remove(path.c_str());
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  EXPECT_TRUE(net.Received("", mark).empty());
}

TEST_F(CliDevice, FirmwareFilesThatFailTheChecksAreRefusedBeforeAnythingIsSent) {
  const std::size_t mark = net.Mark();
  for (const Bytes& image : {Bytes{'S', '3', '3', '4'}, Bytes{'s', '3', '3', '4', 1, 2}, Bytes{}}) {
    const std::string path = WriteFile("bad.bin", image);
    const CliResult r = RunCli({"firmware", "--yes", "--mac", kMac, path});
    std::remove(path.c_str());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("S334"), std::string::npos) << r.err;
  }
  const CliResult missing = RunCli({"firmware", "--yes", "--mac", kMac, "/nonexistent/ln48R_x.bin"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("/nonexistent/ln48R_x.bin: No such file or directory"), std::string::npos) << missing.err;
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  EXPECT_TRUE(net.Received("", mark).empty());
}

TEST_F(CliDevice, FirmwareSendsThePayloadWithoutTheMarker) {
  Bytes image{'S', '3', '3', '4'};
  for (int i = 0; i < 6000; ++i) image.push_back(static_cast<std::uint8_t>(i * 13));
  const std::string path = WriteFile("ln48R_test.bin", image);
  const long long before = net.FirmwareStream(kMac);
  const CliResult r = RunCli({"firmware", "--yes", "--mac", kMac, "--json", path});
  std::remove(path.c_str());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out),
            Json::parse(std::string(R"({"result":0,"bytes":6000,"mac":")") + kShown +
                        R"(","summary":{"units":1,"done":1,"leftOut":0,"failed":0,"stopped":0,"notFound":0,)"
                        R"("text":"1 unit: 1 done, 0 left out, 0 failed"},"units":[{"mac":")" +
                        kShown + R"(","unitIp":")" + net.UnitIp(0) +
                        R"(","result":"done","bytesSent":6000,"bytesTaken":6000,"code":0,"firmware":"1.4"}]})"));
  const auto fw = net.NextFirmware(kMac, before);
  ASSERT_TRUE(fw) << net.LastError();
  EXPECT_TRUE(fw->complete);
  EXPECT_EQ(fw->payload, Bytes(image.begin() + 4, image.end()));
}

TEST_F(CliDevice, MonitorPrintsEachLineStatusUntilCtrlC) {
  CliProcess p({"monitor", "--mac", kMac, "--json"});
  // The search comes first; push until the monitor has printed a status.
  // The one JSON object is written as the watch runs: each status is out
  // on a line of its own before the stop.
  ASSERT_TRUE(SimNetwork::WaitUntil(
      [&] {
        net.PushLineStatus(kMac, "10 1");
        return p.Out().find("\n{\"cts\"") != std::string::npos;
      },
      std::chrono::seconds(90)));
  p.Interrupt();
  ASSERT_EQ(p.Wait(std::chrono::seconds(30)), 0) << p.Err();
  const std::string out = p.Out();
  const Json whole = Json::parse(out, nullptr, false);
  ASSERT_TRUE(whole.is_object()) << out;
  EXPECT_EQ(whole["result"], 0);
  EXPECT_EQ(whole["mac"], kShown);
  EXPECT_EQ(whole["unitIp"], net.UnitIp(0));
  ASSERT_FALSE(whole["statuses"].empty()) << out;
  const Json first = whole["statuses"][0];
  EXPECT_EQ(first["cts"], "1");
  EXPECT_EQ(first["dsr"], "0");
  EXPECT_EQ(first["ri"], " ");
  EXPECT_EQ(first["dcd"], "1");
  const std::string time = first["time"];
  ASSERT_EQ(time.size(), std::string("0:00:00.000").size() + (time[1] == ':' ? 0 : 1)) << time;
  EXPECT_EQ(time.back(), '0');  // hundredths times ten
}

// Another unit pushing reports to this host is not shown under the unit
// watched, and what a unit sends cannot reach the terminal as control bytes.
TEST_F(CliDevice, MonitorShowsOnlyTheUnitWatchedWithItsCharactersEscaped) {
  constexpr char kOther[] = "02:00:00:00:0a:02";
  ASSERT_TRUE(net.SetUnits({{.mac = kMac, .ip = net.UnitIp(0)}, {.mac = kOther, .ip = net.UnitIp(1)}}))
      << net.LastError();
  CliProcess p({"monitor", "--mac", kMac}, {"LN48R_TRACE=1"});
  // The other unit's report goes out first each round: once the watched
  // unit's is shown and the other's is traced as dropped, both were read.
  ASSERT_TRUE(SimNetwork::WaitUntil(
      [&] {
        net.PushLineStatus(kOther, "1111");
        net.PushLineStatus(kMac, "\x1b" "0 1");
        // DEL and the 8-bit CSI, which some terminals also obey (as bytes:
        // the sim's control file is UTF-8).
        net.PushDatagrams(kMac, {{'S', 'C', 'P', 'S', 0x7F, 0x9B, '0', '1'}});
        return p.Out().find("CTS: \\x1B") != std::string::npos && p.Out().find("CTS: \\x7F") != std::string::npos &&
               p.Err().find("dropped: not the unit watched") != std::string::npos;
      },
      std::chrono::seconds(90)));
  p.Interrupt();
  ASSERT_EQ(p.Wait(std::chrono::seconds(30)), 0) << p.Err();
  const std::string out = p.Out();
  EXPECT_EQ(out.rfind("watching " + std::string(kShown) + " at " + net.UnitIp(0) +
                          " (reports from other addresses are dropped); Ctrl-C stops\n", 0),
            0u) << out;
  EXPECT_NE(out.find(" CTS: \\x1B  DSR: 0  RI:    DCD: 1  ("), std::string::npos) << out;
  EXPECT_EQ(out.find("CTS: 1  DSR: 1"), std::string::npos) << out;
  EXPECT_NE(out.find(" CTS: \\x7F  DSR: \\x9B  RI: 0  DCD: 1  ("), std::string::npos) << out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  EXPECT_EQ(out.find('\x7f'), std::string::npos) << out;
  EXPECT_EQ(out.find('\x9b'), std::string::npos) << out;
  EXPECT_NE(p.Err().find(" 8 bytes from " + net.UnitIp(1) + " dropped"), std::string::npos) << p.Err();
}

TEST_F(CliDevice, MonitorOnATakenPortFailsWithResult5) {
  ExchangeSocket holder;
  ASSERT_EQ(OpenExchangeSocket(net.HostIp(), DevicePort, nullptr, holder), kResultOk);
  const CliResult r = RunCli({"monitor", "--mac", kMac});
  holder.Reset();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("5053"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("result 5"), std::string::npos) << r.err;
}

// Ctrl-C while the search still looks for its unit (another unit has
// answered: with the trace on, stderr says so): the command ends before it
// sends anything.
TEST_F(CliDevice, CtrlCDuringTheSearchEndsTheCommandBeforeAnythingIsSent) {
  constexpr char kAbsent[] = "02:00:00:00:0a:09";
  Bytes image{'S', '3', '3', '4'};
  image.resize(3000, 0x5A);
  const std::string path = WriteFile("ln48R_stop.bin", image);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"set", "--mac", kAbsent, "localPort=9000"},
                                               std::vector<std::string>{"firmware", "--yes", "--mac", kAbsent, path},
                                               std::vector<std::string>{"get", "--mac", kAbsent, "--json"}}) {
    const std::size_t mark = net.Mark();
    const long long stream = net.FirmwareStream(kMac);
    CliProcess p(args, {"LN48R_TRACE=1"});
    ASSERT_TRUE(SimNetwork::WaitUntil([&] { return p.Err().find("+[0]---") != std::string::npos; },
                                      std::chrono::seconds(60)))
        << args[0];
    p.Interrupt();
    ASSERT_EQ(p.Wait(std::chrono::seconds(60)), 130) << args[0] << ": " << p.Err();
    ASSERT_TRUE(net.Barrier()) << net.LastError();
    for (const char* tag : {"SETS", "FIRM", "REST"}) EXPECT_TRUE(net.Received(tag, mark).empty()) << args[0] << tag;
    EXPECT_EQ(net.FirmwareStream(kMac), stream);
    // As text the reason is on stderr; with --json it is the object's error.
    std::string why = p.Err();
    if (args.back() == "--json") {
      const Json j = Json::parse(p.Out(), nullptr, false);
      ASSERT_TRUE(j.is_object()) << p.Out();
      EXPECT_EQ(j["result"], 14);
      why = j["error"];
    }
    EXPECT_NE(why.find("nothing was sent to the unit"), std::string::npos) << args[0] << ": " << why;
  }
  std::remove(path.c_str());
}

// Ctrl-C after the request went out: the stop is taken while the answer is
// awaited, and the message says the unit may have acted on it.
TEST_F(CliDevice, CtrlCWhileAWriteOrResetAwaitsItsAnswerSaysWhatTheUnitMayHaveDone) {
  ASSERT_TRUE(net.SetUnits({{.mac = kMac, .ip = net.UnitIp(0), .fault = "silent", .faultOn = {"SETS", "REST"}}}))
      << net.LastError();
  struct Case {
    std::vector<std::string> args;
    const char* tag;
    const char* says;
  } cases[] = {
      {{"set", "--mac", kMac, "localPort=9000"}, "SETS", "may already hold the new settings"},
      {{"reset", "--yes", kMac}, "REST", "may be returning to its factory settings"},
  };
  for (const Case& c : cases) {
    const std::size_t mark = net.Mark();
    CliProcess p(c.args);
    ASSERT_TRUE(SimNetwork::WaitUntil([&] { return !net.Received(c.tag, mark).empty(); }, std::chrono::seconds(90)))
        << c.tag;
    p.Interrupt();
    ASSERT_EQ(p.Wait(std::chrono::seconds(60)), 130) << c.tag << ": " << p.Err();
    EXPECT_NE(p.Err().find(c.says), std::string::npos) << p.Err();
  }
}

}  // namespace
