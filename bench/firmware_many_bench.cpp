// Firmware to many units at once, `ln48r firmware` timed as whole processes
// in one private LAN (run it through bench/firmware-many): one image of
// 200,000 bytes to 1 unit, to 8 (4 on each network) and to 32 (16 on each),
// each figure the median of --runs runs (default 3):
//   - wall time against one unit's (target: within 1.1 x);
//   - the CPU time the system counted for the process against its wall time
//     (target: under 5 %).
// After every run each unit's stream is checked whole at the sim; a run
// that fails or leaves a unit without the image is said and not counted.
// Prints figures only; nothing here passes or fails.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/program_run.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::bench::Median;
using ln48r::bench::ProgramRun;
using ln48r::bench::RunProgram;
using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;

constexpr std::size_t kPayload = 200000;
constexpr int kPerNetwork = 16;

std::string MacOf(char net, int i) {
  char text[24];
  std::snprintf(text, sizeof text, "02:00:00:00:0%c:%02X", net == 'A' ? 'A' : 'B', i + 1);
  return text;
}

struct Figures {
  std::vector<double> wall, cpu;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: firmware_many_bench LN48R [--runs N] (inside scripts/lan; see bench/firmware-many)\n");
    return 2;
  }
  const std::string cli = argv[1];
  const int runs = argc >= 4 && std::string(argv[2]) == "--runs" ? std::max(1, std::atoi(argv[3])) : 3;
  SimNetwork a('A'), b('B');
  if (!a.Available() || !b.Available()) {
    std::fprintf(stderr, "firmware_many_bench: run inside scripts/lan (bench/firmware-many)\n");
    return 1;
  }
  std::vector<SimUnit> unitsA, unitsB;
  for (int i = 0; i < kPerNetwork; ++i) {
    unitsA.push_back({.mac = MacOf('A', i), .ip = a.UnitIp(i)});
    unitsB.push_back({.mac = MacOf('B', i), .ip = b.UnitIp(i)});
  }
  if (!a.SetUnits({}) || !b.SetUnits({}) || !a.SetUnits(unitsA) || !b.SetUnits(unitsB)) {
    std::fprintf(stderr, "firmware_many_bench: the sims refused the units: %s%s\n", a.LastError().c_str(),
                 b.LastError().c_str());
    return 1;
  }
  // The journal as users have it, in a throwaway folder.
  const std::string state = "/tmp/ln48r-firmware-bench-" + std::to_string(getpid());
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  const std::string image = state + "-ln48R_bench.bin";
  {
    std::ofstream out(image, std::ios::binary);
    out << "S334";
    for (std::size_t i = 0; i < kPayload; ++i) out.put(static_cast<char>(i * 7));
  }

  std::map<int, Figures> figures;
  for (int run = 0; run < runs; ++run)
    for (const int count : {1, 8, 32}) {
      std::vector<std::string> macs;
      for (int i = 0; i < std::max(1, count / 2); ++i) {
        macs.push_back(MacOf('A', i));
        if (count > 1) macs.push_back(MacOf('B', i));
      }
      std::map<std::string, long long> before;
      for (const std::string& mac : macs) before[mac] = (mac[13] == 'A' ? a : b).FirmwareStream(mac);
      std::vector<std::string> args{cli, "firmware", image, "--yes", "--json", "--password", ""};
      for (const std::string& mac : macs) args.insert(args.end(), {"--mac", mac});
      const ProgramRun r = RunProgram(args);
      bool whole = r.status == 0;
      for (const std::string& mac : macs) {
        const auto fw = (mac[13] == 'A' ? a : b).NextFirmware(mac, before[mac]);
        if (!fw || !fw->complete || fw->payload.size() != kPayload) {
          std::fprintf(stderr, "firmware_many_bench: %d units, run %d: %s did not take the whole image\n", count,
                       run + 1, mac.c_str());
          whole = false;
        }
      }
      if (!whole) continue;
      figures[count].wall.push_back(r.seconds);
      figures[count].cpu.push_back(r.cpuSeconds);
    }
  std::remove(image.c_str());
  std::system(("rm -rf '" + state + "'").c_str());

  const double one = Median(figures[1].wall);
  std::printf("ln48r firmware, %zu bytes, whole processes (median of %d runs):\n", kPayload, runs);
  for (const int count : {1, 8, 32}) {
    const Figures& f = figures[count];
    if (f.wall.empty()) {
      std::printf("%2d units: no complete run\n", count);
      continue;
    }
    const double wall = Median(f.wall), cpu = Median(f.cpu);
    std::printf("%2d units: wall %7.3f s  %6.4f x one unit's (target <= 1.1)  CPU %6.3f s = %5.2f %% of wall "
                "(target < 5 %%)  runs counted %zu\n",
                count, wall, one > 0 ? wall / one : 0, cpu, 100 * cpu / wall, f.wall.size());
  }
  return 0;
}
