// Discovery: "FOND" + password broadcast from every usable interface; each
// new unit's "IAMI" reply becomes a row of the device table.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "protocol/device_table.h"
#include "protocol/exchange_socket.h"
#include "protocol/search_tally.h"
#include "protocol/stop_token.h"
#include "protocol/unit_list.h"

constexpr std::size_t kSearchPasswordLength = 8;
// Each interface gets five requests, each followed by 70 polls 25 ms apart.
constexpr int kSearchTries = 5;
constexpr std::uint32_t kSearchPollPauseMs = 25;

// "FOND" followed by the 8-byte password, as sent.
using SearchRequest = std::array<std::uint8_t, 4 + kSearchPasswordLength>;
SearchRequest MakeSearchRequest(const std::uint8_t* password);

// Scans every usable interface; fills `table` from row 0. `password` is
// exactly 8 bytes, sent as they are. A raised `stop` ends the scan with the
// units found so far. Without a `tally` a full table ends the scan; with
// one every interface is still asked and every LN48R reply counted there.
std::int32_t ScanLN48(const std::uint8_t* password, DeviceTable& table = g_DeviceTable, StopToken stop = {},
                      SearchTally* tally = nullptr);

// What the reply rule makes of one "IAMI" tagged part, given the units
// `table` (or ln48r's list) already holds; checked in this order.
enum class DiscoveryReply {
  OtherKind,  // not an LN48R: counts as a poll
  Short,      // shorter than a record: ignored
  Known,      // a unit already recorded (same MAC): ignored
  TableFull,  // 16 units recorded (the list's limit): the scan is done
  NewUnit,    // recorded in the next row
};
DiscoveryReply ClassifyDiscoveryReply(std::span<const std::uint8_t> tagged, const DeviceTable& table);
DiscoveryReply ClassifyDiscoveryReply(std::span<const std::uint8_t> tagged, const UnitList& units);

// The reply rule for one "IAMI" tagged part received through the socket
// bound to `hostIp`: classifies it, traces it and records a new unit in
// `table`.
ReplyVerdict HandleDiscoveryReply(std::span<const std::uint8_t> tagged, const Ipv4& hostIp, std::uint32_t pollCount,
                                  DeviceTable& table);
ReplyVerdict HandleDiscoveryReply(std::span<const std::uint8_t> tagged, const Ipv4& hostIp, std::uint32_t pollCount,
                                  UnitList& units);

// The MAC of a reply at least as long as a record (tag first).
MacAddress ReplyMac(std::span<const std::uint8_t> tagged);

// Formats a password like "%-8.8s": its first 8 characters, padded with spaces.
void FormatSearchPassword(const char* text, std::uint8_t (&out)[kSearchPasswordLength]);
