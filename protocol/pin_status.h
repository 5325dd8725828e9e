// Pin status exchange: listens on (hostIp, 5053) for the unit's "SCPS"
// datagrams and reports each line state with the local time of day. Only
// datagrams from the unit's address (unitIp) count; others are traced and
// dropped.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "protocol/device_table.h"
#include "protocol/exchange_observer.h"
#include "protocol/line_status.h"
#include "protocol/stop_token.h"

// Reports each status to `report` until `stop` is raised (kResultNoReply)
// or a socket step fails.
std::int32_t PinStatus_LN48(const DeviceEntry& entry, ExchangeObserver& report, StopToken stop);

// The reply rule for one received datagram: the four line characters when
// it holds "SCPS" with at least 8 bytes from the tag on; nothing otherwise.
std::optional<LineStates> PinStatusFromDatagram(std::span<const std::uint8_t> received);
