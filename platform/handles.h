// Owning handles of sockets and, on Linux, file descriptors and the
// interface address list: the portable code's share of the one owning
// template (ui/unique.h).
#pragma once

#include "platform/net.h"
#include "ui/unique.h"

#ifndef _WIN32
#include <ifaddrs.h>
#include <unistd.h>
#endif

namespace platform {

struct CloseSocketHandle {
  static Socket Invalid() noexcept { return kInvalidSocket; }
  void operator()(Socket s) const noexcept { CloseSocket(s); }
};
// Shut down both ways before the close, so the peer of a stream sees its
// end at once even where the system keeps the socket open a while.
struct ShutdownAndCloseSocket : CloseSocketHandle {
  void operator()(Socket s) const noexcept {
    ShutdownBoth(s);
    CloseSocket(s);
  }
};

// A socket closed when its owner goes; kInvalidSocket owns nothing.
using UniqueSocket = ui::Unique<Socket, CloseSocketHandle>;
// A socket shut down both ways, then closed, when its owner goes.
using UniqueShutdownSocket = ui::Unique<Socket, ShutdownAndCloseSocket>;

#ifndef _WIN32
struct CloseFd {
  static int Invalid() noexcept { return -1; }
  void operator()(int fd) const noexcept { ::close(fd); }
};
// A file descriptor (a file, a pipe end, a terminal, a socket); -1 owns nothing.
using Fd = ui::Unique<int, CloseFd>;

struct FreeInterfaceAddresses {
  void operator()(ifaddrs* list) const noexcept { ::freeifaddrs(list); }
};
// The interface address list of getifaddrs; null owns nothing.
using InterfaceAddresses = ui::Unique<ifaddrs*, FreeInterfaceAddresses>;
// The system's list; owns nothing when the call failed or the list is empty.
inline InterfaceAddresses GetInterfaceAddresses() {
  ifaddrs* list = nullptr;
  return InterfaceAddresses(::getifaddrs(&list) == 0 ? list : nullptr);
}
#endif

}  // namespace platform
