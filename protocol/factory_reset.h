// Factory reset: "REST" + MAC broadcast from every usable interface until a
// "REOK" answer carries the same MAC address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "protocol/device_config_block.h"
#include "protocol/exchange_socket.h"
#include "protocol/host_interfaces.h"
#include "protocol/stop_token.h"

// How a request datagram goes out; the real one is SendBroadcast. Tests
// pass their own to make a send fail.
using BroadcastSender = bool (*)(platform::Socket s, const std::uint8_t* data, std::size_t length);

// `mac` is 6 bytes. A raised `stop` ends it before the next
// request goes out or while it waits for an answer: kResultStopped.
// `onlyThrough` (a host address) limits the walk to that interface, so the
// same MAC on another network is never reset; without it the walk goes
// through every interface until one answers.
// `onInterface` (may be empty) is told of each interface as the request
// starts going out through it.
std::int32_t FactoryReset_LN48(const std::uint8_t* mac, BroadcastSender send = SendBroadcast, StopToken stop = {},
                               const std::optional<Ipv4>& onlyThrough = std::nullopt,
                               const std::function<void(const HostInterface&)>& onInterface = {});

// The reply rule for one "REOK" tagged part received through the socket
// bound to `hostIp`: Done when its MAC address is the target's, otherwise
// Ignore (a reply never counts a poll).
ReplyVerdict HandleResetReply(std::span<const std::uint8_t> tagged, const MacAddress& target, const Ipv4& hostIp,
                              std::uint32_t pollCount);
