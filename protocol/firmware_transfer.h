// Firmware transfer: a "FIRM" datagram to the unit, then the payload length
// and the payload over TCP in paced blocks, with progress reports.
#pragma once

#include <array>
#include <cstdint>

#include "protocol/device_table.h"
#include "protocol/exchange_observer.h"
#include "protocol/stop_token.h"

constexpr std::uint32_t kFirmwareBlockSize = 5120;

// Sends `length` bytes of `data` to the entry's unit; reports the progress
// (bytes sent, length) and, at the stream's end, the bytes the unit is known
// to have taken to `report`. kResultOk only once the unit has read the whole
// stream and closed the connection; a reset, a unit that takes nothing for
// 10 s or no close within 10 s of the last block is kResultSend. A raised
// `stop` ends it within 50 ms wherever it waits (kResultStopped), and the
// connection is closed before it returns. The payload stays the caller's;
// transfers to different units may run at once on different threads.
std::int32_t SendFirmware_LN48(const DeviceEntry& entry, ExchangeObserver& report, const std::uint8_t* data,
                               std::int32_t length, StopToken stop);

// The stream's 4-byte big-endian length field.
std::array<std::uint8_t, 4> FirmwareLengthField(std::uint32_t length);
// Size of the next block after `sent` of `length` bytes.
std::uint32_t FirmwareBlockSize(std::uint32_t sent, std::uint32_t length);
