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

TEST_F(CliDevice, ResetNeedsNoSearch) {
  const std::size_t mark = net.Mark();
  const CliResult r = RunCli({"reset", "--json", kMac});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out), Json::parse(R"({"result":0})"));
  EXPECT_TRUE(net.Received("FOND", mark).empty());
  EXPECT_FALSE(net.Received("REST", mark).empty());
}

TEST_F(CliDevice, FirmwareFilesThatFailTheChecksAreRefusedBeforeAnythingIsSent) {
  const std::size_t mark = net.Mark();
  for (const Bytes& image : {Bytes{'S', '3', '3', '4'}, Bytes{'s', '3', '3', '4', 1, 2}, Bytes{}}) {
    const std::string path = WriteFile("bad.bin", image);
    const CliResult r = RunCli({"firmware", "--mac", kMac, path});
    std::remove(path.c_str());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("S334"), std::string::npos) << r.err;
  }
  EXPECT_EQ(RunCli({"firmware", "--mac", kMac, "/nonexistent/ln48R_x.bin"}).status, 2);
  EXPECT_TRUE(net.Received("", mark).empty());
}

TEST_F(CliDevice, FirmwareSendsThePayloadWithoutTheMarker) {
  Bytes image{'S', '3', '3', '4'};
  for (int i = 0; i < 6000; ++i) image.push_back(static_cast<std::uint8_t>(i * 13));
  const std::string path = WriteFile("ln48R_test.bin", image);
  const long long before = net.FirmwareStream(kMac);
  const CliResult r = RunCli({"firmware", "--mac", kMac, "--json", path});
  std::remove(path.c_str());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out), Json::parse(R"({"result":0,"bytes":6000})"));
  const auto fw = net.NextFirmware(kMac, before);
  ASSERT_TRUE(fw) << net.LastError();
  EXPECT_TRUE(fw->complete);
  EXPECT_EQ(fw->payload, Bytes(image.begin() + 4, image.end()));
}

TEST_F(CliDevice, MonitorPrintsEachLineStatusUntilCtrlC) {
  CliProcess p({"monitor", "--mac", kMac, "--json"});
  // The search comes first; push until the monitor has printed a status.
  ASSERT_TRUE(SimNetwork::WaitUntil(
      [&] {
        net.PushLineStatus(kMac, "10 1");
        return p.Out().find('\n') != std::string::npos;
      },
      std::chrono::seconds(90)));
  p.Interrupt();
  ASSERT_EQ(p.Wait(std::chrono::seconds(30)), 0) << p.Err();
  const std::string out = p.Out();
  const Json first = Json::parse(out.substr(0, out.find('\n')), nullptr, false);
  ASSERT_FALSE(first.is_discarded()) << out;
  EXPECT_EQ(first["cts"], "1");
  EXPECT_EQ(first["dsr"], "0");
  EXPECT_EQ(first["ri"], " ");
  EXPECT_EQ(first["dcd"], "1");
  const std::string time = first["time"];
  ASSERT_EQ(time.size(), std::string("0:00:00.000").size() + (time[1] == ':' ? 0 : 1)) << time;
  EXPECT_EQ(time.back(), '0');  // hundredths times ten
}

TEST_F(CliDevice, MonitorOnATakenPortFailsWithResult5) {
  platform::Socket holder;
  ASSERT_EQ(OpenExchangeSocket(net.HostIp(), DevicePort, nullptr, holder), kResultOk);
  const CliResult r = RunCli({"monitor", "--mac", kMac});
  CloseExchangeSocket(holder);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("5053"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("result 5"), std::string::npos) << r.err;
}

}  // namespace
