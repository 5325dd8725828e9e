/*
 * Watches one unit's line states over UDP: waits for datagrams in short slices, drops those of
 * other senders and hands each parsed status to the observer with the local time. Once the socket
 * is open only a raised stop ends the loop, since a failed wait or receive just starts another
 * round.
 */
#include "protocol/pin_status.h"

#include <algorithm>
#include <array>

#include "diagnostics/debug_trace.h"
#include "platform/net.h"
#include "platform/time.h"
#include "protocol/exchange_socket.h"
#include "protocol/result_codes.h"
#include "protocol/runner.h"

namespace {

constexpr std::size_t kStatusMessageSize = 8;
// Also how long an idle watch can go before it looks at the stop again.
constexpr long kWaitSeconds = 1;
// After a failed wait: a wait that keeps failing must not take a whole core,
// and the stop flag is still seen well within a second.
constexpr std::uint32_t kPauseAfterFailedWaitMs = 100;
constexpr std::uint32_t kWatchPauseBeforeEndMs = 500;

// A timeout and a failed select() both give false, which sends the caller back to its stop check.
bool WaitReadable(platform::Socket s) {
  fd_set readSet;
  // select() overwrites the set, and on Linux the timeout too, so both are built anew for each
  // wait.
  FD_ZERO(&readSet);
  FD_SET(s, &readSet);
  timeval wait{kWaitSeconds, 0};
  const int ready = select(static_cast<int>(s) + 1, &readSet, nullptr, nullptr, &wait);
  if (ready < 0) {
    DebugTrace(L" select() fail ...  WSAGetLastError() : %d \n", platform::LastSocketError());
    platform::SleepMs(kPauseAfterFailedWaitMs);
    return false;
  }
  // Traced, so a wait that ended with nothing can be told from one still running.
  if (ready == 0) DebugTrace(L" select(): nothing within %ld s \n", kWaitSeconds);
  return ready > 0 && FD_ISSET(s, &readSet);
}

}  // namespace

std::optional<LineStates> PinStatusFromDatagram(std::span<const std::uint8_t> received) {
  const auto position = FindTag(received, "SCPS");
  if (!position) return std::nullopt;
  DebugTrace(L" GET SCPS !!! \n");
  const auto part = received.subspan(*position);
  // Counted from the tag, not from the datagram's start: 10 bytes with the tag at 3 leave 7 and
  // are refused, which keeps at(7) within the data.
  if (part.size() < kStatusMessageSize) return std::nullopt;
  const auto at = [&](std::size_t i) { return static_cast<char>(part[i]); };
  return LineStates{at(4), at(5), at(6), at(7)};
}

std::int32_t PinStatus_LN48(const DeviceEntry& entry, ExchangeObserver& report, StopToken stop) {
  // What a stopped watch returns, however many reports it delivered.
  const std::int32_t result = kResultNoReply;
  ExchangeSocket socket;
  const std::int32_t opened = OpenExchangeSocket(entry.hostIp, DevicePort, L"NIC IP Address [%S] ...\n", socket);
  if (opened != kResultOk) return opened;
  // A datagram select() announced can be gone by the time it is read (Linux drops one with a bad
  // checksum); a blocking recvfrom() would then hold the loop past a stop.
  platform::SetNonBlocking(socket.get(), true);

  std::array<std::uint8_t, kReceiveBufferSize> buffer;
  while (!stop.Requested()) {
    buffer.fill(0);
    if (!WaitReadable(socket.get())) continue;
    DebugTrace(L"FD_ISSET() return \n");
    sockaddr_in from{};
    platform::SockLen fromLength = sizeof from;
    const auto n = recvfrom(socket.get(), reinterpret_cast<char*>(buffer.data()), static_cast<int>(buffer.size()), 0,
                            reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n <= 0) {
      const int error = platform::LastSocketError();
      if (error != platform::kWouldBlock)
        DebugTrace(L" recvfrom() fail (%d)...    WSAGetLastError() : %d \n", static_cast<int>(n), error);
      continue;
    }
    // Only the unit watched: another unit pushing reports to this host must
    // not be shown as this one's lines.
    const auto* sender = reinterpret_cast<const std::uint8_t*>(&from.sin_addr);
    if (!std::equal(entry.unitIp.begin(), entry.unitIp.end(), sender)) {
      DebugTrace(L" %d bytes from %u.%u.%u.%u dropped: not the unit watched\n", static_cast<int>(n), sender[0],
                 sender[1], sender[2], sender[3]);
      continue;
    }
    // Only the n bytes received are passed on, so the length test judges the datagram and not the
    // whole buffer.
    const auto lines = PinStatusFromDatagram({buffer.data(), static_cast<std::size_t>(n)});
    if (lines) report.OnLineStatus({*lines, platform::LocalTimeOfDay()});
  }
  DebugTrace(L"CloseSocket( udpSocket) \n ");
  return result;
}

// OnEnd comes after every outcome, a failed opening included, and follows the last status report.
unsigned PinStatusProc(RunnerParams* params) {
  const std::int32_t result = PinStatus_LN48(*params->target, *params->report, params->stop);
  platform::SleepMs(kWatchPauseBeforeEndMs);
  params->report->OnEnd(result);
  return 0;
}
