// `ln48r firmware` to many units at once, run as a program inside
// scripts/lan: units on both networks, each stream checked byte for byte at
// the sim; a unit that stops reading; Ctrl-C part way; units left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_process.h"
#include "tests/cli/cli_terminal.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;
using Json = nlohmann::json;

// Unit i of a network: "02:00:00:00:0a:0<i+1>" on A, "...:0b:..." on B.
std::string MacOf(char net, int i) {
  return std::string("02:00:00:00:0") + static_cast<char>(net - 'A' + 'a') + ":0" + std::to_string(i + 1);
}
// As `ln48r` prints it.
std::string Shown(const std::string& mac) {
  std::string upper = mac;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

// A firmware file: the marker, then `size` bytes of a pattern that shows a
// shifted or lost block.
struct ImageFile {
  ImageFile(const std::string& name, std::size_t size) : path("/tmp/ln48r-" + std::to_string(getpid()) + "-" + name) {
    for (std::size_t i = 0; i < size; ++i) payload.push_back(static_cast<std::uint8_t>(i * 31 + i / 251));
    Bytes bytes{'S', '3', '3', '4'};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ~ImageFile() { std::remove(path.c_str()); }
  std::string path;
  Bytes payload;
};

class CliFirmware : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(a.Available() && b.Available()) << "run inside scripts/lan";
    // A fresh record for every unit of the case.
    ASSERT_TRUE(a.SetUnits({}) && b.SetUnits({})) << a.LastError() << b.LastError();
  }
  // `count` units on each network, taking `shape` in turn.
  void PlayUnits(int count, const std::function<void(char net, int i, SimUnit&)>& shape = {}) {
    for (SimNetwork* net : {&a, &b}) {
      std::vector<SimUnit> units;
      for (int i = 0; i < count; ++i) {
        const char name = net == &a ? 'A' : 'B';
        units.push_back({.mac = MacOf(name, i), .ip = net->UnitIp(i)});
        if (shape) shape(name, i, units.back());
      }
      ASSERT_TRUE(net->SetUnits(units)) << net->LastError();
    }
  }
  SimNetwork& Net(const std::string& mac) { return mac[13] == 'a' ? a : b; }
  // Each unit's last ended stream, before a run.
  std::map<std::string, long long> Streams(const std::vector<std::string>& macs) {
    std::map<std::string, long long> streams;
    for (const std::string& mac : macs) streams[mac] = Net(mac).FirmwareStream(mac);
    return streams;
  }
  // `ln48r firmware FILE` to each of `macs` with the empty password, then `extra`.
  static std::vector<std::string> FirmwareArgs(const std::string& file, const std::vector<std::string>& macs,
                                               std::vector<std::string> extra) {
    std::vector<std::string> args{"firmware", file, "--password", ""};
    for (const std::string& mac : macs) args.insert(args.end(), {"--mac", mac});
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
  }
  static const Json* UnitIn(const Json& doc, const std::string& mac) {
    for (const Json& unit : doc["units"])
      if (unit["mac"] == Shown(mac)) return &unit;
    return nullptr;
  }
  SimNetwork a{'A'}, b{'B'};
};

TEST_F(CliFirmware, SixUnitsOnTwoNetworksAllTakeTheWholeImageByteForByte) {
  PlayUnits(3);
  const ImageFile image("ln48R_six.bin", 30000);
  const std::vector<std::string> macs{MacOf('A', 0), MacOf('A', 1), MacOf('A', 2),
                                      MacOf('B', 0), MacOf('B', 1), MacOf('B', 2)};
  const auto before = Streams(macs);
  const std::vector<std::string> args = FirmwareArgs(image.path, macs, {"--yes", "--json"});
  const CliResult r = RunCli(args);
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  const Json doc = Json::parse(r.out);
  EXPECT_EQ(doc["result"], 0);
  EXPECT_EQ(doc["bytes"], 30000);
  ASSERT_EQ(doc["units"].size(), 6u) << r.out;
  for (const std::string& mac : macs) {
    const Json* unit = UnitIn(doc, mac);
    ASSERT_NE(unit, nullptr) << mac << ": " << r.out;
    EXPECT_EQ((*unit)["result"], "done") << *unit;
    EXPECT_EQ((*unit)["bytesTaken"], 30000) << *unit;
    EXPECT_EQ((*unit)["unitIp"], Net(mac).CurrentIp(mac)) << *unit;
    const auto fw = Net(mac).NextFirmware(mac, before.at(mac));
    ASSERT_TRUE(fw) << mac << ": " << Net(mac).LastError();
    EXPECT_TRUE(fw->complete) << mac << " ended " << fw->end;
    EXPECT_EQ(fw->payload, image.payload) << mac;
  }
}

// One unit fails while the others carry on: one that stops reading (it
// fails on its timeout, once the others have finished) and one whose
// connection is reset after 1,000 bytes (it fails while the others still have
// most of 64 kB to send, so a failure that ended every transfer shows).
TEST_F(CliFirmware, AUnitThatFailsFailsAloneWhileTheRestFinish) {
  struct Case {
    const char* tcp;
    int after;
    std::size_t imageBytes;
  };
  for (const Case& c : {Case{"stall", 10000, 30000}, Case{"reset", 1000, 64000}}) {
    SCOPED_TRACE(c.tcp);
    const std::string failing = MacOf('B', 0);
    PlayUnits(2, [&](char, int, SimUnit& u) {
      if (u.mac == failing) {
        u.tcp = c.tcp;
        u.tcpResetAfter = c.after;
      }
    });
    const ImageFile image(std::string("ln48R_") + c.tcp + ".bin", c.imageBytes);
    const std::vector<std::string> macs{MacOf('A', 0), MacOf('A', 1), failing, MacOf('B', 1)};
    const auto before = Streams(macs);
    // A journal of this run's own.
    const std::string state = image.path + ".state";
    const std::vector<std::string> env{"XDG_STATE_HOME=" + state};
    CliProcess run(FirmwareArgs(image.path, macs, {"--yes", "--json"}), env);
    EXPECT_EQ(run.Wait(), 1) << run.Err();
    const Json doc = Json::parse(run.Out());
    EXPECT_EQ(doc["result"], 6);
    EXPECT_NE(doc["error"].get<std::string>().find("1 of 4 units did not take the firmware"), std::string::npos)
        << run.Out();
    EXPECT_EQ(doc["summary"]["text"], "4 units: 3 done, 0 left out, 1 failed") << run.Out();
    EXPECT_EQ(doc["summary"]["failed"], 1) << run.Out();
    CliProcess history({"history", "--json"}, env);
    EXPECT_EQ(history.Wait(), 0) << history.Err();
    const Json events = Json::parse(history.Out())["events"];
    std::filesystem::remove_all(state);
    for (const std::string& mac : macs) {
      // One intent and one outcome of the same change for every unit.
      std::vector<std::string> phases;
      std::set<std::string> ids;
      for (const Json& e : events)
        if (e["mac"] == Shown(mac)) {
          phases.push_back(e["phase"]);
          ids.insert(e["id"]);
        }
      EXPECT_EQ(phases, (std::vector<std::string>{"intent", "outcome"})) << mac << ": " << events;
      EXPECT_EQ(ids.size(), 1u) << mac;
      const Json* unit = UnitIn(doc, mac);
      ASSERT_NE(unit, nullptr) << mac << ": " << run.Out();
      if (mac == failing) {
        EXPECT_EQ((*unit)["result"], "failed") << *unit;
        EXPECT_EQ((*unit)["code"], 6) << *unit;
        EXPECT_NE((*unit)["reason"].get<std::string>().find("send the firmware again"), std::string::npos) << *unit;
        continue;
      }
      EXPECT_EQ((*unit)["result"], "done") << *unit;
      const auto fw = Net(mac).NextFirmware(mac, before.at(mac));
      ASSERT_TRUE(fw) << mac << ": " << Net(mac).LastError();
      EXPECT_TRUE(fw->complete) << mac << " ended " << fw->end;
      EXPECT_EQ(fw->payload, image.payload) << mac;
    }
  }
}

// Ctrl-C once every unit is part way: each is reported stopped with what it
// was sent, and every unit sees its stream end, incomplete.
TEST_F(CliFirmware, CtrlCPartWayReportsEveryUnitAndClosesEveryConnection) {
  PlayUnits(2);
  const ImageFile image("ln48R_stop.bin", 200000);
  const std::vector<std::string> macs{MacOf('A', 0), MacOf('A', 1), MacOf('B', 0), MacOf('B', 1)};
  const auto before = Streams(macs);
  const std::vector<std::string> args = FirmwareArgs(image.path, macs, {"--yes", "--json"});
  TerminalCli run(args, 100);
  ASSERT_TRUE(run.Started());
  // Each unit's line shows its bytes: wait until every one has sent some.
  const auto sentSome = [&run](const std::string& mac) {
    const std::string screen = run.Screen(), line = Shown(mac) + "  [";
    for (std::size_t at = screen.find(line); at != std::string::npos; at = screen.find(line, at + 1))
      if (const std::size_t bar = screen.find(']', at); bar != std::string::npos && bar + 10 < screen.size() &&
                                                          screen.compare(bar + 1, 9, "   0.0 % ") != 0)
        return true;
    return false;
  };
  ASSERT_TRUE(SimNetwork::WaitUntil([&] { return std::ranges::all_of(macs, sentSome); }, std::chrono::seconds(90)))
      << run.Screen();
  run.Type("\x03");
  ASSERT_EQ(run.Wait(), 130) << run.Screen();
  const Json doc = Json::parse(run.Out());
  EXPECT_EQ(doc["result"], 14);
  for (const std::string& mac : macs) {
    const Json* unit = UnitIn(doc, mac);
    ASSERT_NE(unit, nullptr) << mac << ": " << run.Out();
    EXPECT_EQ((*unit)["result"], "stopped") << *unit;
    EXPECT_GT((*unit)["bytesSent"].get<int>(), 0) << *unit;
    EXPECT_LT((*unit)["bytesSent"].get<int>(), 200000) << *unit;
    const auto fw = Net(mac).NextFirmware(mac, before.at(mac));
    ASSERT_TRUE(fw) << mac << " still has its connection open: " << Net(mac).LastError();
    EXPECT_FALSE(fw->complete) << mac;
  }
}

// Each unit's outcome is journaled as it ends, so a run cut short keeps
// those already known: two units take the image, two stop reading; once the
// two outcomes are on disk, a Ctrl-C adds "stopped" for the other two, and a
// kill leaves them with their intent only.
TEST_F(CliFirmware, OutcomesAlreadyKnownAreKeptAfterACtrlCOrAKill) {
  const std::vector<std::string> taking{MacOf('A', 0), MacOf('B', 0)}, stalling{MacOf('A', 1), MacOf('B', 1)};
  for (const int signal : {SIGINT, SIGKILL}) {
    SCOPED_TRACE(signal == SIGINT ? "Ctrl-C" : "a kill");
    PlayUnits(2, [&](char, int i, SimUnit& u) {
      if (i == 1) {
        u.tcp = "stall";
        u.tcpResetAfter = 1000;
      }
    });
    const ImageFile image("ln48R_cut.bin", 30000);
    const std::string state = image.path + ".state";
    const std::vector<std::string> env{"XDG_STATE_HOME=" + state};
    const std::string journal = state + "/ln48r/journal.jsonl";
    const auto outcomes = [&] {
      const std::string text = CliProcess::Slurp(journal);
      std::size_t count = 0;
      for (std::size_t at = text.find("\"phase\":\"outcome\""); at != std::string::npos;
           at = text.find("\"phase\":\"outcome\"", at + 1))
        ++count;
      return count;
    };
    CliProcess run(FirmwareArgs(image.path, {taking[0], stalling[0], taking[1], stalling[1]}, {"--yes", "--json"}),
                   env);
    ASSERT_TRUE(SimNetwork::WaitUntil([&] { return outcomes() >= 2; }, std::chrono::seconds(90)))
        << "no outcome journaled while the run went on: " << CliProcess::Slurp(journal);
    run.Signal(signal);
    EXPECT_EQ(run.Wait(), signal == SIGINT ? 130 : 128 + SIGKILL) << run.Err();
    CliProcess history({"history", "--json"}, env);
    EXPECT_EQ(history.Wait(), 0) << history.Err();
    const Json events = Json::parse(history.Out())["events"];
    std::filesystem::remove_all(state);
    const auto resultsOf = [&](const std::string& mac) {
      std::vector<std::string> seen;
      for (const Json& e : events)
        if (e["mac"] == Shown(mac)) seen.push_back(e["phase"] == "intent" ? "intent" : e["result"].get<std::string>());
      return seen;
    };
    for (const std::string& mac : taking) EXPECT_EQ(resultsOf(mac), (std::vector<std::string>{"intent", "done"})) << mac;
    const std::vector<std::string> cut =
        signal == SIGINT ? std::vector<std::string>{"intent", "stopped"} : std::vector<std::string>{"intent"};
    for (const std::string& mac : stalling) EXPECT_EQ(resultsOf(mac), cut) << mac << ": " << events;
  }
}

// The image's name says 1.9: a unit on 2.1 is left out unless --force; left
// out on purpose is no failure, and the summary counts it.
TEST_F(CliFirmware, AUnitWithNewerFirmwareIsLeftOutUnlessForced) {
  const std::string newer = MacOf('A', 1);
  PlayUnits(2, [&](char, int, SimUnit& u) {
    if (u.mac == newer) {
      u.fwMajor = 2;
      u.fwMinor = 1;
    }
  });
  const ImageFile image("ln48R_1.9.bin", 6000);
  const std::vector<std::string> macs{MacOf('A', 0), newer};
  const std::size_t mark = a.Mark();
  std::vector<std::string> args = FirmwareArgs(image.path, macs, {"--yes", "--json"});
  const CliResult left = RunCli(args);
  EXPECT_EQ(left.status, 0) << left.err;
  const Json doc = Json::parse(left.out);
  EXPECT_EQ(doc["summary"]["text"], "2 units: 1 done, 1 left out (newer firmware), 0 failed") << left.out;
  EXPECT_EQ(doc["summary"]["leftOut"], 1) << left.out;
  const Json* unit = UnitIn(doc, newer);
  ASSERT_NE(unit, nullptr) << left.out;
  EXPECT_EQ((*unit)["result"], "left out");
  EXPECT_EQ((*unit)["leftOutFor"], "newer firmware");
  EXPECT_EQ((*unit)["firmware"], "2.1");
  EXPECT_NE((*unit)["reason"].get<std::string>().find("its firmware 2.1 is newer than the image's 1.9"),
            std::string::npos)
      << *unit;
  EXPECT_EQ((*UnitIn(doc, MacOf('A', 0)))["result"], "done");
  ASSERT_TRUE(a.Barrier()) << a.LastError();
  for (const auto& datagram : a.Received("FIRM", mark)) EXPECT_NE(datagram.to, a.UnitIp(1));

  const long long stream = a.FirmwareStream(newer);
  args.push_back("--force");
  const CliResult forced = RunCli(args);
  EXPECT_EQ(forced.status, 0) << forced.err;
  const auto fw = a.NextFirmware(newer, stream);
  ASSERT_TRUE(fw) << a.LastError();
  EXPECT_TRUE(fw->complete);
}

// --dry-run names what would go where and sends nothing: an older unit is
// to be sent the image, a newer one and (--skip-current) one on the image's
// version are left out, a MAC no unit answers is not found (exit 1).
TEST_F(CliFirmware, DryRunSaysWhichUnitsWouldBeSentTheImageAndSendsNothing) {
  const std::string older = MacOf('A', 0), newer = MacOf('A', 1), current = MacOf('B', 0), missing = "02:00:00:00:0c:01";
  PlayUnits(2, [&](char, int, SimUnit& u) {
    if (u.mac == older) u.fwMinor = 3;
    if (u.mac == newer) u.fwMajor = 2;
  });
  const ImageFile image("ln48R_1.4.bin", 6000);
  const std::size_t markA = a.Mark(), markB = b.Mark();
  const std::vector<std::string> found{older, newer, current};
  const CliResult dry = RunCli(FirmwareArgs(image.path, found, {"--dry-run", "--skip-current", "--json"}));
  EXPECT_EQ(dry.status, 0) << dry.err;
  Json doc = Json::parse(dry.out);
  EXPECT_EQ(doc["dryRun"], true);
  EXPECT_EQ(doc["summary"]["text"], "3 units: 1 to send, 2 left out (1 already current, 1 newer firmware)") << dry.out;
  const std::map<std::string, std::pair<std::string, std::string>> expected{
      {older, {"to send", ""}}, {newer, {"left out", "newer firmware"}}, {current, {"left out", "already current"}}};
  for (const auto& [mac, want] : expected) {
    const Json* unit = UnitIn(doc, mac);
    ASSERT_NE(unit, nullptr) << mac << ": " << dry.out;
    EXPECT_EQ((*unit)["result"], want.first) << *unit;
    EXPECT_EQ(unit->value("leftOutFor", ""), want.second) << *unit;
  }
  const CliResult text = RunCli(FirmwareArgs(image.path, {older, missing}, {"--dry-run"}));
  EXPECT_EQ(text.status, 1) << text.err;
  EXPECT_NE(text.out.find(Shown(older) + " at " + a.UnitIp(0) + ", now on firmware 1.3: to send"), std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("2 units: 1 to send, 0 left out, 1 not found"), std::string::npos) << text.out;
  ASSERT_TRUE(a.Barrier() && b.Barrier()) << a.LastError() << b.LastError();
  EXPECT_TRUE(a.Received("FIRM", markA).empty());
  EXPECT_TRUE(b.Received("FIRM", markB).empty());
}

// --all on a terminal asks first, naming every unit found with its firmware;
// no: nothing goes to any unit.
TEST_F(CliFirmware, AllAsksNamingEveryUnitWithItsFirmware) {
  PlayUnits(2);
  const ImageFile image("ln48R_all.bin", 6000);
  const std::size_t markA = a.Mark(), markB = b.Mark();
  TerminalCli asked({"firmware", image.path, "--all", "--password", ""}, 100);
  ASSERT_TRUE(asked.WaitFor("Send it? [y/N]")) << asked.Screen();
  for (SimNetwork* net : {&a, &b})
    for (int i = 0; i < 2; ++i) {
      const std::string mac = MacOf(net == &a ? 'A' : 'B', i);
      EXPECT_NE(asked.Screen().find(Shown(mac) + " at " + net->UnitIp(i) + ", now on firmware 1.4"), std::string::npos)
          << asked.Screen();
    }
  EXPECT_NE(asked.Screen().find("to 4 units:"), std::string::npos) << asked.Screen();
  asked.Type("n\n");
  EXPECT_EQ(asked.Wait(), 2);
  ASSERT_TRUE(a.Barrier() && b.Barrier()) << a.LastError() << b.LastError();
  EXPECT_TRUE(a.Received("FIRM", markA).empty());
  EXPECT_TRUE(b.Received("FIRM", markB).empty());
}

// A line per unit while they fit the terminal, each within its width; one
// summary line when they do not.
TEST_F(CliFirmware, ProgressShowsALinePerUnitOrOneSummaryFittedToTheTerminal) {
  PlayUnits(3);
  const ImageFile image("ln48R_lines.bin", 12000);
  std::vector<std::string> macs;
  for (int i = 0; i < 3; ++i) macs.insert(macs.end(), {MacOf('A', i), MacOf('B', i)});
  const std::vector<std::string> args = FirmwareArgs(image.path, macs, {"--yes"});

  TerminalCli tall(args, 60, 24);
  ASSERT_EQ(tall.Wait(), 0) << tall.Screen();
  for (const std::string& mac : macs) EXPECT_NE(tall.Screen().find(Shown(mac) + "  ["), std::string::npos) << mac;
  // Every text drawn between line ends and cursor controls fits 59 columns.
  const std::string screen = tall.Screen();
  std::string line;
  for (std::size_t i = 0; i < screen.size(); ++i) {
    const char c = screen[i];
    if (c != '\n' && c != '\r' && c != '\x1b') {
      line += c;
      continue;
    }
    EXPECT_LE(line.size(), 59u) << line;
    line.clear();
    if (c == '\x1b')  // "ESC [ digits letter"
      while (i + 1 < screen.size() && !std::isalpha(static_cast<unsigned char>(screen[i + 1]))) ++i;
    if (c == '\x1b') ++i;
  }
  EXPECT_EQ(tall.Screen().find("6 units:"), std::string::npos);

  TerminalCli low(args, 60, 5);
  ASSERT_EQ(low.Wait(), 0) << low.Screen();
  EXPECT_NE(low.Screen().find("6 units: "), std::string::npos) << low.Screen();
  EXPECT_EQ(low.Screen().find(Shown(macs.front()) + "  ["), std::string::npos) << low.Screen();
}

}  // namespace
