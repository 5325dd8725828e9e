// The ways `ln48r` takes the search password, checked on the bytes of the
// search request the sim receives. Run as programs inside scripts/lan.
#include <gtest/gtest.h>

#include "tests/cli/cli_process.h"
#include "tests/cli/cli_terminal.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::SimNetwork;

// Gives the search password by option, environment, standard input or a terminal, and judges each
// run by the search request that the sim on network A recorded, compared with the bytes
// SearchRequest builds. A mark taken before a run limits Received() to what came after it. Tests
// that expect a refusal check the exit status and message, and then that the sim received nothing.
// The terminal tests also change the test process's own environment, so they clear the variable
// again before going on.
constexpr char kMac[] = "02:00:00:00:0a:01";

// A request is the four-byte tag and a password field of eight bytes, filled up with spaces. "pw"
// gives FOND, p, w and six spaces, twelve bytes in all; no password gives eight spaces.
Bytes SearchRequest(const std::string& password) {
  Bytes request{'F', 'O', 'N', 'D'};
  for (std::size_t i = 0; i < 8; ++i) request.push_back(i < password.size() ? password[i] : ' ');
  return request;
}

class CliPassword : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(net.Available()) << "run inside scripts/lan";
    ASSERT_TRUE(net.SetUnits({{.mac = kMac, .ip = net.UnitIp(0), .password = "pw"}})) << net.LastError();
  }
  SimNetwork net{'A'};
};

TEST_F(CliPassword, EachSourceInItsOrderPutsItsPasswordIntoTheRequest) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> environment;
    std::string input;
    std::string sent;
  } cases[] = {
      {{}, {}, "", ""},                                                       // none at all: blank
      {{"--password", "given"}, {}, "", "given"},                             //
      {{}, {"LN48R_PASSWORD=fromenv"}, "", "fromenv"},                        //
      {{"--password", "given"}, {"LN48R_PASSWORD=fromenv"}, "", "given"},     // the option wins
      {{"--password-stdin"}, {}, "piped\n", "piped"},                         // the newline is not part of it
      {{"--password-stdin"}, {"LN48R_PASSWORD=fromenv"}, "piped\r\nmore\n", "piped"},
      {{"--password", ""}, {"LN48R_PASSWORD=fromenv"}, "", ""},               // an empty --password is one
  };
  for (const Case& c : cases) {
    // A fresh mark for each case, so that the last request looked at below belongs to this run and
    // not to the case before.
    const std::size_t mark = net.Mark();
    std::vector<std::string> args{"search", "--quick"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    CliProcess p(args, c.environment, c.input);
    // None of these passwords is the unit's own "pw", yet each search has to end with 0: the case
    // is about what was sent, not about what was found.
    ASSERT_EQ(p.Wait(), 0) << c.sent << ": " << p.Err();
    const auto fond = net.Received("FOND", mark);
    ASSERT_FALSE(fond.empty()) << c.sent;
    EXPECT_EQ(fond.back().bytes, SearchRequest(c.sent)) << c.sent;
  }
}

TEST_F(CliPassword, ConflictingSourcesAreRefusedBeforeAnythingIsSent) {
  // One mark serves all the cases: the single check after the loop fails if even one of them sent
  // something.
  const std::size_t mark = net.Mark();
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"search", "--password", "pw", "--password-stdin"}, "--password and --password-stdin cannot be given together"},
      {{"set", "--mac", kMac, "--password-stdin", "--from", "-"}, "--from -"},
      {{"search", "--password-stdin"}, "standard input is empty"},
      {{"get", "--mac", kMac, "--password-stdin"}, "more than 8 characters"},
  };
  for (const Case& c : cases) {
    // Only the `get` case is fed a password, nine characters long and so one more than the request
    // has room for. The others get empty input, which is the very thing `search --password-stdin`
    // has to complain about.
    CliProcess p(c.args, {}, c.args.back() == "--password-stdin" && c.args[0] == "get" ? "123456789\n" : "");
    EXPECT_EQ(p.Wait(), 2) << c.says;
    EXPECT_NE(p.Err().find(c.says), std::string::npos) << p.Err();
  }
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  EXPECT_TRUE(net.Received("", mark).empty());
}

TEST_F(CliPassword, OnATerminalTheCommandsThatNeedAUnitAskWithTheInputHidden) {
  const std::size_t mark = net.Mark();
  TerminalCli get({"get", "--mac", kMac});
  // The typing waits for the question, because input is hidden only while the program asks; typed
  // earlier, the password could be echoed and fail the check on the screen.
  ASSERT_TRUE(get.WaitFor("Search password")) << get.Screen();
  get.Type("pw\n");
  ASSERT_EQ(get.Wait(), 0) << get.Screen();
  EXPECT_NE(get.Out().find("macAddress: 02:00:00:00:0A:01"), std::string::npos) << get.Out();
  EXPECT_EQ(get.Screen().find("pw"), std::string::npos) << get.Screen();  // not echoed
  EXPECT_EQ(net.Received("FOND", mark).back().bytes, SearchRequest("pw"));

  // --ask-password, which search once needed, still reads.
  TerminalCli asked({"search", "--quick", "--ask-password"});
  ASSERT_TRUE(asked.WaitFor("Search password")) << asked.Screen();
  asked.Type("pw\n");
  ASSERT_EQ(asked.Wait(), 0) << asked.Screen();
  EXPECT_NE(asked.Out().find("02:00:00:00:0A:01"), std::string::npos) << asked.Out();
}

// One rule for every command that searches: with no password given it asks
// on a terminal ("Enter for none"); LN48R_PASSWORD set, even empty, is one.
TEST_F(CliPassword, EveryCommandThatSearchesAsksOnATerminalWhenNoPasswordIsGiven) {
  const std::string none = "02:00:00:00:0a:09";  // no such unit: monitor ends once it searched
  const std::vector<std::vector<std::string>> commands{
      {"search", "--quick"}, {"inventory"},        {"doctor"}, {"get", kMac}, {"set", kMac, "port=9"},
      {"monitor", none},     {"reset", "--yes", kMac}};
  // The child takes over this process's environment, and a password set there would keep the
  // question from being asked.
  unsetenv("LN48R_PASSWORD");
  for (const std::vector<std::string>& args : commands) {
    const std::size_t mark = net.Mark();
    TerminalCli asked(args);
    ASSERT_TRUE(asked.WaitFor("Search password (Enter for none): ")) << args[0] << ": " << asked.Screen();
    asked.Type("pw\n");
    // The exit status is left open, since these commands end differently with this unit; only -1
    // is ruled out.
    EXPECT_NE(asked.Wait(), -1) << args[0];
    ASSERT_TRUE(net.Barrier()) << net.LastError();
    const auto fond = net.Received("FOND", mark);
    ASSERT_FALSE(fond.empty()) << args[0];
    // The first request is compared, not the last, so a command that searched before it had its
    // answer would fail here.
    EXPECT_EQ(fond.front().bytes, SearchRequest("pw")) << args[0];
  }
  // Given in the environment, even empty: no question.
  setenv("LN48R_PASSWORD", "", 1);
  TerminalCli given({"search", "--quick"});
  EXPECT_EQ(given.Wait(), 0) << given.Screen();
  // Cleared before the piped run below, which has to find no password from any source.
  unsetenv("LN48R_PASSWORD");
  EXPECT_EQ(given.Screen().find("Search password"), std::string::npos) << given.Screen();
  // Without a terminal it never asks: the empty password goes out.
  const std::size_t mark = net.Mark();
  const CliResult piped = RunCli({"inventory"});
  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err.find("Search password"), std::string::npos) << piped.err;
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  EXPECT_EQ(net.Received("FOND", mark).front().bytes, SearchRequest(""));
}

TEST_F(CliPassword, TheHelpSaysWhereAGivenPasswordShowsAndOffersTheSaferForms) {
  for (const char* command : {"search", "get", "set", "firmware", "monitor"}) {
    const CliResult r = RunCli({command, "--help"});
    ASSERT_EQ(r.status, 0) << command;
    for (const char* text : {"process list", "LN48R_PASSWORD", "--password-stdin"})
      EXPECT_NE(r.out.find(text), std::string::npos) << command << ": " << text;
  }
  EXPECT_NE(RunCli({"search", "--help"}).out.find("--ask-password"), std::string::npos);
}

}  // namespace
