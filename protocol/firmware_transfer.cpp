#include "protocol/firmware_transfer.h"

#include <algorithm>
#include <cstring>

#include "diagnostics/debug_trace.h"
#include "platform/handles.h"
#include "platform/net.h"
#include "platform/time.h"
#include "protocol/exchange_socket.h"
#include "protocol/result_codes.h"
#include "protocol/runner.h"

namespace {

constexpr std::uint32_t kPauseBeforeConnectMs = 300;
constexpr long kConnectWaitSeconds = 10;
// A unit that takes no byte of the stream for this long has failed: without
// it a blocking send to a unit that stopped reading would never return.
constexpr unsigned kSendTimeoutMs = 10000;
// After the last block the unit must read to the stream's end and close its
// side within this long: a send() that returned only put the bytes in our
// own queue, and a unit that stops reading near the end leaves them there.
constexpr std::uint32_t kTakenWaitMs = 10000;
constexpr std::uint32_t kTakenPollMs = 200;
constexpr std::uint32_t kPauseAfterFirstReportMs = 300;
constexpr std::uint32_t kPauseAfterBlockMs = 400;
constexpr std::uint32_t kPauseAfterLastReportMs = 1000;
constexpr std::uint32_t kTransferPauseBeforeEndMs = 500;

// A connection the unit resets must fail the send, not end the process.
#ifdef MSG_NOSIGNAL
constexpr int kStreamSendFlags = MSG_NOSIGNAL;
#else
constexpr int kStreamSendFlags = 0;
#endif

// Non-blocking connect, back to blocking, then up to 10 s for the socket to
// become ready. Ready is not connected (a refusal also wakes the wait on
// Linux), so the socket's own error decides. True when the connection is made.
sockaddr_in FirmwarePortOf(const Ipv4& unitIp) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kFirmwarePort);
  std::memcpy(&to.sin_addr, unitIp.data(), 4);
  return to;
}

bool Connect(platform::Socket s, const Ipv4& unitIp) {
  if (platform::SetNonBlocking(s, true) != 0) return false;
  const sockaddr_in to = FirmwarePortOf(unitIp);
  if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
      !platform::ConnectInProgress(platform::LastSocketError())) {
    platform::SetNonBlocking(s, false);
    return false;
  }
  platform::SetNonBlocking(s, false);
  fd_set readSet, writeSet, errorSet;
  FD_ZERO(&readSet);
  FD_ZERO(&writeSet);
  FD_ZERO(&errorSet);
  FD_SET(s, &readSet);
  FD_SET(s, &writeSet);
  FD_SET(s, &errorSet);
  timeval wait{kConnectWaitSeconds, 0};
  if (select(static_cast<int>(s) + 1, &readSet, &writeSet, &errorSet, &wait) <= 0) return false;
  const int error = platform::PendingSocketError(s);
  if (error != 0) {
    DebugTrace(L" connect( tcpSocket ) fail ...  SO_ERROR : %d\n", error);
    return false;
  }
  return FD_ISSET(s, &readSet) || FD_ISSET(s, &writeSet);
}

long SendStream(platform::Socket s, const std::uint8_t* data, std::uint32_t length) {
  return static_cast<long>(send(s, reinterpret_cast<const char*>(data), static_cast<int>(length), kStreamSendFlags));
}

// Says how many of the `handed` stream bytes (length field included) the
// unit is known to have taken, as far as the system tells.
void TraceTaken(platform::Socket s, std::uint32_t handed, bool endSent) {
  const auto unacknowledged = platform::UnacknowledgedBytes(s);
  if (!unacknowledged) {
    DebugTrace(L" the unit took at most %u stream bytes; how many, this system does not tell\n", handed);
    return;
  }
  const std::uint32_t data = *unacknowledged - (endSent && *unacknowledged > 0 ? 1 : 0);
  DebugTrace(L" the unit is known to have taken %u of %u stream bytes\n", handed - std::min(data, handed), handed);
}

// The stream's end: our side shut down, then the unit's close awaited. The
// unit reads our end only after every byte before it, so its close is the
// proof that it took the whole stream. kResultOk then; kResultSend for a
// reset, an error or the wait running out; kResultStopped on a stop.
std::int32_t AwaitTaken(platform::Socket s, const Ipv4& unitIp, std::uint32_t handed, StopToken stop) {
  if (platform::ShutdownSend(s) != 0) {
    DebugTrace(L" shutdown( tcpSocket, send ) fail ...  WSAGetLastError() : %d\n", platform::LastSocketError());
    TraceTaken(s, handed, false);
    return kResultSend;
  }
  const platform::Clock::time_point deadline = platform::Clock::now() + std::chrono::milliseconds(kTakenWaitMs);
  while (platform::Clock::now() < deadline) {
    if (stop.Requested()) return kResultStopped;
    if (platform::WaitReadable(std::span(&s, 1), kTakenPollMs).empty()) continue;
    char ignored[256];
    const long n = static_cast<long>(recv(s, ignored, sizeof ignored, 0));
    if (n == 0 && platform::EndWasReset(s, FirmwarePortOf(unitIp))) {
      DebugTrace(L" the unit reset the connection after the last block\n");
      TraceTaken(s, handed, true);
      return kResultSend;
    }
    if (n == 0) {
      DebugTrace(L" the unit took all %u stream bytes and closed the connection\n", handed);
      return kResultOk;
    }
    if (n < 0) {
      DebugTrace(L" the connection failed after the last block ...  WSAGetLastError() : %d\n",
                 platform::LastSocketError());
      TraceTaken(s, handed, true);
      return kResultSend;
    }
  }
  DebugTrace(L" the unit did not close the connection within %u ms of the last block\n", kTakenWaitMs);
  TraceTaken(s, handed, true);
  return kResultSend;
}

}  // namespace

std::array<std::uint8_t, 4> FirmwareLengthField(std::uint32_t length) {
  return {static_cast<std::uint8_t>(length >> 24), static_cast<std::uint8_t>(length >> 16),
          static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length)};
}

std::uint32_t FirmwareBlockSize(std::uint32_t sent, std::uint32_t length) {
  return sent + kFirmwareBlockSize > length ? length - sent : kFirmwareBlockSize;
}

std::int32_t SendFirmware_LN48(const DeviceEntry& entry, ExchangeObserver& report, const std::uint8_t* data,
                               std::int32_t length, StopToken stop) {
  std::uint8_t request[rec::kRecordSize];
  std::memcpy(request, entry.record.get(), sizeof request);
  if (length <= 0) {
    DebugTrace(L"FirmData size : %d ... not send\n", static_cast<int>(length));
    return kResultSend;
  }
  const auto total = static_cast<std::uint32_t>(length);

  ExchangeSocket udp;
  const std::int32_t opened = OpenExchangeSocket(entry.hostIp, 0, nullptr, udp);
  if (opened != kResultOk) return opened;
  std::memcpy(request, "FIRM", 4);
  std::uint32_t unitAddress;
  std::memcpy(&unitAddress, entry.unitIp.data(), 4);
  if (!SendDatagram(udp.get(), unitAddress, DevicePort, request, sizeof request)) return kResultSend;
  platform::SleepMs(kPauseBeforeConnectMs);

  // The stream's connection: shut down both ways, then closed, once.
  const platform::UniqueShutdownSocket tcp(socket(AF_INET, SOCK_STREAM, 0));
  if (!tcp) {
    DebugTrace(L" TCP socket( AF_INET, SOCK_STREAM, 0 )   INVALID_SOCKET !!! \n");
    return kResultSocket;
  }
  if (!Connect(tcp.get(), entry.unitIp)) return kResultSend;
  if (platform::SetSendTimeout(tcp.get(), kSendTimeoutMs) != 0) {
    DebugTrace(L" setsockopt( SO_SNDTIMEO )  Fail  %d \n", platform::LastSocketError());
    return kResultSend;
  }

  const std::array<std::uint8_t, 4> lengthField = FirmwareLengthField(total);
  if (SendStream(tcp.get(), lengthField.data(), 4) < 0) {
    DebugTrace(L" [FirmSize:%u] send( tcpSocket ) fail (%d)...  WSAGetLastError() : %d\n", total, -1,
               platform::LastSocketError());
    return kResultSend;
  }
  report.OnProgress(0, total);
  platform::SleepMs(kPauseAfterFirstReportMs);

  std::uint32_t sent = 0;
  // Block k+1 is due once block k's send and its pause are over, counted from
  // the previous due time: a late wake-up shortens the next pause rather than
  // delaying every later block, and no block starts before it is due.
  platform::Clock::time_point due = platform::Clock::now();
  while (sent < total) {
    if (stop.Requested()) {
      DebugTrace(L" Thread Exit !!!   (level 3) \n");
      return kResultStopped;
    }
    const std::uint32_t block = FirmwareBlockSize(sent, total);
    const platform::Clock::time_point sendStart = platform::Clock::now();
    const long accepted = SendStream(tcp.get(), data + sent, block);
    if (accepted <= 0) {  // a blocking send that takes nothing would never end
      DebugTrace(L" [%u/%u] send( tcpSocket, len=%u ) fail (%d)...  WSAGetLastError() : %d\n", sent, total, block, -1,
                 platform::LastSocketError());
      TraceTaken(tcp.get(), 4 + sent, false);
      return kResultSend;
    }
    sent += static_cast<std::uint32_t>(accepted);
    report.OnProgress(sent, total);
    due += (platform::Clock::now() - sendStart) + std::chrono::milliseconds(kPauseAfterBlockMs);
    platform::SleepUntil(due);
  }
  if (const std::int32_t taken = AwaitTaken(tcp.get(), entry.unitIp, 4 + sent, stop); taken != kResultOk) return taken;
  report.OnProgress(sent, total);
  platform::SleepMs(kPauseAfterLastReportMs);
  return kResultOk;
}

unsigned FirmwareProc(RunnerParams* params) {
  const std::int32_t result =
      SendFirmware_LN48(*params->target, *params->report, params->imageData, params->imageLength, params->stop);
  platform::SleepMs(kTransferPauseBeforeEndMs);
  params->report->OnEnd(result);
  return 0;
}
