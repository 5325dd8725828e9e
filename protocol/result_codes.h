// The one signed 32-bit result every exchange returns.
#pragma once

#include <cstdint>

constexpr std::int32_t kResultOk = 0;
constexpr std::int32_t kResultNoReply = -1;         // no matching reply; also a worker that could not start
constexpr std::int32_t kResultSocket = 3;           // socket not created
constexpr std::int32_t kResultBroadcastOption = 4;  // SO_BROADCAST refused
constexpr std::int32_t kResultBind = 5;             // bind to the host address failed
constexpr std::int32_t kResultSend = 6;             // datagram not sent; any firmware stream failure
constexpr std::int32_t kResultStopped = 14;         // stopped by the user before the exchange ended
// A firmware transfer that timed out, which the desktop tool reports apart
// from other failures. No exchange of ours returns it: a stream that stalls
// fails with kResultSend.
constexpr std::int32_t kResultTimeout = 15;

// UDP port of every unit request; also where the pin status exchange listens.
constexpr std::uint16_t DevicePort = 5053;
// TCP port of the firmware stream.
constexpr std::uint16_t kFirmwarePort = 5055;
