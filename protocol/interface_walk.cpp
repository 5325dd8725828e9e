/*
 * Walks the host's interface rows and opens a socket bound to each usable one, either lending them
 * to a callback one at a time or collecting them all. Both entry points share one row loop; the
 * lambda each passes in opens the socket, keeps the outcome in a captured result and returns false
 * to end the loop.
 */
#include "protocol/interface_walk.h"

#include "platform/time.h"
#include "protocol/exchange_socket.h"
#include "protocol/result_codes.h"

namespace {

constexpr std::uint32_t kPauseBeforeSocketMs = 20;
constexpr wchar_t kBindTrace[] = L"Scan  NIC IP Address [%S] ...\n";

// Calls `use` for each usable row in the system's order, asking
// `stopRequested` before each row; ends early when `use` returns false.
void ForEachUsableRow(const std::function<bool()>& stopRequested, const std::function<bool(const HostInterface&)>& use) {
  const std::optional<HostInterfaceList> interfaces = GetHostInterfaces();
  if (!interfaces) return;
  for (const HostInterface& row : *interfaces) {
    if (stopRequested && stopRequested()) break;
    if (IsSkippedInterface(row)) continue;
    if (!use(row)) break;
  }
}

}  // namespace

std::int32_t ForEachInterfaceSocket(const std::function<bool()>& stopRequested,
                                    const std::function<WalkStep(const HostInterface& row, platform::Socket socket)>& visit) {
  std::int32_t result = kResultOk;
  ForEachUsableRow(stopRequested, [&](const HostInterface& row) {
    platform::SleepMs(kPauseBeforeSocketMs);
    ExchangeSocket socket;
    result = OpenExchangeSocket(row.address, 0, kBindTrace, socket);
    // A Stop from `visit` ends the walk with the result still kResultOk, just like a walk that ran
    // to its end.
    return result == kResultOk && visit(row, socket.get()) == WalkStep::Next;
  });
  return result;
}

std::int32_t OpenEveryInterfaceSocket(const std::function<bool()>& stopRequested, std::vector<InterfaceSocket>& out) {
  std::int32_t result = kResultOk;
  ForEachUsableRow(stopRequested, [&](const HostInterface& row) {
    // Empty only until the first socket is stored, which makes the pause happen once.
    if (out.empty()) platform::SleepMs(kPauseBeforeSocketMs);
    ExchangeSocket socket;
    result = OpenExchangeSocket(row.address, 0, kBindTrace, socket);
    if (result == kResultOk) out.push_back({row, std::move(socket)});
    return result == kResultOk;
  });
  return result;
}
