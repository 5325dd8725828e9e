// ln48r doctor's findings from what a search saw, for what the private LAN
// cannot play: no usable interface, the firewall's answers, other masks and
// the loopback interface.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/doctor/doctor_findings.h"
#include "platform/net.h"
#include "protocol/address_text.h"

namespace {

using State = platform::FirewallAnswer::State;

// Runs hand-made search observations through Diagnose and compares the findings. Searched and
// NothingSent build interface rows and Unit builds replies; together they fill a
// DoctorObservations without touching a network. Codes reduces the result to its codes for the
// table test, while the second test reads the wording itself. A reply points at its interface by
// index, so the order of the interfaces list matters in every case that has units.
Ipv4 Address(const char* dotted) { return ParseIpv4(dotted).value(); }

// The count of requests is fixed, so a case varies just what was heard: 0 datagrams stands for an
// interface that stayed silent.
DoctorInterface Searched(const char* address, const char* mask, int datagrams) {
  DoctorInterface row;
  row.address = Address(address);
  row.mask = Address(mask);
  row.requestsSent = 5;
  row.datagrams = datagrams;
  return row;
}

// An interface the search could not send through (its socket failed first).
DoctorInterface NothingSent(const char* address) {
  DoctorInterface row = Searched(address, "255.255.255.0", 0);
  row.requestsSent = 0;
  return row;
}

// All replies carry the same MAC and the same record. Two of them on different interfaces
// therefore count as one unit seen twice, and a test that wants differing settings must change the
// record afterwards.
HeardReply Unit(Ipv4 ip, std::size_t interface) { return {{2, 0, 0, 0, 0, 1}, ip, interface, {1, 2, 3}}; }

// Keeps the order in which Diagnose returns the findings, so a comparison also fails on a swapped,
// extra or repeated finding.
std::vector<std::string> Codes(const DoctorObservations& seen) {
  std::vector<std::string> codes;
  for (const Finding& f : Diagnose(seen)) codes.push_back(f.code);
  return codes;
}

// Observations a case leaves out keep their defaults, so a case without a firewall answer also
// checks that the default raises no finding.
TEST(DoctorFindings, EachRuleOnWhatTheLanCannotPlay) {
  DoctorInterface down;
  down.name = "wlan0";
  // An interface with a reason here counts as not searched: alone it gives no-interface, and
  // beside the loopback it adds no finding.
  down.notUsed = "down";
  struct Case {
    const char* name;
    DoctorObservations seen;
    std::vector<std::string> codes;
  } cases[] = {
      {"no interface up", {.interfaces = {down}}, {"no-interface"}},
      {"only loopback, silent: nothing heard, but loopback's silence is no finding",
       {.interfaces = {Searched("127.0.0.1", "255.0.0.0", 0), down}},
       {"no-units"}},
      {"stopped early: silence proves nothing",
       {.interfaces = {Searched("10.1.0.1", "255.255.255.0", 0)}, .stopped = true},
       {}},
      {"the search failed (a bind, before any request): said, and no silence made of it",
       {.interfaces = {NothingSent("10.1.0.1")}, .searchFailure = 5},
       {"search-failed"}},
      {"a /20 holds 10.1.15.200 with 10.1.0.1",
       {.interfaces = {Searched("10.1.0.1", "255.255.240.0", 5)}, .units = {Unit({10, 1, 15, 200}, 0)}},
       {}},
      {"a /25 does not hold .200 with .1",
       {.interfaces = {Searched("10.1.0.1", "255.255.255.128", 5)}, .units = {Unit({10, 1, 0, 200}, 0)}},
       {"outside-subnet"}},
      {"outside the subnet whatever password the unit answered",
       {.interfaces = {Searched("10.1.0.1", "255.255.255.0", 5)},
        .units = {Unit({10, 1, 0, 9}, 0)},
        .emptyPasswordProbe = true,
        .emptyPasswordOnly = {Unit({192, 0, 2, 7}, 0)}},
       {"empty-password-only", "outside-subnet"}},
      {"no mask known: no subnet said",
       {.interfaces = {Searched("10.1.0.1", "0.0.0.0", 5)}, .units = {Unit({192, 0, 2, 1}, 0)}},
       {}},
      {"a failed request, not silence",
       {.interfaces = {[] {
          DoctorInterface row = Searched("10.1.0.1", "255.255.255.0", 0);
          // Sent goes back to 0 with one failure counted. The interface also heard nothing, yet
          // send-failed must be the sole finding; the unit in the case keeps no-units out.
          row.requestsSent = 0;
          row.requestsFailed = 1;
          return row;
        }()},
        .units = {Unit({10, 1, 0, 9}, 0)}},
       {"send-failed"}},
      {"the firewall blocks",
       {.interfaces = {Searched("10.1.0.1", "255.255.255.0", 5)},
        .units = {Unit({10, 1, 0, 9}, 0)},
        .firewall = {State::Blocked, "no rule"}},
       {"firewall-blocks"}},
      {"the firewall cannot be asked",
       {.interfaces = {Searched("10.1.0.1", "255.255.255.0", 5)},
        .units = {Unit({10, 1, 0, 9}, 0)},
        .firewall = {State::Unknown, "no interface"}},
       {"firewall-unknown"}},
      {"the firewall allows, or is off",
       {.interfaces = {Searched("10.1.0.1", "255.255.255.0", 5)},
        .units = {Unit({10, 1, 0, 9}, 0)},
        .firewall = {State::Allowed, "a rule"}},
       {}},
      {"the same unit through two interfaces on one network",
       {.interfaces = {Searched("10.1.0.1", "255.255.255.0", 5), Searched("10.1.0.3", "255.255.255.0", 5)},
        .units = {Unit({10, 1, 0, 9}, 0), Unit({10, 1, 0, 9}, 1)}},
       {"duplicate-mac"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Codes(c.seen), c.codes) << c.name;
}

TEST(DoctorFindings, TheTextsNameWhatTheyAreAbout) {
  DoctorObservations seen{.interfaces = {Searched("10.1.0.1", "255.255.255.0", 5),
                                         Searched("10.1.0.3", "255.255.255.0", 5)},
                          .units = {Unit({10, 1, 0, 9}, 0), Unit({10, 1, 0, 9}, 1)}};
  seen.interfaces[0].name = "eth0";
  const std::vector<Finding> same = Diagnose(seen);
  ASSERT_EQ(same.size(), 1u);
  EXPECT_NE(same[0].text.find("10.1.0.9 through 10.1.0.1 (eth0) and 10.1.0.9 through 10.1.0.3"), std::string::npos)
      << same[0].text;
  EXPECT_NE(same[0].text.find("same settings"), std::string::npos) << same[0].text;

  // The MAC stays equal while one record changes, so there is still one finding and its wording
  // alone turns from same to different settings.
  seen.units[1].record = {9};
  const std::vector<Finding> differ = Diagnose(seen);
  ASSERT_EQ(differ.size(), 1u);
  EXPECT_NE(differ[0].text.find("different settings"), std::string::npos) << differ[0].text;

  // A long list names the first ten and counts the rest.
  seen = {.interfaces = {Searched("10.1.0.1", "255.255.255.0", 12)},
          .otherKind = std::vector(12, Unit({10, 1, 0, 7}, 0))};
  const std::vector<Finding> others = Diagnose(seen);
  // Devices of another kind do not count as units, so no-units comes first. Their shared MAC gives
  // no duplicate-mac finding either, which the size of 2 proves.
  ASSERT_EQ(others.size(), 2u);  // after no-units
  EXPECT_EQ(others[1].code, "other-kind");
  EXPECT_NE(others[1].text.find("12 devices of another kind"), std::string::npos) << others[1].text;
  // 12 devices less the ten named leaves "2 more".
  EXPECT_NE(others[1].text.find("through 10.1.0.1 and 2 more."), std::string::npos) << others[1].text;

  seen = {.interfaces = {NothingSent("10.1.0.1")}, .searchFailure = 5};
  const std::vector<Finding> failed = Diagnose(seen);
  ASSERT_EQ(failed.size(), 1u);
  EXPECT_NE(failed[0].text.find("The search failed: "), std::string::npos) << failed[0].text;
  EXPECT_NE(failed[0].text.find("bind"), std::string::npos) << failed[0].text;

  seen = {.interfaces = {Searched("10.1.0.1", "255.255.255.128", 5)}, .units = {Unit({10, 1, 0, 200}, 0)}};
  const std::vector<Finding> outside = Diagnose(seen);
  ASSERT_EQ(outside.size(), 1u);
  EXPECT_NE(outside[0].text.find("subnet 10.1.0.0/25"), std::string::npos) << outside[0].text;
}

}  // namespace
