// The local IPv4 addresses, from the system's address table.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

struct HostInterface {
  std::uint32_t address;   // network byte order, exactly as the system gives it
  std::uint16_t typeFlags; // MIB_IPADDR_* flags
  std::uint32_t mask = 0;  // the subnet mask, network byte order; 0 when the system gives none
};

using HostInterfaceList = std::vector<HostInterface>;

constexpr std::uint16_t kAddrDisconnected = 0x0008; // MIB_IPADDR_DISCONNECTED
constexpr std::uint16_t kAddrDeleted = 0x0040;      // MIB_IPADDR_DELETED

// The address table in the system's order (unsorted). Nothing when the table
// cannot be read or has no rows. On Linux the rows come from getifaddrs();
// an address whose interface is not up and running is flagged disconnected.
std::optional<HostInterfaceList> GetHostInterfaces();

}  // namespace platform
