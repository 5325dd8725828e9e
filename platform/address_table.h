// The local IPv4 addresses, from the system's address table.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/ipv4.h"

namespace platform {

struct HostInterface {
  Ipv4 address;            // the bytes exactly as the system gives them
  std::uint16_t typeFlags; // MIB_IPADDR_* flags
  Ipv4 mask{};             // the subnet mask; 0.0.0.0 when the system gives none
};

using HostInterfaceList = std::vector<HostInterface>;

constexpr std::uint16_t kAddrDisconnected = 0x0008; // MIB_IPADDR_DISCONNECTED
constexpr std::uint16_t kAddrDeleted = 0x0040;      // MIB_IPADDR_DELETED

// The address table in the system's order (unsorted). Nothing when the table
// cannot be read or has no rows. On Linux the rows come from getifaddrs();
// an address whose interface is not up and running is flagged disconnected.
std::optional<HostInterfaceList> GetHostInterfaces();

}  // namespace platform
