#include "cli/stop_signal.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

namespace {

// Process-wide because a signal handler can reach nothing else; it is the
// CLI's only stop request.
StopSource g_ctrlC;

#ifdef _WIN32
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  g_ctrlC.Request();
  return TRUE;
}
#else
extern "C" void OnInterrupt(int) { g_ctrlC.Request(); }
#endif

}  // namespace

void InstallStopHandler() {
#ifdef _WIN32
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#else
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
#endif
}

StopToken CtrlCStop() { return g_ctrlC.Token(); }
