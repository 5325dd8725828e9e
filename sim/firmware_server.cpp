/*
 * Plays the receiving end of firmware uploads for the simulated units, on the caller's thread.
 * Sync turns the unit list into listening sockets; the caller's poll loop then goes through
 * AddPollFds and Handle, which accepts connections into streams_ and reads what has arrived. Each
 * stream carries its own copy of the unit's settings, so it can outlive its listener. Finish hands
 * the outcome to sink_.
 */
#include "sim/firmware_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "protocol/result_codes.h"

namespace sim {

namespace {

// Bytes past this many (67,108,864) are still read and counted but not stored, so a stream
// declaring a longer payload never counts as complete.
constexpr std::size_t kMaxStoredPayload = 64u << 20;

sockaddr_in PortOf(const Ipv4& ip) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(kFirmwarePort);
  std::memcpy(&a.sin_addr, ip.data(), 4);
  return a;
}

// `receiveBuffer` (0 = the system's) is inherited by accepted connections.
platform::Fd OpenListener(const Ipv4& ip, int backlog, int receiveBuffer) {
  platform::Fd fd(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd) return {};
  const int on = 1;
  setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  if (receiveBuffer > 0) setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  // A unit's address need not be configured in the namespace (yet).
  setsockopt(fd.get(), IPPROTO_IP, IP_FREEBIND, &on, sizeof on);
  const sockaddr_in a = PortOf(ip);
  if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || listen(fd.get(), backlog) != 0) {
    std::fprintf(stderr, "ln48r-sim: cannot listen on %s:%u: %s\n", FormatIpv4(ip).c_str(), kFirmwarePort,
                 std::strerror(errno));
    return {};
  }
  return fd;
}

// Takes the one backlog slot of a listener made with backlog 0; the kernel
// then drops further SYNs, so a client's connect() never completes.
platform::Fd FillBacklog(const Ipv4& ip) {
  platform::Fd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const sockaddr_in a = PortOf(ip);
  if (!fd || connect(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    std::fprintf(stderr, "ln48r-sim: cannot fill the backlog of %s:%u: %s\n", FormatIpv4(ip).c_str(),
                 kFirmwarePort, std::strerror(errno));
    return {};
  }
  return fd;
}

// Bytes 0, 0, 1, 4 give 260. They are widened before the shift, since an int cannot hold a first
// byte of 128 or more shifted by 24.
std::uint32_t BigEndian32(const std::uint8_t (&b)[4]) {
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

}  // namespace

void FirmwareServer::Sync(const std::vector<Unit>& units) {
  std::vector<Listener> next;
  for (const Unit& u : units) {
    const UnitDefinition& s = u.definition();
    if (s.tcp == TcpMode::Refuse) continue;
    const auto same = std::find_if(listeners_.begin(), listeners_.end(), [&](const Listener& l) {
      return l.fd && l.mac == u.mac() && l.ip == u.ip() && l.mode == s.tcp && l.resetAfter == s.tcpResetAfter;
    });
    if (same != listeners_.end()) {
      next.push_back(std::move(*same));
      continue;
    }
    Listener l{u.mac(), u.ip(), s.tcp, s.tcpResetAfter, {}, {}};
    next.push_back(std::move(l));
  }
  // Old sockets must close before the loop below opens new ones: a unit that only changed its mode
  // binds the same address and port again.
  listeners_.clear();  // closes the listeners no unit wants any more
  // A stalled stream lasts as long as its unit stalls.
  std::erase_if(streams_, [&](const std::unique_ptr<Stream>& s) {
    return s->stalled && std::none_of(next.begin(), next.end(), [&](const Listener& l) {
             return l.mac == s->mac && l.mode == TcpMode::Stall;
           });
  });
  for (Listener& l : next) {
    if (!l.fd) {
      // A stalling unit keeps a small window, so a sender backs up soon.
      l.fd = OpenListener(l.ip, l.mode == TcpMode::NeverAccept ? 0 : 16, l.mode == TcpMode::Stall ? 4096 : 0);
      if (l.fd && l.mode == TcpMode::NeverAccept) l.filler = FillBacklog(l.ip);
    }
  }
  listeners_ = std::move(next);
}

// Leaves out sockets that could stay readable for good: a never-accepting listener has its filler
// queued and a stalled stream may hold unread bytes, so either would make every poll() return at
// once.
void FirmwareServer::AddPollFds(std::vector<pollfd>& fds) const {
  for (const Listener& l : listeners_)
    if (l.fd && l.mode != TcpMode::NeverAccept) fds.push_back({l.fd.get(), POLLIN, 0});
  for (const auto& s : streams_)
    if (!s->stalled) fds.push_back({s->fd.get(), POLLIN, 0});
}

// Looks sockets up by number, since the caller's own are in the list too and Sync may have
// replaced listeners since poll(). A reused number only costs a try that ends in EAGAIN, as these
// sockets do not block.
void FirmwareServer::Handle(const std::vector<pollfd>& fds) {
  auto ready = [&](int fd) {
    for (const pollfd& p : fds)
      if (p.fd == fd) return (p.revents & (POLLIN | POLLERR | POLLHUP)) != 0;
    return false;
  };
  for (Listener& l : listeners_)
    if (l.fd && l.mode != TcpMode::NeverAccept && ready(l.fd.get())) Accept(l);
  std::erase_if(streams_, [&](const std::unique_ptr<Stream>& s) { return ready(s->fd.get()) && !Read(*s); });
}

void FirmwareServer::Accept(Listener& l) {
  for (;;) {
    platform::Fd fd(accept4(l.fd.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
    if (!fd) return;
    auto s = std::make_unique<Stream>();
    s->mac = l.mac;
    s->mode = l.mode;
    s->resetAfter = l.resetAfter;
    s->fd = std::move(fd);
    streams_.push_back(std::move(s));
  }
}

bool FirmwareServer::Read(Stream& s) {
  std::uint8_t buffer[65536];
  for (;;) {
    std::size_t want = sizeof buffer;
    if (s.mode == TcpMode::Reset || s.mode == TcpMode::Stall) {
      // With resetAfter 10 and 4 bytes read, want is 6; at 10 it is 0. The inner min keeps the
      // subtraction from wrapping.
      const std::size_t limit = static_cast<std::size_t>(s.resetAfter);
      want = std::min(want, limit - std::min(s.total, limit));
    }
    // Tested before recv(), which returns 0 for a zero-length read and would look like the peer's
    // end of stream.
    if (s.mode == TcpMode::Reset && want == 0) {
      // Close with a zero linger time: the peer gets a reset, not an orderly end.
      const linger hard{1, 0};
      setsockopt(s.fd.get(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      Finish(s, "reset");
      return false;
    }
    if (s.mode == TcpMode::Stall && want == 0) {
      Finish(s, "stalled");
      s.stalled = true;
      return true;
    }
    const ssize_t n = recv(s.fd.get(), buffer, want, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) {
      if (!s.saved) Finish(s, n == 0 ? "eof" : "error");
      return false;
    }
    // The length field may come split over several reads, so total, not i, tells header from
    // payload. With a declared length of 3, bytes 0 to 3 fill the header, 4 to 6 the payload, and
    // later ones are only counted.
    for (ssize_t i = 0; i < n; ++i, ++s.total) {
      if (s.total < 4) {
        s.header[s.total] = buffer[i];
        continue;
      }
      const std::uint32_t declared = BigEndian32(s.header);
      if (s.payload.size() < std::min<std::size_t>(declared, kMaxStoredPayload)) s.payload.push_back(buffer[i]);
    }
    // A declared length of 0 completes on the four header bytes alone. Reading goes on afterwards,
    // and saved keeps the peer's close from being reported as a second end.
    if (!s.saved && s.total >= 4 && s.payload.size() == BigEndian32(s.header)) Finish(s, "complete");
  }
}

void FirmwareServer::Finish(Stream& s, const char* end) {
  const std::uint32_t declared = s.total >= 4 ? BigEndian32(s.header) : 0;
  const bool complete = s.total >= 4 && s.payload.size() == declared;
  sink_(s.mac, declared, s.payload, complete, end);
  s.saved = true;
}

}  // namespace sim
