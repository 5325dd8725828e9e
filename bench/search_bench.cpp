// Search figures side by side on one private LAN (run it through
// bench/search, which wraps it in scripts/lan): the desktop tool's
// sequential scan per interface, the search of every interface at once, its
// quick plan and a search that stops at its unit, each as a ratio of its
// nominal time, with the units each one found; given the path of `ln48r`,
// also the command-line tool's search, quick search and `get --mac` as
// whole processes.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/usable_interfaces.h"
#include "protocol/all_interface_search.h"
#include "protocol/discovery.h"
#include "tests/support/sim_lan.h"

namespace {

using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;

constexpr double kPauseBeforeSocket = 0.020;
constexpr double kNominalPerInterface = kPauseBeforeSocket + kFullSearch.listenMs / 1000.0;
constexpr double kNominalQuick = kPauseBeforeSocket + kQuickListenMs / 1000.0;
constexpr double kGetTarget = 1.0;  // a unit that answers at once, start to answer
// `ln48r get` of a unit that answers at once, whole process: the answer,
// then the short wait for the same MAC in a second place.
constexpr double kCliGetTarget = 0.3;

struct Timed {
  double seconds;
  int units;
};

Timed Time(const std::function<void(DeviceTable&)>& search) {
  DeviceTable table;
  const auto t0 = std::chrono::steady_clock::now();
  search(table);
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), table.Count()};
}

void Print(const char* what, const Timed& t, double nominal, const char* against) {
  std::printf("%-44s %7.3f s  %6.4f x %s (%.3f s)  units %d\n", what, t.seconds, t.seconds / nominal, against, nominal,
              t.units);
}

// A whole `ln48r` run, output thrown away.
Timed TimeCli(const std::string& command) {
  const auto t0 = std::chrono::steady_clock::now();
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), status == 0 ? 1 : 0};
}

}  // namespace

int main(int argc, char** argv) {
  SimNetwork a('A'), b('B');
  if (!a.Available()) {
    std::fprintf(stderr, "search_bench: run it inside scripts/lan (bench/search does)\n");
    return 2;
  }
  // Units answering at once: 8 on network A, 7 then 8 on network B. With 15
  // the table never fills, so the full searches run their whole plan.
  std::vector<SimUnit> unitsA, unitsB;
  for (int i = 0; i < 8; ++i) {
    char mac[18];
    std::snprintf(mac, sizeof mac, "02:00:00:00:0A:%02X", i);
    unitsA.push_back({.mac = mac, .ip = a.UnitIp(i)});
    std::snprintf(mac, sizeof mac, "02:00:00:00:0B:%02X", i);
    unitsB.push_back({.mac = mac, .ip = b.UnitIp(i)});
  }
  const SimUnit sixteenth = unitsB.back();
  unitsB.pop_back();
  const auto setUnits = [&] {
    if (a.SetUnits(unitsA) && b.SetUnits(unitsB)) return true;
    std::fprintf(stderr, "search_bench: %s%s\n", a.LastError().c_str(), b.LastError().c_str());
    return false;
  };
  if (!setUnits()) return 1;
  std::uint8_t password[kSearchPasswordLength];
  FormatSearchPassword("", password);
  const int interfaces = UsableInterfaces();
  std::printf("LAN: %d usable interfaces; 15 units answering at once (8 on network A, 7 on B)\n", interfaces);

  const Timed sequential = Time([&](DeviceTable& t) { ScanLN48(password, t); });
  Print("sequential scan (desktop), per interface", {sequential.seconds / interfaces, sequential.units},
        kNominalPerInterface, "nominal");
  Print("all interfaces at once", Time([&](DeviceTable& t) { SearchAllInterfaces(password, t); }),
        kNominalPerInterface, "one interface's nominal");
  unitsB.push_back(sixteenth);
  if (!setUnits()) return 1;
  std::printf("LAN: 16 units answering at once (8 on each network)\n");
  Print("quick (3 requests, 1.5 s)",
        Time([&](DeviceTable& t) { SearchAllInterfaces(password, t, {.plan = QuickSearch()}); }), kNominalQuick,
        "its nominal");

  const MacAddress wanted = ln48r::test::MacBytes(sixteenth.mac);
  SearchOptions untilFound;
  untilFound.stopWhenFound = [&](const DeviceEntry& unit) { return unit.macAddress == wanted; };
  Print("stop at one unit (network B)", Time([&](DeviceTable& t) { SearchAllInterfaces(password, t, untilFound); }),
        kGetTarget, "the 1.0 s target");
  SearchOptions secondPlace = untilFound;
  secondPlace.hearRoundOut = true;
  Print("stop at one unit, then a second place's window",
        Time([&](DeviceTable& t) { SearchAllInterfaces(password, t, secondPlace); }), kCliGetTarget,
        "the 0.3 s target");

  if (argc < 2) return 0;
  const std::string cli = argv[1];
  std::printf("ln48r as a whole process (units: 1 = exit 0):\n");
  Print("ln48r search", TimeCli(cli + " search"), kNominalPerInterface, "one interface's nominal");
  Print("ln48r search --quick", TimeCli(cli + " search --quick"), kNominalQuick, "its nominal");
  Print("ln48r get --mac (network B)", TimeCli(cli + " get --mac " + sixteenth.mac), kCliGetTarget,
        "the 0.3 s target");
  return 0;
}
