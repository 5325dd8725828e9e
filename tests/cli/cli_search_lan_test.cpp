// `ln48r search` run as a program inside scripts/lan.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_process.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::SimNetwork;
using Json = nlohmann::json;

constexpr char kMacA[] = "02:00:00:00:0a:01";
constexpr char kMacB[] = "02:00:00:00:0b:01";

std::string HexOf(const ln48r::test::Bytes& bytes) {
  std::string text;
  char two[3];
  for (std::uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    text += two;
  }
  return text;
}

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

TEST_F(CliSearch, UsageErrorsExitWith2) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"search", "--password", "123456789"}, {"search", "--bogus"}, {"search", "extra"}, {"frobnicate"},
           {"get"}, {"get", "--mac", "02:00:00:00:0a:1"}, {"get", "--mac", "02-00-00-00-0a-01"},
           {"reset", "02:00:00:00:0a:0g"}, {"set", "--mac", kMacA}}) {
    const CliResult r = RunCli(args);
    EXPECT_EQ(r.status, 2) << args[0] << " " << (args.size() > 1 ? args.back() : "");
    EXPECT_NE(r.err.find("usage:"), std::string::npos);
    EXPECT_TRUE(r.out.empty());
  }
  EXPECT_TRUE(a.Received("FOND").empty());  // a usage error sends nothing
}

TEST_F(CliSearch, PlainAndJsonListTheUnitsInTableOrder) {
  CliProcess plain({"search", "--password", "pw"});
  CliProcess json({"search", "--password", "pw", "--json"});
  ASSERT_EQ(plain.Wait(), 0) << plain.Err();
  ASSERT_EQ(json.Wait(), 0) << json.Err();

  const std::string out = plain.Out();
  const auto lineA = out.find(std::string(kMacA) + "  " + a.UnitIp(0));
  const auto lineB = out.find(std::string(kMacB) + "  " + b.UnitIp(0));
  ASSERT_NE(lineA, std::string::npos) << out;
  ASSERT_NE(lineB, std::string::npos) << out;
  EXPECT_NE(out.find(a.HostIpText(), lineA), std::string::npos);
  EXPECT_NE(out.find("2.7", lineB), std::string::npos);

  const Json j = Json::parse(json.Out(), nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << json.Out();
  EXPECT_EQ(j["result"], 0);
  ASSERT_EQ(j["units"].size(), 2u);
  const Json& first = j["units"][lineA < lineB ? 0 : 1];
  EXPECT_EQ(first["mac"], kMacA);
  EXPECT_EQ(first["unitIp"], a.UnitIp(0));
  EXPECT_EQ(first["hostIp"], a.HostIpText());
  EXPECT_EQ(first["firmware"], "1.4");
  EXPECT_EQ(first["recordLength"], 200);
  EXPECT_EQ(first["record"], HexOf(a.Record(kMacA)));
  const Json& second = j["units"][lineA < lineB ? 1 : 0];
  EXPECT_EQ(second["mac"], kMacB);
  EXPECT_EQ(second["firmware"], "2.7");
}

TEST_F(CliSearch, WrongPasswordFindsNothingAndStillExits0) {
  const CliResult r = RunCli({"search", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Json::parse(r.out), Json::parse(R"({"result":0,"units":[]})"));
  const auto fond = a.Received("FOND");
  ASSERT_FALSE(fond.empty());
  EXPECT_EQ(fond.back().bytes, (ln48r::test::Bytes{'F', 'O', 'N', 'D', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}));
}

TEST_F(CliSearch, CtrlCMidScanPrintsTheUnitsFoundSoFar) {
  const std::size_t markA = a.Mark(), markB = b.Mark();
  // With the trace on, stderr says the moment the search has taken a unit.
  CliProcess p({"search", "--password", "pw", "--json"}, {"LN48R_TRACE=1"});
  ASSERT_TRUE(SimNetwork::WaitUntil([&] { return p.Err().find("+[0]---") != std::string::npos; },
                                    std::chrono::seconds(60)));
  p.Interrupt();
  ASSERT_EQ(p.Wait(std::chrono::seconds(30)), 0) << p.Err();
  // The unit taken is the one of the network asked first (the sim logs a
  // request before it answers, so the log holds it by now).
  const char first = !a.Received("FOND", markA).empty() ? 'A' : 'B';
  EXPECT_TRUE(first == 'A' || !b.Received("FOND", markB).empty());

  const Json j = Json::parse(p.Out(), nullptr, false);
  ASSERT_FALSE(j.is_discarded()) << p.Out();
  ASSERT_EQ(j["units"].size(), 1u) << p.Out();
  EXPECT_EQ(j["units"][0]["mac"], first == 'A' ? kMacA : kMacB);
}

}  // namespace
