#include "protocol/all_interface_search.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <vector>

#include "diagnostics/debug_trace.h"
#include "platform/time.h"
#include "protocol/exchange_socket.h"
#include "protocol/interface_walk.h"
#include "protocol/result_codes.h"

namespace {

using platform::Clock;
using Ms = std::chrono::milliseconds;

// Datagrams taken from one socket per wake-up, so a flood on one interface
// cannot hold up the others or the schedule.
constexpr int kReceivesPerWake = 64;
// The longest wait: a raised stop is seen within one poll pause.
constexpr Ms kLongestWait{kSearchPollPauseMs};
// How long a satisfied search waits for the same MAC in another place: this
// many times the first answer's delay, never less than the floor.
constexpr int kSecondPlaceFactor = 4;
constexpr Ms kSecondPlaceWindow{150};

// True when no later reply can change the merged table: it is full, and every
// interface before the one that filled it has nothing more to hear.
bool Settled(const std::vector<bool>& over, const MergedSearch& merged) {
  return merged.filledBy >= 0 && std::all_of(over.begin(), over.begin() + merged.filledBy, [](bool o) { return o; });
}

// The search's state: per interface (same position in each vector) its
// socket, what it heard and whether it has anything more to hear. `limit`
// is each interface's: kMaxUnits where the table is filled, so the search
// ends as ScanLN48's does once the table cannot change.
class Search {
public:
  Search(const std::uint8_t* password, const SearchOptions& options, std::size_t limit)
      : request_(MakeSearchRequest(password)), options_(options), limit_(limit) {}

  // Listens on every interface; returns the opening's failure, if any.
  // heard() then holds what each interface recorded.
  std::int32_t Run() {
    DebugTrace(L"======== SearchAllInterfaces()  IN!!! ============\n");
    const std::int32_t opened = OpenEveryInterfaceSocket([&] { return Stopped(); }, links_);
    for (InterfaceSocket& link : links_) {
      platform::SetNonBlocking(link.socket.get(), true);
      const int granted = platform::GrowReceiveBuffer(link.socket.get(), kBurstReceiveBuffer);
      DebugTrace(L" receive buffer [%S]: %d bytes\n", FormatIpv4(link.row.address).c_str(), granted);
    }
    heard_.resize(links_.size());
    for (InterfaceHeard& h : heard_) h.units = UnitList(limit_);
    over_.assign(links_.size(), false);
    if (options_.observer) {
      std::vector<HostInterface> searched;
      for (const InterfaceSocket& link : links_) searched.push_back(link.row);
      options_.observer->OnInterfaces(searched);
    }
    if (!links_.empty()) Listen();
    DebugTrace(L"-------- SearchAllInterfaces()  EXIT!   count = %d ------------\n", unitsFound_);
    return opened;
  }
  std::vector<InterfaceHeard>& heard() { return heard_; }

private:
  bool Stopped() const { return options_.stop.Requested(); }
  bool AllOver() const { return std::ranges::all_of(over_, [](bool o) { return o; }); }

  // Request k goes out on every interface at start + k x spacing (never
  // before); between requests one wait covers every socket.
  void Listen() {
    const SearchPlan& plan = options_.plan;
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + Ms(plan.listenMs);
    const auto due = [&](int request) { return start + Ms(plan.spacingMs) * request; };
    while (!Stopped() && !done_) {
      const Clock::time_point now = Clock::now();
      if (roundOut_ && now >= std::min(end, RoundOutEnd(due(sent_)))) break;
      if (!roundOut_ && sent_ < plan.requests && now >= due(sent_) && due(sent_) < end) {
        SendRound();
        continue;
      }
      if (now >= end || AllOver()) break;
      Clock::time_point until = std::min(end, now + kLongestWait);
      if (sent_ < plan.requests) until = std::min(until, due(sent_));
      if (roundOut_) until = std::min(until, RoundOutEnd(due(sent_)));
      HearUntil(until);
    }
    // Replies already waiting count, on an early end too: an earlier
    // interface's reply may be there behind a later one's.
    if (!Stopped()) {
      for (std::size_t i = 0; i < links_.size(); ++i)
        if (!over_[i]) Hear(i);
    }
  }

  // Where a satisfied search stops listening: every interface sent the
  // request at the same moment, so another place answers within about as
  // long as the first did; the whole round only once a second place spoke.
  Clock::time_point RoundOutEnd(Clock::time_point nextRequest) const {
    return secondPlace_ ? nextRequest : std::min(nextRequest, windowEnd_);
  }

  void SendRound() {
    ++sent_;
    DebugTrace(L" LN48R SEARCH CMD : UDP [%S]  sendto() ... (TRY_COUNT:%d)\n", "FOND", sent_);
    for (std::size_t i = 0; i < links_.size(); ++i) {
      if (over_[i]) continue;
      const bool sent = SendBroadcast(links_[i].socket.get(), request_.data(), request_.size());
      if (options_.observer) options_.observer->OnRequest(i, sent);
      if (sent) continue;
      heard_[i].sendFailed = true;
      over_[i] = true;
    }
    roundStart_ = Clock::now();
    Report();
  }

  void HearUntil(Clock::time_point until) {
    std::vector<platform::Socket> sockets;
    std::vector<std::size_t> lanes;
    for (std::size_t i = 0; i < links_.size(); ++i) {
      if (over_[i]) continue;
      sockets.push_back(links_[i].socket.get());
      lanes.push_back(i);
    }
    const Ms::rep wait = std::max<Ms::rep>(std::chrono::ceil<Ms>(until - Clock::now()).count(), 0);
    for (std::size_t ready : platform::WaitReadable(sockets, static_cast<std::uint32_t>(wait)))
      if (!done_) Hear(lanes[ready]);
  }

  // Takes what interface i's socket holds through the reply rule.
  void Hear(std::size_t i) {
    UnitList& units = heard_[i].units;
    for (int n = 0; n < kReceivesPerWake && !over_[i]; ++n) {
      const auto polls = static_cast<std::uint32_t>((Clock::now() - roundStart_) / Ms(kSearchPollPauseMs));
      const Received r = ReceiveTagged(links_[i].socket.get(), "IAMI", buffer_, polls);
      if (r.kind == Received::Kind::Nothing) return;
      if (r.kind == Received::Kind::Untagged) {
        if (options_.observer) options_.observer->OnDatagram(i, HeardKind::Untagged, {});
        continue;
      }
      if (options_.observer) Observe(i, r.tagged, units);
      KeepOtherKind(r.tagged, links_[i].row.address, heard_[i].otherKind);
      const std::size_t before = units.Units().size();
      if (HandleDiscoveryReply(r.tagged, links_[i].row.address, polls, units) == ReplyVerdict::Done) over_[i] = true;
      if (units.Units().size() > before) Recorded(i, units.Units()[before]);
    }
  }

  static void KeepOtherKind(std::span<const std::uint8_t> tagged, const Ipv4& hostIp, UnitList& otherKind) {
    if (tagged.size() < rec::kRecordSize || IsLN48Kind(tagged[rec::kDeviceKind.offset])) return;
    if (!otherKind.Find(ReplyMac(tagged))) otherKind.Add(tagged, hostIp);
  }

  // What the reply rule is about to make of a tagged reply, for the observer.
  void Observe(std::size_t i, std::span<const std::uint8_t> tagged, const UnitList& units) {
    HeardKind kind = HeardKind::NewUnit;
    switch (ClassifyDiscoveryReply(tagged, units)) {
      case DiscoveryReply::OtherKind: kind = HeardKind::OtherKind; break;
      case DiscoveryReply::Short: kind = HeardKind::Short; break;
      case DiscoveryReply::Known: kind = HeardKind::Known; break;
      case DiscoveryReply::TableFull: kind = HeardKind::Full; break;
      case DiscoveryReply::NewUnit: break;
    }
    options_.observer->OnDatagram(i, kind, tagged);
  }

  void Recorded(std::size_t i, const DeviceEntry& unit) {
    const bool heardBefore = std::ranges::any_of(
        heard_, [&](const InterfaceHeard& h) { return &h != &heard_[i] && h.units.Find(unit.macAddress); });
    if (heardBefore) secondPlace_ = true;
    if (!heardBefore) {
      ++unitsFound_;
      Report();
      if (options_.stopWhenFound && options_.stopWhenFound(unit)) {
        if (options_.hearRoundOut) {
          roundOut_ = true;
          const Clock::time_point now = Clock::now();
          windowEnd_ = now + std::max<Clock::duration>(kSecondPlaceWindow, kSecondPlaceFactor * (now - roundStart_));
        } else {
          done_ = true;
        }
      }
    }
    if (done_ || limit_ == UnitList::kNoLimit) return;
    DeviceTable merged;
    if (Settled(over_, MergeInWalkOrder(heard_, merged))) done_ = true;
  }

  void Report() {
    if (!options_.onProgress) return;
    std::vector<HostInterface> searching;
    for (std::size_t i = 0; i < links_.size(); ++i)
      if (!over_[i]) searching.push_back(links_[i].row);
    options_.onProgress({searching, sent_, options_.plan.requests, unitsFound_});
  }

  const SearchRequest request_;
  const SearchOptions& options_;
  const std::size_t limit_;
  std::vector<InterfaceSocket> links_;
  std::vector<InterfaceHeard> heard_;
  std::vector<bool> over_;
  std::array<std::uint8_t, kReceiveBufferSize> buffer_;
  Clock::time_point roundStart_;
  int sent_ = 0;
  int unitsFound_ = 0;
  bool done_ = false;
  bool roundOut_ = false;  // satisfied: no more requests, the round heard to its end
  Clock::time_point windowEnd_;  // satisfied: when a second place had time to answer
  bool secondPlace_ = false;     // a MAC answered through a second interface
};

// Each interface's units through the reply rule into `into`, in walk order.
template <class Into>
MergedSearch MergeInto(std::span<const InterfaceHeard> heard, Into& into) {
  MergedSearch merged{kResultOk, -1};
  for (std::size_t i = 0; i < heard.size(); ++i) {
    for (const DeviceEntry& unit : heard[i].units.Units()) {
      if (ClassifyDiscoveryReply(unit.RecordBytes(), into) != DiscoveryReply::NewUnit) continue;
      into.Add(unit.RecordBytes(), unit.hostIp);
      merged.result = kResultOk;
      if (into.Full()) {
        merged.filledBy = static_cast<int>(i);
        return merged;
      }
    }
    if (heard[i].sendFailed) merged.result = kResultSend;
  }
  return merged;
}

}  // namespace

MergedSearch MergeInWalkOrder(std::span<const InterfaceHeard> heard, DeviceTable& table) {
  ClearDeviceTable(table);
  return MergeInto(heard, table);
}

MergedSearch MergeInWalkOrder(std::span<const InterfaceHeard> heard, UnitList& units) {
  units.Clear();
  return MergeInto(heard, units);
}

std::int32_t SearchAllInterfaces(const std::uint8_t* password, DeviceTable& table, const SearchOptions& options) {
  Search search(password, options, kMaxUnits);
  const std::int32_t opened = search.Run();
  const MergedSearch merged = MergeInWalkOrder(search.heard(), table);
  return opened != kResultOk ? opened : merged.result;
}

EveryUnitSearch SearchEveryUnit(const std::uint8_t* password, const SearchOptions& options) {
  Search search(password, options, UnitList::kNoLimit);
  const std::int32_t opened = search.Run();
  EveryUnitSearch found;
  found.heard = std::move(search.heard());
  const MergedSearch merged = MergeInWalkOrder(found.heard, found.units);
  found.result = opened != kResultOk ? opened : merged.result;
  return found;
}
