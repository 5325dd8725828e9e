// `ln48r` on networks of hundreds of units: 300 on network A and 300 on B,
// each with a port of its own, so a record read back names its unit.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "protocol/device_config_block.h"
#include "tests/cli/cli_process.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::ManyUnitsMac;
using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;
using Json = nlohmann::json;

constexpr int kPerNetwork = 300;

// ln48r::test::ManyUnits, unit i with localPort 20000 + i.
std::vector<SimUnit> UnitsOf(char net) {
  std::vector<SimUnit> units = ln48r::test::ManyUnits(net, kPerNetwork);
  for (std::size_t i = 0; i < units.size(); ++i) units[i].fields = {{"localPort", std::to_string(20000 + i)}};
  return units;
}

std::uint16_t PortOf(Bytes record) { return DeviceConfigBlock(record.data()).Word(rec::kLocalPort); }

class CliManyUnits : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(a.Available()) << "run inside scripts/lan";
    // Empty first: every unit starts from its factory record.
    ASSERT_TRUE(a.SetUnits({}) && b.SetUnits({})) << a.LastError() << b.LastError();
    ASSERT_TRUE(a.SetUnits(UnitsOf('A')) && b.SetUnits(UnitsOf('B'))) << a.LastError() << b.LastError();
  }
  // Every unit of both networks, and the host address it answers through.
  std::map<std::string, std::string> Expected() const {
    std::map<std::string, std::string> hostOf;
    for (int i = 0; i < kPerNetwork; ++i) {
      hostOf[ManyUnitsMac('A', i)] = a.HostIpText();
      hostOf[ManyUnitsMac('B', i)] = b.HostIpText();
    }
    return hostOf;
  }
  SimNetwork a{'A'};
  SimNetwork b{'B'};
};

TEST_F(CliManyUnits, SearchAndInventoryListEveryUnitOfBothNetworks) {
  const CliResult search = RunCli({"search", "--json"});
  ASSERT_EQ(search.status, 0) << search.err;
  const Json j = Json::parse(search.out, nullptr, false);
  ASSERT_TRUE(j.is_object()) << search.out.substr(0, 400);
  std::map<std::string, std::string> listed;
  for (const Json& u : j["units"]) {
    EXPECT_FALSE(u["duplicate"].get<bool>()) << u.dump();
    EXPECT_TRUE(listed.emplace(u["mac"].get<std::string>(), u["hostIp"].get<std::string>()).second) << u.dump();
  }
  EXPECT_EQ(listed, Expected());

  const CliResult inventory = RunCli({"inventory", "--format", "csv"});
  ASSERT_EQ(inventory.status, 0) << inventory.err;
  std::istringstream lines(inventory.out);
  std::string line;
  std::getline(lines, line);
  ASSERT_EQ(line.rfind("mac,", 0), 0u) << line;
  std::set<std::string> rows;
  while (std::getline(lines, line)) rows.insert(line.substr(0, line.find(',')));
  std::set<std::string> macs;
  for (const auto& [mac, host] : Expected()) macs.insert(mac);
  EXPECT_EQ(rows, macs);
}

// Its unit answers among 600: the search ends on its answer, not on a full
// list, and the record is that unit's.
TEST_F(CliManyUnits, GetOfTheTwoHundredFiftiethUnitOnNetworkBAnswersWithItsRecord) {
  const CliResult r = RunCli({"get", "--mac", ManyUnitsMac('B', 249), "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json j = Json::parse(r.out, nullptr, false);
  ASSERT_TRUE(j.is_object() && j.contains("unit")) << r.out;
  const Json& unit = j["unit"];
  EXPECT_EQ(unit.value("mac", ""), ManyUnitsMac('B', 249));
  EXPECT_EQ(unit.value("unitIp", ""), "10.2.1.59");
  EXPECT_EQ(unit.value("hostIp", ""), b.HostIpText());
  EXPECT_EQ(unit["fields"].value("localPort", 0), 20249) << r.out;
}

TEST_F(CliManyUnits, APlanOfFortyUnitsAcrossBothNetworksWritesEveryOne) {
  // Every fifteenth unit of each network gets a new port; the rest keep theirs.
  std::string csv = "mac,localPort\n";
  std::map<std::string, std::uint16_t> planned;
  for (int i = 0; i < kPerNetwork; i += 15)
    for (char net : {'A', 'B'}) {
      planned[ManyUnitsMac(net, i)] = static_cast<std::uint16_t>(4000 + planned.size());
      csv += ManyUnitsMac(net, i) + "," + std::to_string(planned[ManyUnitsMac(net, i)]) + "\n";
    }
  ASSERT_EQ(planned.size(), 40u);
  const std::string plan = "/tmp/ln48r-" + std::to_string(getpid()) + "-forty.csv";
  std::ofstream(plan, std::ios::binary) << csv;
  const std::size_t markA = a.Mark(), markB = b.Mark();
  const CliResult r = RunCli({"apply", plan, "--json"});
  std::remove(plan.c_str());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const Json j = Json::parse(r.out, nullptr, false);
  ASSERT_TRUE(j.is_object()) << r.out;
  EXPECT_EQ(j["summary"]["written"], 40) << r.out;
  // Reported in the plan's order, whatever order the writes ended in.
  ASSERT_EQ(j["units"].size(), 40u) << r.out;
  std::istringstream rows(csv);
  std::string row;
  std::getline(rows, row);
  for (const Json& u : j["units"]) {
    std::getline(rows, row);
    EXPECT_EQ(u["mac"], row.substr(0, row.find(',')));
  }
  for (const auto& [mac, port] : planned) EXPECT_EQ(PortOf((mac[10] == 'A' ? a : b).Record(mac)), port) << mac;
  EXPECT_EQ(PortOf(a.Record(ManyUnitsMac('A', 1))), 20001);
  EXPECT_EQ(PortOf(b.Record(ManyUnitsMac('B', 299))), 20299);
  EXPECT_EQ(a.Received("SETS", markA).size() + b.Received("SETS", markB).size(), 40u);
}

}  // namespace
