// `ln48r get` and `ln48r set` run as programs inside scripts/lan.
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

constexpr char kMacX[] = "02:00:00:00:0a:01";
constexpr char kMacY[] = "02:00:00:00:0a:02";

class CliSettings : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(net.Available()) << "run inside scripts/lan";
    ASSERT_TRUE(net.SetUnits({{.mac = kMacX, .ip = net.UnitIp(0), .deviceKind = 3, .fwMajor = 2, .fwMinor = 0,
                               .fields = {{"localPort", "8080"}, {"domainName", "example.org"}, {"opMode", "0"}}},
                              {.mac = kMacY, .ip = net.UnitIp(1)}}))
        << net.LastError();
  }
  SimNetwork net{'A'};
};

TEST_F(CliSettings, SetRefusesEveryKindOfBadValueAndWritesNothing) {
  const Bytes before = net.Record(kMacY);
  const std::size_t mark = net.Mark();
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
  };
  for (const Case& c : cases) {
    // A good value first: the whole write is refused, not just the bad field.
    const CliResult r = RunCli({"set", "--mac", kMacY, "localPort=9000", c.assignment});
    EXPECT_EQ(r.status, 2) << c.assignment;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << c.assignment << ": " << r.err;
  }
  EXPECT_TRUE(net.Received("SETS", mark).empty());
  EXPECT_TRUE(net.Received("FOND", mark).empty());
  EXPECT_EQ(net.Record(kMacY), before);
}

TEST_F(CliSettings, GetDecodesAndSetFromItClonesWithoutTheTargetsIdentity) {
  const CliResult got = RunCli({"get", "--mac", kMacX, "--json"});
  ASSERT_EQ(got.status, 0) << got.err;
  const Json x = Json::parse(got.out, nullptr, false);
  ASSERT_FALSE(x.is_discarded()) << got.out;
  EXPECT_EQ(x["macAddress"], kMacX);
  EXPECT_EQ(x["localPort"], 8080);
  EXPECT_EQ(x["localIp"], net.UnitIp(0));
  EXPECT_EQ(x["opMode"], Json::parse(R"({"value":0,"name":"TCP Client"})"));
  EXPECT_EQ(x["baudCode"], Json::parse(R"({"value":244,"name":"9600"})"));
  EXPECT_EQ(x["domainName"], "example.org");
  EXPECT_EQ(x["rxChar"], "0D");
  EXPECT_EQ(x["triggerCode"], "2B 2B 2B");
  EXPECT_EQ(x["firmware"], "2.0");
  EXPECT_EQ(x["recordLength"], 191);

  // Clone X's settings onto Y, but on Y's own address.
  Json backup = x;
  backup["localIp"] = net.UnitIp(1);
  const std::string file = "/tmp/ln48r-clone-" + std::to_string(getpid()) + ".json";
  std::ofstream(file) << backup.dump(2);
  const Bytes yBefore = net.Record(kMacY);
  const CliResult set = RunCli({"set", "--mac", kMacY, "--from", file, "--json"});
  std::remove(file.c_str());
  ASSERT_EQ(set.status, 0) << set.err;
  const Json answer = Json::parse(set.out, nullptr, false);
  ASSERT_FALSE(answer.is_discarded()) << set.out;
  EXPECT_EQ(answer["result"], 0);
  EXPECT_EQ(answer["unit"]["localPort"], 8080);

  const Bytes y = net.Record(kMacY);
  ASSERT_EQ(y.size(), 191u);
  DeviceConfigBlock yConfig(const_cast<std::uint8_t*>(y.data()));
  EXPECT_EQ(yConfig.Mac(), ln48r::test::MacBytes(kMacY));
  EXPECT_EQ(yConfig.fwMajor(), 1);
  EXPECT_EQ(yConfig.deviceKind(), 2);
  EXPECT_EQ(yConfig.Word(rec::kLocalPort), 8080);
  EXPECT_EQ(yConfig.opMode(), 0);
  EXPECT_EQ(yConfig.RawText(rec::kDomainName), "example.org" + std::string(21, ' '));
  // The bytes the tool does not interpret are Y's own.
  EXPECT_TRUE(std::equal(y.begin() + 90, y.begin() + 154, yBefore.begin() + 90));
}

TEST_F(CliSettings, SetWritesTheFieldsAndPrintsTheUnitsAnswer) {
  const CliResult r = RunCli({"set", "--mac", kMacY, "serverPort=4000", "baudCode=115200", "parity=even",
                              "dhcp=on", "rxChar=0a", "triggerCode=01 02 7e", "searchPassword=pw  "});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("serverPort: 4000"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("baudCode: 255 (115200)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("searchPassword: ********\n"), std::string::npos) << r.out;  // not shown in clear
  const Bytes y = net.Record(kMacY);
  ASSERT_EQ(y.size(), 191u);
  DeviceConfigBlock c(const_cast<std::uint8_t*>(y.data()));
  EXPECT_EQ(c.Word(rec::kServerPort), 4000);
  EXPECT_EQ(c.Byte(rec::kBaudCode), 0xFF);
  EXPECT_EQ(c.Byte(rec::kParity), 2);
  EXPECT_EQ(c.Byte(rec::kDhcp), 1);
  EXPECT_EQ(c.Byte(rec::kRxChar), 0x0A);
  EXPECT_EQ(c.TriggerCode(), (std::array<std::uint8_t, 3>{1, 2, 0x7E}));
  EXPECT_EQ(c.RawText(rec::kSearchPassword), "pw      ");
}

}  // namespace
