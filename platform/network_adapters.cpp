/*
 * Copies the system's linked list of interfaces into plain NetworkAdapter values, which outlive
 * that list. Windows gives one node per adapter with a chain of addresses below it, so the nodes
 * map one to one. Linux gives one node per address, so nodes of the same name are folded together.
 * A failed query ends as an empty vector on both.
 */
#include "platform/network_adapters.h"

#ifdef _WIN32

#include <winsock2.h>
#include <iphlpapi.h>

#include <memory>

#include "platform/wide_text.h"

namespace platform {

std::vector<NetworkAdapter> GetNetworkAdapters() {
  constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
  // The list may grow between the two calls: a few tries.
  ULONG size = 16 * 1024;
  std::unique_ptr<unsigned char[]> buffer;
  // Starts as the overflow code so that the loop is entered the first time.
  ULONG rc = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 3 && rc == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer = std::make_unique<unsigned char[]>(size);
    // On overflow the call writes the size it needs into `size`, and the next attempt allocates
    // that much. AF_UNSPEC lists IPv6 addresses too; the loop below keeps the IPv4 ones.
    rc = GetAdaptersAddresses(AF_UNSPEC, kFlags, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.get()), &size);
  }
  std::vector<NetworkAdapter> adapters;
  if (rc != NO_ERROR) return adapters;
  // Nodes, names and addresses all lie inside `buffer`, which must stay alive until they are
  // copied.
  for (auto* a = reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.get()); a; a = a->Next) {
    NetworkAdapter adapter;
    adapter.name = a->FriendlyName ? Utf8OfWide(a->FriendlyName) : std::string(a->AdapterName ? a->AdapterName : "");
    adapter.up = a->OperStatus == IfOperStatusUp;
    for (const IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u; u = u->Next)
      if (u->Address.lpSockaddr && u->Address.lpSockaddr->sa_family == AF_INET)
        adapter.ipv4.push_back(FromInAddr(reinterpret_cast<const sockaddr_in*>(u->Address.lpSockaddr)->sin_addr.s_addr));
    adapters.push_back(std::move(adapter));
  }
  return adapters;
}

}  // namespace platform

#else

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

#include "platform/handles.h"

namespace platform {

std::vector<NetworkAdapter> GetNetworkAdapters() {
  std::vector<NetworkAdapter> adapters;
  const InterfaceAddresses addrs = GetInterfaceAddresses();
  // getifaddrs lists each interface once per address (and once more for its
  // link layer): gathered by name, in the order first listed.
  for (const ifaddrs* a = addrs.get(); a; a = a->ifa_next) {
    if (!a->ifa_name) continue;
    auto it = std::ranges::find(adapters, std::string(a->ifa_name), &NetworkAdapter::name);
    if (it == adapters.end()) {
      adapters.push_back({a->ifa_name, (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING), {}});
      // push_back may move the vector's storage, so the iterator is taken afresh.
      it = adapters.end() - 1;
    }
    // An interface with no IPv4 address still keeps its entry, with an empty `ipv4`.
    if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET)
      it->ipv4.push_back(FromInAddr(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr.s_addr));
  }
  return adapters;
}

}  // namespace platform

#endif
