/*
 * Wraps each socket call once for Winsock and once for BSD sockets, then builds both waits on one
 * body over WSAPoll or poll. The error tests take the code as an argument, so a caller reads
 * LastSocketError straight after the failing call, before another call can replace it. A
 * non-blocking connect passes through ConnectInProgress, WaitWritable and PendingSocketError in
 * that order. How a stream ended is looked up by EndWasReset on Windows, while UnacknowledgedBytes
 * has a real answer on Linux; on the other system each returns a constant.
 */
#include "platform/net.h"

#ifdef _WIN32

#include <iphlpapi.h>

#include <memory>

namespace platform {

int LastSocketError() { return WSAGetLastError(); }
bool DatagramCutShort(int error) { return error == WSAEMSGSIZE; }
bool AddressInUse(int error) { return error == WSAEADDRINUSE; }
int CloseSocket(Socket s) { return closesocket(s); }
int ShutdownBoth(Socket s) { return shutdown(s, SD_BOTH); }
int ShutdownSend(Socket s) { return shutdown(s, SD_SEND); }
std::optional<std::uint32_t> UnacknowledgedBytes(Socket) { return std::nullopt; }
// Looks for the connection's row by both its endpoints. A lookup that fails at any step answers
// true, just as a missing row does, so true also covers "could not be told".
bool EndWasReset(Socket s, const sockaddr_in& peer) {
  sockaddr_in local{};
  int length = sizeof local;
  if (getsockname(s, reinterpret_cast<sockaddr*>(&local), &length) != 0) return true;
  // The first call passes no buffer and only learns the size. Should the table outgrow it before
  // the second call, that call fails and the answer is true.
  ULONG size = 0;
  if (GetTcpTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER || size == 0) return true;
  auto buffer = std::make_unique<unsigned char[]>(size);
  auto* table = reinterpret_cast<MIB_TCPTABLE*>(buffer.get());
  if (GetTcpTable(table, &size, FALSE) != NO_ERROR) return true;
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const MIB_TCPROW& row = table->table[i];
    // The table keeps a port in network byte order in the low 16 bits of a DWORD, and the upper
    // bits may hold anything. Cut to u_short it compares directly with sin_port: port 80 reads
    // 0x5000 on both sides.
    if (row.dwLocalAddr != local.sin_addr.s_addr || static_cast<u_short>(row.dwLocalPort) != local.sin_port ||
        row.dwRemoteAddr != peer.sin_addr.s_addr || static_cast<u_short>(row.dwRemotePort) != peer.sin_port)
      continue;
    return row.dwState != MIB_TCP_STATE_TIME_WAIT && row.dwState != MIB_TCP_STATE_CLOSING;
  }
  return true;
}
int SetNonBlocking(Socket s, bool nonBlocking) {
  u_long value = nonBlocking ? 1 : 0;
  return ioctlsocket(s, FIONBIO, &value);
}
int GrowReceiveBuffer(Socket s, int bytes) {
  // The result is not checked because the size read back below tells what the socket really has.
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
  int granted = 0;
  int size = sizeof granted;
  return getsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<char*>(&granted), &size) == 0 ? granted : 0;
}
bool ConnectInProgress(int error) { return error == WSAEWOULDBLOCK; }
int PendingSocketError(Socket s) {
  int error = 0;
  int size = sizeof error;
  // Reading SO_ERROR also clears it, so a second call would report 0 for a connect that failed:
  // ask once and keep the answer.
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0) return WSAGetLastError();
  return error;
}
bool PinToInterfaceOf(Socket, const Ipv4&) { return true; }
bool StartSockets() {
  WSADATA data;
  return WSAStartup(MAKEWORD(1, 1), &data) == 0;
}
void StopSockets() { WSACleanup(); }

}  // namespace platform

#else

#include <cerrno>
#include <cstring>
#include <ifaddrs.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/handles.h"

namespace platform {

int LastSocketError() {
  const int e = errno;
  // Callers compare with kWouldBlock alone, so both errno spellings must become that one value
  // here.
  return (e == EAGAIN || e == EWOULDBLOCK) ? kWouldBlock : e;
}
bool DatagramCutShort(int) { return false; }  // Linux hands over the cut datagram
bool AddressInUse(int error) { return error == EADDRINUSE; }
int CloseSocket(Socket s) { return close(s); }
int ShutdownBoth(Socket s) { return shutdown(s, SHUT_RDWR); }
int ShutdownSend(Socket s) { return shutdown(s, SHUT_WR); }
bool EndWasReset(Socket, const sockaddr_in&) { return false; }
std::optional<std::uint32_t> UnacknowledgedBytes(Socket s) {
  int queued = 0;  // for TCP: every byte written that the peer has not acknowledged
  // A failed query gives nothing rather than 0, which would read as everything acknowledged.
  if (ioctl(s, SIOCOUTQ, &queued) != 0 || queued < 0) return std::nullopt;
  return static_cast<std::uint32_t>(queued);
}
int SetNonBlocking(Socket s, bool nonBlocking) {
  int value = nonBlocking ? 1 : 0;
  return ioctl(s, FIONBIO, &value);
}
int GrowReceiveBuffer(Socket s, int bytes) {
  const auto granted = [s] {
    int size = 0;
    socklen_t length = sizeof size;
    return getsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, &length) == 0 ? size : 0;
  };
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  // Capped below the request: lift the cap where the process may.
  if (granted() < bytes) setsockopt(s, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes);
  return granted();
}
// The test is for kWouldBlock, not EAGAIN, because LastSocketError has already translated the
// code.
bool ConnectInProgress(int error) { return error == EINPROGRESS || error == kWouldBlock; }
int PendingSocketError(Socket s) {
  int error = 0;
  socklen_t size = sizeof error;
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return LastSocketError();
  return error;
}

bool PinToInterfaceOf(Socket s, const Ipv4& hostAddress) {
  const InterfaceAddresses list = GetInterfaceAddresses();
  bool pinned = false;
  for (const ifaddrs* a = list.get(); a; a = a->ifa_next) {
    // An interface may be listed without an address, so the null test must come before the family
    // is read.
    if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
    if (FromInAddr(in->sin_addr.s_addr) != hostAddress) continue;
    // The name belongs to the list, which therefore has to live until this call is done. The
    // length counts the terminating null.
    pinned = setsockopt(s, SOL_SOCKET, SO_BINDTODEVICE, a->ifa_name,
                        static_cast<socklen_t>(std::strlen(a->ifa_name) + 1)) == 0;
    break;
  }
  return pinned;
}

bool StartSockets() { return true; }
void StopSockets() {}

}  // namespace platform

#endif

#ifndef _WIN32
#include <poll.h>
#endif

#include "platform/time.h"

namespace platform {

// WSAPoll and poll take the same array, so one body serves both systems.
std::vector<std::size_t> WaitReadable(std::span<const Socket> sockets, std::uint32_t timeoutMs) {
#ifdef _WIN32
  std::vector<WSAPOLLFD> entries(sockets.size());
#else
  std::vector<pollfd> entries(sockets.size());
#endif
  // Entry i stands for sockets[i], which is what lets the result be given as positions. POLLERR
  // and POLLHUP are not requested because the system reports them regardless.
  for (std::size_t i = 0; i < sockets.size(); ++i) entries[i] = {sockets[i], POLLRDNORM, 0};
#ifdef _WIN32
  const int ready = WSAPoll(entries.data(), static_cast<ULONG>(entries.size()), static_cast<INT>(timeoutMs));
#else
  // The cast makes a timeout above 2147483647 negative, and poll takes a negative timeout as no
  // limit.
  const int ready = poll(entries.data(), entries.size(), static_cast<int>(timeoutMs));
#endif
  std::vector<std::size_t> readable;
  // A failed wait still takes its time, so a caller's loop never spins.
  if (ready < 0) SleepMs(timeoutMs);
  if (ready <= 0) return readable;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].revents & (POLLRDNORM | POLLERR | POLLHUP)) readable.push_back(i);
  return readable;
}

bool WaitWritable(Socket s, std::uint32_t timeoutMs) {
#ifdef _WIN32
  WSAPOLLFD entry{s, POLLWRNORM, 0};
  const int ready = WSAPoll(&entry, 1, static_cast<INT>(timeoutMs));
#else
  pollfd entry{s, POLLWRNORM, 0};
  const int ready = poll(&entry, 1, static_cast<int>(timeoutMs));
#endif
  if (ready < 0) SleepMs(timeoutMs);
  // A refused connect shows up as POLLERR or POLLHUP and gives true as well; PendingSocketError
  // then tells it from a connected socket.
  return ready > 0 && (entry.revents & (POLLWRNORM | POLLERR | POLLHUP)) != 0;
}

}  // namespace platform
