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
#include "protocol/stoppable_pause.h"

namespace {

constexpr std::uint32_t kPauseBeforeConnectMs = 300;
constexpr long kConnectWaitSeconds = 10;
// A unit that takes no byte of the stream for this long has failed: without
// it a send to a unit that stopped reading would wait for ever.
constexpr std::uint32_t kSendTimeoutMs = 10000;
// After the last block the unit must read to the stream's end and close its
// side within this long: a send() that returned only put the bytes in our
// own queue, and a unit that stops reading near the end leaves them there.
constexpr std::uint32_t kTakenWaitMs = 10000;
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

sockaddr_in FirmwarePortOf(const Ipv4& unitIp) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(kFirmwarePort);
  std::memcpy(&to.sin_addr, unitIp.data(), 4);
  return to;
}

// The stream's socket stays non-blocking from its connect on: every wait is
// a poll that looks at the stop between slices, so a stop ends the transfer
// at once even while a unit that stopped reading holds a send.
//
// Up to 10 s for the connection. Ready is not connected (a refusal also
// wakes the wait on Linux), so the socket's own error decides. kResultOk
// when the connection is made.
std::int32_t Connect(platform::Socket s, const Ipv4& unitIp, StopToken stop) {
  if (platform::SetNonBlocking(s, true) != 0) return kResultSend;
  const sockaddr_in to = FirmwarePortOf(unitIp);
  if (connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 &&
      !platform::ConnectInProgress(platform::LastSocketError()))
    return kResultSend;
  const platform::Clock::time_point deadline = platform::Clock::now() + std::chrono::seconds(kConnectWaitSeconds);
  while (!platform::WaitWritable(s, kStopLookMs)) {
    if (stop.Requested()) return kResultStopped;
    if (platform::Clock::now() >= deadline) return kResultSend;
  }
  const int error = platform::PendingSocketError(s);
  if (error != 0) {
    DebugTrace(L" connect( tcpSocket ) fail ...  SO_ERROR : %d\n", error);
    return kResultSend;
  }
  return kResultOk;
}

// Hands all `length` bytes to the connection. A unit that takes no byte for
// 10 s fails it (kResultSend), as does a send error; kResultStopped on a stop.
std::int32_t SendAll(platform::Socket s, const std::uint8_t* data, std::uint32_t length, StopToken stop) {
  platform::Clock::time_point lastTaken = platform::Clock::now();
  std::uint32_t handed = 0;
  while (handed < length) {
    if (stop.Requested()) return kResultStopped;
    const long n = static_cast<long>(send(s, reinterpret_cast<const char*>(data + handed),
                                          static_cast<int>(length - handed), kStreamSendFlags));
    if (n > 0) {
      handed += static_cast<std::uint32_t>(n);
      lastTaken = platform::Clock::now();
      continue;
    }
    if (n < 0 && platform::LastSocketError() != platform::kWouldBlock) return kResultSend;
    if (platform::Clock::now() - lastTaken >= std::chrono::milliseconds(kSendTimeoutMs)) {
      DebugTrace(L" the unit took no stream byte for %u ms\n", kSendTimeoutMs);
      return kResultSend;
    }
    platform::WaitWritable(s, kStopLookMs);
  }
  return kResultOk;
}

// How many of the `handed` stream bytes (length field included) the unit is
// known to have taken, as far as the system tells; traced, and reported to
// `report` as payload bytes.
void ReportTaken(platform::Socket s, std::uint32_t handed, bool endSent, ExchangeObserver& report) {
  const auto unacknowledged = platform::UnacknowledgedBytes(s);
  if (!unacknowledged) {
    DebugTrace(L" the unit took at most %u stream bytes; how many, this system does not tell\n", handed);
    return;
  }
  const std::uint32_t data = *unacknowledged - (endSent && *unacknowledged > 0 ? 1 : 0);
  const std::uint32_t taken = handed - std::min(data, handed);
  DebugTrace(L" the unit is known to have taken %u of %u stream bytes\n", taken, handed);
  report.OnTaken(taken > 4 ? taken - 4 : 0);
}

// The stream's end: our side shut down, then the unit's close awaited. The
// unit reads our end only after every byte before it, so its close is the
// proof that it took the whole stream. kResultOk then; kResultSend for a
// reset, an error or the wait running out; kResultStopped on a stop.
std::int32_t AwaitTaken(platform::Socket s, const Ipv4& unitIp, std::uint32_t handed, StopToken stop,
                        ExchangeObserver& report) {
  if (platform::ShutdownSend(s) != 0) {
    DebugTrace(L" shutdown( tcpSocket, send ) fail ...  WSAGetLastError() : %d\n", platform::LastSocketError());
    ReportTaken(s, handed, false, report);
    return kResultSend;
  }
  const platform::Clock::time_point deadline = platform::Clock::now() + std::chrono::milliseconds(kTakenWaitMs);
  while (platform::Clock::now() < deadline) {
    if (stop.Requested()) {
      ReportTaken(s, handed, true, report);
      return kResultStopped;
    }
    if (platform::WaitReadable(std::span(&s, 1), kStopLookMs).empty()) continue;
    char ignored[256];
    const long n = static_cast<long>(recv(s, ignored, sizeof ignored, 0));
    if (n < 0 && platform::LastSocketError() == platform::kWouldBlock) continue;
    if (n == 0 && platform::EndWasReset(s, FirmwarePortOf(unitIp))) {
      DebugTrace(L" the unit reset the connection after the last block\n");
      ReportTaken(s, handed, true, report);
      return kResultSend;
    }
    if (n == 0) {
      DebugTrace(L" the unit took all %u stream bytes and closed the connection\n", handed);
      report.OnTaken(handed - 4);
      return kResultOk;
    }
    if (n < 0) {
      DebugTrace(L" the connection failed after the last block ...  WSAGetLastError() : %d\n",
                 platform::LastSocketError());
      ReportTaken(s, handed, true, report);
      return kResultSend;
    }
  }
  DebugTrace(L" the unit did not close the connection within %u ms of the last block\n", kTakenWaitMs);
  ReportTaken(s, handed, true, report);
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
  if (!SendDatagram(udp.get(), entry.unitIp, DevicePort, request, sizeof request)) return kResultSend;
  if (!PauseFor(kPauseBeforeConnectMs, stop)) return kResultStopped;

  // The stream's connection: shut down both ways, then closed, once.
  const platform::UniqueShutdownSocket tcp(socket(AF_INET, SOCK_STREAM, 0));
  if (!tcp) {
    DebugTrace(L" TCP socket( AF_INET, SOCK_STREAM, 0 )   INVALID_SOCKET !!! \n");
    return kResultSocket;
  }
  if (const std::int32_t connected = Connect(tcp.get(), entry.unitIp, stop); connected != kResultOk) return connected;

  const std::array<std::uint8_t, 4> lengthField = FirmwareLengthField(total);
  if (const std::int32_t r = SendAll(tcp.get(), lengthField.data(), 4, stop); r != kResultOk) {
    if (r == kResultSend)
      DebugTrace(L" [FirmSize:%u] send( tcpSocket ) fail (%d)...  WSAGetLastError() : %d\n", total, -1,
                 platform::LastSocketError());
    return r;
  }
  report.OnProgress(0, total);
  if (!PauseFor(kPauseAfterFirstReportMs, stop)) return kResultStopped;

  std::uint32_t sent = 0;
  // Block k+1 is due once block k's send and its pause are over, counted from
  // the previous due time: a late wake-up shortens the next pause rather than
  // delaying every later block, and no block starts before it is due.
  platform::Clock::time_point due = platform::Clock::now();
  while (sent < total) {
    if (stop.Requested()) {
      DebugTrace(L" Thread Exit !!!   (level 3) \n");
      ReportTaken(tcp.get(), 4 + sent, false, report);
      return kResultStopped;
    }
    const std::uint32_t block = FirmwareBlockSize(sent, total);
    const platform::Clock::time_point sendStart = platform::Clock::now();
    if (const std::int32_t r = SendAll(tcp.get(), data + sent, block, stop); r != kResultOk) {
      if (r == kResultSend)
        DebugTrace(L" [%u/%u] send( tcpSocket, len=%u ) fail (%d)...  WSAGetLastError() : %d\n", sent, total, block,
                   -1, platform::LastSocketError());
      ReportTaken(tcp.get(), 4 + sent, false, report);
      return r;
    }
    sent += block;
    report.OnProgress(sent, total);
    due += (platform::Clock::now() - sendStart) + std::chrono::milliseconds(kPauseAfterBlockMs);
    if (!PauseUntil(due, stop)) {
      ReportTaken(tcp.get(), 4 + sent, false, report);
      return kResultStopped;
    }
  }
  if (const std::int32_t taken = AwaitTaken(tcp.get(), entry.unitIp, 4 + sent, stop, report); taken != kResultOk)
    return taken;
  report.OnProgress(sent, total);
  // The unit has the whole image: a stop now changes nothing of that.
  PauseFor(kPauseAfterLastReportMs, stop);
  return kResultOk;
}

unsigned FirmwareProc(RunnerParams* params) {
  const std::int32_t result =
      SendFirmware_LN48(*params->target, *params->report, params->imageData, params->imageLength, params->stop);
  platform::SleepMs(kTransferPauseBeforeEndMs);
  params->report->OnEnd(result);
  return 0;
}
