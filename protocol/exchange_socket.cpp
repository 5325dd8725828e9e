/*
 * Carries the UDP steps an exchange is built from. OpenExchangeSocket yields a bound socket that
 * may broadcast, SendBroadcast puts a request out, and RunPollLoop then calls ReceiveTagged again
 * and again, handing each part that FindTag locates to the caller's reply rule. That rule's
 * verdict decides whether the loop counts a poll, ends or simply reads on. The loop expects a
 * non-blocking socket, which its caller must set up beforehand.
 */
#include "protocol/exchange_socket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "diagnostics/debug_trace.h"
#include "platform/time.h"
#include "protocol/address_text.h"
#include "protocol/result_codes.h"

// The tag need not come first: in the six bytes "xxREOK" it is found at 2. For 41 00 followed by
// "IAMI" the text is one byte long, so nothing is found.
std::optional<std::size_t> FindTag(std::span<const std::uint8_t> received, const char (&tag)[5]) {
  // Text search: only the bytes before the first zero byte take part.
  std::size_t textLength = 0;
  while (textLength < received.size() && received[textLength] != 0) ++textLength;
  if (textLength < 4) return std::nullopt;
  for (std::size_t p = 0; p + 4 <= textLength; ++p)
    if (std::memcmp(received.data() + p, tag, 4) == 0) return p;
  return std::nullopt;
}

std::int32_t OpenExchangeSocket(const Ipv4& hostAddress, std::uint16_t localPort, const wchar_t* bindTrace,
                                ExchangeSocket& out) {
  // Closed before the new bind, so a socket still held in `out` does not occupy the local port
  // that is about to be asked for.
  out.Reset();
  // Owned locally until every step has succeeded: each early return below closes the socket and
  // leaves `out` empty.
  ExchangeSocket opened(socket(AF_INET, SOCK_DGRAM, 0));
  const platform::Socket s = opened.get();
  if (!opened) {
    DebugTrace(L" socket( AF_INET, SOCK_DGRAM, ..)   INVALID_SOCKET !!! \n");
    return kResultSocket;
  }
  const int on = 1;
  const int rc = setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on);
  if (rc != 0) {
    DebugTrace(L" setsockopt()  Fail  %d \n", rc);
    return kResultBroadcastOption;
  }
  if (bindTrace) DebugTrace(bindTrace, FormatIpv4(hostAddress).c_str());
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(localPort);
  local.sin_addr.s_addr = InAddr(hostAddress);
  if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    DebugTrace(L" bind()  SOCKET_ERROR  %d \n", -1);
    return kResultBind;
  }
  // Linux only: broadcasts follow the bound interface, as they do on Windows.
  platform::PinToInterfaceOf(s, hostAddress);
  out = std::move(opened);
  return kResultOk;
}

bool SendDatagram(platform::Socket s, const Ipv4& address, std::uint16_t port, const std::uint8_t* data,
                  std::size_t length) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = InAddr(address);
  const auto sent = sendto(s, reinterpret_cast<const char*>(data), static_cast<int>(length), 0,
                           reinterpret_cast<const sockaddr*>(&to), sizeof to);
  // UDP sends a datagram whole or not at all, so a negative return is the only failure to look
  // for.
  if (sent < 0) {
    DebugTrace(L" sendto( )  Fail ... %d  \n", -1);
    return false;
  }
  return true;
}

bool SendBroadcast(platform::Socket s, const std::uint8_t* data, std::size_t length) {
  return SendDatagram(s, kBroadcastAddress, DevicePort, data, length);
}

Received ReceiveTagged(platform::Socket s, const char (&tag)[5], std::array<std::uint8_t, kReceiveBufferSize>& buffer,
                       std::uint32_t pollCount) {
  buffer.fill(0);
  sockaddr_in from{};
  platform::SockLen fromLength = sizeof from;
  auto n = recvfrom(s, reinterpret_cast<char*>(buffer.data()), static_cast<int>(kMaxDatagram), 0,
                    reinterpret_cast<sockaddr*>(&from), &fromLength);
  // A longer datagram: take its first 2047 bytes on both systems.
  if (n < 0 && platform::DatagramCutShort(platform::LastSocketError())) n = static_cast<int>(kMaxDatagram);
  // An empty datagram (n = 0) ends here as well and is reported as Nothing, so the poll loop
  // counts it and pauses. kWouldBlock is just the usual "nothing has arrived" and is not traced.
  if (n <= 0) {
    const int error = platform::LastSocketError();
    if (error != platform::kWouldBlock)
      DebugTrace(L" recvfrom() fail (%d)...    WSAGetLastError() : %d  :  (loopCounter:%d) \n", static_cast<int>(n),
                 error, static_cast<int>(pollCount));
    return {};
  }
  const std::span<const std::uint8_t> received(buffer.data(), static_cast<std::size_t>(n));
  const auto position = FindTag(received, tag);
  if (!position) return {Received::Kind::Untagged, {}};
  // The span points into the caller's buffer and holds good only until the next receive overwrites
  // it. It runs to the end of the received bytes, past any zero byte that ended the tag search.
  return {Received::Kind::Tagged, received.subspan(*position)};
}

// `stopRequested` may be empty, but `onTagged` must be callable: it is invoked without a check.
PollEnd RunPollLoop(platform::Socket s, const char (&tag)[5], std::uint32_t pauseMs,
                    const std::function<bool()>& stopRequested,
                    const std::function<ReplyVerdict(std::span<const std::uint8_t>, std::uint32_t)>& onTagged) {
  std::array<std::uint8_t, kReceiveBufferSize> buffer;
  std::uint32_t polls = 0;
  // Each counted poll's pause ends at a deadline measured from the loop's
  // start, so a late wake-up shortens the next pause instead of adding up.
  platform::Clock::time_point due = platform::Clock::now();
  // For a pause of 20 or 25 ms alike this is 70 x 25 + 250 = 2000 ms after the start, because
  // counted replies pause 25 ms even where empty polls pause less.
  const platform::Clock::time_point latest =
      due + std::chrono::milliseconds(kPollsPerAttempt * std::max(pauseMs, kCountedReplyPauseMs) + kPollLoopMarginMs);
  // At 25 ms the deadlines are 25, 50, 75 ms and so on from the start. Waking at 60 instead of 50
  // leaves the third pause 15 ms.
  const auto countPoll = [&](std::uint32_t ms) {
    ++polls;
    due += std::chrono::milliseconds(ms);
    platform::SleepUntil(due);
  };
  while (polls < kPollsPerAttempt) {
    if (stopRequested && stopRequested()) return PollEnd::Stopped;
    // Needed because untagged and ignored datagrams leave `polls` unchanged; a steady stream of
    // them would otherwise keep the loop running.
    if (platform::Clock::now() >= latest) {
      DebugTrace(L" poll loop: time is up after %u polls \n", static_cast<unsigned>(polls));
      return PollEnd::Exhausted;
    }
    const Received r = ReceiveTagged(s, tag, buffer, polls);
    switch (r.kind) {
      case Received::Kind::Nothing:
        countPoll(pauseMs);
        break;
      case Received::Kind::Untagged:
        // No pause, so the next waiting datagram is read straight away.
        break;
      case Received::Kind::Tagged:
        switch (onTagged(r.tagged, polls)) {
          case ReplyVerdict::Done: return PollEnd::Done;
          case ReplyVerdict::CountPoll:
            countPoll(kCountedReplyPauseMs);
            break;
          case ReplyVerdict::Ignore: break;
        }
        break;
    }
  }
  return PollEnd::Exhausted;
}
