// One network reached through two host interfaces (scripts/lan --same-net),
// and the tagged receive on real sockets.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/protocol/lan_helpers.h"
#include "platform/time.h"
#include "protocol/discovery.h"
#include "protocol/exchange_socket.h"
#include "protocol/result_codes.h"
#include "tests/support/trace_capture.h"

namespace {

using ln48r::test::SimNetwork;

TEST(DiscoverySameNet, AUnitReachableThroughTwoInterfacesIsRecordedOnceWithTheFirst) {
  SimNetwork a('A'), b('B');  // one sim, two host addresses
  ASSERT_EQ(a.Dir(), b.Dir());
  ASSERT_TRUE(a.SetUnits({{.mac = MacOf('A', 0), .ip = a.UnitIp(0)}})) << a.LastError();
  const int positionA = InterfacePosition(a.HostIp()), positionB = InterfacePosition(b.HostIp());
  ASSERT_GE(positionA, 0);
  ASSERT_GE(positionB, 0);
  const Ipv4 first = positionA < positionB ? a.HostIp() : b.HostIp();

  DeviceTable table;
  std::uint8_t password[kSearchPasswordLength];
  FormatSearchPassword("", password);
  TraceCapture capture;
  EXPECT_EQ(ScanLN48(password, table), kResultOk);

  ASSERT_EQ(table.Count(), 1);
  EXPECT_EQ(table.Units()[0].hostIp, first);
  // It did answer through both: five requests from each host address, and
  // every reply but the first was traced as already detected.
  int fromA = 0, fromB = 0;
  for (const auto& d : a.Received("FOND")) {
    fromA += d.from.rfind(a.HostIpText() + ":", 0) == 0;
    fromB += d.from.rfind(b.HostIpText() + ":", 0) == 0;
  }
  EXPECT_EQ(fromA, 5);
  EXPECT_EQ(fromB, 5);
  EXPECT_EQ(TraceCapture::Count({L"Already detected"}), 9);
}

// A datagram sent to a socket bound to a host address, then one receive.
class TaggedReceive : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(OpenExchangeSocket(host, 0, nullptr, receiver), kResultOk);
    ASSERT_EQ(OpenExchangeSocket(host, 0, nullptr, sender), kResultOk);
    sockaddr_in bound{};
#ifdef _WIN32
    int length = sizeof bound;
#else
    socklen_t length = sizeof bound;
#endif
    ASSERT_EQ(getsockname(receiver.get(), reinterpret_cast<sockaddr*>(&bound), &length), 0);
    port = ntohs(bound.sin_port);
  }

  Received SendAndReceive(const std::vector<std::uint8_t>& datagram) {
    EXPECT_TRUE(SendDatagram(sender.get(), host, port, datagram.data(), datagram.size()));
    platform::SetNonBlocking(receiver.get(), true);
    for (int i = 0; i < 200; ++i) {  // the datagram is local: it is there at once, 2 s at most
      const Received r = ReceiveTagged(receiver.get(), "IAMI", buffer, 0);
      if (r.kind != Received::Kind::Nothing) return r;
      platform::SleepMs(10);
    }
    return {};
  }

  Ipv4 host = SimNetwork('A').HostIp();
  ExchangeSocket receiver, sender;
  std::uint16_t port = 0;
  std::array<std::uint8_t, kReceiveBufferSize> buffer;
};

TEST_F(TaggedReceive, FindsTheTagAtByte2) {
  std::vector<std::uint8_t> d{'x', 'y', 'I', 'A', 'M', 'I', 1, 2, 3};
  const Received r = SendAndReceive(d);
  ASSERT_EQ(r.kind, Received::Kind::Tagged);
  EXPECT_EQ(r.tagged.data(), buffer.data() + 2);
  EXPECT_EQ(r.tagged.size(), 7u);
}

TEST_F(TaggedReceive, AZeroByteBeforeTheTagMakesItUntagged) {
  const Received r = SendAndReceive({'Z', 0, 'I', 'A', 'M', 'I', 1});
  EXPECT_EQ(r.kind, Received::Kind::Untagged);
}

TEST_F(TaggedReceive, DatagramsOf2047BytesOrMoreAreCutTo2047) {
  for (std::size_t size : {2047u, 2048u, 4000u}) {
    std::vector<std::uint8_t> d(size, 'q');
    std::memcpy(d.data() + 10, "IAMI", 4);
    const Received r = SendAndReceive(d);
    ASSERT_EQ(r.kind, Received::Kind::Tagged) << size;
    EXPECT_EQ(r.tagged.size(), 2047u - 10) << size;
    EXPECT_EQ(buffer[2047], 0) << size;  // the buffer still ends with a zero byte
  }
}

TEST_F(TaggedReceive, NothingWaitingIsNothing) {
  platform::SetNonBlocking(receiver.get(), true);
  EXPECT_EQ(ReceiveTagged(receiver.get(), "IAMI", buffer, 0).kind, Received::Kind::Nothing);
}

// Native only: Wine accepts binding a UDP socket to an address the host
// does not have, so the failure cannot be provoked under it.
#ifndef _WIN32
TEST(ExchangeSocketOpen, AnAddressTheHostDoesNotHaveFailsToBind) {
  const Ipv4 address{192, 0, 2, 77};  // a documentation address, on no interface
  ExchangeSocket s;
  TraceCapture capture;
  EXPECT_EQ(OpenExchangeSocket(address, 0, L"Scan  NIC IP Address [%S] ...\n", s), kResultBind);
  EXPECT_FALSE(s);
  EXPECT_EQ(TraceCapture::Count({L"Scan  NIC IP Address [192.0.2.77] ..."}), 1);
  EXPECT_EQ(TraceCapture::Count({L" bind()  SOCKET_ERROR  -1"}), 1);
}
#endif

}  // namespace
