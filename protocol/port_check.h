// Whether a local UDP port is free on a host address: the pin status exchange
// binds (hostIp, 5053), and another program holding it there makes the
// watch fail.
#pragma once

#include <cstdint>

enum class PortState {
  Free,    // a socket could bind it (and let it go at once)
  Held,    // another socket holds it ("address in use")
  Failed,  // the bind failed for another reason
};

// Binds a UDP socket to (hostAddress, port) as the pin status exchange does
// and closes it at once.
PortState CheckUdpPort(const Ipv4& hostAddress, std::uint16_t port);
