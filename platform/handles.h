// Owning handles of sockets, file descriptors and C streams, of the kernel
// objects the programs hold on Windows and of Linux's interface address
// list: the one owning template (platform/unique.h) with a closer for each.
// What only the user interface holds (windows, icons, GDI objects) is in
// ui/handles.h and ui/gdi.h.
#pragma once

#include "platform/net.h"
#include "platform/unique.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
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
using UniqueSocket = Unique<Socket, CloseSocketHandle>;
// A socket shut down both ways, then closed, when its owner goes.
using UniqueShutdownSocket = Unique<Socket, ShutdownAndCloseSocket>;

struct CloseFd {
  static int Invalid() noexcept { return -1; }
#ifdef _WIN32
  void operator()(int fd) const noexcept { ::_close(fd); }
#else
  void operator()(int fd) const noexcept { ::close(fd); }
#endif
};
// A file descriptor (a file, a pipe end, a terminal; on Linux a socket
// too); -1 owns nothing.
using Fd = Unique<int, CloseFd>;

struct CloseStdioFile {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
// A C stream (fopen): null owns nothing.
using StdioFile = Unique<std::FILE*, CloseStdioFile>;

#ifdef _WIN32
struct CloseKernelHandle {
  void operator()(HANDLE handle) const noexcept { ::CloseHandle(handle); }
};
// CreateFile's handles: INVALID_HANDLE_VALUE owns nothing.
struct CloseFileHandle : CloseKernelHandle {
  static HANDLE Invalid() noexcept { return INVALID_HANDLE_VALUE; }
};
struct CloseRegKey {
  void operator()(HKEY key) const noexcept { ::RegCloseKey(key); }
};
// Wipes the whole block before it is freed: what the system hands back may
// be a secret.
struct WipeAndLocalFree {
  void operator()(void* memory) const noexcept {
    ::SecureZeroMemory(memory, ::LocalSize(memory));
    ::LocalFree(memory);
  }
};

// A thread, process or event: null owns nothing.
using KernelHandle = Unique<HANDLE, CloseKernelHandle>;
// An open file: INVALID_HANDLE_VALUE owns nothing.
using FileHandle = Unique<HANDLE, CloseFileHandle>;
// A registry key: null owns nothing.
using RegKey = Unique<HKEY, CloseRegKey>;
// Memory the system allocated for the caller to LocalFree; null owns nothing.
using LocalMemory = Unique<void*, WipeAndLocalFree>;
#else
struct FreeInterfaceAddresses {
  void operator()(ifaddrs* list) const noexcept { ::freeifaddrs(list); }
};
// The interface address list of getifaddrs; null owns nothing.
using InterfaceAddresses = Unique<ifaddrs*, FreeInterfaceAddresses>;
// The system's list; owns nothing when the call failed or the list is empty.
inline InterfaceAddresses GetInterfaceAddresses() {
  ifaddrs* list = nullptr;
  return InterfaceAddresses(::getifaddrs(&list) == 0 ? list : nullptr);
}
#endif

}  // namespace platform
