/*
 * Sends an entry's stored record to its unit as a broadcast and polls for the answer.
 * WriteSettingsProc wraps the exchange in two fixed pauses and reports its result. While
 * WriteSettings_LN48 waits, the poll loop hands each tagged reply to HandleSettingsReply, whose
 * verdict ends the wait or lets it go on.
 */
#include "protocol/settings_write.h"

#include <algorithm>
#include <cstring>

#include "diagnostics/debug_trace.h"
#include "platform/time.h"
#include "protocol/address_text.h"
#include "protocol/exchange_socket.h"
#include "protocol/result_codes.h"
#include "protocol/runner.h"

namespace {

constexpr std::uint32_t kSettingsPollPauseMs = 50;
constexpr std::uint32_t kPauseBeforeWriteMs = 500;
constexpr std::uint32_t kPauseAfterWriteMs = 1500;

// The unit's address and MAC as a reply's record holds them, for the trace.
std::string RecordIp(std::span<const std::uint8_t> tagged) {
  Ipv4 ip;
  std::copy_n(tagged.begin() + rec::kLocalIp.offset, ip.size(), ip.begin());
  return FormatIpv4(ip);
}
std::string RecordMac(std::span<const std::uint8_t> tagged) {
  MacAddress mac;
  std::copy_n(tagged.begin() + rec::kMacAddress.offset, mac.size(), mac.begin());
  return FormatMac(mac);
}

}  // namespace

ReplyVerdict HandleSettingsReply(std::span<const std::uint8_t> tagged, DeviceEntry& entry, std::uint32_t pollCount) {
  DebugTrace(L" FIND SETC !!!   loopCounter=%u \n", static_cast<unsigned>(pollCount));
  // Checked first, because the kind, address and MAC reads below rely on a whole record being
  // there.
  if (tagged.size() < rec::kRecordSize) return ReplyVerdict::Ignore;
  if (!IsLN48Kind(tagged[rec::kDeviceKind.offset])) {
    DebugTrace(L" --- LN46 ---  ...  no process.\n");
    DebugTrace(L" - IP address .....: %S \n", RecordIp(tagged).c_str());
    DebugTrace(L" - MAC Address ....: %S \n\n", RecordMac(tagged).c_str());
    return ReplyVerdict::CountPoll;
  }
  // The request was a broadcast, so another LN48 unit's reply can turn up here; it must not
  // replace this entry's record.
  if (!std::equal(entry.macAddress.begin(), entry.macAddress.end(), tagged.begin() + rec::kMacAddress.offset))
    return ReplyVerdict::Ignore;

  entry.TakeRecord(tagged, entry.hostIp);
  DebugTrace(L"+-------------------------------+ lenRecvPacket=%d \n", static_cast<int>(tagged.size()));
  DebugTrace(L" * IP address .....: %S \n", RecordIp(tagged).c_str());
  DebugTrace(L" * MAC Address ....: %S \n", RecordMac(tagged).c_str());
  DebugTrace(L" * Host(PC) IP address .....: %S \n", FormatIpv4(entry.hostIp).c_str());
  DebugTrace(L"-----------------------------------\n\n");
  return ReplyVerdict::Done;
}

std::int32_t WriteSettings_LN48(DeviceEntry& entry, StopToken stop) {
  // Returns before the copy below, which reads kRecordSize bytes. The caller sees the same code as
  // for a unit that did not answer.
  if (!entry.record || entry.recordLength < rec::kRecordSize) return kResultNoReply;
  // The tag is changed in a copy, so the entry's own record keeps its tag if the write fails.
  std::uint8_t request[rec::kRecordSize];
  std::memcpy(request, entry.record.get(), sizeof request);
  std::int32_t result = kResultNoReply;

  ExchangeSocket socket;
  const std::int32_t opened = OpenExchangeSocket(entry.hostIp, 0, L"NIC IP Address [%S] ...\n", socket);
  if (opened != kResultOk) return opened;

  std::memcpy(request, "SETS", 4);
  if (stop.Requested()) return kResultStopped;
  if (!SendBroadcast(socket.get(), request, sizeof request)) return kResultSend;
  // Set after the send, which thus runs in the socket's initial mode; from here a read with
  // nothing waiting returns at once instead of holding up the poll.
  platform::SetNonBlocking(socket.get(), true);
  const PollEnd end = RunPollLoop(socket.get(), "SETI", kSettingsPollPauseMs, [&] { return stop.Requested(); },
                                  [&](std::span<const std::uint8_t> tagged, std::uint32_t polls) {
                                    return HandleSettingsReply(tagged, entry, polls);
                                  });
  // Done is tested before the stop: one raised just after the answer was taken still gives
  // kResultOk, since the entry already holds the new record. Any other end without a stop stays
  // kResultNoReply.
  if (end == PollEnd::Done) result = kResultOk;
  else if (stop.Requested()) result = kResultStopped;
  return result;
}

// Neither pause looks at the stop: one raised during the first 500 ms is noticed at the earliest
// just before the send, and failures too are reported only 1500 ms after the exchange ends.
unsigned WriteSettingsProc(RunnerParams* params) {
  platform::SleepMs(kPauseBeforeWriteMs);
  const std::int32_t result = WriteSettings_LN48(*params->target, params->stop);
  platform::SleepMs(kPauseAfterWriteMs);
  params->report->OnEnd(result);
  return 0;
}
