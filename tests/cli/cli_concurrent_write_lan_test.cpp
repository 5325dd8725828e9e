// Two ln48r changing one unit at the same time: each change is made on the
// record the other left (the unit's lock serialises the read and the write),
// so neither undoes the other; a held lock is said, and a stop while waiting
// sends nothing. Run inside scripts/lan.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/handles.h"
#include "protocol/device_config_block.h"
#include "tests/cli/cli_process.h"
#include "tests/cli/state_folder.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::SimNetwork;
namespace fs = std::filesystem;

constexpr char kMac[] = "02:00:00:00:0c:01";

// Gives each test one simulated unit and a state folder of its own. The unit's lock file lies in
// that folder, so processes that are to wait for each other must all be started with Env().
class CliConcurrentWrite : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(net.Available()) << "run inside scripts/lan";
    // The sim keeps the record of a unit it plays already. Without the empty list first, the port
    // and parity a former test wrote would still be there.
    ASSERT_TRUE(net.SetUnits({})) << net.LastError();
    ASSERT_TRUE(net.SetUnits({{.mac = kMac, .ip = net.UnitIp(0), .fields = {{"localPort", "5000"}, {"parity", "0"}}}}))
        << net.LastError();
    state = ln48r::test::TestStateFolder("ln48r-concurrent");
  }
  void TearDown() override { fs::remove_all(state); }

  std::vector<std::string> Env() const { return {ln48r::test::StateEnv(state)}; }
  // The unit's port and parity as the sim holds them.
  std::pair<int, int> PortAndParity() {
    Bytes record = net.Record(kMac);
    // A missing or short record gives a pair that no test expects, and nothing is read past its
    // end.
    if (record.size() < rec::kRecordSize) return {-1, -1};
    DeviceConfigBlock block(record.data());
    return {block.Word(rec::kLocalPort), block.Byte(rec::kParity)};
  }

  SimNetwork net{'A'};
  fs::path state;
};

TEST_F(CliConcurrentWrite, TwoSetsOfDifferentFieldsBothHold) {
  // Port and parity both change in each round, so a lost write shows. In round 0, a parity write
  // based on the record from before the port change would bring back port 5000 where 6001 is
  // expected.
  for (int round = 0; round < 5; ++round) {
    const std::string port = std::to_string(6001 + round);
    const std::string parity = round % 2 == 0 ? "even" : "odd";
    // Both processes run from their construction on. Waiting for the first before making the
    // second would leave nothing concurrent to test.
    CliProcess a({"set", kMac, "localPort=" + port}, Env());
    CliProcess b({"set", kMac, "parity=" + parity}, Env());
    ASSERT_EQ(a.Wait(), 0) << a.Err();
    ASSERT_EQ(b.Wait(), 0) << b.Err();
    EXPECT_EQ(PortAndParity(), std::make_pair(6001 + round, round % 2 == 0 ? 2 : 1)) << "round " << round;
  }
}

TEST_F(CliConcurrentWrite, AnApplyBesideASetBothHold) {
  const std::string plan = (fs::temp_directory_path() / ("ln48r-concurrent-" + std::to_string(getpid()) + ".csv")).string();
  for (int round = 0; round < 5; ++round) {
    // The stream is a temporary, closed at the end of this statement, so the plan is complete on
    // disk before apply starts.
    std::ofstream(plan, std::ios::binary) << "mac,localPort\n" << kMac << "," << 7001 + round << "\n";
    CliProcess a({"apply", plan, "--yes"}, Env());
    CliProcess b({"set", kMac, std::string("parity=") + (round % 2 == 0 ? "even" : "odd")}, Env());
    ASSERT_EQ(a.Wait(), 0) << a.Out() << a.Err();
    ASSERT_EQ(b.Wait(), 0) << b.Err();
    EXPECT_EQ(PortAndParity(), std::make_pair(7001 + round, round % 2 == 0 ? 2 : 1)) << "round " << round;
  }
  fs::remove(plan);
}

TEST_F(CliConcurrentWrite, AHeldLockIsSaidAndAStopWhileWaitingSendsNothing) {
  // Another ln48r holds the unit's lock.
  const fs::path folder = state / "ln48r";
  fs::create_directories(folder);
  // The file name has to match the one the program makes: the MAC in upper case without colons.
  // The handle keeps the lock until the test ends.
  const platform::Fd held(::open((folder / "unit-020000000C01.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  ASSERT_TRUE(held);
  ASSERT_EQ(::flock(held.get(), LOCK_EX), 0);

  const std::size_t mark = net.Mark();
  CliProcess set({"set", kMac, "localPort=6100"}, Env());
  // Waiting for the message makes sure that the process has reached the lock. A signal sent
  // earlier could end it before it ever waited.
  ASSERT_TRUE(SimNetwork::WaitUntil([&] { return set.Err().find("waiting for the lock of unit 02:00:00:00:0C:01") != std::string::npos; }))
      << set.Err();
  set.Signal(SIGTERM);
  // A stop by SIGTERM ends with 130 as well, not with the 143 a shell reports for a process killed
  // by it.
  EXPECT_EQ(set.Wait(), 130) << set.Err();
  EXPECT_NE(set.Err().find("nothing was sent"), std::string::npos) << set.Err();
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  EXPECT_TRUE(net.Received("SETS", mark).empty()) << "written while another held the lock";
  // The search has to be held back too: a record read before the lock is gained could be out of
  // date by the time it is written.
  EXPECT_TRUE(net.Received("FOND", mark).empty()) << "searched (read the record) while another held the lock";
}

}  // namespace
