// The CLI's Ctrl-C: the first raises the stop request and lets the program
// run on to its next safe point; the second ends the process at once.
#include <gtest/gtest.h>

#include <csignal>

#include "cli/exit_status.h"
#include "cli/stop_signal.h"

namespace {

TEST(StopSignal, FirstCtrlCRaisesTheStopSecondEndsTheProcessWith130) {
  EXPECT_EXIT(
      {
        InstallStopHandler();
        std::raise(SIGINT);
        if (!Stopped()) std::_Exit(3);  // the first must only raise the request
        std::raise(SIGINT);
        std::_Exit(4);  // never reached
      },
      ::testing::ExitedWithCode(kExitStopped), "stopped at once \\(second Ctrl-C\\)");
}

}  // namespace
