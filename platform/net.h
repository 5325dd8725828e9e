// The few socket calls whose spelling differs between Winsock and BSD
// sockets. The protocol code is written once against these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/ipv4.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/types.h>
#endif

namespace platform {

#ifdef _WIN32
using Socket = SOCKET;
constexpr Socket kInvalidSocket = INVALID_SOCKET;
using SockLen = int;
#else
using Socket = int;
constexpr Socket kInvalidSocket = -1;
using SockLen = socklen_t;
#endif

// Winsock's code for "no data yet" (WSAEWOULDBLOCK); the Linux build maps
// EAGAIN/EWOULDBLOCK to it so traces and checks read the same.
constexpr int kWouldBlock = 10035;

// The last socket error: WSAGetLastError() or errno (EAGAIN as kWouldBlock).
int LastSocketError();

// True when a receive failed only because the datagram was longer than the
// buffer: Winsock fills the buffer and reports WSAEMSGSIZE, where Linux
// returns the cut datagram. `error` is LastSocketError().
bool DatagramCutShort(int error);
// True when a bind failed because another socket holds the address and port
// (WSAEADDRINUSE, EADDRINUSE); `error` is LastSocketError().
bool AddressInUse(int error);

int CloseSocket(Socket s);
int ShutdownBoth(Socket s);
// Ends a stream's sending side: the peer reads the end after every byte
// queued before it. Returns 0 on success.
int ShutdownSend(Socket s);
// Stream bytes (an end sent by ShutdownSend counts one) that the peer's
// side has not acknowledged yet; nothing where the system does not tell
// (Windows before 10 has no such query, so none is made there).
std::optional<std::uint32_t> UnacknowledgedBytes(Socket s);
// After ShutdownSend, once recv() has returned 0: true when the peer reset
// the connection rather than closing it in order. Linux reports a reset to
// recv() itself (false here); Wine reports it as an orderly end, so on
// Windows the system's connection table decides: an orderly end leaves the
// connection there in TIME_WAIT (or CLOSING), a reset removes it. `peer` is
// the address connected to.
bool EndWasReset(Socket s, const sockaddr_in& peer);
// FIONBIO; returns 0 on success.
int SetNonBlocking(Socket s, bool nonBlocking);
// Asks for a receive buffer of `bytes` (SO_RCVBUF) and returns the size the
// system then reports (0 when it does not say). Linux caps the request at
// net.core.rmem_max unless the process may lift the cap (CAP_NET_ADMIN),
// which is then used; Linux reports twice the bytes it accounts for.
int GrowReceiveBuffer(Socket s, int bytes);

// True when a non-blocking connect failed only because it is still under
// way (WSAEWOULDBLOCK on Windows, EINPROGRESS on Linux); `error` is
// LastSocketError().
bool ConnectInProgress(int error);
// The outcome of a non-blocking connect once the socket has been reported
// ready: 0 when connected, else the socket's error (SO_ERROR). Both systems
// may report a refused connect as ready, so readiness alone proves nothing.
int PendingSocketError(Socket s);

// Makes datagrams of a socket bound to a host address leave through the
// interface that owns that address. Windows does this by itself; on Linux a
// limited broadcast would otherwise follow the routing table. Returns false
// when the address belongs to no interface or the option is refused.
bool PinToInterfaceOf(Socket s, const Ipv4& hostAddress);

// Waits up to `timeoutMs` for any of `sockets` to have something to read (a
// datagram, or an error a receive would report). Returns the positions in
// `sockets` of those that do; empty when the time ran out or the wait failed
// (a failed wait still lasts `timeoutMs`).
std::vector<std::size_t> WaitReadable(std::span<const Socket> sockets, std::uint32_t timeoutMs);
// Waits up to `timeoutMs` for a stream socket to take more bytes (or to
// have an error a send would report). False when the time ran out or the
// wait failed (a failed wait still lasts `timeoutMs`).
bool WaitWritable(Socket s, std::uint32_t timeoutMs);

// Starts/stops the socket library where one must be started (Windows); a
// no-op on Linux. Programs call it once; tests through their main.
bool StartSockets();
void StopSockets();

}  // namespace platform
