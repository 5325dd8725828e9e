/*
 * Sends a factory reset request for one MAC address and waits for the unit's confirmation.
 * FactoryReset_LN48 walks the host's interfaces, broadcasts the request up to five times on each
 * and lets HandleResetReply judge the answers in the poll loop. The first matching answer ends the
 * loop, the attempts and the walk together. FactoryResetProc is the worker that runs this and
 * reports the result code.
 */
#include "protocol/factory_reset.h"

#include <algorithm>
#include <cstring>

#include "diagnostics/debug_trace.h"
#include "protocol/interface_walk.h"
#include "protocol/result_codes.h"
#include "protocol/runner.h"

namespace {

constexpr int kResetTries = 5;
constexpr std::uint32_t kResetPollPauseMs = 20;
// 4 tag bytes and 6 MAC bytes: the exact size of the request and the least a reply must have.
constexpr std::size_t kResetMessageSize = 10;

}  // namespace

ReplyVerdict HandleResetReply(std::span<const std::uint8_t> tagged, const MacAddress& target, const Ipv4& hostIp,
                              std::uint32_t pollCount) {
  DebugTrace(L" FACTORY RESET OK !!!   (loopCounter=%u) \n", static_cast<unsigned>(pollCount));
  // Must come before the traces and the comparison, which read bytes 4 to 9 without a bounds
  // check.
  if (tagged.size() < kResetMessageSize) return ReplyVerdict::Ignore;
  DebugTrace(L"\n-----------------------------------\n");
  DebugTrace(L" * MAC Address ....: %02X:%02X:%02X:%02X:%02X:%02X \n", tagged[4], tagged[5], tagged[6], tagged[7],
             tagged[8], tagged[9]);
  DebugTrace(L" * Host(PC) IP address .....: %u.%u.%u.%u \n", hostIp[0], hostIp[1], hostIp[2], hostIp[3]);
  DebugTrace(L"-----------------------------------\n\n");
  // Another unit's answer is ignored rather than ending the wait, since the target may still
  // reply.
  if (std::equal(target.begin(), target.end(), tagged.begin() + 4)) return ReplyVerdict::Done;
  DebugTrace(L"... MAC Adrs  not match!!!\n");
  return ReplyVerdict::Ignore;
}

std::int32_t FactoryReset_LN48(const std::uint8_t* mac, BroadcastSender send, StopToken stop,
                               const std::optional<Ipv4>& onlyThrough, const std::function<void(const HostInterface&)>& onInterface) {
  DebugTrace(L"======== FactoryReset_LN48()  IN!!! ============\n");
  // Stands if no interface brings a match. A failed send changes it to kResultSend, which later
  // silent interfaces leave in place and a later match turns into kResultOk.
  std::int32_t result = kResultNoReply;
  int matches = 0;
  MacAddress target;
  std::copy_n(mac, target.size(), target.begin());

  std::uint8_t request[kResetMessageSize];
  std::memcpy(request, "REST", 4);
  std::copy(target.begin(), target.end(), request + 4);

  const auto stopped = [&] { return stop.Requested(); };
  const std::int32_t opened = ForEachInterfaceSocket(stopped, [&](const HostInterface& row, platform::Socket socket) {
    if (onlyThrough && row.address != *onlyThrough) return WalkStep::Next;
    if (onInterface) onInterface(row);
    // Without an answer an interface takes 5 x 70 x 20 ms = 7 s of nominal pauses. A stop during
    // the poll loop is caught here before another request goes out.
    for (int attempt = 1; attempt <= kResetTries && matches == 0 && !stopped(); ++attempt) {
      DebugTrace(L" LN48R FACTORY_RESET CMD : UDP [%S]  sendto() ... (TRY_COUNT:%d)\n", "REST", attempt);
      if (!send(socket, request, sizeof request)) {
        result = kResultSend;
        break;
      }
      platform::SetNonBlocking(socket, true);
      const PollEnd end = RunPollLoop(socket, "REOK", kResetPollPauseMs, stopped,
                                      [&](std::span<const std::uint8_t> tagged, std::uint32_t polls) {
                                        return HandleResetReply(tagged, target, row.address, polls);
                                      });
      if (end == PollEnd::Done) {
        ++matches;
        result = kResultOk;
      }
    }
    return matches != 0 ? WalkStep::Stop : WalkStep::Next;
  });
  // The walk's own failure takes precedence. A stop is reported only when nothing matched, so a
  // reset confirmed just before the stop still counts as done.
  if (opened != kResultOk) result = opened;
  else if (matches == 0 && stopped()) result = kResultStopped;

  DebugTrace(L"-------- FactoryReset_LN48()  EXIT!   %d ------------\n", matches);
  return result;
}

// Passes no `onlyThrough`, so the walk is not limited to one interface. The payload must hold the
// 6 MAC bytes.
unsigned FactoryResetProc(RunnerParams* params) {
  const std::int32_t result = FactoryReset_LN48(params->payload, SendBroadcast, params->stop);
  params->report->OnEnd(result);
  return 0;
}
