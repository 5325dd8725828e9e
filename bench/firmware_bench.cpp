// Firmware throughput against the pacing's nominal time, and the settings
// write round trip, against ln48r-sim. Run inside scripts/lan:
//   scripts/lan -- <build>/bench/firmware_bench
// Prints figures only; nothing here passes or fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "platform/net.h"
#include "protocol/firmware_transfer.h"
#include "protocol/settings_write.h"
#include "tests/support/sim_lan.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kMac[] = "02:00:00:00:0A:01";
constexpr std::uint32_t kPayload = 500000;
constexpr int kWrites = 20;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main() {
  ln48r::test::SimNetwork net('A');
  if (!net.Available() || !platform::StartSockets()) {
    std::fprintf(stderr, "run inside scripts/lan\n");
    return 1;
  }
  if (!net.SetUnits({{.mac = kMac, .ip = net.UnitIp(0)}})) {
    std::fprintf(stderr, "%s\n", net.LastError().c_str());
    return 1;
  }
  DeviceEntry entry;
  entry.TakeRecord(net.Record(kMac), net.HostIp());

  // Firmware: 98 blocks x 400 ms plus the fixed pauses (300 ms before the
  // connection, 300 ms after the first report, 1000 ms after the last).
  std::vector<std::uint8_t> payload(kPayload);
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i);
  const std::uint32_t blocks = (kPayload + kFirmwareBlockSize - 1) / kFirmwareBlockSize;
  const double nominalMs = blocks * 400.0 + 300 + 300 + 1000;
  ExchangeObserver silent;
  const auto start = Clock::now();
  const std::int32_t result = SendFirmware_LN48(entry, silent, payload.data(), static_cast<std::int32_t>(kPayload), {});
  const double tookMs = Ms(Clock::now() - start);
  std::printf("firmware: %u bytes, %u blocks, result %d\n", kPayload, blocks, result);
  std::printf("firmware: measured %.0f ms, nominal %.0f ms, deviation %+.2f %%, throughput %.2f kB/s\n", tookMs,
              nominalMs, (tookMs - nominalMs) * 100 / nominalMs, kPayload / tookMs);

  // Settings write: one "SETS" out, the "SETI" answer in.
  std::vector<double> rounds;
  for (int i = 0; i < kWrites; ++i) {
    const auto t = Clock::now();
    const std::int32_t r = WriteSettings_LN48(entry);
    rounds.push_back(Ms(Clock::now() - t));
    if (r != 0) std::printf("settings write %d: result %d\n", i, r);
  }
  std::sort(rounds.begin(), rounds.end());
  std::printf("settings write round trip (%d writes): min %.2f ms, median %.2f ms, max %.2f ms\n", kWrites,
              rounds.front(), rounds[rounds.size() / 2], rounds.back());
  platform::StopSockets();
  return 0;
}
