// The CLI's stops: Ctrl-C, SIGTERM and SIGHUP each raise the stop request,
// name their cause and let the program run on to its next safe point; a
// second stop signal ends the process at once. A closed pipe is no signal.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "cli/exit_status.h"
#include "cli/terminal/standard_output.h"
#include "cli/terminal/stop_signal.h"

namespace {

TEST(StopSignal, EachStopSignalRaisesTheStopWithItsCauseASecondEndsTheProcessWith130) {
  const struct {
    int signal;
    const char* text;
  } cases[] = {{SIGINT, "stopped by Ctrl-C"}, {SIGTERM, "stopped by SIGTERM"}, {SIGHUP, "stopped by SIGHUP"}};
  for (const auto& c : cases)
    EXPECT_EXIT(
        {
          InstallStopHandler();
          std::raise(c.signal);
          // The first must only raise the request, with its cause.
          if (!Stopped() || StoppedText() != c.text) std::_Exit(3);
          std::raise(SIGINT);
          std::_Exit(4);  // never reached
        },
        ::testing::ExitedWithCode(kExitStopped), "stopped at once \\(second stop\\)")
        << c.text;
}

// Writing into a pipe nobody reads: no SIGPIPE death, but a stop with its
// cause, and exit 130 with a word on stderr when main ends.
TEST(StopSignal, AClosedOutputIsAStopAndEnds130) {
  EXPECT_EXIT(
      {
        InstallStopHandler();
        int ends[2];
        if (pipe(ends) != 0 || dup2(ends[1], STDOUT_FILENO) < 0) std::_Exit(5);
        close(ends[0]);
        std::puts("a report nobody reads");
        if (FlushOutput() || !Stopped() || StoppedText() != "stopped: standard output was closed") std::_Exit(3);
        std::_Exit(FinalStatus(kExitOk));
      },
      ::testing::ExitedWithCode(kExitStopped), "standard output was closed before everything was written");
}

}  // namespace
