// Run under `unshare -n`: a network namespace with no IPv4 address at all.
#include <gtest/gtest.h>

#include <chrono>

#include "protocol/factory_reset.h"
#include "protocol/host_interfaces.h"
#include "protocol/result_codes.h"
#include "tests/protocol/trace_capture.h"

TEST(NoInterface, FactoryResetEndsAtOnceWithNoReply) {
  ASSERT_FALSE(GetHostInterfaces().has_value()) << "needs a namespace without IPv4 addresses";
  TraceCapture trace;
  const std::uint8_t mac[6] = {2, 0, 0, 0, 0x0A, 1};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(FactoryReset_LN48(mac), kResultNoReply);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));  // less than one round of polls (3.5 s)
  EXPECT_EQ(TraceCapture::Count({L"sendto()"}), 0);
  EXPECT_EQ(TraceCapture::Count({L"FactoryReset_LN48()  EXIT!   0 "}), 1);
}
