#include "protocol/interface_walk.h"

#include "platform/time.h"
#include "protocol/exchange_socket.h"
#include "protocol/result_codes.h"

namespace {

constexpr std::uint32_t kPauseBeforeSocketMs = 20;

}  // namespace

std::int32_t ForEachInterfaceSocket(const std::function<bool()>& stopRequested,
                                    const std::function<WalkStep(const HostInterface& row, platform::Socket socket)>& visit) {
  const std::optional<HostInterfaceList> interfaces = GetHostInterfaces();
  if (!interfaces) return kResultOk;
  for (const HostInterface& row : *interfaces) {
    if (stopRequested && stopRequested()) break;
    if (IsSkippedInterface(row)) continue;
    platform::SleepMs(kPauseBeforeSocketMs);

    ExchangeSocket socket;
    const std::int32_t opened = socket.Open(row.address, 0, L"Scan  NIC IP Address [%S] ...\n");
    if (opened != kResultOk) return opened;
    if (visit(row, socket.get()) == WalkStep::Stop) break;
  }
  return kResultOk;
}
