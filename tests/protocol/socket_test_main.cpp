// GoogleTest main for the tests that open sockets: the socket library must
// be started first (Winsock under Wine; nothing to do on Linux).
#include <gtest/gtest.h>

#include "platform/net.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!platform::StartSockets()) return 1;
  const int result = RUN_ALL_TESTS();
  platform::StopSockets();
  return result;
}
