/*
 * Lists the host's IPv4 addresses with flags and masks in one form, from GetIpAddrTable on Windows
 * and from the getifaddrs list elsewhere. Both versions turn an empty result into nullopt, so a
 * returned list has at least one row.
 */
#include "platform/address_table.h"

#ifdef _WIN32

#include <winsock2.h>
#include <iphlpapi.h>

#include <memory>

namespace platform {

std::optional<HostInterfaceList> GetHostInterfaces() {
  ULONG size = 0;
  // Without a buffer the call can only report the size needed, so ERROR_INSUFFICIENT_BUFFER is the
  // expected answer here.
  if (GetIpAddrTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  auto buffer = std::make_unique<unsigned char[]>(size);
  auto* table = reinterpret_cast<MIB_IPADDRTABLE*>(buffer.get());
  // Fails if the table outgrew the buffer since the first call; there is no second try.
  if (GetIpAddrTable(table, &size, FALSE) != NO_ERROR || table->dwNumEntries == 0) return std::nullopt;
  HostInterfaceList list;
  list.reserve(table->dwNumEntries);
  for (DWORD i = 0; i < table->dwNumEntries; ++i)
    list.push_back({FromInAddr(table->table[i].dwAddr), table->table[i].wType, FromInAddr(table->table[i].dwMask)});
  return list;
}

}  // namespace platform

#else

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include "platform/handles.h"

namespace platform {

std::optional<HostInterfaceList> GetHostInterfaces() {
  const InterfaceAddresses addrs = GetInterfaceAddresses();
  if (!addrs) return std::nullopt;
  HostInterfaceList list;
  for (const ifaddrs* a = addrs.get(); a; a = a->ifa_next) {
    // getifaddrs also lists interfaces without an address, where ifa_addr is null.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    const bool live = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    const auto* mask = reinterpret_cast<const sockaddr_in*>(a->ifa_netmask);
    list.push_back({FromInAddr(in->sin_addr.s_addr), static_cast<std::uint16_t>(live ? 0 : kAddrDisconnected),
                    mask ? FromInAddr(mask->sin_addr.s_addr) : Ipv4{}});
  }
  if (list.empty()) return std::nullopt;
  return list;
}

}  // namespace platform

#endif
