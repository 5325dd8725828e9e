// What a technician meets on the first day with `ln48r`: an address another
// unit holds, where "nothing found" points, usage errors and help in the
// program's own words and 80 columns, a reset of a MAC nobody answers, and
// a unit heard in a second place a little later than in the first. Run as
// programs inside scripts/lan.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tests/cli/cli_process.h"
#include "tests/support/sim_lan.h"

namespace {

namespace fs = std::filesystem;
using ln48r::test::SimNetwork;
using Json = nlohmann::json;

// Commands and sim get the MACs in lower case, while the program prints them in upper case, so
// expected output is built from the kShown forms.
constexpr char kMac1[] = "02:00:00:00:0a:01";
constexpr char kMac4[] = "02:00:00:00:0a:04";
constexpr char kShown1[] = "02:00:00:00:0A:01";
constexpr char kShown4[] = "02:00:00:00:0A:04";
constexpr char kNobody[] = "02:00:00:00:0e:0e";  // no unit has it

// The process id keeps two runs at the same time apart. Within one run the same name overwrites
// the former file, and the caller removes it.
std::string TempFile(const std::string& name, const std::string& text) {
  const std::string path = "/tmp/ln48r-day-one-" + std::to_string(getpid()) + "-" + name;
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A newline at the end adds no empty line: "a\nb\n" gives two lines, so a size can be compared
// with the number of rows.
std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Starts each test with two units on network A and none on B. Tests that need other units call
// Play again, which replaces all units of that network.
class CliDayOne : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(a.Available() && b.Available()) << "run inside scripts/lan";
    ASSERT_TRUE(Play(a, {{.mac = kMac1, .ip = a.UnitIp(0)}, {.mac = kMac4, .ip = a.UnitIp(1)}})) << a.LastError();
    ASSERT_TRUE(Play(b, {})) << b.LastError();
  }
  // The sim keeps the record of a unit it plays already: none first, so
  // each unit starts from what it is given here.
  static bool Play(SimNetwork& net, const std::vector<ln48r::test::SimUnit>& units) {
    return net.SetUnits({}) && net.SetUnits(units);
  }
  SimNetwork a{'A'};
  SimNetwork b{'B'};
};

// Tries an address that is taken through a plain set, a clone and a plan, then shows the two ways
// that do go out: a clone that keeps its own address, and the explicit option.
TEST_F(CliDayOne, AnAddressAnotherUnitHoldsIsRefusedNamingItAndNothingIsSent) {
  const std::string held = a.UnitIp(0);
  // Reserves the name; the get below writes the unit's record over the empty file.
  const std::string backup = TempFile("unit1.json", "");
  ASSERT_EQ(RunCli({"get", kMac1, "--json", "--show-passwords", "-o", backup}).status, 0);
  const std::string plan = TempFile("plan.csv", std::string("mac,localIp\n") + kMac4 + "," + held + "\n");
  const std::string why = "localIp " + held + " is held by unit " + kShown1 + " (through " + a.HostIpText() +
                          "), which answered the search; give --allow-duplicate-address to write it anyway";
  struct Case {
    std::vector<std::string> args;
    std::string says;  // a line of stderr
  } cases[] = {
      {{"set", kMac4, "ip=" + held}, "ln48r: set refused, nothing sent: " + why},
      {{"set", kMac4, "--from", backup, "--clone", "localIp=" + held}, "ln48r: set refused, nothing sent: " + why},
      {{"apply", plan}, plan + ": line 2: " + why},
  };
  // Taken after the backup was read, so the log from here on holds what the refused commands sent.
  const std::size_t mark = a.Mark();
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, 1) << c.args[0] << ": " << r.err;
    EXPECT_NE(r.err.find(c.says + "\n"), std::string::npos) << c.args[0] << ": " << r.err;
  }
  // With --json the reason goes to stdout as a field, without the program name in front.
  const CliResult json = RunCli({"set", kMac4, "ip=" + held, "--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(Json::parse(json.out, nullptr, false)["error"], "set refused, nothing sent: " + why) << json.out;
  ASSERT_TRUE(a.Barrier()) << a.LastError();
  // Has to be checked before the two writes below, which do send and would show after the same
  // mark.
  EXPECT_TRUE(a.Received("SETS", mark).empty());

  // A clone keeps its own address: nothing is shared, the copy goes out.
  // (--no-journal: the journal is other tests' too, and nothing here reads it)
  const CliResult clone = RunCli({"set", kMac4, "--from", backup, "--clone", "port=9100", "--no-journal"});
  EXPECT_EQ(clone.status, 0) << clone.err;
  // Told to, it writes the address.
  const CliResult allowed = RunCli({"set", kMac4, "ip=" + held, "--allow-duplicate-address", "--no-journal"});
  EXPECT_EQ(allowed.status, 0) << allowed.err;
  // The log was empty from this mark a moment ago, so what it holds now came from the last two
  // commands.
  EXPECT_FALSE(a.Received("SETS", mark).empty());
  std::remove(backup.c_str());
  std::remove(plan.c_str());
}

// Checks that one shared address is reported alike in the text, table, CSV and JSON outputs.
TEST_F(CliDayOne, SearchAndInventoryMarkTheUnitsThatShareAnAddress) {
  // The second unit is played at an address of its own, but its record names the first unit's. The
  // third shares with nobody and shows that the mark is not given to all.
  ASSERT_TRUE(Play(a, {{.mac = kMac1, .ip = a.UnitIp(0)},
                          {.mac = kMac4, .ip = a.UnitIp(1), .fields = {{"localIp", a.UnitIp(0)}}},
                          {.mac = "02:00:00:00:0a:05", .ip = a.UnitIp(2)}}))
      << a.LastError();
  // The five commands run side by side; the loop below then collects them.
  CliProcess searchText({"search"}), searchJson({"search", "--json"}), table({"inventory"}),
      csv({"inventory", "--format", "csv"}), inventoryJson({"inventory", "--json"});
  for (CliProcess* p : {&searchText, &searchJson, &table, &csv, &inventoryJson}) ASSERT_EQ(p->Wait(), 0) << p->Err();

  const Json found = Json::parse(searchJson.Out(), nullptr, false);
  const Json listed = Json::parse(inventoryJson.Out(), nullptr, false);
  ASSERT_TRUE(found.is_object() && listed.is_object()) << searchJson.Out() << inventoryJson.Out();
  for (const Json* units : {&found["units"], &listed["units"]}) {
    ASSERT_EQ(units->size(), 3u);
    for (const Json& u : *units) {
      const std::string mac = u["mac"];
      const bool shares = mac != "02:00:00:00:0A:05";
      EXPECT_EQ(u["duplicateAddress"], shares) << mac;
      // Two units share the address, so each one's list holds just the other's MAC. The unit that
      // shares nothing has no such key, rather than an empty list.
      if (shares) EXPECT_EQ(u["sharesAddressWith"], Json::array({mac == kShown1 ? kShown4 : kShown1})) << mac;
      else EXPECT_FALSE(u.contains("sharesAddressWith")) << mac;
    }
  }
  for (const char* mac : {kShown1, kShown4}) {
    // The std::string makes this a comparison of the text; two char pointers would be compared by
    // address.
    const std::string other = mac == std::string(kShown1) ? kShown4 : kShown1;
    // The two blanks after the MAC find the unit's own row and not a place where another row names
    // it as the sharer. Cutting at the newline then keeps a mark in a later row from passing for
    // this one.
    const std::string searchLine = searchText.Out().substr(searchText.Out().find(mac + std::string("  ")));
    EXPECT_NE(searchLine.substr(0, searchLine.find('\n')).find("  duplicate address: shared with " + other),
              std::string::npos)
        << searchText.Out();
    EXPECT_NE(table.Out().find(mac + std::string(": duplicate address ") + a.UnitIp(0) + ", shared with " + other +
                               "\n"),
              std::string::npos)
        << table.Out();
  }
  EXPECT_NE(csv.Out().find(std::string(kShown4) + "," + a.UnitIp(0) + "," + a.HostIpText() + ",1.4,LN48R (duplicate address),"),
            std::string::npos)
      << csv.Out();
  // The comma straight after LN48R proves that this row has no mark; the row above has it inside
  // the same column.
  EXPECT_NE(csv.Out().find("02:00:00:00:0A:05," + a.UnitIp(2) + "," + a.HostIpText() + ",1.4,LN48R,"),
            std::string::npos)
      << csv.Out();
  // The inventory as written is still a plan apply takes (and that changes nothing).
  const std::string plan = TempFile("inventory.json", inventoryJson.Out());
  // Two rows carry the same localIp here and the plan still passes, since each unit holds that
  // value already: the refusal is for an address that a change would bring.
  const CliResult dry = RunCli({"apply", plan, "--dry-run"});
  std::remove(plan.c_str());
  EXPECT_EQ(dry.status, 0) << dry.err;
}

// An empty search or inventory is a result, with exit 0 and the text on stdout. A get that misses
// its unit is a failure, with exit 1 and the text on stderr. The message says where the password
// came from but does not show it.
TEST_F(CliDayOne, NothingFoundPointsToDoctor) {
  const std::string hint = "; `ln48r doctor` can tell why\n";
  CliProcess search({"search", "--quick", "--password", "wrong"}), inventory({"inventory", "--password", "wrong"}),
      get({"get", kNobody});
  const std::string used = "units with another search password stay silent; this search used ";
  ASSERT_EQ(search.Wait(), 0) << search.Err();
  EXPECT_EQ(search.Out(), "no units found (" + used + "the password given with --password)" + hint);
  ASSERT_EQ(inventory.Wait(), 0) << inventory.Err();
  EXPECT_EQ(inventory.Out(), "no units found (" + used + "the password given with --password)" + hint);
  ASSERT_EQ(get.Wait(), 1);
  EXPECT_EQ(get.Err(), "ln48r: unit 02:00:00:00:0E:0E not found by the search (" + used +
                           "the empty password); nothing was sent to the unit" + hint);
}

// Every usage error in the program's own words, exit 2, nothing sent.
TEST_F(CliDayOne, UsageErrorsAreInTheProgramsOwnWords) {
  struct Case {
    std::vector<std::string> args;
    const char* says;  // the first line of stderr
  } cases[] = {
      {{"get"}, "ln48r: missing MAC: give it as the argument or as --mac MAC"},
      {{"get", kMac1, "localIp"}, "ln48r: unexpected argument \"localIp\" (get takes no field names; it shows every field)"},
      {{"get", "--mac"}, "ln48r: --mac needs its MAC"},
      {{"apply"}, "ln48r: missing PLAN (the plan: CSV or JSON (- for stdin))"},
      {{"search", "--wait", "400"}, "ln48r: --wait goes only with --quick"},
      {{"search", "--quick", "--wait", "10"}, "ln48r: --wait: \"10\" is not a time from 350 to 60000 milliseconds"},
      {{"search", "--password", "x", "--password-stdin"},
       "ln48r: --password and --password-stdin cannot be given together"},
      {{"set", kMac1, "--clone"}, "ln48r: --clone goes only with --from"},
      {{"inventory", "--format", "xml"}, "ln48r: --format: \"xml\" is not a format: table, wide, csv or json"},
      {{"help", "nosuch"}, "ln48r: unknown command \"nosuch\" (did you mean search?)"},
      {{"help", "histroy"}, "ln48r: unknown command \"histroy\" (did you mean history?)"},
      {{"inventory", "-o", "wide"},
       "ln48r: -o takes a file to write: give --wide for every column, or -o ./wide for a file of that name"},
  };
  const std::size_t mark = a.Mark();
  for (const Case& c : cases) {
    const CliResult r = RunCli(c.args);
    EXPECT_EQ(r.status, 2) << c.says;
    // The first line must match exactly; further lines may follow, but the loop below searches
    // them too for the parser's labels.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.says);
    EXPECT_TRUE(r.out.empty()) << r.out;
    for (const char* parser : {"operands", "(1x)", "UINT", "Needs:", "REQUIRED", "Excludes:"})
      EXPECT_EQ(r.err.find(parser), std::string::npos) << c.says << ": " << parser;
  }
  // The short option is held to the same output as the long one, so the version itself need not be
  // written here.
  const CliResult version = RunCli({"-V"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, RunCli({"--version"}).out);
  ASSERT_TRUE(a.Barrier()) << a.LastError();
  EXPECT_TRUE(a.Received("", mark).empty());
}

// Not a terminal: 80 columns, broken between words, no parser labels.
TEST_F(CliDayOne, TheHelpFits80ColumnsInTheProgramsOwnWords) {
  // Two ways to the general help, then one page for each command in the list. A new command has to
  // be added to that list to have its page checked.
  std::vector<std::vector<std::string>> helps{{"--help"}, {"help"}};
  for (const char* command : {"search", "get", "set", "reset", "firmware", "monitor", "fields", "inventory", "apply",
                              "history", "undo", "doctor", "backup", "help"})
    helps.push_back({"help", command});
  for (const auto& args : helps) {
    const CliResult r = RunCli(args);
    const std::string named = args.back();
    ASSERT_EQ(r.status, 0) << named << ": " << r.err;
    for (const std::string& line : LinesOf(r.out)) {
      // This counts bytes, so a character outside ASCII would weigh more than the one column it
      // takes.
      EXPECT_LE(line.size(), 80u) << named << ": " << line;
      EXPECT_TRUE(line.empty() || line.back() != ' ') << named << ": trailing blank: " << line;
    }
    for (const char* parser : {"operands", "(1x)", "UINT", "Needs:", "REQUIRED", "Excludes:"})
      EXPECT_EQ(r.out.find(parser), std::string::npos) << named << ": " << parser;
  }
  // A word never breaks: the footer's sentence reads whole once the lines are joined.
  std::string joined;
  // A phrase may be wrapped at any blank, so the lines are joined with blanks before the search. A
  // word broken in two would get a blank inside and not be found.
  for (const std::string& line : LinesOf(RunCli({"help", "get"}).out)) joined += line + " ";
  EXPECT_NE(joined.find("readable by its owner alone"), std::string::npos) << joined;
}

TEST_F(CliDayOne, TheInventoryTableFits80ColumnsAndWideShowsEveryColumn) {
  // One unit alone, so the table is a header and one row, with no lines about shared addresses
  // below it.
  ASSERT_TRUE(Play(a, {{.mac = kMac1, .ip = a.UnitIp(0), .fields = {{"opMode", "0"}}}}))
      << a.LastError();
  CliProcess table({"inventory"}), wide({"inventory", "--wide"}), format({"inventory", "--format", "wide"});
  ASSERT_EQ(table.Wait(), 0) << table.Err();
  ASSERT_EQ(wide.Wait(), 0) << wide.Err();
  ASSERT_EQ(format.Wait(), 0) << format.Err();
  const std::vector<std::string> narrow = LinesOf(table.Out());
  ASSERT_EQ(narrow.size(), 2u) << table.Out();
  // Splitting at blanks drops the padding, so the column names and their order are compared, not
  // the widths.
  std::istringstream header(narrow[0]);
  std::vector<std::string> columns;
  for (std::string column; header >> column;) columns.push_back(column);
  // The list is exact: a column added to the narrow table fails here, and the 80 columns have to
  // be looked at again.
  EXPECT_EQ(columns, (std::vector<std::string>{"mac", "unitIp", "firmware", "opMode", "localPort", "baudCode"}));
  for (const std::string& line : narrow) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_EQ(wide.Out(), format.Out());
  // Searching backwards from position 0 can match at the start alone, so this asks whether the
  // header begins with mac.
  EXPECT_EQ(LinesOf(wide.Out())[0].rfind("mac ", 0), 0u) << wide.Out();
  for (const char* column : {"hostIp", "kind", "subnetMask", "gateway", "flowControl", "dhcp"})
    EXPECT_NE(LinesOf(wide.Out())[0].find(column), std::string::npos) << column;
}

TEST_F(CliDayOne, TheDoctorsReportFits80Columns) {
  // Leaves one unit on A and none on B, yet both networks must have their row in the report below.
  ASSERT_TRUE(Play(a, {{.mac = kMac1, .ip = a.UnitIp(0)}})) << a.LastError();
  const CliResult r = RunCli({"doctor"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const std::string& line : LinesOf(r.out)) {
    EXPECT_LE(line.size(), 80u) << line;
    EXPECT_TRUE(line.empty() || line.back() != ' ') << "trailing blank: " << line;
  }
  // Each searched interface a row of its own: its address and prefix, then the counts.
  for (const SimNetwork* net : {&a, &b})
    EXPECT_NE(r.out.find(net->HostIpText() + "/24"), std::string::npos) << r.out;
}

// A file per unit, the bytes `get --json --show-passwords -o` writes, each
// restorable with `set --from`, which sends nothing to a unit that holds it.
TEST_F(CliDayOne, BackupWritesAFilePerUnitThatSetFromRestores) {
  // Removed first, so files left by an earlier run cannot pass for the ones written now.
  const fs::path folder = fs::temp_directory_path() / ("ln48r-backup-" + std::to_string(getpid()));
  fs::remove_all(folder);
  const CliResult all = RunCli({"backup", "-o", folder.string()});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_NE(all.out.find("2 units: 2 saved, 0 failed\n"), std::string::npos) << all.out;
  // Set after the backup, so the check at the end covers the restores.
  const std::size_t mark = a.Mark();
  for (const char* mac : {kMac1, kMac4}) {
    std::string name = mac == std::string(kMac1) ? kShown1 : kShown4;
    // The file is named after the MAC as shown, with dashes for the colons: 02:00:00:00:0A:01 is
    // saved as 02-00-00-00-0A-01.json.
    for (char& c : name) c = c == ':' ? '-' : c;
    const fs::path file = folder / (name + ".json");
    ASSERT_TRUE(fs::exists(file)) << file << ": " << all.out;
    // Exactly 0600, as the file holds the passwords: a right for the group or for others fails the
    // test.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // The same name serves both units, so in the second round get has to replace the whole of the
    // first unit's file for the comparison to hold.
    const std::string single = (folder / "single.json").string();
    ASSERT_EQ(RunCli({"get", mac, "--json", "--show-passwords", "-o", single}).status, 0);
    EXPECT_EQ(CliProcess::Slurp(file.string()), CliProcess::Slurp(single)) << mac;
    const CliResult restore = RunCli({"set", mac, "--from", file.string()});
    EXPECT_EQ(restore.status, 0) << restore.err;
    EXPECT_NE(restore.out.find("it holds these values already; nothing sent"), std::string::npos) << restore.out;
  }
  ASSERT_TRUE(a.Barrier()) << a.LastError();
  EXPECT_TRUE(a.Received("SETS", mark).empty());

  // A MAC no unit answers is said, and the others are still saved.
  fs::remove_all(folder);
  const CliResult named = RunCli({"backup", kMac1, kNobody, "-o", folder.string(), "--json"});
  // One failed unit makes the exit status 1 even though the other was saved.
  EXPECT_EQ(named.status, 1);
  const Json j = Json::parse(named.out, nullptr, false);
  ASSERT_TRUE(j.is_object()) << named.out;
  EXPECT_EQ(j["summary"], Json({{"saved", 1}, {"failed", 1}}));
  // The entries follow the order in which the MACs were given.
  EXPECT_EQ(j["units"][0]["status"], "saved");
  EXPECT_EQ(j["units"][1]["status"], "failed");
  EXPECT_TRUE(fs::exists(folder / "02-00-00-00-0A-01.json"));
  // A unit that failed leaves no file behind, which could be taken for a backup.
  EXPECT_FALSE(fs::exists(folder / "02-00-00-00-0E-0E.json"));
  fs::remove_all(folder);
}

// The completion's MAC list grows with each search that found units and is
// left as it is by one that found none.
TEST_F(CliDayOne, TheRememberedMacsOnlyGrowWithASearchThatFoundUnits) {
  const fs::path cache = fs::temp_directory_path() / ("ln48r-cache-" + std::to_string(getpid()));
  fs::remove_all(cache);
  // Points the program at a folder of the test's own, so the list starts empty and the user's real
  // one is not touched.
  const std::string environment = "XDG_CACHE_HOME=" + cache.string();
  const std::string list = (cache / "ln48r" / "units").string();
  CliProcess first({"search", "--quick"}, {environment});
  ASSERT_EQ(first.Wait(), 0) << first.Err();
  EXPECT_EQ(CliProcess::Slurp(list), std::string(kShown1) + "\n" + kShown4 + "\n");
  // The wrong password keeps the units silent. The search still ends with 0, but its empty result
  // must not clear the list.
  CliProcess wrong({"search", "--quick", "--password", "wrong"}, {environment});
  ASSERT_EQ(wrong.Wait(), 0) << wrong.Err();
  EXPECT_EQ(CliProcess::Slurp(list), std::string(kShown1) + "\n" + kShown4 + "\n");
  // The two former units are gone from the network now, yet their MACs have to stay in the list.
  ASSERT_TRUE(Play(a, {{.mac = "02:00:00:00:0a:07", .ip = a.UnitIp(2)}})) << a.LastError();
  // A get searches for its unit first, and what it finds is remembered just as with the search
  // command.
  CliProcess later({"get", "02:00:00:00:0a:07"}, {environment});
  ASSERT_EQ(later.Wait(), 0) << later.Err();
  EXPECT_EQ(CliProcess::Slurp(list), std::string(kShown1) + "\n" + kShown4 + "\n02:00:00:00:0A:07\n");
  fs::remove_all(cache);
}

// A MAC no unit answers: said in plain words after every interface was
// tried, and journaled as no reply.
TEST_F(CliDayOne, AResetOfAMacNoUnitAnswersSaysSoAndIsJournaledAsNoReply) {
  const fs::path state = fs::temp_directory_path() / ("ln48r-day-one-" + std::to_string(getpid()));
  fs::remove_all(state);
  // The journal goes to a folder of its own, so the number of events below counts this one reset.
  const std::string environment = "XDG_STATE_HOME=" + state.string();
  CliProcess reset({"reset", "--yes", kNobody}, {environment});
  EXPECT_EQ(reset.Wait(), 1);
  // The text is compared whole, with its count of 3 interfaces, so the test depends on the
  // interfaces of the place it runs in.
  EXPECT_EQ(reset.Err(),
            "ln48r: factory reset of 02:00:00:00:0E:0E: no unit answered the factory reset on any of the 3 interfaces "
            "(a unit of another MAC, or switched off?); `ln48r doctor` can tell why\n");
  EXPECT_EQ(reset.Err().find("result -1"), std::string::npos);
  CliProcess history({"history", kNobody, "--json"}, {environment});
  ASSERT_EQ(history.Wait(), 0) << history.Err();
  const Json events = Json::parse(history.Out(), nullptr, false)["events"];
  // One reset leaves two events; its outcome is in the second.
  ASSERT_EQ(events.size(), 2u) << history.Out();
  EXPECT_EQ(events[1]["result"], "no reply") << history.Out();
  fs::remove_all(state);
}

// The same MAC with another record answers on network B a while after A:
// within the window the first answer's delay sets, so it is heard and the
// unit is never guessed.
TEST_F(CliDayOne, ASecondPlaceAnsweringWithinTheWindowIsHeard) {
  // A answers after 250 ms and B after 450 ms. A search that ended with the first answer would
  // miss the second by 200 ms and show A's record as the unit's. The other localPort on B is what
  // makes the two records differ.
  ASSERT_TRUE(Play(a, {{.mac = kMac1, .ip = a.UnitIp(0), .delayMs = 250}})) << a.LastError();
  ASSERT_TRUE(Play(b, {{.mac = kMac1, .ip = b.UnitIp(0), .fields = {{"localPort", "9090"}}, .delayMs = 450}}))
      << b.LastError();
  const CliResult get = RunCli({"get", kMac1});
  // Faced with two records, get fails rather than choose one.
  EXPECT_EQ(get.status, 1) << get.out;
  EXPECT_NE(get.err.find("answers in 2 places with different settings"), std::string::npos) << get.err;
  ASSERT_TRUE(Play(b, {})) << b.LastError();
}

}  // namespace
