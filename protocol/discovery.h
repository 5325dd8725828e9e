// Discovery: "FOND" + password broadcast from every usable interface; each
// new unit's "IAMI" reply becomes a row of the device table.
#pragma once

#include <cstdint>
#include <span>

#include "protocol/device_table.h"
#include "protocol/exchange_observer.h"
#include "protocol/exchange_socket.h"
#include "protocol/stop_token.h"

constexpr std::size_t kSearchPasswordLength = 8;

// Scans every usable interface; fills `table` from row 0. `password` is
// exactly 8 bytes, sent as they are. A raised `stop` ends the scan with the
// units found so far. `report`, when given, hears which interface is being
// searched and how many units are recorded.
std::int32_t ScanLN48(const std::uint8_t* password, DeviceTable& table = g_DeviceTable, StopToken stop = {},
                      ExchangeObserver* report = nullptr);

// The reply rule for one "IAMI" tagged part received through the socket
// bound to `hostIp`. Records a new unit in `table`.
ReplyVerdict HandleDiscoveryReply(std::span<const std::uint8_t> tagged, std::uint32_t hostIp, std::uint32_t pollCount,
                                  DeviceTable& table);

// Formats a password like "%-8.8s": its first 8 characters, padded with spaces.
void FormatSearchPassword(const char* text, std::uint8_t (&out)[kSearchPasswordLength]);
