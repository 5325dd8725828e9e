#include "cli/stop_signal.h"

#include <atomic>
#include <cstdint>

#include "protocol/runner.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

// The handler only stores into the flag, which must be lock-free to be
// touched from a signal handler.
static_assert(std::atomic<std::int32_t>::is_always_lock_free);

namespace {

#ifdef _WIN32
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  g_Exit_Thread.store(1);
  return TRUE;
}
#else
extern "C" void OnInterrupt(int) { g_Exit_Thread.store(1); }
#endif

}  // namespace

void InstallStopHandler() {
  g_Exit_Thread.store(0);
#ifdef _WIN32
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#else
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
#endif
}
