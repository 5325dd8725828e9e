// The search of every usable interface at once: the same requests and reply
// rule as ScanLN48, sent and heard on all the interfaces' sockets together in
// one loop, so a search lasts one interface's time whatever their number.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "protocol/device_table.h"
#include "protocol/discovery.h"
#include "protocol/host_interfaces.h"
#include "protocol/search_observer.h"
#include "protocol/stop_token.h"
#include "protocol/unit_list.h"

// Each search socket's receive buffer: room for 1,000 units answering one
// request at once with records of up to 2 kB each, so a burst is queued
// whole while the search takes it in batches. The system may grant less.
constexpr int kBurstReceiveBuffer = 4 << 20;

// When the requests go out and how long the search listens.
struct SearchPlan {
  int requests;             // sent on every interface
  std::uint32_t spacingMs;  // from one request to the next
  std::uint32_t listenMs;   // from the first request to the end; later requests are not sent
};

// ScanLN48's pacing: five requests, each followed by 70 polls of 25 ms.
constexpr SearchPlan kFullSearch{kSearchTries, kPollsPerAttempt * kSearchPollPauseMs,
                                 kSearchTries * kPollsPerAttempt * kSearchPollPauseMs};
// A quick search: three requests 350 ms apart, listening `listenMs` from the
// first. It misses a unit whose every answer is lost or later than that.
constexpr std::uint32_t kQuickListenMs = 1500;
constexpr SearchPlan QuickSearch(std::uint32_t listenMs = kQuickListenMs) { return {3, 350, listenMs}; }

// Where a search stands, for a live status line.
struct SearchProgress {
  std::span<const HostInterface> searching;  // the interfaces still searched, in walk order
  int requestsSent;                          // on each of them so far
  int requests;                              // the plan's
  int unitsFound;                            // distinct units heard so far, all interfaces together
};

struct SearchOptions {
  SearchPlan plan = kFullSearch;
  // Raised: the search ends with what it has.
  StopToken stop{};
  // Called once per unit, when a unit not heard before is recorded (with the
  // interface that heard it first); returning true ends the search there,
  // once the replies already waiting on every socket are taken. Its row then
  // names the earliest interface in walk order that had heard it by then.
  std::function<bool(const DeviceEntry& unit)> stopWhenFound{};
  // With stopWhenFound: the search still listens after it was satisfied, so
  // a unit with the same MAC on another network is heard too: for four times
  // the satisfying answer's delay (at least 150 ms), and once any MAC
  // answered through a second interface, for the rest of the round (until
  // the next request would have gone out).
  bool hearRoundOut = false;
  // Called as each round of requests goes out and as each new unit is heard.
  std::function<void(const SearchProgress&)> onProgress{};
  // Told of every interface, request and datagram (may be null); the search
  // itself runs the same with or without one.
  SearchObserver* observer = nullptr;
};

// What one interface heard: the units ScanLN48 records from its replies
// alone (HandleDiscoveryReply on a list of its own, at most 16 unless the
// search takes every unit), and whether one of its requests failed to go
// out, which ends its search.
struct InterfaceHeard {
  UnitList units{kMaxUnits};
  bool sendFailed = false;
  // The devices of another kind that answered with a whole record, kept
  // aside (never units): ln48r says why it leaves one out.
  UnitList otherKind{};
};

struct MergedSearch {
  std::int32_t result;  // ScanLN48's: kResultOk or kResultSend
  int filledBy;         // position of the interface whose unit filled the table; -1 when not full
};
// ScanLN48's outcome for what the interfaces heard, given in walk order: each
// interface's units go through the reply rule into `table` (cleared first)
// in turn, so a unit keeps the first interface that heard it and a full
// table ends the walk, whatever order the replies came in.
MergedSearch MergeInWalkOrder(std::span<const InterfaceHeard> heard, DeviceTable& table);
// The same merge into a list without the table's limit (filledBy stays -1).
MergedSearch MergeInWalkOrder(std::span<const InterfaceHeard> heard, UnitList& units);

// Searches every usable interface at once and fills `table` from row 0 with
// exactly what ScanLN48 records for the same replies: the same reply rule,
// each unit once, at most 16, rows in walk order of the interfaces and
// each unit with the first interface in walk order that heard it, even when a
// later interface heard it sooner. The result is ScanLN48's: kResultOk, a
// failed send (kResultSend) or a socket's failure to open. A search ended by
// `stop` or `stopWhenFound` records what had been heard by then, by the same
// rules. `password` is exactly 8 bytes.
std::int32_t SearchAllInterfaces(const std::uint8_t* password, DeviceTable& table, const SearchOptions& options = {});

// ln48r's search: the same requests, pacing and reply rule on every usable
// interface at once, with no limit on the units. `units` holds each MAC once,
// in walk order with the first interface that heard it (as the table would,
// were it large enough); `heard` what each interface recorded, so a MAC that
// answers on two networks can be seen twice.
struct EveryUnitSearch {
  std::int32_t result = 0;  // as SearchAllInterfaces's
  std::vector<InterfaceHeard> heard;
  UnitList units;
};
EveryUnitSearch SearchEveryUnit(const std::uint8_t* password, const SearchOptions& options = {});
