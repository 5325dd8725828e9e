// Line-status watch: listens on (hostIp, 5053) for the unit's "SCPS"
// datagrams and reports each line state with the local time of day.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/time.h"
#include "protocol/device_table.h"
#include "protocol/runner.h"

// Runs until g_Exit_Thread is set (kResultNoReply) or a socket step fails.
std::int32_t PinStatus_LN48(const DeviceEntry& entry, const ReportTarget& dialog);

// The reply rule for one received datagram: the four line characters
// (CTS, DSR, RI, DCD) as a little-endian value when it holds "SCPS" with at
// least 8 bytes from the tag on; nothing otherwise.
std::optional<std::uint32_t> PinStatusFromDatagram(std::span<const std::uint8_t> received);

// (hour << 24) | (minute << 16) | (second << 8) | (millisecond / 10).
std::uint32_t PackTimeOfDay(const platform::TimeOfDay& t);
