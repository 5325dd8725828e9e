// Nothing lost between the pages, the record and the unit: a unit's record
// is loaded into the three settings pages, every field is edited through the
// controls and stored by the pages' own storing code, and the record is
// written to ln48r-sim. The bytes the program does not interpret go out
// exactly as the unit sent them, only 191 bytes go out, and the unit's
// answer replaces the record; a write that gets no answer keeps the edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "protocol/result_codes.h"
#include "protocol/settings_write.h"
#include "resources/resource.h"
#include "tests/support/record_bytes.h"
#include "tests/support/sim_lan.h"
#include "tests/support/win/page_host.h"
#include "tests/support/win/user_input.h"
#include "ui/controls.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::Choose;
using ln48r::test::Click;
using ln48r::test::PageHost;
using ln48r::test::PumpMessages;
using ln48r::test::RecordOf;
using ln48r::test::SetIp;
using ln48r::test::SimNetwork;
using ln48r::test::SimUnit;
using ln48r::test::Type;

constexpr char kMac[] = "02:00:00:00:12:01";

class NothingLost : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(net.Available()) << "run inside scripts/lan";
    g_ShowHiddenSettings = 1;
  }
  void TearDown() override { g_ShowHiddenSettings = 0; }

  // The unit as a search records it: 220 bytes, flags off, TCP Server mode.
  bool LoadUnit(const char* fault) {
    SimUnit unit{.mac = kMac, .ip = net.UnitIp(3), .recordLength = 220,
                 .fields = {{"opMode", "2"}, {"dhcp", "0"}, {"udpMode", "0"}, {"dnsConnect", "0"},
                            {"serialConfigMode", "0"}, {"debugModeOff", "1"}, {"connectPasswordEnabled", "0"}}};
    if (*fault) {
      unit.fault = fault;
      unit.faultOn = {"SETS"};
    }
    if (!net.SetUnits({unit})) return false;
    original = net.Record(kMac);
    entry.TakeRecord(original, net.HostIp());
    host.SetHiddenShown(true);
    host.ShowUnit(entry);
    PumpMessages();
    return original.size() == 220;
  }

  // Edits every field the pages write and returns the record they must make.
  Bytes EditEverything() {
    Bytes want = RecordOf(entry);
    DeviceConfigBlock w(want.data());
    // Network page, in TCP Client mode so the server fields are written.
    Click(host.network, IDC_NET_TCP_CLIENT);
    w.SetByte(rec::kOpMode, rec::kModeTcpClient);
    Type(host.network, IDC_NET_LOCAL_PORT, L"4001");
    w.SetWord(rec::kLocalPort, 4001);
    SetIp(host.network, IDC_NET_LOCAL_IP, unitIp);
    w.SetIp(rec::kLocalIp, unitIp);
    SetIp(host.network, IDC_NET_MASK, {255, 255, 0, 0});
    w.SetIp(rec::kSubnetMask, {255, 255, 0, 0});
    SetIp(host.network, IDC_NET_GATEWAY, {10, 0, 0, 254});
    w.SetIp(rec::kGateway, {10, 0, 0, 254});
    SetIp(host.network, IDC_NET_SERVER_IP, {10, 9, 8, 7});
    w.SetIp(rec::kServerIp, {10, 9, 8, 7});
    Type(host.network, IDC_NET_SERVER_PORT, L"502");
    w.SetWord(rec::kServerPort, 502);
    Click(host.network, IDC_NET_UDP_MODE);
    w.SetFlag(rec::kUdpMode, true);
    SetIp(host.network, IDC_NET_PEER_IP, {10, 5, 5, 5});
    w.SetIp(rec::kRemotePeerIp, {10, 5, 5, 5});
    Click(host.network, IDC_NET_DNS_CONNECT);
    w.SetFlag(rec::kDnsConnect, true);
    SetIp(host.network, IDC_NET_DNS_IP, {1, 1, 1, 1});
    w.SetIp(rec::kDnsServerIp, {1, 1, 1, 1});
    Type(host.network, IDC_NET_DOMAIN, L"  unit.example  ");
    w.SetText(rec::kDomainName, "unit.example");
    // Serial page.
    Choose(host.serial, IDC_SER_BAUD, 7);
    w.SetByte(rec::kBaudCode, 0xFF);
    Choose(host.serial, IDC_SER_DATA_BITS, 0);
    w.SetByte(rec::kDataBits, 7);
    Choose(host.serial, IDC_SER_PARITY, 2);
    w.SetByte(rec::kParity, 2);
    Choose(host.serial, IDC_SER_STOP_BITS, 1);
    w.SetByte(rec::kStopBits, 2);
    Choose(host.serial, IDC_SER_FLOW, 3);
    w.SetByte(rec::kFlowControl, 3);
    Type(host.serial, IDC_SER_TIME, L"65535");
    w.SetWord(rec::kRxTime, 65535);
    Type(host.serial, IDC_SER_SIZE, L"255");
    w.SetWord(rec::kRxSize, 255);
    Type(host.serial, IDC_SER_CHAR, L"a");
    w.SetByte(rec::kRxChar, 0x0A);
    Click(host.serial, IDC_SER_DEBUG_MODE);  // ticked: debug mode on
    w.SetByte(rec::kDebugModeOff, 0);
    Click(host.serial, IDC_SER_CONFIG_MODE);
    w.SetFlag(rec::kSerialConfigMode, true);
    Type(host.serial, IDC_SER_TRIGGER_0, L"7e");
    Type(host.serial, IDC_SER_TRIGGER_1, L"00");
    Type(host.serial, IDC_SER_TRIGGER_2, L"FF");
    w.SetTriggerCode({0x7E, 0x00, 0xFF});
    // Option page timers and search password.
    host.ShowPage(2);
    Type(host.option, IDC_OPT_DISCONNECT, L"300");
    w.SetWord(rec::kDisconnectTime, 300);
    Type(host.option, IDC_OPT_KEEPALIVE, L"65535");
    w.SetWord(rec::kKeepAliveInterval, 65535);
    Type(host.option, IDC_OPT_SEARCH_PW, L"newpw");
    w.SetText(rec::kSearchPassword, "newpw");
    if (!host.StoreAll(entry, false)) return {};
    // The connection password is written in TCP Server mode only: a second
    // store after switching back (the server fields stay as stored).
    Click(host.network, IDC_NET_TCP_SERVER);
    w.SetByte(rec::kOpMode, rec::kModeTcpServer);
    Click(host.option, IDC_OPT_CONNECT_PW_ENABLED);
    w.SetFlag(rec::kConnectPasswordEnabled, true);
    Type(host.option, IDC_OPT_CONNECT_PW, L"p w");
    w.SetText(rec::kConnectPassword, "p w");
    if (!host.StoreAll(entry, false)) return {};
    return want;
  }

  SimNetwork net{'A'};
  PageHost host;
  DeviceEntry entry;
  Bytes original;
  Ipv4 unitIp{};
};

TEST_F(NothingLost, EveryFieldEditedOnThePagesUninterpretedBytesUnchangedAnswerTaken) {
  ASSERT_TRUE(LoadUnit("")) << net.LastError();
  unitIp = {original[11], original[12], original[13], 19};  // another pool address
  const Bytes want = EditEverything();
  ASSERT_EQ(want.size(), 220u) << "a page refused its input";
  ASSERT_EQ(RecordOf(entry), want);  // the pages wrote exactly the edits

  const std::size_t mark = net.Mark();
  ASSERT_EQ(WriteSettings_LN48(entry), kResultOk);
  const auto sent = net.Received("SETS", mark);
  ASSERT_EQ(sent.size(), 1u);
  const Bytes& datagram = sent[0].bytes;
  ASSERT_EQ(datagram.size(), 191u);  // the 29 bytes beyond 191 stay home
  EXPECT_TRUE(std::equal(datagram.begin() + 4, datagram.end(), want.begin() + 4));
  // Byte for byte, the bytes without a name went out as the unit sent them.
  for (auto [from, to] : {std::pair{90, 154}, std::pair{163, 173}, std::pair{187, 191}})
    for (int i = from; i < to; ++i) EXPECT_EQ(datagram[i], original[i]) << "byte " << i;

  // The unit's answer replaced the record: its tag, its length, its bytes.
  const Bytes now = net.Record(kMac);
  ASSERT_EQ(entry.recordLength, now.size());
  EXPECT_EQ(Bytes(entry.record.get(), entry.record.get() + 4), (Bytes{'S', 'E', 'T', 'I'}));
  EXPECT_TRUE(std::equal(now.begin() + 4, now.end(), entry.record.get() + 4));
  EXPECT_TRUE(std::equal(want.begin() + 4, want.begin() + 191, entry.record.get() + 4));  // the unit took every edit
  EXPECT_EQ(entry.unitIp, unitIp);
}

TEST_F(NothingLost, AWriteWithoutAnswerKeepsTheEdits) {
  ASSERT_TRUE(LoadUnit("silent")) << net.LastError();
  unitIp = {original[11], original[12], original[13], 20};
  const Bytes want = EditEverything();
  ASSERT_EQ(want.size(), 220u) << "a page refused its input";

  EXPECT_EQ(WriteSettings_LN48(entry), kResultNoReply);
  EXPECT_EQ(RecordOf(entry), want);
  // Shown again, the pages still hold the edits.
  host.ShowUnit(entry);
  EXPECT_EQ(ui::Window(host.network.hwnd(), IDC_NET_LOCAL_PORT).Text(), L"4001");
  EXPECT_EQ(ui::Window(host.option.hwnd(), IDC_OPT_CONNECT_PW).Text(), L"p w");
}

}  // namespace
