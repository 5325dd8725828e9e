// The interface walk shared by discovery and factory reset, on the host
// namespace of a private LAN (no datagram is sent).
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "protocol/interface_walk.h"
#include "protocol/result_codes.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::SimNetwork;

#ifdef _WIN32
using SockLen = int;
#else
using SockLen = socklen_t;
#endif

// Asks the system which address the socket is bound to, so the test checks the real bind and not
// what the walk says of it. If getsockname fails, the value-initialised Ipv4 is left for the
// caller's comparison to judge.
Ipv4 BoundAddress(platform::Socket s) {
  sockaddr_in local{};
  SockLen length = sizeof local;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) != 0) return {};
  return FromInAddr(local.sin_addr.s_addr);
}

// The addresses the walk must visit: the system's rows less the skipped ones.
std::vector<Ipv4> UsableAddresses() {
  std::vector<Ipv4> usable;
  // With no interface list the result stays empty: the first test then expects no visits, and the
  // second stops at its size check.
  if (const auto rows = GetHostInterfaces()) {
    for (const HostInterface& row : *rows)
      if (!IsSkippedInterface(row)) usable.push_back(row.address);
  }
  return usable;
}

class InterfaceWalk : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(a.Available()) << "run inside scripts/lan"; }
  SimNetwork a{'A'}, b{'B'};
};

TEST_F(InterfaceWalk, EachUsableInterfaceGetsASocketBoundToItsAddressInTheSystemsOrder) {
  std::vector<Ipv4> visited;
  const std::int32_t result = ForEachInterfaceSocket(nullptr, [&](const HostInterface& row, platform::Socket s) {
    EXPECT_EQ(BoundAddress(s), row.address);
    visited.push_back(row.address);
    return WalkStep::Next;
  });
  EXPECT_EQ(result, kResultOk);
  // Comparing whole vectors checks the order too, and that no address is missed or visited twice.
  EXPECT_EQ(visited, UsableAddresses());
  // UsableAddresses skips rows by IsSkippedInterface, so a wrongly skipped network could go
  // unnoticed in the comparison above. These two lines name the addresses that must be there.
  EXPECT_NE(std::find(visited.begin(), visited.end(), a.HostIp()), visited.end());
  EXPECT_NE(std::find(visited.begin(), visited.end(), b.HostIp()), visited.end());
}

TEST_F(InterfaceWalk, AStopFromTheVisitOrTheRequestEndsTheWalk) {
  // With a single interface the walk would end after one visit anyway, and the first two cases
  // would pass without any stop.
  ASSERT_GE(UsableAddresses().size(), 2u);
  constexpr int kNever = 1000;
  const struct {
    const char* name;
    WalkStep step;
    int stopRequestedAfter;  // visits
    int visits;
  } cases[] = {{"visit says stop", WalkStep::Stop, kNever, 1},
               {"stop requested after the first", WalkStep::Next, 1, 1},
               {"stop requested from the start", WalkStep::Next, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int visits = 0;
    // The request has to be looked at before each visit. With a limit of 1, 0 >= 1 lets the first
    // visit run and 1 >= 1 ends the walk before the second; with 0 not even the first runs.
    const std::int32_t result = ForEachInterfaceSocket([&] { return visits >= c.stopRequestedAfter; },
                                                       [&](const HostInterface&, platform::Socket) {
                                                         ++visits;
                                                         return c.step;
                                                       });
    // Being stopped is no failure: the result is kResultOk even when nothing was visited.
    EXPECT_EQ(result, kResultOk);
    EXPECT_EQ(visits, c.visits);
  }
}

}  // namespace
