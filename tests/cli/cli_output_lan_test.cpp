// Where `ln48r`'s output goes, inside scripts/lan: output that cannot be
// written is exit 1 with a word on stderr, never success; `-o FILE` puts a
// complete file in place or leaves FILE as it was.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/handles.h"
#include "tests/cli/cli_process.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::SimNetwork;
using Json = nlohmann::json;

// Runs the program as a child process against one simulated unit on network A and checks where its
// output ends up: the exit status, both output streams and the files left in a folder of the
// test's own. SetUp registers the unit and makes the folder. The tests that use `-o` compare
// Files() with the one name they expect, so a temporary file left behind fails them. TearDown
// empties the folder and removes it, which the next test relies on because it makes the same
// folder again.
constexpr char kMacX[] = "02:00:00:00:0a:01";
constexpr char kMacMissing[] = "02:00:00:00:0c:01";

class CliOutput : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(net.Available()) << "run inside scripts/lan";
    ASSERT_TRUE(net.SetUnits({{.mac = kMacX, .ip = net.UnitIp(0), .password = "pw"}})) << net.LastError();
    // The process id keeps two runs of the tests apart. Tests within one process share the name,
    // so mkdir fails with EEXIST if the folder of the test before is still there.
    folder = "/tmp/ln48r-output-" + std::to_string(getpid());
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0) << folder << ": " << std::strerror(errno);
  }
  void TearDown() override {
    // rmdir takes only an empty folder, so the files go first, hidden ones included.
    for (const std::string& name : Files()) std::remove((folder + "/" + name).c_str());
    rmdir(folder.c_str());
  }
  // Every file in the folder, hidden ones (a temporary file) too.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
      while (const dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
      closedir(d);
    }
    return names;
  }
  SimNetwork net{'A'};
  std::string folder;
};

TEST_F(CliOutput, OutputThatCannotBeWrittenIsExit1WithAWord) {
  const std::vector<std::string> commands[] = {
      {"get", "--mac", kMacX, "--password", "pw", "--json", "--show-passwords"},
      {"inventory", "--password", "pw", "--format", "csv"},
      {"search", "--password", "pw"},
      {"fields"},
      {"fields", "--json"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0] + " " + args.back());
    // /dev/full can be opened for writing but fails each write with ENOSPC, which is where the "No
    // space left on device" in the expected message comes from.
    platform::Fd full(open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_TRUE(full) << std::strerror(errno);
    CliProcess p(args, {}, {}, full.get());
    full.Reset();
    EXPECT_EQ(p.Wait(), 1) << p.Err();
    EXPECT_NE(p.Err().find("ln48r: standard output could not be written: No space left on device\n"),
              std::string::npos) << p.Err();
  }
}

TEST_F(CliOutput, ABackupToAFileIsPutInPlaceWholeAndReadableByItsOwnerAlone) {
  const std::string path = folder + "/unit.json";
  // The old file exists and is made readable by everyone, so the 0600 found below cannot be a mode
  // it had before the run.
  std::ofstream(path) << "the old backup";
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  const CliResult r = RunCli({"get", "--mac", kMacX, "--password", "pw", "--json", "--show-passwords", "-o", path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const Json backup = Json::parse(CliProcess::Slurp(path), nullptr, false);
  ASSERT_TRUE(backup.is_object()) << CliProcess::Slurp(path);
  EXPECT_EQ(backup["unit"]["fields"]["searchPassword"], "pw");
  struct stat s {};
  ASSERT_EQ(stat(path.c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0600u);
  EXPECT_EQ(Files(), std::vector<std::string>{"unit.json"});

  // Without passwords the file is an ordinary one (the umask decides).
  const mode_t old = umask(022);
  const std::string listing = folder + "/units.csv";
  const CliResult csv = RunCli({"inventory", "--password", "pw", "--format", "csv", "-o", listing});
  umask(old);
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(CliProcess::Slurp(listing).rfind("mac,unitIp,", 0), 0u) << CliProcess::Slurp(listing);
  ASSERT_EQ(stat(listing.c_str(), &s), 0);
  EXPECT_EQ(s.st_mode & 0777, 0644u);
}

TEST_F(CliOutput, AFailedCommandLeavesTheFileAsItWasAndReportsOnStandardOutput) {
  const std::string path = folder + "/unit.json";
  std::ofstream(path) << "the old backup";
  // No unit has this MAC, so the command fails after `-o` was accepted. The error object still
  // goes to standard output, not into the file.
  const CliResult r = RunCli({"get", "--mac", kMacMissing, "--password", "pw", "--json", "-o", path});
  EXPECT_EQ(r.status, 1) << r.err;
  const Json j = Json::parse(r.out, nullptr, false);
  ASSERT_TRUE(j.is_object()) << r.out;
  EXPECT_NE(j["error"].get<std::string>().find("not found"), std::string::npos) << r.out;
  EXPECT_EQ(CliProcess::Slurp(path), "the old backup");
  EXPECT_EQ(Files(), std::vector<std::string>{"unit.json"});

  // A folder the file cannot be made in: refused before any search.
  const std::size_t mark = net.Mark();
  const CliResult nowhere = RunCli({"get", "--mac", kMacX, "--json", "-o", folder + "/no/such/folder/unit.json"});
  EXPECT_EQ(nowhere.status, 2) << nowhere.err;
  EXPECT_NE(Json::parse(nowhere.out, nullptr, false)["error"].get<std::string>().find("no file can be made beside it"),
            std::string::npos) << nowhere.out;
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  EXPECT_TRUE(net.Received("FOND", mark).empty());
}

}  // namespace
