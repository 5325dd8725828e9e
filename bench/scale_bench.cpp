// Scale figures side by side on one private LAN (run it through bench/scale,
// which wraps it in scripts/lan): 1,000 simulated units, 500 on each
// network, and `ln48r` timed as whole processes:
//   1. each sim's own answers to one search request: from the request to the
//      last of its 500 replies (target: within 100 ms);
//   2. `ln48r search`: units found, wall time against one interface's nominal
//      8.77 s (target <= 1.05), peak memory (target: under 20 MB) and the
//      datagrams the kernel dropped for want of buffer room meanwhile;
//   3. `ln48r inventory --format csv`: rows, wall time, peak memory;
//   4. `ln48r apply` of one field on one unit and on all 1,000: a write's
//      round trip is apply's wall time less that of `apply --dry-run` of the
//      same plan (the same search and checks, nothing sent), and the time
//      per unit written is the same difference for 1,000 units over 1,000
//      (target: within 1.1 x one unit's round trip).
// Each figure is the median of --runs runs (default 3).
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/net.h"
#include "protocol/all_interface_search.h"
#include "protocol/discovery.h"
#include "protocol/exchange_socket.h"
#include "protocol/result_codes.h"
#include "bench/program_run.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;
using ln48r::bench::Median;
using ln48r::bench::ProgramRun;
using ln48r::bench::RunProgram;
using Seconds = std::chrono::duration<double>;

constexpr int kPerNetwork = 500;
constexpr double kNominalSearch = 0.020 + kFullSearch.listenMs / 1000.0;

// The kernel's count of datagrams dropped because a socket's buffer was full
// (this namespace's RcvbufErrors in /proc/net/snmp).
long ReceiveBufferDrops() {
  std::ifstream snmp("/proc/net/snmp");
  std::string header, values;
  while (std::getline(snmp, header)) {
    if (header.rfind("Udp:", 0) != 0 || !std::getline(snmp, values)) continue;
    std::istringstream names(header), numbers(values);
    std::string name, number;
    while (names >> name && numbers >> number)
      if (name == "RcvbufErrors") return std::stol(number);
  }
  return -1;
}

// From one search request to the last of `expected` replies on `net`.
double SimAnswerTime(const SimNetwork& net, int expected) {
  ExchangeSocket owned;
  if (OpenExchangeSocket(net.HostIp(), 0, nullptr, owned) != kResultOk) return -1;
  const platform::Socket socket = owned.get();
  platform::SetNonBlocking(socket, true);
  platform::GrowReceiveBuffer(socket, kBurstReceiveBuffer);  // as the search's sockets do
  std::uint8_t password[kSearchPasswordLength];
  FormatSearchPassword("", password);
  const SearchRequest request = MakeSearchRequest(password);
  std::array<std::uint8_t, kReceiveBufferSize> buffer;
  const auto t0 = std::chrono::steady_clock::now();
  SendBroadcast(socket, request.data(), request.size());
  int replies = 0;
  auto last = t0;
  while (replies < expected && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(5)) {
    const platform::Socket one[] = {socket};
    if (platform::WaitReadable(one, 100).empty()) continue;
    while (ReceiveTagged(socket, "IAMI", buffer, 0).kind == Received::Kind::Tagged) {
      ++replies;
      last = std::chrono::steady_clock::now();
    }
  }
  return replies == expected ? Seconds(last - t0).count() : -1;
}

// The largest distance of a request from its due time, as the sim took
// them: request k is due at the first one's time + k x the spacing.
double WorstPacing(const std::vector<ln48r::test::SimDatagram>& requests) {
  double worst = 0;
  for (std::size_t k = 1; k < requests.size(); ++k) {
    const double due = static_cast<double>(requests[0].atUs) + 1000.0 * kFullSearch.spacingMs * static_cast<double>(k);
    worst = std::max(worst, std::abs(static_cast<double>(requests[k].atUs) - due) / 1000.0);
  }
  return requests.size() == static_cast<std::size_t>(kFullSearch.requests) ? worst : -1;
}

std::string WritePlan(const std::string& name, int units, int port) {
  const std::string path = "/tmp/ln48r-scale-bench-" + std::to_string(getpid()) + "-" + name + ".csv";
  std::ofstream plan(path);
  plan << "mac,localPort\n";
  for (int i = 0; i < units; ++i) plan << ln48r::test::ManyUnitsMac(i % 2 ? 'B' : 'A', i / 2) << "," << port << "\n";
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  SimNetwork a('A'), b('B');
  if (!a.Available() || argc < 2) {
    std::fprintf(stderr, "usage: scale_bench LN48R [--runs N], inside scripts/lan (bench/scale does it)\n");
    return 2;
  }
  const std::string cli = argv[1];
  const int runs = argc >= 4 && std::string(argv[2]) == "--runs" ? std::max(1, std::atoi(argv[3])) : 3;
  if (!a.SetUnits(ln48r::test::ManyUnits('A', kPerNetwork)) || !b.SetUnits(ln48r::test::ManyUnits('B', kPerNetwork))) {
    std::fprintf(stderr, "scale_bench: setting the units failed: %s%s\n", a.LastError().c_str(), b.LastError().c_str());
    return 1;
  }
  std::printf("LAN: %d units on each of two networks; %d runs each, medians\n", kPerNetwork, runs);

  std::vector<double> answerA, answerB;
  for (int r = 0; r < runs; ++r) {
    answerA.push_back(SimAnswerTime(a, kPerNetwork));
    answerB.push_back(SimAnswerTime(b, kPerNetwork));
  }
  std::printf("%-46s A %.3f s, B %.3f s (target: within 0.100 s; -1 = replies missing)\n",
              "sim: one request to the last of its 500 replies", Median(answerA), Median(answerB));

  std::vector<double> searchTime, searchMem, found, drops, lateness;
  for (int r = 0; r < runs; ++r) {
    const long before = ReceiveBufferDrops();
    const std::size_t markA = a.Mark();
    const ProgramRun run = RunProgram({cli, "search", "--json"});
    lateness.push_back(WorstPacing(a.Received("FOND", markA)));
    drops.push_back(static_cast<double>(ReceiveBufferDrops() - before));
    searchTime.push_back(run.seconds);
    searchMem.push_back(run.peakKb / 1024.0);
    const nlohmann::json listed = nlohmann::json::parse(run.out, nullptr, false);
    found.push_back(listed.is_object() ? static_cast<double>(listed["units"].size()) : -1);
  }
  std::printf("%-46s %7.3f s  %6.4f x %.2f s (target <= 1.05)\n", "ln48r search: wall time", Median(searchTime),
              Median(searchTime) / kNominalSearch, kNominalSearch);
  std::printf("%-46s %7.1f MB (target: under 20 MB)\n", "ln48r search: peak memory", Median(searchMem));
  std::printf("%-46s %7.0f of %d; datagrams dropped for want of buffer: %.0f\n", "ln48r search: units found",
              Median(found), 2 * kPerNetwork, Median(drops));
  std::printf("%-46s %7.1f ms from its due time (requests %u ms apart)\n", "ln48r search: worst request, as the sim got it",
              Median(lateness), kFullSearch.spacingMs);

  std::vector<double> inventoryTime, inventoryMem, rows;
  for (int r = 0; r < runs; ++r) {
    const ProgramRun run = RunProgram({cli, "inventory", "--format", "csv"});
    inventoryTime.push_back(run.seconds);
    inventoryMem.push_back(run.peakKb / 1024.0);
    rows.push_back(static_cast<double>(std::count(run.out.begin(), run.out.end(), '\n') - 1));
  }
  std::printf("%-46s %7.3f s, %.1f MB, %.0f rows\n", "ln48r inventory --format csv", Median(inventoryTime),
              Median(inventoryMem), Median(rows));

  // Each run writes a port no earlier run left, so every write changes it.
  const auto writeTime = [&](int units, int run, double& applyMem) {
    const std::string plan = WritePlan(std::to_string(units), units, 30000 + run);
    const ProgramRun dry = RunProgram({cli, "apply", "--dry-run", plan});
    const ProgramRun apply = RunProgram({cli, "apply", plan});
    std::remove(plan.c_str());
    applyMem = apply.peakKb / 1024.0;
    return apply.status == 0 && dry.status == 0 ? apply.seconds - dry.seconds : -1;
  };
  std::vector<double> one, all, allMem;
  for (int r = 0; r < runs; ++r) {
    double mem = 0;
    one.push_back(writeTime(1, 2 * r, mem));
    all.push_back(writeTime(2 * kPerNetwork, 2 * r + 1, mem) / (2 * kPerNetwork));
    allMem.push_back(mem);
  }
  std::printf("%-46s %7.4f s\n", "apply, one unit: write round trip", Median(one));
  std::printf("%-46s %7.4f s  %6.4f x one unit's round trip (target <= 1.1), %.1f MB\n",
              "apply, 1,000 units: time per unit written", Median(all), Median(all) / Median(one), Median(allMem));
  return 0;
}
