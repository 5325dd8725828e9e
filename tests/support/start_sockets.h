// Starts the socket library for a test program, as the program itself does
// (platform::StartSockets), but says why when it cannot.
#pragma once

#include <cstdio>

#ifdef _WIN32
#include <winsock2.h>
#else
#include "platform/net.h"
#endif

namespace ln48r::test {

inline bool StartSocketsOrSay() {
#ifdef _WIN32
  // The same call as platform::StartSockets, keeping its error code.
  WSADATA data;
  const int error = ::WSAStartup(MAKEWORD(1, 1), &data);
  if (error != 0) std::fprintf(stderr, "test set-up: WSAStartup(1.1) failed with error %d\n", error);
  return error == 0;
#else
  return platform::StartSockets();
#endif
}

}  // namespace ln48r::test
