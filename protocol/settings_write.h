// Settings write: the entry's record goes out as "SETS"; the unit's "SETI"
// answer becomes the entry's new record.
#pragma once

#include <cstdint>
#include <span>

#include "protocol/device_table.h"
#include "protocol/exchange_socket.h"
#include "protocol/stop_token.h"

// Sends the first 191 bytes of the entry's record (tag replaced by "SETS")
// as a broadcast from the entry's host address and waits about 3.5 s for the
// answer. On success the entry holds the answer; otherwise it is unchanged.
// A raised `stop` ends it before the send (nothing sent) or while it waits
// for the answer (the unit may have taken the record): kResultStopped.
std::int32_t WriteSettings_LN48(DeviceEntry& entry, StopToken stop = {});

// The reply rule for one "SETI" tagged part: a reply of at least 191 bytes
// from an LN48 unit that carries the entry's MAC address is taken into the
// entry (Done); LN46 replies count a poll; anything else is ignored.
ReplyVerdict HandleSettingsReply(std::span<const std::uint8_t> tagged, DeviceEntry& entry, std::uint32_t pollCount);
