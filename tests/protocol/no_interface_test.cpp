// Run under `unshare -n`: a network namespace with no IPv4 address at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/factory_reset.h"
#include "protocol/host_interfaces.h"
#include "protocol/result_codes.h"
#include "tests/support/trace_capture.h"

TEST(NoInterface, FactoryResetEndsAtOnceWithNoReply) {
  ASSERT_FALSE(GetHostInterfaces().has_value()) << "needs a namespace without IPv4 addresses";
  TraceCapture trace;
  const std::uint8_t mac[6] = {2, 0, 0, 0, 0x0A, 1};
  EXPECT_EQ(FactoryReset_LN48(mac), kResultNoReply);
  // It walks no interface, so it sends nothing and polls for no answer: its
  // whole trace is its entry and its exit.
  const std::vector<std::wstring> expected = {L"======== FactoryReset_LN48()  IN!!! ============\n",
                                              L"-------- FactoryReset_LN48()  EXIT!   0 ------------\n"};
  EXPECT_EQ(TraceCapture::Lines(), expected);
}
