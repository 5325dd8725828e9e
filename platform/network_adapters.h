// The host's network adapters as the system lists them, with or without an
// IPv4 address: what a diagnosis names beside the address table, which
// lists IPv4 addresses only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ipv4.h"

namespace platform {

struct NetworkAdapter {
  std::string name;                 // as the system shows it (UTF-8)
  bool up = false;                  // up and running
  std::vector<Ipv4> ipv4;  // its IPv4 addresses
};

// Every adapter in the system's order; empty when the list cannot be read.
std::vector<NetworkAdapter> GetNetworkAdapters();

}  // namespace platform
