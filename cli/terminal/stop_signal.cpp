#include "cli/terminal/stop_signal.h"

#include <atomic>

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
StopSource g_stop;
std::atomic<int> g_cause{static_cast<int>(StopCause::None)};
static_assert(std::atomic<int>::is_always_lock_free);

constexpr char kSecondStop[] = "\nln48r: stopped at once (second stop)\n";
#ifndef _WIN32
// On a terminal the status line is wiped first (back to its start, then
// the rest of the line erased), so the message takes its place.
constexpr char kSecondStopOnTerminal[] = "\r\033[Kln48r: stopped at once (second stop)\n";
// Known before any signal: isatty is no call for a signal handler.
std::atomic<bool> g_stderrTerminal{false};
#endif

// Async-signal-safe: lock-free atomics only.
bool Raise(StopCause cause) {
  int none = static_cast<int>(StopCause::None);
  g_cause.compare_exchange_strong(none, static_cast<int>(cause));
  const bool again = g_stop.Requested();
  g_stop.Request();
  return again;
}

#ifdef _WIN32
BOOL WINAPI OnConsoleControl(DWORD event) {
  StopCause cause = StopCause::CtrlC;
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: break;
    case CTRL_CLOSE_EVENT: cause = StopCause::ConsoleClosed; break;
    case CTRL_LOGOFF_EVENT: cause = StopCause::Logoff; break;
    case CTRL_SHUTDOWN_EVENT: cause = StopCause::Shutdown; break;
    default: return FALSE;
  }
  if (Raise(cause) && cause == StopCause::CtrlC) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kSecondStop, sizeof kSecondStop - 1, &written, nullptr);
    ExitProcess(kExitStopped);
  }
  // Returning from a close, logoff or shutdown event ends the process at
  // once: this thread waits instead, while the main thread ends the exchange
  // and reports, until main returns or the system's own time limit ends it.
  if (cause != StopCause::CtrlC) Sleep(INFINITE);
  return TRUE;
}
#else
// Only async-signal-safe calls: atomic stores, write() and _exit().
extern "C" void OnStopSignal(int signal) {
  const StopCause cause =
      signal == SIGTERM ? StopCause::Terminate : signal == SIGHUP ? StopCause::HangUp : StopCause::CtrlC;
  if (Raise(cause)) {
    [[maybe_unused]] const auto written =
        g_stderrTerminal.load() ? write(STDERR_FILENO, kSecondStopOnTerminal, sizeof kSecondStopOnTerminal - 1)
                                : write(STDERR_FILENO, kSecondStop, sizeof kSecondStop - 1);
    _exit(kExitStopped);
  }
}
#endif

}  // namespace

void InstallStopHandler() {
#ifdef _WIN32
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
#else
  g_stderrTerminal = isatty(STDERR_FILENO) != 0;
  // No SA_RESTART: a confirmation question waiting for input ends on a stop.
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
  // A reader that went away shows as EPIPE on the next write, which the
  // output check takes as a stop (cli/standard_output.h).
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

void RequestStop(StopCause cause) { Raise(cause); }

StopToken CtrlCStop() { return g_stop.Token(); }

StopCause StopCauseNow() { return static_cast<StopCause>(g_cause.load()); }

std::string StoppedText() {
  switch (StopCauseNow()) {
    case StopCause::Terminate: return "stopped by SIGTERM";
    case StopCause::HangUp: return "stopped by SIGHUP";
    case StopCause::OutputClosed: return "stopped: standard output was closed";
    case StopCause::OutputFailed: return "stopped: standard output could not be written";
    case StopCause::ConsoleClosed: return "stopped: the console was closed";
    case StopCause::Logoff: return "stopped by the user's logoff";
    case StopCause::Shutdown: return "stopped by the system's shutdown";
    case StopCause::None:
    case StopCause::CtrlC: break;
  }
  return "stopped by Ctrl-C";
}
