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
// (bytes sent, length) to `report`. kResultOk only once the unit has read the
// whole stream and closed the connection; a reset, a stall or no close
// within 10 s of the last block is kResultSend. Stops between blocks once
// `stop` is raised (kResultStopped). The payload stays the caller's.
std::int32_t SendFirmware_LN48(const DeviceEntry& entry, ExchangeObserver& report, const std::uint8_t* data,
                               std::int32_t length, StopToken stop);

// The stream's 4-byte big-endian length field.
std::array<std::uint8_t, 4> FirmwareLengthField(std::uint32_t length);
// Size of the next block after `sent` of `length` bytes.
std::uint32_t FirmwareBlockSize(std::uint32_t sent, std::uint32_t length);
