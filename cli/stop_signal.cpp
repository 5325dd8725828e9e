#include "cli/stop_signal.h"

#include "cli/exit_status.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace {

// Process-wide because a signal handler can reach nothing else; it is the
// CLI's only stop request.
StopSource g_ctrlC;

constexpr char kSecondStop[] = "\nln48r: stopped at once (second Ctrl-C)\n";

#ifdef _WIN32
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (g_ctrlC.Requested()) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kSecondStop, sizeof kSecondStop - 1, &written, nullptr);
    ExitProcess(kExitStopped);
  }
  g_ctrlC.Request();
  return TRUE;
}
#else
// Only async-signal-safe calls: an atomic store, write() and _exit().
extern "C" void OnInterrupt(int) {
  if (g_ctrlC.Requested()) {
    [[maybe_unused]] const auto written = write(STDERR_FILENO, kSecondStop, sizeof kSecondStop - 1);
    _exit(kExitStopped);
  }
  g_ctrlC.Request();
}
#endif

}  // namespace

void InstallStopHandler() {
#ifdef _WIN32
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#else
  // No SA_RESTART: a confirmation question waiting for input ends on Ctrl-C.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
#endif
}

StopToken CtrlCStop() { return g_ctrlC.Token(); }
