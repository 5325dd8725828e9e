// Fault matrix, factory-reset column: one unit per fault of ln48r-sim, each
// reset by its own exchange. The exchanges run side by side (each has its own
// sockets, and a unit answers only the request that carries its MAC address)
// so the cells without an answer, about 7 s per interface each, cost that
// time once. See FAULT_MATRIX.md.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "protocol/factory_reset.h"
#include "protocol/result_codes.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;

struct Cell {
  const char* name;
  SimUnit unit;          // mac and ip are filled in
  std::int32_t result;   // expected result code
};

TEST(FaultMatrixReset, EveryFaultAgainstItsOwnReset) {
  const std::vector<Cell> cells = {
      {"plain", {}, kResultOk},
      {"silent", {.fault = "silent"}, kResultNoReply},
      {"short", {.fault = "short"}, kResultNoReply},  // 9 of the 10 bytes
      {"ln46", {.fault = "ln46"}, kResultOk},         // a 10-byte answer has no kind byte to change
      {"other_mac", {.fault = "other-mac"}, kResultNoReply},
      {"prefix", {.fault = "prefix", .faultArg = 3}, kResultOk},
      {"zero_prefix", {.fault = "zero-prefix"}, kResultNoReply},
      {"oversize", {.fault = "oversize", .faultArg = 300}, kResultOk},
      {"flood", {.flood = 100}, kResultOk},
      {"delay", {.delayMs = 1000}, kResultOk},
      {"repeat", {.repeat = 3}, kResultOk},
  };
  SimNetwork a('A'), b('B');
  ASSERT_TRUE(a.Available()) << "run inside scripts/lan";
  std::vector<SimUnit> units;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    SimUnit u = cells[i].unit;
    char mac[32];
    std::snprintf(mac, sizeof mac, "02:00:00:00:0F:%02X", static_cast<unsigned>(i + 1));
    u.mac = mac;
    u.ip = a.UnitIp(static_cast<int>(i) + 1);
    units.push_back(u);
  }
  ASSERT_TRUE(a.SetUnits(units)) << a.LastError();
  ASSERT_TRUE(b.SetUnits({})) << b.LastError();

  std::vector<std::int32_t> results(cells.size(), 99);
  std::vector<std::thread> resets;
  for (std::size_t i = 0; i < cells.size(); ++i)
    resets.emplace_back([&, i] { results[i] = FactoryReset_LN48(ln48r::test::MacBytes(units[i].mac).data()); });
  for (std::thread& t : resets) t.join();

  for (std::size_t i = 0; i < cells.size(); ++i) EXPECT_EQ(results[i], cells[i].result) << cells[i].name;
  // Requests per unit: an unanswered reset tries 5 times on every
  // interface and no more; an answered one stops at the answer.
  const auto requests = [](const SimNetwork& net, const std::string& mac) {
    const auto bytes = ln48r::test::MacBytes(mac);
    std::size_t n = 0;
    for (const auto& d : net.Received("REST"))
      n += d.bytes.size() == 10 && std::equal(bytes.begin(), bytes.end(), d.bytes.begin() + 4);
    return n;
  };
  for (std::size_t i = 0; i < cells.size(); ++i) {
    SCOPED_TRACE(cells[i].name);
    if (cells[i].result == kResultOk) {
      EXPECT_GE(requests(a, units[i].mac), 1u);
      EXPECT_LE(requests(a, units[i].mac), 5u);
    } else {
      EXPECT_EQ(requests(a, units[i].mac), 5u);
      EXPECT_EQ(requests(b, units[i].mac), 5u);
    }
  }
}

}  // namespace
