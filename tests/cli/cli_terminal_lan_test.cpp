// What `ln48r` shows a person at a terminal: a status line while it
// searches, a progress bar while it sends firmware, and a question before
// it changes a unit for good. Run as programs inside scripts/lan.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/cli/cli_process.h"
#include "tests/cli/cli_terminal.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::SimNetwork;

constexpr char kMac[] = "02:00:00:00:0a:01";

class CliTerminal : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(net.Available()) << "run inside scripts/lan";
    ASSERT_TRUE(net.SetUnits({{.mac = kMac, .ip = net.UnitIp(0)}})) << net.LastError();
  }
  SimNetwork net{'A'};
};

TEST_F(CliTerminal, ASearchShowsWhereItSearchesAndWhatItFoundThenWipesTheLine) {
  TerminalCli shown({"search"});
  TerminalCli quiet({"search", "--quiet"});
  ASSERT_TRUE(shown.Started() && quiet.Started());
  EXPECT_TRUE(shown.WaitFor("1 unit found")) << shown.Screen();
  EXPECT_NE(shown.Screen().find("searching through "), std::string::npos);
  EXPECT_NE(shown.Screen().find(net.HostIpText()), std::string::npos);
  ASSERT_EQ(shown.Wait(), 0);
  ASSERT_EQ(quiet.Wait(), 0);
  // The table is on stdout, untouched by the status line.
  EXPECT_NE(shown.Out().find("02:00:00:00:0A:01"), std::string::npos) << shown.Out();
  EXPECT_EQ(shown.Out().find("searching"), std::string::npos);
  // The last thing on the terminal wipes the line: blanks between carriage returns.
  const std::string screen = shown.Screen();
  const std::size_t lastText = screen.find_last_not_of(" \r");
  ASSERT_NE(lastText, std::string::npos);
  EXPECT_NE(screen.find('\r', lastText), std::string::npos) << screen;
  EXPECT_EQ(quiet.Screen().find("searching"), std::string::npos) << quiet.Screen();
}

TEST_F(CliTerminal, FirmwareAsksFirstThenShowsItsProgress) {
  Bytes image{'S', '3', '3', '4'};
  for (int i = 0; i < 40000; ++i) image.push_back(static_cast<std::uint8_t>(i * 7));
  const std::string path = "/tmp/ln48r-" + std::to_string(getpid()) + "-tty.bin";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));

  // Declined: nothing goes to the unit.
  const std::size_t mark = net.Mark();
  TerminalCli declined({"firmware", "--mac", kMac, path});
  ASSERT_TRUE(declined.WaitFor("Search password")) << declined.Screen();  // none: Enter
  declined.Type("\n");
  ASSERT_TRUE(declined.WaitFor("[y/N]")) << declined.Screen();
  EXPECT_NE(declined.Screen().find("to unit 02:00:00:00:0A:01 at " + net.UnitIp(0)), std::string::npos);
  declined.Type("n\n");
  EXPECT_EQ(declined.Wait(), 2);
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  EXPECT_TRUE(net.Received("FIRM", mark).empty());

  const long long before = net.FirmwareStream(kMac);
  TerminalCli accepted({"firmware", "--mac", kMac, "--password", "", path});  // given: no question
  ASSERT_TRUE(accepted.WaitFor("[y/N]")) << accepted.Screen();
  accepted.Type("y\n");
  ASSERT_EQ(accepted.Wait(), 0) << accepted.Screen();
  std::remove(path.c_str());
  const std::string screen = accepted.Screen();
  EXPECT_NE(screen.find("100.0 %  40000/40000 bytes"), std::string::npos) << screen;
  EXPECT_NE(screen.find("kB/s"), std::string::npos) << screen;
  EXPECT_NE(screen.find("s left"), std::string::npos) << screen;
  const auto fw = net.NextFirmware(kMac, before);
  ASSERT_TRUE(fw) << net.LastError();
  EXPECT_TRUE(fw->complete);
}

TEST_F(CliTerminal, ResetAsksFirstAndOnlyAYesResets) {
  for (const char* answer : {"\n", "no\n", "y\n"}) {
    const std::size_t mark = net.Mark();
    TerminalCli reset({"reset", kMac});
    ASSERT_TRUE(reset.WaitFor("[y/N]")) << reset.Screen();
    EXPECT_NE(reset.Screen().find("Reset unit 02:00:00:00:0A:01"), std::string::npos) << reset.Screen();
    reset.Type(answer);
    const bool yes = answer[0] == 'y';
    EXPECT_EQ(reset.Wait(), yes ? 0 : 2) << answer;
    ASSERT_TRUE(net.Barrier()) << net.LastError();
    EXPECT_EQ(net.Received("REST", mark).empty(), !yes) << answer;
  }
}

}  // namespace
