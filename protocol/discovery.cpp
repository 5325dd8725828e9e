/*
 * Runs the search for units on the network and records those that answer. SearchProc empties the
 * global table and the tally, then ScanLN48 broadcasts the request through one interface after
 * another and feeds the tagged replies of each poll loop to HandleDiscoveryReply. The public
 * overload pairs forward to one template each, so the device table and the unit list follow the
 * same rule. The verdict travels back through the poll loop and decides whether polling, the
 * attempts and the walk go on.
 */
#include "protocol/discovery.h"

#include <algorithm>
#include <cstring>

#include "diagnostics/debug_trace.h"
#include "protocol/interface_walk.h"
#include "protocol/result_codes.h"
#include "protocol/runner.h"

// Copies without a length check, so the caller must first make sure the part holds a whole record,
// as Classify does.
MacAddress ReplyMac(std::span<const std::uint8_t> tagged) {
  MacAddress mac;
  std::copy_n(tagged.begin() + rec::kMacAddress.offset, mac.size(), mac.begin());
  return mac;
}

// With "abc" the first loop stops at i = 3 and the second fills indexes 3 to 7 with spaces; a null
// text gives eight spaces. No terminator is written.
void FormatSearchPassword(const char* text, std::uint8_t (&out)[kSearchPasswordLength]) {
  std::size_t i = 0;
  for (; text && text[i] && i < kSearchPasswordLength; ++i) out[i] = static_cast<std::uint8_t>(text[i]);
  for (; i < kSearchPasswordLength; ++i) out[i] = ' ';
}

// The array starts uninitialised; the two copies cover it exactly, 4 tag bytes and 8 password
// bytes making the 12 that are sent.
SearchRequest MakeSearchRequest(const std::uint8_t* password) {
  SearchRequest request;
  std::memcpy(request.data(), "FOND", 4);
  std::memcpy(request.data() + 4, password, kSearchPasswordLength);
  return request;
}

namespace {

// The reply rule, the same for the table and for ln48r's list.
template <class Units>
DiscoveryReply Classify(std::span<const std::uint8_t> tagged, const Units& units) {
  // ByteAt reads a missing kind byte as 0, so this test can run before the length is checked.
  if (!IsLN48Kind(ByteAt(tagged, rec::kDeviceKind.offset))) return DiscoveryReply::OtherKind;
  if (tagged.size() < rec::kRecordSize) return DiscoveryReply::Short;
  // Looked up before the full check, so a recorded unit that answers again is Known even when no
  // row is free, and does not end the scan.
  if (units.Find(ReplyMac(tagged))) return DiscoveryReply::Known;
  if (units.Full()) return DiscoveryReply::TableFull;  // never written beyond its last row
  return DiscoveryReply::NewUnit;
}

template <class Units>
ReplyVerdict Handle(std::span<const std::uint8_t> tagged, const Ipv4& hostIp, std::uint32_t pollCount, Units& units) {
  // Taken before Add, so it is also the index a new unit gets: with 3 units held, the traces say
  // dev:4 and +[3].
  const std::size_t row = units.Units().size();
  DebugTrace(L" [%S] FIND  LN48R!  dev:%u  (loopCounter=%u) \n", "IAMI", static_cast<unsigned>(row + 1),
             static_cast<unsigned>(pollCount));
  switch (Classify(tagged, units)) {
    case DiscoveryReply::OtherKind:
      DebugTrace(L" --- LN46 ---  ...  no process.\n");
      return ReplyVerdict::CountPoll;
    case DiscoveryReply::Short: return ReplyVerdict::Ignore;
    case DiscoveryReply::Known:
      DebugTrace(L" --- LN48 ---  ...  Already detected.   MAC Address ....: %02X:%02X:%02X:%02X:%02X:%02X \n",
                 tagged[4], tagged[5], tagged[6], tagged[7], tagged[8], tagged[9]);
      return ReplyVerdict::Ignore;
    case DiscoveryReply::TableFull: return ReplyVerdict::Done;
    case DiscoveryReply::NewUnit: break;
  }

  // Only NewUnit gets here, so a row is free and the part has at least kRecordSize bytes.
  units.Add(tagged, hostIp);
  DebugTrace(L"+[%d]-------------------------------+ lenRecvPacket=%d \n", static_cast<int>(row),
             static_cast<int>(tagged.size()));
  DebugTrace(L" * IP address .....: %u.%u.%u.%u \n", tagged[11], tagged[12], tagged[13], tagged[14]);
  DebugTrace(L" * MAC Address ....: %02X:%02X:%02X:%02X:%02X:%02X \n", tagged[4], tagged[5], tagged[6], tagged[7],
             tagged[8], tagged[9]);
  DebugTrace(L" * Host(PC) IP address .....: %u.%u.%u.%u \n", hostIp[0], hostIp[1], hostIp[2], hostIp[3]);
  DebugTrace(L"-----------------------------------\n\n");
  // The unit that takes the last row ends the search at once, without waiting for one more reply
  // to find the list full.
  return units.Full() ? ReplyVerdict::Done : ReplyVerdict::Ignore;
}

}  // namespace

DiscoveryReply ClassifyDiscoveryReply(std::span<const std::uint8_t> tagged, const DeviceTable& table) {
  return Classify(tagged, table);
}

DiscoveryReply ClassifyDiscoveryReply(std::span<const std::uint8_t> tagged, const UnitList& units) {
  return Classify(tagged, units);
}

ReplyVerdict HandleDiscoveryReply(std::span<const std::uint8_t> tagged, const Ipv4& hostIp, std::uint32_t pollCount,
                                  DeviceTable& table) {
  return Handle(tagged, hostIp, pollCount, table);
}

ReplyVerdict HandleDiscoveryReply(std::span<const std::uint8_t> tagged, const Ipv4& hostIp, std::uint32_t pollCount,
                                  UnitList& units) {
  return Handle(tagged, hostIp, pollCount, units);
}

// Returns kResultSend when a request could not go out, unless a unit is recorded after that; a
// failure reported by the walk replaces either. Rows already filled stay in the table whatever the
// result.
std::int32_t ScanLN48(const std::uint8_t* password, DeviceTable& table, StopToken stop, SearchTally* tally) {
  table.Clear();  // expected empty already; the scan fills from row 0
  std::int32_t result = kResultOk;
  DebugTrace(L"======== ScanLN48()  IN!!! ============\n");

  const auto stopBeforeInterface = [&] {
    if (!stop.Requested()) return false;
    DebugTrace(L" g_Exit_Thread !!  Thread Exit !!!   (level 1) \n");
    return true;
  };
  const std::int32_t opened = ForEachInterfaceSocket(stopBeforeInterface, [&](const HostInterface& row,
                                                                               platform::Socket socket) {
    bool full = false;
    // A silent interface costs 5 x 70 x 25 ms = 8.75 s of nominal pauses. Replies alone do not
    // shorten this: only a full table, a stop or a failed send does.
    for (int attempt = 1; attempt <= kSearchTries && !full; ++attempt) {
      if (stop.Requested()) {
        DebugTrace(L" Thread Exit !!!  (level 2) \n");
        break;
      }
      const SearchRequest request = MakeSearchRequest(password);
      DebugTrace(L" LN48R SEARCH CMD : UDP [%S]  sendto() ... (TRY_COUNT:%d)\n", "FOND", attempt);
      if (!SendBroadcast(socket, request.data(), request.size())) {
        // Gives up this interface only; the walk can still go on to the next one.
        result = kResultSend;
        break;
      }
      // The poll loop checks the stop and its time limit between receives, so a receive that
      // blocked would hold up both.
      platform::SetNonBlocking(socket, true);
      const PollEnd end = RunPollLoop(
          socket, "IAMI", kSearchPollPauseMs,
          [&] {
            if (!stop.Requested()) return false;
            DebugTrace(L" g_Exit_Thread !!  Thread Exit !!!   (level 3) \n");
            return true;
          },
          [&](std::span<const std::uint8_t> tagged, std::uint32_t polls) {
            const int before = table.Count();
            const DiscoveryReply kind = ClassifyDiscoveryReply(tagged, table);
            ReplyVerdict verdict = HandleDiscoveryReply(tagged, row.address, polls, table);
            // Judged by the row count because the verdict cannot tell: a recorded unit and a
            // repeated one can both give Ignore. A new row also clears an earlier send failure.
            if (table.Count() > before) result = kResultOk;
            if (tally) {
              // Known and TableFull replies are passed on too, so the tally also hears repeated
              // answers and units the table has no row for.
              if (kind != DiscoveryReply::OtherKind && kind != DiscoveryReply::Short) tally->Hear(tagged, row.address);
              // A full table ends nothing: the rest is still counted.
              if (verdict == ReplyVerdict::Done) verdict = ReplyVerdict::Ignore;
            }
            return verdict;
          });
      // With a tally Done has become Ignore above, so this stays false and the remaining requests
      // still go out. It is false after a stop as well; the check at the top of the next attempt
      // then leaves the loop.
      full = end == PollEnd::Done;  // only a full table ends the loop early
    }
    return table.Full() && !tally ? WalkStep::Stop : WalkStep::Next;
  });
  if (opened != kResultOk) result = opened;

  DebugTrace(L"-------- ScanLN48()  EXIT!   count = %d ------------\n", table.Count());
  return result;
}

unsigned SearchProc(RunnerParams* params) {
  ClearDeviceTable();
  if (params->tally) params->tally->Clear();
  const std::int32_t result = ScanLN48(params->payload, g_DeviceTable, params->stop, params->tally);
  // Reported last, when the table and the tally hold their final contents.
  params->report->OnEnd(result);
  return 0;
}
