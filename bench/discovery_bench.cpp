// Discovery figures on a private LAN (run it through bench/discovery, which
// wraps it in scripts/lan): wall time per usable interface against the
// nominal 20 ms + 5 x 70 x 25 ms, the CPU time of a scan, and a burst of 16
// units answering every request behind a bounded flood of untagged datagrams.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/usable_interfaces.h"
#include "protocol/discovery.h"
#include "protocol/result_codes.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;

constexpr double kNominalPerInterface = 0.020 + 5 * 70 * 0.025;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Run {
  double wall, cpu;
  std::int32_t result;
  int units;
};

Run TimedScan() {
  DeviceTable table;
  std::uint8_t password[kSearchPasswordLength];
  FormatSearchPassword("", password);
  const double cpu0 = CpuSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  const std::int32_t result = ScanLN48(password, table);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return {wall, CpuSeconds() - cpu0, result, table.Count()};
}

// The host namespace's count of UDP datagrams dropped for a full receive
// buffer (/proc/net/snmp, "Udp:" RcvbufErrors).
long UdpReceiveBufferDrops() {
  std::FILE* f = std::fopen("/proc/net/snmp", "r");
  if (!f) return -1;
  char header[512], values[512];
  long drops = -1;
  while (std::fgets(header, sizeof header, f) && std::fgets(values, sizeof values, f)) {
    if (std::strncmp(header, "Udp:", 4) != 0) continue;
    // Find the column of RcvbufErrors in the header, read that column.
    int column = 0;
    for (char* h = std::strtok(header, " \n"); h; h = std::strtok(nullptr, " \n"), ++column)
      if (std::strcmp(h, "RcvbufErrors") == 0) break;
    char* v = std::strtok(values, " \n");
    for (int i = 0; v && i < column; ++i) v = std::strtok(nullptr, " \n");
    if (v) drops = std::atol(v);
    break;
  }
  std::fclose(f);
  return drops;
}

}  // namespace

int main() {
  SimNetwork a('A'), b('B');
  if (!a.Available()) {
    std::fprintf(stderr, "discovery_bench: run it inside scripts/lan (bench/discovery does)\n");
    return 2;
  }
  if (!a.SetUnits({}) || !b.SetUnits({})) {
    std::fprintf(stderr, "discovery_bench: %s%s\n", a.LastError().c_str(), b.LastError().c_str());
    return 1;
  }
  const int interfaces = UsableInterfaces();
  const Run quiet = TimedScan();
  const double perInterface = quiet.wall / interfaces;
  std::printf("silent scan: %d usable interfaces, %.3f s wall, %.3f s per interface "
              "(nominal %.3f s, %+.2f %%), result %d\n",
              interfaces, quiet.wall, perInterface, kNominalPerInterface,
              100.0 * (perInterface - kNominalPerInterface) / kNominalPerInterface, quiet.result);
  std::printf("silent scan CPU: %.3f s = %.3f %% of wall\n", quiet.cpu, 100.0 * quiet.cpu / quiet.wall);

  // 16 units on network A, each answering every request 100 ms after it,
  // behind a silent unit that sends 50,000 untagged datagrams at once: the
  // answers arrive while the scanner is still draining the flood.
  std::vector<SimUnit> units{{.mac = "02:00:00:00:BE:FF", .ip = a.UnitIp(30), .fault = "silent", .flood = 50000}};
  for (int i = 0; i < 16; ++i) {
    char mac[18];
    std::snprintf(mac, sizeof mac, "02:00:00:00:BE:%02X", i);
    units.push_back({.mac = mac, .ip = a.UnitIp(i), .delayMs = 100});
  }
  if (!a.SetUnits(units)) {
    std::fprintf(stderr, "discovery_bench: %s\n", a.LastError().c_str());
    return 1;
  }
  const std::size_t mark = a.Mark();
  const long drops0 = UdpReceiveBufferDrops();
  const Run burst = TimedScan();
  std::printf("burst: 16 units answering every request 100 ms after a flood of 50,000 untagged datagrams: "
              "%d units recorded, result %d, %.3f s wall (one silent loopback interface included), "
              "%.3f s CPU, %zu request(s) sent to the units, %ld datagrams dropped by a full receive buffer\n",
              burst.units, burst.result, burst.wall, burst.cpu, a.Received("FOND", mark).size(),
              UdpReceiveBufferDrops() - drops0);
  return quiet.result == kResultOk && burst.units == 16 ? 0 : 1;
}
