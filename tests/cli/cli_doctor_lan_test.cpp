// `ln48r doctor` run as a program inside scripts/lan: one case per finding
// the private LAN can produce, a clean LAN without findings, and Ctrl-C.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <nlohmann/json.hpp>

#include "platform/handles.h"
#include "protocol/result_codes.h"
#include "tests/cli/cli_process.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;
using Json = nlohmann::json;

// The simulated units' MACs as the sim is given them: kMacA and kMacA2 are played on network A and
// kMacB on B, except that the duplicate-MAC case plays kMacA on both.
constexpr char kMacA[] = "02:00:00:00:0d:01";
constexpr char kMacA2[] = "02:00:00:00:0d:02";
constexpr char kMacB[] = "02:00:00:00:0d:0b";
// As `ln48r` prints them.
constexpr char kShownA[] = "02:00:00:00:0D:01";
constexpr char kShownA2[] = "02:00:00:00:0D:02";
// A password no output may show.
constexpr char kPassword[] = "Qz7sEcrT";

// The doctor's JSON object, or a discarded value.
struct DoctorRun {
  // The exit status, filled in once the program has ended. A text run leaves j discarded, so a
  // caller checks is_object() or the status before it indexes j.
  int status;
  Json j;
  std::string out, err;
};
// Runs the program to its end before reading its output, so out and err are complete. Each
// environment entry is "NAME=value"; an empty args gives the text report instead of JSON. Parsing
// with exceptions off turns malformed output into a discarded value, which lets the test print the
// raw text.
DoctorRun RunDoctor(const std::vector<std::string>& environment, const std::vector<std::string>& args = {"--json"}) {
  std::vector<std::string> all{"doctor"};
  all.insert(all.end(), args.begin(), args.end());
  CliProcess p(all, environment);
  const int status = p.Wait();
  return {status, Json::parse(p.Out(), nullptr, false), p.Out(), p.Err()};
}

// The findings with this code.
std::vector<Json> FindingsOf(const Json& j, const std::string& code) {
  std::vector<Json> found;
  // j is const here, so indexing does not add a missing key: "findings", and "code" in each entry,
  // must be present.
  for (const Json& f : j["findings"])
    if (f["code"] == code) found.push_back(f);
  return found;
}

// The interface row with this address.
Json RowOf(const Json& j, const std::string& address) {
  for (const Json& row : j["interfaces"])
    if (row["address"] == address) return row;
  // A null value when no row matches. Comparing one of its fields then fails the expectation,
  // while get<int>() on it throws.
  return Json();
}

// Every datagram counted once, in one of the kinds. A reply lost on a busy
// machine changes the counts, never this.
void ExpectCountsAddUp(const Json& row) {
  // For example, five answers from one unit with two untagged datagrams before each make 1 unit +
  // 4 repeats + 10 untagged = 15 datagrams. get<int>() is needed because Json values have no
  // arithmetic.
  EXPECT_EQ(row["datagrams"].get<int>(), row["units"].get<int>() + row["repeats"].get<int>() +
                                             row["otherKind"].get<int>() + row["tooShort"].get<int>() +
                                             row["untagged"].get<int>())
      << row;
}

// The match is case-sensitive, so a MAC is looked for in its upper-case printed form.
bool Mentions(const Json& finding, const std::string& text) {
  return finding["text"].get<std::string>().find(text) != std::string::npos;
}

class CliDoctor : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(a.Available()) << "run inside scripts/lan";
    // Fresh records: the sim keeps a unit it already plays.
    ASSERT_TRUE(a.SetUnits({})) << a.LastError();
    // B is emptied as well, because the doctor searches both networks and a unit left from an
    // earlier test would answer. The Ctrl-C test relies on B staying empty.
    ASSERT_TRUE(b.SetUnits({})) << b.LastError();
  }
  SimNetwork a{'A'};
  SimNetwork b{'B'};
};

// Each row of the table sets up both networks, runs the doctor once and hands its check the whole
// JSON and the findings with the row's code. Rows not about silence put a unit on B too, since an
// interface that hears nothing yields a finding of its own.
TEST_F(CliDoctor, EachFindingTheLanCanProduce) {
  struct Case {
    const char* name;
    std::vector<SimUnit> unitsA, unitsB;
    bool withPassword;
    const char* code;  // the finding the case is about; nullptr: none at all
    // An ASSERT inside a check leaves only that lambda, not the test. It still guards the found[0]
    // that follows it.
    std::function<void(const Json& j, const std::vector<Json>& found)> check;
  };
  // The checks capture these by reference, so they are declared before the table and outlive it.
  const std::string hostA = a.HostIpText(), hostB = b.HostIpText();
  const Case cases[] = {
      // Untagged datagrams (two before each answer on B) are counted, and are no finding.
      {"a clean LAN", {{.mac = kMacA, .ip = a.UnitIp(0)}}, {{.mac = kMacB, .ip = b.UnitIp(0), .flood = 2}}, false,
       nullptr,
       [&](const Json& j, const std::vector<Json>&) {
         for (const std::string& host : {hostA, hostB}) {
           const Json row = RowOf(j, host);
           EXPECT_EQ(row["used"], true) << host;
           EXPECT_EQ(row["requestsSent"], 5) << host;
           EXPECT_EQ(row["units"], 1) << host;
           ExpectCountsAddUp(row);
           // The first answer counts as the unit and later ones as repeats, so their sum is the
           // number of answers. The untagged count is compared with twice that sum, not with a
           // fixed 10, so that a request left unanswered lowers both sides.
           const int answers = row["units"].get<int>() + row["repeats"].get<int>();
           EXPECT_EQ(row["untagged"], host == hostB ? 2 * answers : 0) << host;
           EXPECT_EQ(row["mask"], "255.255.255.0") << host;
           EXPECT_EQ(row["port5053"], "free") << host;
         }
       }},
      {"a silent network", {{.mac = kMacA, .ip = a.UnitIp(0)}}, {}, false, "silent-interface",
       [&](const Json& j, const std::vector<Json>& found) {
         ASSERT_EQ(found.size(), 1u);
         EXPECT_TRUE(Mentions(found[0], hostB)) << found[0];
         // The row exists even though nothing was heard; the five requests show that the interface
         // was searched.
         EXPECT_EQ(RowOf(j, hostB)["datagrams"], 0);
         EXPECT_EQ(RowOf(j, hostB)["requestsSent"], 5);
         // A's unit answered, so the silence concerns one interface and not the whole LAN.
         EXPECT_TRUE(FindingsOf(j, "no-units").empty());
       }},
      {"units only with the empty password", {{.mac = kMacA, .ip = a.UnitIp(0)}},
       {{.mac = kMacB, .ip = b.UnitIp(0), .password = kPassword}}, true, "empty-password-only",
       [&](const Json& j, const std::vector<Json>& found) {
         ASSERT_EQ(found.size(), 1u);
         EXPECT_TRUE(Mentions(found[0], kShownA)) << found[0];
         EXPECT_EQ(j["emptyPasswordProbe"], true);
         // The report names where the password came from, never its value.
         EXPECT_EQ(j["password"], "the password saved in LN48R_PASSWORD");
         // Five requests with the password, one without.
         EXPECT_EQ(RowOf(j, hostA)["requestsSent"], 6);
       }},
      {"another kind of unit", {{.mac = kMacA, .ip = a.UnitIp(0), .deviceKind = 1}},
       {{.mac = kMacB, .ip = b.UnitIp(0)}}, false, "other-kind",
       [&](const Json& j, const std::vector<Json>& found) {
         ASSERT_EQ(found.size(), 1u);
         EXPECT_TRUE(Mentions(found[0], kShownA)) << found[0];
         // At least one, not five, because replies can be lost.
         EXPECT_GE(RowOf(j, hostA)["otherKind"], 1);
         EXPECT_EQ(RowOf(j, hostA)["units"], 0);
         ExpectCountsAddUp(RowOf(j, hostA));
       }},
      {"a reply too short", {{.mac = kMacA, .ip = a.UnitIp(0), .fault = "short", .faultArg = 100}},
       {{.mac = kMacB, .ip = b.UnitIp(0)}}, false, "short-reply",
       [&](const Json& j, const std::vector<Json>& found) {
         ASSERT_EQ(found.size(), 1u);
         EXPECT_TRUE(Mentions(found[0], hostA)) << found[0];
         EXPECT_GE(RowOf(j, hostA)["tooShort"], 1);
         EXPECT_EQ(RowOf(j, hostA)["units"], 0);
         ExpectCountsAddUp(RowOf(j, hostA));
       }},
      {"an address outside the subnet", {{.mac = kMacA, .ip = "192.0.2.10"}}, {{.mac = kMacB, .ip = b.UnitIp(0)}},
       false, "outside-subnet",
       [&](const Json&, const std::vector<Json>& found) {
         ASSERT_EQ(found.size(), 1u);
         EXPECT_TRUE(Mentions(found[0], std::string(kShownA) + " at 192.0.2.10")) << found[0];
         EXPECT_TRUE(Mentions(found[0], hostA)) << found[0];
       }},
      {"a duplicate address", {{.mac = kMacA, .ip = a.UnitIp(3)}, {.mac = kMacA2, .ip = a.UnitIp(3)}},
       {{.mac = kMacB, .ip = b.UnitIp(0)}}, false, "duplicate-address",
       [&](const Json&, const std::vector<Json>& found) {
         // One finding for the shared address, naming both units, not one finding per unit.
         ASSERT_EQ(found.size(), 1u);
         EXPECT_TRUE(Mentions(found[0], kShownA) && Mentions(found[0], kShownA2)) << found[0];
         EXPECT_TRUE(Mentions(found[0], a.UnitIp(3))) << found[0];
       }},
      {"one MAC through two interfaces", {{.mac = kMacA, .ip = a.UnitIp(0)}}, {{.mac = kMacA, .ip = b.UnitIp(0)}},
       false, "duplicate-mac",
       [&](const Json&, const std::vector<Json>& found) {
         ASSERT_EQ(found.size(), 1u);
         EXPECT_TRUE(Mentions(found[0], kShownA) && Mentions(found[0], hostA) && Mentions(found[0], hostB))
             << found[0];
         // The two sightings carry different IP addresses, so the settings reported under this MAC
         // disagree.
         EXPECT_TRUE(Mentions(found[0], "different settings")) << found[0];
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(a.SetUnits(c.unitsA)) << a.LastError();
    ASSERT_TRUE(b.SetUnits(c.unitsB)) << b.LastError();
    std::vector<std::string> environment;
    if (c.withPassword) environment.push_back(std::string("LN48R_PASSWORD=") + kPassword);
    const DoctorRun r = RunDoctor(environment);
    // Findings do not change the exit status: a completed run ends with 0 whatever it found.
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(r.j.is_object()) << r.out;
    EXPECT_EQ(r.j["result"], 0);
    EXPECT_EQ(r.j["firewall"]["state"], "not-applicable");
    for (const Json& f : r.j["findings"])
      EXPECT_TRUE(f["code"].is_string() && !f["text"].get<std::string>().empty() &&
                  !f["advice"].get<std::string>().empty())
          << f;
    if (c.code) {
      c.check(r.j, FindingsOf(r.j, c.code));
    } else {
      // A null code means no finding of any kind is allowed, which is stricter than the other
      // rows: they look only at their own code.
      EXPECT_TRUE(r.j["findings"].empty()) << r.out;
      c.check(r.j, {});
    }
    // The raw output is searched, so the password would be caught in any field or message.
    EXPECT_EQ(r.out.find(kPassword), std::string::npos);
    EXPECT_EQ(r.err.find(kPassword), std::string::npos);
  }
}

TEST_F(CliDoctor, PortHeldByAnotherSocketIsNamedAndTheTextSaysWhatToDo) {
  ASSERT_TRUE(a.SetUnits({{.mac = kMacA, .ip = a.UnitIp(0)}})) << a.LastError();
  ASSERT_TRUE(b.SetUnits({{.mac = kMacB, .ip = b.UnitIp(0)}})) << b.LastError();
  // Another program's socket on (host A, 5053), as a second monitor would hold it.
  const platform::UniqueSocket holder(socket(AF_INET, SOCK_DGRAM, 0));
  // The holder lives to the end of the test, so the port is taken during both the JSON and the
  // text run.
  ASSERT_TRUE(holder);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(DevicePort);
  // Bound to A's address alone, not to every address, which is why B's row must still say "free".
  local.sin_addr.s_addr = InAddr(a.HostIp());
  ASSERT_EQ(bind(holder.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);

  const DoctorRun json = RunDoctor({});
  ASSERT_EQ(json.status, 0) << json.err;
  const std::vector<Json> found = FindingsOf(json.j, "port-in-use");
  ASSERT_EQ(found.size(), 1u) << json.out;
  EXPECT_TRUE(Mentions(found[0], a.HostIpText())) << found[0];
  EXPECT_EQ(RowOf(json.j, a.HostIpText())["port5053"], "in use");
  EXPECT_EQ(RowOf(json.j, b.HostIpText())["port5053"], "free");

  // As text: the table and the finding with its advice.
  const DoctorRun text = RunDoctor({}, {});
  ASSERT_EQ(text.status, 0) << text.err;
  // The leading space and the "/24 " keep the address from matching inside a longer one.
  const std::size_t address = text.out.find(" " + a.HostIpText() + "/24 ");
  ASSERT_NE(address, std::string::npos) << text.out;
  // Steps back to the start of the table line. If no newline precedes it, rfind gives npos, and
  // adding 1 wraps to 0, the start of the text.
  const std::size_t row = text.out.rfind('\n', address) + 1;
  const std::string line = text.out.substr(row, text.out.find('\n', address) - row);
  for (const char* shown : {"eth-a ", "in use"})
    EXPECT_NE(line.find(shown), std::string::npos) << shown << "\n" << line;
  for (const std::string& shown : {std::string("[port-in-use] UDP port 5053 on ") + a.HostIpText(),
                                   std::string("What to do: Close the other program")})
    EXPECT_NE(text.out.find(shown), std::string::npos) << shown << "\n" << text.out;
}

TEST_F(CliDoctor, CtrlCStopsTheSearchAndStillShowsWhatWasHeard) {
  ASSERT_TRUE(a.SetUnits({{.mac = kMacA, .ip = a.UnitIp(0)}})) << a.LastError();
  const std::size_t mark = a.Mark();
  // With the trace on, stderr says the moment the search has taken a unit.
  CliProcess p({"doctor", "--json"}, {"LN48R_TRACE=1"});
  ASSERT_TRUE(SimNetwork::WaitUntil([&] { return p.Err().find("+[0]---") != std::string::npos; },
                                    std::chrono::seconds(60)));
  p.Interrupt();
  // 130 is 128 plus SIGINT's number, 2.
  ASSERT_EQ(p.Wait(std::chrono::seconds(30)), 130) << p.Err();
  ASSERT_TRUE(a.Barrier()) << a.LastError();
  // A full search sends five requests on an interface, so fewer than five shows that the stop cut
  // it short.
  EXPECT_LT(a.Received("FOND", mark).size(), 5u);
  const Json j = Json::parse(p.Out(), nullptr, false);
  ASSERT_TRUE(j.is_object()) << p.Out();
  EXPECT_EQ(j["result"], kResultStopped);
  // The unit heard before the stop is still reported, in a complete JSON object.
  EXPECT_EQ(RowOf(j, a.HostIpText())["units"], 1) << p.Out();
  // B plays no unit, but a search cut short proves no silence.
  ASSERT_TRUE(j["findings"].is_array()) << p.Out();
  EXPECT_TRUE(FindingsOf(j, "silent-interface").empty()) << p.Out();
}

TEST_F(CliDoctor, UsageErrorsExitWith2AndSendNothing) {
  const std::size_t mark = a.Mark();
  // A nine-character password (the eight characters of kPassword are accepted), a stray argument
  // and an unknown option.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--password", "123456789"}, {"extra"}, {"--bogus"}}) {
    const DoctorRun r = RunDoctor({}, args);
    EXPECT_EQ(r.status, 2) << args[0] << ": " << r.err;
  }
  ASSERT_TRUE(a.Barrier()) << a.LastError();
  EXPECT_TRUE(a.Received("FOND", mark).empty());
}

}  // namespace
