// Socket steps shared by every UDP exchange: open (create, broadcast
// permission, bind), send, the non-blocking tagged receive and the poll loop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "platform/handles.h"
#include "platform/net.h"

// Receive buffer: zeroed before every receive, at most 2047 bytes taken, so
// it always ends with a zero byte.
constexpr std::size_t kReceiveBufferSize = 2048;
constexpr std::size_t kMaxDatagram = 2047;
constexpr std::uint32_t kPollsPerAttempt = 70;
// The pause after a reply the rule counts as a poll (ReplyVerdict::CountPoll).
constexpr std::uint32_t kCountedReplyPauseMs = 25;
// A poll loop also ends this long after its nominal time (70 of its longest
// pauses), whatever arrives: datagrams it does not count cannot stretch it.
constexpr std::uint32_t kPollLoopMarginMs = 250;

// Finds a four-letter tag as text in the received bytes. The search stops at
// the first zero byte (a tag behind it is not seen) and never reads past the
// received bytes. Returns the tag's position.
std::optional<std::size_t> FindTag(std::span<const std::uint8_t> received, const char (&tag)[5]);

// One exchange's socket: shut down both ways, then closed, exactly once.
using ExchangeSocket = platform::UniqueShutdownSocket;

// Opens a UDP socket with broadcast permission bound to (hostAddress,
// localPort) into `out` (closing what it held). `bindTrace` (may be null) is
// traced with the dotted address before binding. On failure returns
// kResultSocket, kResultBroadcastOption or kResultBind and leaves `out`
// owning nothing.
std::int32_t OpenExchangeSocket(const Ipv4& hostAddress, std::uint16_t localPort, const wchar_t* bindTrace,
                                ExchangeSocket& out);

// One sendto with flags 0 to (address, port).
// Traces " sendto( )  Fail ... %d  \n" on failure.
bool SendDatagram(platform::Socket s, const Ipv4& address, std::uint16_t port, const std::uint8_t* data,
                  std::size_t length);
// The same to 255.255.255.255:DevicePort.
bool SendBroadcast(platform::Socket s, const std::uint8_t* data, std::size_t length);

// One receive attempt.
struct Received {
  enum class Kind { Nothing, Untagged, Tagged } kind = Kind::Nothing;
  std::span<const std::uint8_t> tagged;  // from the tag to the end of the received bytes
};
Received ReceiveTagged(platform::Socket s, const char (&tag)[5], std::array<std::uint8_t, kReceiveBufferSize>& buffer,
                       std::uint32_t pollCount);

// What an exchange's reply rule makes of one tagged part.
enum class ReplyVerdict {
  Ignore,     // no poll counted, no pause
  CountPoll,  // counts as a poll and pauses 25 ms (an LN46 reply)
  Done,       // the exchange has what it waited for
};

enum class PollEnd { Exhausted, Done, Stopped };

// The poll loop: the counter starts at 0; an empty attempt counts and
// pauses `pauseMs`; an untagged datagram neither counts nor pauses; a tagged
// part goes to `onTagged`. Ends after 70 counted polls, when `onTagged` says
// Done, when `stopRequested` (checked before each attempt) says so, or, by
// the clock, at 70 x max(pauseMs, 25 ms) + kPollLoopMarginMs (Exhausted).
// Pauses are paced against the loop's start: the pause after counted poll k
// ends at start + the nominal pauses of polls 0..k, never before, and a late
// wake-up shortens the next pause rather than pushing every later poll back.
PollEnd RunPollLoop(platform::Socket s, const char (&tag)[5], std::uint32_t pauseMs,
                    const std::function<bool()>& stopRequested,
                    const std::function<ReplyVerdict(std::span<const std::uint8_t> tagged, std::uint32_t pollCount)>& onTagged);

// Reads a byte of a tagged part; a byte beyond the received data counts as 0.
inline std::uint8_t ByteAt(std::span<const std::uint8_t> part, std::size_t i) { return i < part.size() ? part[i] : 0; }

