// What `ln48r` shows a person at a terminal: a status line while it
// searches, a progress bar while it sends firmware, and a question before
// it changes a unit for good. Run as programs inside scripts/lan.
#include <gtest/gtest.h>

#include <functional>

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

// What the terminal showed, cut at carriage returns and line ends: the
// states a status line went through, and the lines around it.
std::vector<std::string> Pieces(const std::string& screen) {
  std::vector<std::string> pieces(1);
  for (char c : screen) {
    if (c == '\r' || c == '\n') pieces.emplace_back();
    else pieces.back() += c;
  }
  return pieces;
}

// The pieces holding `marker`: each state of one kind of status line.
std::vector<std::string> Shown(const std::string& screen, const std::string& marker) {
  std::vector<std::string> shown;
  for (const std::string& piece : Pieces(screen))
    if (piece.find(marker) != std::string::npos) shown.push_back(piece);
  return shown;
}

// Whether `message` starts a line of its own once the status line before
// it was wiped: blanks over the line, a carriage return, then the message.
bool WipedBefore(const std::string& screen, const std::string& message) {
  const std::size_t at = screen.find(message);
  if (at == std::string::npos || at < 2 || screen[at - 1] != '\r') return false;
  const std::size_t wipeStart = screen.rfind('\r', at - 2);
  if (wipeStart == std::string::npos) return false;
  const std::string wipe = screen.substr(wipeStart + 1, at - 1 - wipeStart - 1);
  return !wipe.empty() && wipe.find_first_not_of(' ') == std::string::npos;
}

TEST_F(CliTerminal, TheSearchStatusLineFitsTheTerminalNeverWrapping) {
  for (const unsigned short columns : {80, 40}) {
    TerminalCli search({"search", "--password", ""}, columns);
    ASSERT_TRUE(search.Started());
    ASSERT_EQ(search.Wait(), 0) << search.Screen();
    const std::vector<std::string> shown = Shown(search.Screen(), " found");
    ASSERT_FALSE(shown.empty()) << search.Screen();
    bool cut = false;
    for (const std::string& line : shown) {
      EXPECT_LE(line.size(), columns - 1u) << columns << " columns: " << line;
      cut = cut || line.ends_with("...");
    }
    // Three interfaces (loopback and the LAN's two) make the line longer
    // than 40 columns: cut, with the count still in view.
    if (columns == 40) EXPECT_TRUE(cut) << search.Screen();
    EXPECT_NE(shown.back().find("1 unit found"), std::string::npos) << shown.back();
  }
}

TEST_F(CliTerminal, TheProgressBarFitsTheTerminalAndIsWipedBeforeTheMessageAfterIt) {
  ASSERT_TRUE(net.SetUnits({{.mac = kMac, .ip = net.UnitIp(0), .tcp = "reset", .tcpResetAfter = 20000}}))
      << net.LastError();
  Bytes image{'S', '3', '3', '4'};
  image.resize(40004, 0x5A);
  const std::string path = "/tmp/ln48r-" + std::to_string(getpid()) + "-bar.bin";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  TerminalCli firmware({"firmware", kMac, "--yes", "--password", "", path}, 80);
  ASSERT_TRUE(firmware.Started());
  EXPECT_EQ(firmware.Wait(), 1) << firmware.Screen();
  std::remove(path.c_str());
  EXPECT_TRUE(firmware.WaitFor("send the firmware again")) << firmware.Screen();  // drained to the end
  const std::string screen = firmware.Screen();
  const std::vector<std::string> bars = Shown(screen, "/40000 bytes");
  ASSERT_FALSE(bars.empty()) << screen;
  for (const std::string& bar : bars) {
    EXPECT_LE(bar.size(), 79u) << bar;
    EXPECT_TRUE(bar.starts_with("[")) << bar;
  }
  EXPECT_TRUE(WipedBefore(screen, "ln48r: firmware transfer: ")) << screen;
}

TEST_F(CliTerminal, ApplyOnATerminalAsksWithThePlansCountsAndYesSkipsTheQuestion) {
  const std::string plan = "/tmp/ln48r-" + std::to_string(getpid()) + "-plan.csv";
  std::ofstream(plan) << "mac,localPort\n" << kMac << ",9000\n";
  const std::size_t mark = net.Mark();
  TerminalCli declined({"apply", plan, "--password", ""});
  ASSERT_TRUE(declined.WaitFor("[y/N]")) << declined.Screen();
  EXPECT_NE(declined.Screen().find("Write 1 unit of the plan's 1 (0 unchanged, 0 not found, 0 refused)?"),
            std::string::npos)
      << declined.Screen();
  declined.Type("n\n");
  EXPECT_EQ(declined.Wait(), 2);
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  EXPECT_TRUE(net.Received("SETS", mark).empty());

  TerminalCli yes({"apply", plan, "--password", "", "--yes"});
  EXPECT_EQ(yes.Wait(), 0) << yes.Screen();
  std::remove(plan.c_str());
  EXPECT_EQ(yes.Screen().find("[y/N]"), std::string::npos) << yes.Screen();
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  EXPECT_EQ(net.Received("SETS", mark).size(), 1u);
}

TEST_F(CliTerminal, ASearchShowsWhereItSearchesAndWhatItFoundThenWipesTheLine) {
  TerminalCli shown({"search", "--password", ""});
  TerminalCli quiet({"search", "--quiet", "--password", ""});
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

// Ctrl-C at the terminal, SIGTERM and SIGHUP from elsewhere: each ends the
// command with its message on a line of its own, the status line wiped.
TEST_F(CliTerminal, EveryStopWipesTheStatusLineBeforeItsMessage) {
  const std::vector<std::pair<std::string, std::function<void(TerminalCli&)>>> stops{
      {"Ctrl-C", [](TerminalCli& t) { t.Type("\x03"); }},
      {"SIGTERM", [](TerminalCli& t) { t.Signal(SIGTERM); }},
      {"SIGHUP", [](TerminalCli& t) { t.Signal(SIGHUP); }}};
  // Each shows a status line for seconds (a search, a unit no one answers,
  // a reset no one answers), the words it starts with beside it.
  const std::vector<std::pair<std::vector<std::string>, std::string>> commands{
      {{"search"}, "searching"},
      {{"get", "02:00:00:00:0A:99"}, "searching"},
      {{"inventory"}, "searching"},
      {{"doctor"}, "searching"},
      {{"reset", "02:00:00:00:0A:99", "--yes"}, "resetting"}};
  for (auto [command, shown] : commands) {
    command.insert(command.end(), {"--password", ""});
    for (const auto& [name, stop] : stops) {
      const std::string what = command[0] + ", " + name;
      TerminalCli run(command);
      ASSERT_TRUE(run.Started()) << what;
      ASSERT_TRUE(run.WaitFor(shown)) << what << ": " << run.Screen();
      stop(run);
      EXPECT_EQ(run.Wait(), 130) << what;
      const std::string screen = run.Screen();
      EXPECT_TRUE(WipedBefore(screen, "ln48r: ")) << what << ": " << screen;
      const std::size_t message = screen.find("ln48r: ");
      ASSERT_NE(message, std::string::npos) << what << ": " << screen;
      EXPECT_EQ(screen.find(shown, message), std::string::npos) << what << ": a status line after the message";
    }
  }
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
    TerminalCli reset({"reset", kMac, "--password", ""});
    ASSERT_TRUE(reset.WaitFor("[y/N]")) << reset.Screen();
    EXPECT_NE(reset.Screen().find("Reset unit 02:00:00:00:0A:01"), std::string::npos) << reset.Screen();
    reset.Type(answer);
    const bool yes = answer[0] == 'y';
    EXPECT_EQ(reset.Wait(), yes ? 0 : 2) << answer;
    // While it waits for the unit's answer, a status line says so; wiped at the end.
    const std::vector<std::string> waiting = Shown(reset.Screen(), "resetting 02:00:00:00:0A:01: waiting for its answer");
    EXPECT_EQ(waiting.empty(), !yes) << reset.Screen();
    const std::string ending = "...";  // the status line, cut to the terminal or not
    if (yes) EXPECT_EQ(reset.Screen().find_first_not_of(" \r", reset.Screen().rfind(ending) + ending.size()),
                       std::string::npos) << reset.Screen();
    ASSERT_TRUE(net.Barrier()) << net.LastError();
    EXPECT_EQ(net.Received("REST", mark).empty(), !yes) << answer;
  }
}

}  // namespace
