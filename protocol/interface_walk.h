// The walk every broadcast exchange makes over the host's interfaces: in the
// system's order, skipping disconnected or deleted rows, pausing 20 ms, then
// opening a broadcast socket bound to the row's address for the exchange.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/net.h"
#include "protocol/exchange_socket.h"
#include "protocol/host_interfaces.h"

enum class WalkStep { Next, Stop };

// Calls `visit` once per usable interface with a socket bound to its
// address; the socket is closed when `visit` returns. `stopRequested` (may
// be empty) is asked before each row, the skipped ones included, and ends
// the walk when it says so. Returns kResultOk (also when the system lists
// no interface), or the failure of a socket's opening, which ends the walk.
std::int32_t ForEachInterfaceSocket(const std::function<bool()>& stopRequested,
                                    const std::function<WalkStep(const HostInterface& row, platform::Socket socket)>& visit);

// A usable interface with its open exchange socket.
struct InterfaceSocket {
  HostInterface row;
  ExchangeSocket socket;
};

// The same walk opening every socket at once, for a search of all
// interfaces together: one 20 ms pause before the first, then the sockets
// in walk order into `out`. Stops as ForEachInterfaceSocket does; on a
// failure `out` keeps the sockets opened before it.
std::int32_t OpenEveryInterfaceSocket(const std::function<bool()>& stopRequested, std::vector<InterfaceSocket>& out);
