#include "cli/terminal/standard_output.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/exit_status.h"
#include "cli/terminal/stop_signal.h"
#include "cli/terminal/terminal.h"

#ifndef _WIN32
#include <poll.h>
#include <unistd.h>
#endif

namespace {

// The errno of the first failed flush (-1: not known); 0 while every write
// arrived.
std::atomic<int> g_failure{0};

// A write inside printf that failed left its errno behind long ago (0:
// unknown); a pipe or socket whose reader is gone still says so (POLLERR),
// and a device that refuses every write refuses an empty one too.
int FailureOf(int error) {
#ifndef _WIN32
  pollfd out{STDOUT_FILENO, POLLOUT, 0};
  if (error != EPIPE && poll(&out, 1, 0) == 1 && (out.revents & POLLERR)) return EPIPE;
  if (error == 0 && write(STDOUT_FILENO, "", 0) < 0) return errno;
#endif
  return error;
}

}  // namespace

void Complain(const std::string& text) {
  ClearStatusLine();
  std::fprintf(stderr, "ln48r: %s\n", text.c_str());
  std::fflush(stderr);
}

bool FlushOutput() {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  // A write inside printf may have failed earlier, leaving errno elsewhere.
  const int error = FailureOf(errno);
  int none = 0;
  g_failure.compare_exchange_strong(none, error == 0 ? -1 : error);
  RequestStop(g_failure.load() == EPIPE ? StopCause::OutputClosed : StopCause::OutputFailed);
  return false;
}

int FinalStatus(int status) {
  if (FlushOutput()) return status;
  const int error = g_failure.load();
  if (error == EPIPE) {
    if (status != kExitStopped) Complain("standard output was closed before everything was written");
    return kExitStopped;
  }
  Complain(std::string("standard output could not be written") + (error > 0 ? ": " + std::string(std::strerror(error)) : ""));
  return kExitFailed;
}
