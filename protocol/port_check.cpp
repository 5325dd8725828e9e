/*
 * Probes a UDP port by binding a short-lived socket to it; the socket's owner closes it on every
 * return path, so the probe does not keep the port.
 */
#include "protocol/port_check.h"

#include "platform/handles.h"
#include "platform/net.h"

PortState CheckUdpPort(const Ipv4& hostAddress, std::uint16_t port) {
  const platform::UniqueSocket s(socket(AF_INET, SOCK_DGRAM, 0));
  if (!s) return PortState::Failed;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = InAddr(hostAddress);
  if (bind(s.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0) return PortState::Free;
  return platform::AddressInUse(platform::LastSocketError()) ? PortState::Held : PortState::Failed;
}
