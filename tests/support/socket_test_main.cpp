// Main of the tests that open sockets: the socket library must be started
// first (Winsock under Wine; nothing to do on Linux).
#include <cstdio>

#include "platform/net.h"
#include "tests/support/start_sockets.h"
#include "tests/support/test_run.h"

int main(int argc, char** argv) {
  ln48r::test::BeginTestProgram(argc, argv);
  if (!ln48r::test::StartSocketsOrSay()) {
    std::fprintf(stderr, "test program: the socket library did not start; no case ran\n");
    return 1;
  }
  const int result = ln48r::test::RunTestCases();
  platform::StopSockets();
  return result;
}
