// The three settings pages driven as real windows: load a record, change
// controls as a user would, store, and compare the record byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "resources/resource.h"
#include "tests/support/record_bytes.h"
#include "tests/support/sample_record.h"
#include "tests/support/win/message_box_observer.h"
#include "tests/support/win/page_host.h"
#include "tests/support/win/user_input.h"
#include "ui/controls.h"
#include "ui/message_box.h"

namespace {

using ln48r::test::Choose;
using ln48r::test::Click;
using ln48r::test::MakeSampleEntry;
using ln48r::test::MessageBoxObserver;
using ln48r::test::PageHost;
using ln48r::test::PumpMessages;
using ln48r::test::RecordOf;
using ln48r::test::SetIp;
using ln48r::test::Type;

// Every test gets fresh windows and a fresh sample record. Edits go into the controls, and
// StoreSettings or StoreAll moves them into entry_, which the test then reads through Record or
// RecordOf.
class PagesTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The flag is global to the process, so a test that shows the hidden settings would pass them
    // on to the next. It is cleared before the pages are built and again after they are gone.
    g_ShowHiddenSettings = 0;
    host_ = std::make_unique<PageHost>();
    entry_ = MakeSampleEntry();
    host_->ShowUnit(entry_);
    // Messages queued while the pages were made and filled are handled now, so that none arrives
    // in the middle of a test.
    PumpMessages();
  }
  void TearDown() override {
    host_.reset();
    g_ShowHiddenSettings = 0;
  }

  static bool Checked(const SettingsPage& page, int id) { return ::IsDlgButtonChecked(page.hwnd(), id) == BST_CHECKED; }
  static bool Enabled(const SettingsPage& page, int id) { return ::IsWindowEnabled(page.Item(id)) != FALSE; }
  // The style bit is read because IsWindowVisible also asks about the parents, and would say no
  // for a control on a page that is not in front.
  static bool Visible(const SettingsPage& page, int id) {
    return (::GetWindowLongW(page.Item(id), GWL_STYLE) & WS_VISIBLE) != 0;
  }
  static std::wstring TextOf(const SettingsPage& page, int id) { return ui::Window(page.hwnd(), id).Text(); }

  // The block returned is a view of entry_'s bytes, so a setter called on the temporary changes
  // the record itself. The controls show the change only after Reload.
  DeviceConfigBlock Record() { return entry_.Config(); }
  // Reloads the pages from the current record.
  void Reload() { host_->ShowUnit(entry_); }

  // Held by pointer so that the windows can be made after the flag is cleared and destroyed before
  // TearDown clears it again.
  std::unique_ptr<PageHost> host_;
  DeviceEntry entry_;
};

// Expected text of a refusal on a page.
std::wstring Msg(const std::wstring& page, const std::wstring& rest) { return L"[" + page + L"]" + rest; }

// ---- Round trips --------------------------------------------------------

TEST_F(PagesTest, StoringUnchangedPagesKeepsEveryByte) {
  host_->SetHiddenShown(true);
  Reload();
  // The option page must be in front, because the connection password is stored only while its box
  // is on screen. On another tab this test would skip that part.
  host_->ShowPage(2);
  const auto before = RecordOf(entry_);
  ASSERT_TRUE(host_->StoreAll(entry_, true));
  EXPECT_EQ(RecordOf(entry_), before);
}

TEST_F(PagesTest, EditsOnEveryPageLandInTheirFieldsOnly) {
  host_->SetHiddenShown(true);
  Reload();
  std::vector<std::uint8_t> expected = RecordOf(entry_);
  // The expected record is built in step with the edits, in a copy of the original bytes.
  // Comparing whole records at the end also catches a write to a byte that no edit here touches.
  DeviceConfigBlock want(expected.data());

  // Network page.
  Type(host_->network, IDC_NET_LOCAL_PORT, L"4001");
  want.SetWord(rec::kLocalPort, 4001);
  SetIp(host_->network, IDC_NET_LOCAL_IP, {10, 1, 2, 3});
  want.SetIp(rec::kLocalIp, {10, 1, 2, 3});
  SetIp(host_->network, IDC_NET_MASK, {255, 0, 0, 0});
  want.SetIp(rec::kSubnetMask, {255, 0, 0, 0});
  SetIp(host_->network, IDC_NET_GATEWAY, {10, 0, 0, 254});
  want.SetIp(rec::kGateway, {10, 0, 0, 254});
  // Client mode comes before the server's address and port are edited, since those controls are
  // disabled in server mode.
  Click(host_->network, IDC_NET_TCP_CLIENT);
  want.SetByte(rec::kOpMode, rec::kModeTcpClient);
  SetIp(host_->network, IDC_NET_SERVER_IP, {10, 9, 8, 7});
  want.SetIp(rec::kServerIp, {10, 9, 8, 7});
  Type(host_->network, IDC_NET_SERVER_PORT, L"502");
  want.SetWord(rec::kServerPort, 502);
  Click(host_->network, IDC_NET_UDP_MODE);
  want.SetFlag(rec::kUdpMode, true);
  SetIp(host_->network, IDC_NET_PEER_IP, {10, 5, 5, 5});
  want.SetIp(rec::kRemotePeerIp, {10, 5, 5, 5});
  Click(host_->network, IDC_NET_DNS_CONNECT);
  want.SetFlag(rec::kDnsConnect, true);
  SetIp(host_->network, IDC_NET_DNS_IP, {1, 1, 1, 1});
  want.SetIp(rec::kDnsServerIp, {1, 1, 1, 1});
  // The spaces on both sides are trimmed before the name is stored.
  Type(host_->network, IDC_NET_DOMAIN, L"  abc  ");
  want.SetText(rec::kDomainName, "abc");

  // Serial page.
  Choose(host_->serial, IDC_SER_BAUD, 7);
  want.SetByte(rec::kBaudCode, 0xFF);
  Choose(host_->serial, IDC_SER_DATA_BITS, 0);
  want.SetByte(rec::kDataBits, 7);
  Choose(host_->serial, IDC_SER_PARITY, 2);
  want.SetByte(rec::kParity, 2);
  Choose(host_->serial, IDC_SER_STOP_BITS, 1);
  want.SetByte(rec::kStopBits, 2);
  Choose(host_->serial, IDC_SER_FLOW, 3);
  want.SetByte(rec::kFlowControl, 3);
  Type(host_->serial, IDC_SER_TIME, L"65535");
  want.SetWord(rec::kRxTime, 65535);
  Type(host_->serial, IDC_SER_SIZE, L"255");
  want.SetWord(rec::kRxSize, 255);
  Type(host_->serial, IDC_SER_CHAR, L"a");
  want.SetByte(rec::kRxChar, 0x0A);
  // The stored field has the opposite sense of the box, so a tick writes 0.
  Click(host_->serial, IDC_SER_DEBUG_MODE);  // ticked: debug mode on
  want.SetByte(rec::kDebugModeOff, 0);
  Click(host_->serial, IDC_SER_CONFIG_MODE);
  want.SetFlag(rec::kSerialConfigMode, true);
  // Small letters and spaces around the digits are accepted, so this is stored as 0x7E.
  Type(host_->serial, IDC_SER_TRIGGER_0, L" 7e ");
  Type(host_->serial, IDC_SER_TRIGGER_1, L"00");
  Type(host_->serial, IDC_SER_TRIGGER_2, L"FF");
  want.SetTriggerCode({0x7E, 0x00, 0xFF});

  // Option page; TCP Client mode keeps the connection password unwritten,
  // so switch back to TCP Server for it.
  Click(host_->network, IDC_NET_TCP_SERVER);
  want.SetByte(rec::kOpMode, rec::kModeTcpServer);
  want.SetIp(rec::kServerIp, {192, 168, 0, 100});  // server mode: neither written
  want.SetWord(rec::kServerPort, 8080);
  host_->ShowPage(2);
  Type(host_->option, IDC_OPT_DISCONNECT, L"0");
  want.SetWord(rec::kDisconnectTime, 0);
  Type(host_->option, IDC_OPT_KEEPALIVE, L"65535");
  want.SetWord(rec::kKeepAliveInterval, 65535);
  // The two trailing spaces typed make no difference, as the stored text is padded with spaces to
  // the width of the field anyway.
  Type(host_->option, IDC_OPT_SEARCH_PW, L"abc  ");
  want.SetText(rec::kSearchPassword, "abc");
  // A space inside the password is kept; only one at the start is refused.
  Type(host_->option, IDC_OPT_CONNECT_PW, L"p w");
  want.SetText(rec::kConnectPassword, "p w");

  ASSERT_TRUE(host_->StoreAll(entry_, true));
  EXPECT_EQ(RecordOf(entry_), expected);
  // The entry also has an address of its own beside the record, and it has to follow the new local
  // address.
  EXPECT_EQ(entry_.unitIp, (Ipv4{10, 1, 2, 3}));
}

// The edits are made straight in the disabled controls and would be valid on an enabled page. An
// unchanged record therefore means that they were skipped, not refused, and storing still reports
// success.
TEST_F(PagesTest, DisabledPagesWriteNothing) {
  host_->SetHiddenShown(true);
  Reload();
  host_->network.EnableControls(false);
  host_->serial.EnableControls(false);
  host_->option.EnableControls(false);
  Type(host_->network, IDC_NET_LOCAL_PORT, L"1");
  SetIp(host_->network, IDC_NET_LOCAL_IP, {1, 2, 3, 4});
  Type(host_->serial, IDC_SER_TIME, L"7");
  Type(host_->option, IDC_OPT_DISCONNECT, L"9");
  Type(host_->option, IDC_OPT_SEARCH_PW, L"zzz");
  const auto before = RecordOf(entry_);
  ASSERT_TRUE(host_->StoreAll(entry_, true));
  // Only the always-written hidden fields may be rewritten, with the same values.
  EXPECT_EQ(RecordOf(entry_), before);
}

// ---- Network page -------------------------------------------------------

TEST_F(PagesTest, NetworkLoadShowsAddressingAndMode) {
  // The values expected from here on are those of the sample record: a fixed address, port 10001
  // and TCP server mode.
  EXPECT_TRUE(Checked(host_->network, IDC_NET_MANUAL));
  EXPECT_FALSE(Checked(host_->network, IDC_NET_DHCP));
  EXPECT_EQ(TextOf(host_->network, IDC_NET_LOCAL_PORT), L"10001");
  EXPECT_EQ(ui::IpAddress(host_->network.hwnd(), IDC_NET_LOCAL_IP).Get(), (Ipv4{192, 168, 0, 10}));
  EXPECT_TRUE(Checked(host_->network, IDC_NET_TCP_SERVER));
  EXPECT_FALSE(Enabled(host_->network, IDC_NET_SERVER_PORT));
  EXPECT_FALSE(Enabled(host_->network, IDC_NET_SERVER_IP));
  EXPECT_EQ(TextOf(host_->network, IDC_NET_DOMAIN), L"ln48r.example");
  // Hidden settings hidden; Mixed hidden and, with the flag off, left to EnableControls.
  EXPECT_FALSE(Visible(host_->network, IDC_NET_UDP_MODE));
  EXPECT_FALSE(Visible(host_->network, IDC_NET_DOMAIN));
  EXPECT_FALSE(Visible(host_->network, IDC_NET_MIXED));
}

TEST_F(PagesTest, DhcpRecordDisablesAddressesAndLeavesThemUnwritten) {
  Record().SetByte(rec::kDhcp, 1);
  Reload();
  EXPECT_TRUE(Checked(host_->network, IDC_NET_DHCP));
  for (int id : {IDC_NET_LOCAL_IP, IDC_NET_MASK, IDC_NET_GATEWAY, IDC_NET_LOCAL_IP_LABEL})
    EXPECT_FALSE(Enabled(host_->network, id)) << id;
  // An all-zero address is refused when it is read, so a successful store shows that the field was
  // not even looked at under DHCP.
  SetIp(host_->network, IDC_NET_LOCAL_IP, {0, 0, 0, 0});
  const auto before = RecordOf(entry_);
  ASSERT_TRUE(host_->network.StoreSettings(entry_, true));
  EXPECT_EQ(RecordOf(entry_), before);
  Click(host_->network, IDC_NET_MANUAL);
  EXPECT_TRUE(Enabled(host_->network, IDC_NET_LOCAL_IP));
  ASSERT_FALSE(host_->network.StoreSettings(entry_, false));  // 0.0.0.0 now read and refused
  // The switch to a fixed address was written before the local address was refused: a failed store
  // may leave earlier fields changed.
  EXPECT_EQ(Record().Byte(rec::kDhcp), 0);
}

// The stored value counts only for an accepted text; for a refused one the test expects the port
// set beforehand.
struct PortCase {
  const wchar_t* text;
  bool accepted;
  std::uint16_t stored;
};

// Text is read by the rules of the decimal field and then has to lie between 1 and 65535. That is
// why "0100" is stored as 64, while "08080" reads as 0 and is refused like an empty field.
TEST_F(PagesTest, OwnPortReading) {
  const PortCase cases[] = {{L"0", false, 0},        {L"65535", true, 65535}, {L"65536", false, 0},
                            {L"0100", true, 64},     {L"08080", false, 0},    {L" 8080 ", true, 8080},
                            {L"0x1F90", true, 8080}, {L"", false, 0},         {L"99999999999", false, 0}};
  for (const PortCase& c : cases) {
    // Each pass starts from 1234, a port no case yields, so a refused text that still reached the
    // record would show.
    Record().SetWord(rec::kLocalPort, 1234);
    Type(host_->network, IDC_NET_LOCAL_PORT, c.text);
    EXPECT_EQ(host_->network.StoreSettings(entry_, false), c.accepted) << c.text;
    EXPECT_EQ(Record().Word(rec::kLocalPort), c.accepted ? c.stored : 1234) << c.text;
  }
}

// Focus is first put on another field, so finding it on the port afterwards proves that the
// refusal moved it.
TEST_F(PagesTest, RefusedPortShowsWarningSelectsTextAndFocuses) {
  MessageBoxObserver boxes;
  Type(host_->network, IDC_NET_LOCAL_PORT, L"65536");
  ::SetFocus(host_->network.Item(IDC_NET_DOMAIN));
  EXPECT_FALSE(host_->network.StoreSettings(entry_, true));
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, Msg(L"ネットワーク設定", L"－「ポート番号」の指定が無効または範囲外です。"));
  EXPECT_EQ(boxes.boxes()[0].caption, ui::ProgramName());
  EXPECT_EQ(boxes.boxes()[0].icon, static_cast<UINT>(MB_ICONEXCLAMATION));
  EXPECT_EQ(boxes.boxes()[0].buttons, std::vector<int>{IDOK});
  EXPECT_EQ(::GetFocus(), host_->network.Item(IDC_NET_LOCAL_PORT));
  DWORD start = 0, end = 0;
  ::SendMessageW(host_->network.Item(IDC_NET_LOCAL_PORT), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
  // "65536" has five characters, so a selection from 0 to 5 is the whole text, ready to be typed
  // over.
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 5u);
}

// With messages off a refusal is told by the return value alone, and the user's focus is left
// where it was.
TEST_F(PagesTest, WithoutMessagesNothingShowsAndFocusStays) {
  MessageBoxObserver boxes;
  Type(host_->network, IDC_NET_LOCAL_PORT, L"0");
  const HWND focus = host_->network.Item(IDC_NET_DOMAIN);
  ::SetFocus(focus);
  EXPECT_FALSE(host_->network.StoreSettings(entry_, false));
  EXPECT_TRUE(boxes.boxes().empty());
  EXPECT_EQ(::GetFocus(), focus);
}

// Port and address are both bad. Storing stops at the port, which is read first, so the user gets
// one box and not one for each mistake.
TEST_F(PagesTest, OnlyTheFirstBadFieldIsReported) {
  MessageBoxObserver boxes;
  Type(host_->network, IDC_NET_LOCAL_PORT, L"0");
  SetIp(host_->network, IDC_NET_LOCAL_IP, {0, 1, 2, 3});
  EXPECT_FALSE(host_->network.StoreSettings(entry_, true));
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_NE(boxes.boxes()[0].text.find(L"「ポート番号」"), std::wstring::npos);
}

TEST_F(PagesTest, LocalAddressAndMaskChecks) {
  struct Case {
    Ipv4 ip;
    Ipv4 mask;
    bool accepted;
    const wchar_t* message;
  };
  const Case cases[] = {
      {{0, 1, 2, 3}, {255, 0, 0, 0}, false, L"－「ローカル IP アドレス」の指定に問題があります。"},
      {{10, 0, 0, 0}, {0, 0, 0, 0}, false, L"－「サブネットマスク」の指定に問題があります。"},
      {{10, 0, 0, 0}, {0, 0, 0, 1}, true, nullptr},
  };
  for (const Case& c : cases) {
    // A new observer for each pass starts its count of boxes at zero.
    MessageBoxObserver boxes;
    SetIp(host_->network, IDC_NET_LOCAL_IP, c.ip);
    SetIp(host_->network, IDC_NET_MASK, c.mask);
    EXPECT_EQ(host_->network.StoreSettings(entry_, true), c.accepted);
    if (c.message) {
      ASSERT_EQ(boxes.boxes().size(), 1u);
      EXPECT_EQ(boxes.boxes()[0].text, Msg(L"ネットワーク設定", c.message));
    } else {
      EXPECT_TRUE(boxes.boxes().empty());
      EXPECT_EQ(Record().Ip(rec::kSubnetMask), (Ipv4{0, 0, 0, 1}));
    }
  }
}

// Fields are written one by one as they are read, not all at the end. The port is therefore
// already 2000 in the record when the blank address stops the store, and the old address stays.
TEST_F(PagesTest, BlankLocalAddressIsRefusedAfterThePortWasWritten) {
  Type(host_->network, IDC_NET_LOCAL_PORT, L"2000");
  ui::IpAddress(host_->network.hwnd(), IDC_NET_LOCAL_IP).Clear();
  EXPECT_FALSE(host_->network.StoreSettings(entry_, false));
  EXPECT_EQ(Record().Word(rec::kLocalPort), 2000);
  EXPECT_EQ(Record().Ip(rec::kLocalIp), (Ipv4{192, 168, 0, 10}));
}

// In server mode both fields are passed over: the 0 typed as port brings no refusal and the record
// keeps 8080 and 192.168.0.100.
TEST_F(PagesTest, ServerModeNeitherChecksNorWritesTheServer) {
  Type(host_->network, IDC_NET_SERVER_PORT, L"0");
  SetIp(host_->network, IDC_NET_SERVER_IP, {1, 2, 3, 4});
  ASSERT_TRUE(host_->network.StoreSettings(entry_, true));
  EXPECT_EQ(Record().Word(rec::kServerPort), 8080);
  EXPECT_EQ(Record().Ip(rec::kServerIp), (Ipv4{192, 168, 0, 100}));
  EXPECT_EQ(Record().opMode(), rec::kModeTcpServer);
}

TEST_F(PagesTest, ClientModeServerPortMessageHasItsSpace) {
  MessageBoxObserver boxes;
  Click(host_->network, IDC_NET_TCP_CLIENT);
  Type(host_->network, IDC_NET_SERVER_PORT, L"65536");
  EXPECT_FALSE(host_->network.StoreSettings(entry_, true));
  ASSERT_EQ(boxes.boxes().size(), 1u);
  // This message has a space after the bracket, unlike the others, so it is written out in full
  // instead of built with Msg.
  EXPECT_EQ(boxes.boxes()[0].text,
            L"[ネットワーク設定] －「ポート番号」（オペレーションモード）の指定が無効または範囲外です。");
  EXPECT_EQ(::GetFocus(), host_->network.Item(IDC_NET_SERVER_PORT));
  EXPECT_EQ(Record().opMode(), rec::kModeTcpClient);  // written before the port was read
}

// Mode 7 belongs to none of the buttons, so loading it leaves the choice of the record loaded
// before. Storing writes what the buttons show, and the 7 is replaced by client mode.
TEST_F(PagesTest, UnknownModeKeepsThePreviousButtons) {
  Click(host_->network, IDC_NET_TCP_CLIENT);
  Record().SetByte(rec::kOpMode, rec::kModeTcpClient);
  Reload();
  Record().SetByte(rec::kOpMode, 7);
  Reload();
  EXPECT_TRUE(Checked(host_->network, IDC_NET_TCP_CLIENT));
  EXPECT_FALSE(Checked(host_->network, IDC_NET_TCP_SERVER));
  ASSERT_TRUE(host_->network.StoreSettings(entry_, false));
  EXPECT_EQ(Record().opMode(), rec::kModeTcpClient);
}

// The controls exist and take edits even while hidden, so only the store itself can keep these
// changes out of the record.
TEST_F(PagesTest, HiddenNetworkSettingsAreNeverWrittenWhileHidden) {
  Click(host_->network, IDC_NET_UDP_MODE);
  Click(host_->network, IDC_NET_DNS_CONNECT);
  SetIp(host_->network, IDC_NET_PEER_IP, {9, 9, 9, 9});
  SetIp(host_->network, IDC_NET_DNS_IP, {9, 9, 9, 9});
  Type(host_->network, IDC_NET_DOMAIN, L"changed");
  const auto before = RecordOf(entry_);
  ASSERT_TRUE(host_->network.StoreSettings(entry_, false));
  EXPECT_EQ(RecordOf(entry_), before);
}

TEST_F(PagesTest, RemotePeerIsWrittenOnlyInUdpMode) {
  host_->SetHiddenShown(true);
  EXPECT_TRUE(Visible(host_->network, IDC_NET_MIXED));
  EXPECT_TRUE(Enabled(host_->network, IDC_NET_PEER_IP));
  SetIp(host_->network, IDC_NET_PEER_IP, {9, 9, 9, 9});
  ASSERT_TRUE(host_->network.StoreSettings(entry_, false));
  EXPECT_EQ(Record().Ip(rec::kRemotePeerIp), (Ipv4{192, 168, 0, 200}));
  Click(host_->network, IDC_NET_UDP_MODE);
  ASSERT_TRUE(host_->network.StoreSettings(entry_, false));
  EXPECT_EQ(Record().Ip(rec::kRemotePeerIp), (Ipv4{9, 9, 9, 9}));
}

TEST_F(PagesTest, DomainNameTrimmingCuttingAndUnprintableBytes) {
  host_->SetHiddenShown(true);
  Type(host_->network, IDC_NET_DOMAIN, std::wstring(40, L'x'));
  ASSERT_TRUE(host_->network.StoreSettings(entry_, false));
  EXPECT_EQ(Record().RawText(rec::kDomainName), std::string(32, 'x'));

  // The bytes are set directly in the record, because zeros in front of the name could not be
  // typed into the control.
  std::uint8_t* domain = Record().data() + rec::kDomainName.offset;
  std::fill(domain, domain + 32, 0);
  domain[2] = 'a';
  domain[3] = 'b';
  // The string is put together with explicit counts, 2 + 2 + 28 = 32 bytes, since a literal would
  // end at its first zero.
  const std::string unitBytes = std::string(2, '\0') + "ab" + std::string(28, '\0');
  Reload();
  // Shown in its printable form; the record keeps the unit's bytes, and a
  // store without an edit of the field leaves them as they are.
  EXPECT_EQ(TextOf(host_->network, IDC_NET_DOMAIN), L"ab");
  EXPECT_EQ(Record().RawText(rec::kDomainName), unitBytes);
  ASSERT_TRUE(host_->network.StoreSettings(entry_, false));
  EXPECT_EQ(Record().RawText(rec::kDomainName), unitBytes);
}

TEST_F(PagesTest, ModeButtonsDriveTheConnectionPassword) {
  ASSERT_TRUE(Checked(host_->option, IDC_OPT_CONNECT_PW_ENABLED));
  Click(host_->network, IDC_NET_TCP_CLIENT);
  for (int id : {IDC_OPT_CONNECT_PW_ENABLED, IDC_OPT_CONNECT_PW_LABEL, IDC_OPT_CONNECT_PW, IDC_OPT_CONNECT_PW_SHOW})
    EXPECT_FALSE(Enabled(host_->option, id)) << id;
  EXPECT_TRUE(Enabled(host_->network, IDC_NET_SERVER_PORT));
  Click(host_->network, IDC_NET_TCP_SERVER);
  for (int id : {IDC_OPT_CONNECT_PW_ENABLED, IDC_OPT_CONNECT_PW_LABEL, IDC_OPT_CONNECT_PW, IDC_OPT_CONNECT_PW_SHOW})
    EXPECT_TRUE(Enabled(host_->option, id)) << id;
  // Once the password's box is cleared, going back to server mode enables the box again but not
  // the edit beside it, which depends on the tick as well as on the mode.
  Click(host_->option, IDC_OPT_CONNECT_PW_ENABLED);  // cleared
  Click(host_->network, IDC_NET_TCP_SERVER);
  EXPECT_TRUE(Enabled(host_->option, IDC_OPT_CONNECT_PW_ENABLED));
  EXPECT_FALSE(Enabled(host_->option, IDC_OPT_CONNECT_PW));
}

// ---- Serial page --------------------------------------------------------

TEST_F(PagesTest, SerialFallbacksAreShownAndStoredFromTheTable) {
  Record().SetByte(rec::kBaudCode, 0x00);
  Record().SetByte(rec::kDataBits, 5);
  Record().SetByte(rec::kParity, 9);
  Record().SetByte(rec::kStopBits, 0);
  Record().SetByte(rec::kFlowControl, 4);
  Reload();
  EXPECT_EQ(TextOf(host_->serial, IDC_SER_BAUD), L"57600");
  EXPECT_EQ(TextOf(host_->serial, IDC_SER_DATA_BITS), L"8");
  EXPECT_EQ(TextOf(host_->serial, IDC_SER_PARITY), L"none");
  EXPECT_EQ(TextOf(host_->serial, IDC_SER_STOP_BITS), L"1");
  EXPECT_EQ(TextOf(host_->serial, IDC_SER_FLOW), L"none");
  ASSERT_TRUE(host_->serial.StoreSettings(entry_, false));
  EXPECT_EQ(Record().Byte(rec::kBaudCode), 0xFE);
  EXPECT_EQ(Record().Byte(rec::kDataBits), 8);
  EXPECT_EQ(Record().Byte(rec::kParity), 0);
  EXPECT_EQ(Record().Byte(rec::kStopBits), 1);
  EXPECT_EQ(Record().Byte(rec::kFlowControl), 0);
}

TEST_F(PagesTest, SerialLoadShowsNumbersAndHex) {
  // 300 is more than the page accepts but fits the stored word, so it tests loading and storing
  // apart.
  Record().SetWord(rec::kRxSize, 300);
  Record().SetByte(rec::kRxChar, 0x0a);
  Record().SetTriggerCode({0x00, 0xab, 0x7f});
  Reload();
  EXPECT_EQ(TextOf(host_->serial, IDC_SER_SIZE), L"300");
  EXPECT_EQ(TextOf(host_->serial, IDC_SER_CHAR), L"0A");
  EXPECT_EQ(TextOf(host_->serial, IDC_SER_TRIGGER_1), L"AB");
  EXPECT_EQ(TextOf(host_->serial, IDC_SER_TIME), L"50");
  EXPECT_FALSE(Checked(host_->serial, IDC_SER_DEBUG_MODE));  // debugModeOff = 1
  MessageBoxObserver boxes;
  // Loading showed 300 without complaint, yet the unedited field is checked on storing and
  // refused, as its limit is 255.
  EXPECT_FALSE(host_->serial.StoreSettings(entry_, true));
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, Msg(L"シリアル設定", L"－「受信データサイズ」 の指定が無効または範囲外です。"));
}

// The limits differ by field: the time may use the full 65535, the size ends at 255, and the
// character has to fit one byte in hexadecimal. Text that is not hexadecimal and a value too large
// get different messages.
TEST_F(PagesTest, SerialFieldChecks) {
  struct Case {
    int id;
    const wchar_t* text;
    const wchar_t* message;  // nullptr: accepted
  };
  const Case cases[] = {
      {IDC_SER_TIME, L"0", nullptr},
      {IDC_SER_TIME, L"65536", L"－「時間」（ミリ秒）の指定が無効または範囲外です。"},
      {IDC_SER_SIZE, L"255", nullptr},
      {IDC_SER_SIZE, L"256", L"－「受信データサイズ」 の指定が無効または範囲外です。"},
      {IDC_SER_CHAR, L"0f", nullptr},
      {IDC_SER_CHAR, L"", nullptr},
      {IDC_SER_CHAR, L"G1", L"－「受信キャラクター」（16進数）の指定が不正です。"},
      {IDC_SER_CHAR, L"100", L"－「受信キャラクター」（16進数）の指定が無効または範囲外です。"},
  };
  for (const Case& c : cases) {
    // Reloading puts stored values back into the controls, so the bad text of one pass cannot stop
    // the next one at the wrong field.
    Reload();
    MessageBoxObserver boxes;
    Type(host_->serial, c.id, c.text);
    EXPECT_EQ(host_->serial.StoreSettings(entry_, true), c.message == nullptr) << c.text;
    if (c.message) {
      ASSERT_EQ(boxes.boxes().size(), 1u) << c.text;
      EXPECT_EQ(boxes.boxes()[0].text, Msg(L"シリアル設定", c.message));
      EXPECT_EQ(::GetFocus(), host_->serial.Item(c.id));
    } else {
      EXPECT_TRUE(boxes.boxes().empty()) << c.text;
    }
  }
  // The accepted values of the last passes.
  Type(host_->serial, IDC_SER_SIZE, L"255");
  Type(host_->serial, IDC_SER_CHAR, L"");
  ASSERT_TRUE(host_->serial.StoreSettings(entry_, false));
  // The word is looked at byte by byte to fix its order: 255 is 0x00FF and is stored with the high
  // byte first.
  EXPECT_EQ(Record().data()[37], 0x00);
  EXPECT_EQ(Record().data()[38], 0xFF);
  // An empty character field is not an error and is stored as 0x00.
  EXPECT_EQ(Record().Byte(rec::kRxChar), 0x00);
}

TEST_F(PagesTest, SerialHiddenSettings) {
  Click(host_->serial, IDC_SER_DEBUG_MODE);
  Click(host_->serial, IDC_SER_CONFIG_MODE);
  // "zz" is not hexadecimal and would stop the store if it were read, so the success below shows
  // that it was not.
  Type(host_->serial, IDC_SER_TRIGGER_0, L"zz");
  auto before = RecordOf(entry_);
  ASSERT_TRUE(host_->serial.StoreSettings(entry_, true));  // hidden: not read at all
  EXPECT_EQ(RecordOf(entry_), before);

  // Showing the settings does not reset the controls: the two boxes clicked above are still
  // changed, and the next store writes them.
  host_->SetHiddenShown(true);
  EXPECT_TRUE(Visible(host_->serial, IDC_SER_TRIGGER_0));
  MessageBoxObserver boxes;
  Type(host_->serial, IDC_SER_TRIGGER_0, L"01");
  Type(host_->serial, IDC_SER_TRIGGER_1, L"02");
  Type(host_->serial, IDC_SER_TRIGGER_2, L"100");
  EXPECT_FALSE(host_->serial.StoreSettings(entry_, true));
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, Msg(L"シリアル設定", L"－「トリガーコード」（16進数）の指定が無効または範囲外です。"));
  // The three codes are read and written in turn. 01 and 02 are in the record when 100 is refused,
  // and the third byte keeps the sample's 0x2B.
  EXPECT_EQ(Record().TriggerCode(), (std::array<std::uint8_t, 3>{0x01, 0x02, 0x2B}));
  EXPECT_EQ(Record().Byte(rec::kDebugModeOff), 0);
  EXPECT_EQ(Record().Byte(rec::kSerialConfigMode), 1);

  Click(host_->serial, IDC_SER_DEBUG_MODE);  // cleared again
  Type(host_->serial, IDC_SER_TRIGGER_2, L"g");
  boxes.Clear();
  EXPECT_FALSE(host_->serial.StoreSettings(entry_, true));
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, Msg(L"シリアル設定", L"－「トリガーコード」（16進数）の指定が不正です。"));
  // The debug setting is written ahead of the trigger codes, so it changes back to 1 although this
  // store fails too.
  EXPECT_EQ(Record().Byte(rec::kDebugModeOff), 1);
}

// ---- Option page --------------------------------------------------------

TEST_F(PagesTest, SearchPasswordRules) {
  struct Case {
    const wchar_t* text;
    const char* stored;  // nullptr: refused
  };
  const Case cases[] = {{L" ", "        "},      {L"        ", "        "}, {L" ab", nullptr},
                        {L"ab  ", "ab      "},   {L"abcdefgh", "abcdefgh"},  {L"", "        "},
                        {L"a b", "a b     "}};
  for (const Case& c : cases) {
    MessageBoxObserver boxes;
    Type(host_->option, IDC_OPT_SEARCH_PW, c.text);
    EXPECT_EQ(host_->option.StoreSettings(entry_, true), c.stored != nullptr) << c.text;
    if (c.stored) {
      // The raw text is compared so that the padding spaces are checked along with the password.
      EXPECT_EQ(Record().RawText(rec::kSearchPassword), c.stored);
    } else {
      ASSERT_EQ(boxes.boxes().size(), 1u);
      EXPECT_EQ(boxes.boxes()[0].text,
                Msg(L"オプション設定", L"－「検索パスワード」の一文字目をスペースとすることはできません。\n"
                                       L"（スペースのみであれば問題ありません）"));
      EXPECT_EQ(::GetFocus(), host_->option.Item(IDC_OPT_SEARCH_PW));
    }
  }
}

TEST_F(PagesTest, StoredPasswordsWithSpacesAndNulBytes) {
  std::uint8_t* search = Record().data() + rec::kSearchPassword.offset;
  // The bytes mix characters with some that cannot be shown. On the page 0 and 0x7F turn into
  // spaces between x and y, and what follows y, ending in spaces only, is dropped, which gives " x
  // y".
  const std::uint8_t bytes[8] = {' ', 'x', 0, 0x7F, 'y', 0x80, ' ', 0x1F};
  std::copy(bytes, bytes + 8, search);
  // The length is given because the bytes contain a zero, where a plain conversion would stop.
  const std::string unitBytes(reinterpret_cast<const char*>(bytes), 8);
  Reload();
  EXPECT_EQ(TextOf(host_->option, IDC_OPT_SEARCH_PW), L" x  y");
  EXPECT_EQ(Record().RawText(rec::kSearchPassword), unitBytes);
  // Not edited: it goes back as the unit sent it, not judged by the rules
  // for a password typed in (a leading space is refused only then).
  EXPECT_TRUE(host_->option.StoreSettings(entry_, false));
  EXPECT_EQ(Record().RawText(rec::kSearchPassword), unitBytes);
  // Typing marks the field as edited, and from then on the rule about a leading space applies to
  // it.
  Type(host_->option, IDC_OPT_SEARCH_PW, L" abc");
  EXPECT_FALSE(host_->option.StoreSettings(entry_, false));  // typed with a leading space: refused
}

TEST_F(PagesTest, OptionTimers) {
  for (int id : {IDC_OPT_DISCONNECT, IDC_OPT_KEEPALIVE}) {
    MessageBoxObserver boxes;
    Type(host_->option, id, L"65536");
    EXPECT_FALSE(host_->option.StoreSettings(entry_, true));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text,
              Msg(L"オプション設定", id == IDC_OPT_DISCONNECT
                                         ? L"－「切断までの時間」（秒）の指定が無効または範囲外です。"
                                         : L"－「keep-alive 送信間隔」（秒）の指定が無効または範囲外です。"));
    // A valid value is put back before the next pass; otherwise the disconnect time, still at
    // 65536, would be refused again before the keep-alive interval was reached.
    Type(host_->option, id, L"65535");
  }
  ASSERT_TRUE(host_->option.StoreSettings(entry_, true));
  EXPECT_EQ(Record().Word(rec::kDisconnectTime), 65535);
  EXPECT_EQ(Record().Word(rec::kKeepAliveInterval), 65535);
}

// Three conditions are met one after another: the hidden settings shown, the option page in front
// and the box enabled. While one is missing, storing succeeds but leaves both the tick and the
// password in the record as they were.
TEST_F(PagesTest, ConnectionPasswordOnlyWhileItsBoxIsOnScreen) {
  Type(host_->option, IDC_OPT_CONNECT_PW, L"other");
  Click(host_->option, IDC_OPT_CONNECT_PW_ENABLED);  // cleared
  host_->ShowPage(2);
  auto before = RecordOf(entry_);
  ASSERT_TRUE(host_->option.StoreSettings(entry_, false));  // hidden settings not shown
  EXPECT_EQ(RecordOf(entry_), before);

  host_->SetHiddenShown(true);
  host_->ShowPage(0);  // shown, but another tab is in front
  ASSERT_TRUE(host_->option.StoreSettings(entry_, false));
  EXPECT_EQ(RecordOf(entry_), before);

  host_->ShowPage(2);
  ASSERT_TRUE(host_->option.StoreSettings(entry_, false));
  EXPECT_EQ(Record().Byte(rec::kConnectPasswordEnabled), 0);
  // With the box cleared only the tick is written: "other" stays in the control and the record
  // keeps its old password.
  EXPECT_EQ(Record().RawText(rec::kConnectPassword), "secret  ");

  Click(host_->option, IDC_OPT_CONNECT_PW_ENABLED);  // ticked
  // Ticking the box moves the focus to the password, ready for typing.
  EXPECT_EQ(::GetFocus(), host_->option.Item(IDC_OPT_CONNECT_PW));
  Type(host_->option, IDC_OPT_CONNECT_PW, L" x");
  MessageBoxObserver boxes;
  EXPECT_FALSE(host_->option.StoreSettings(entry_, true));
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, Msg(L"オプション設定", L"－「接続時パスワード」の一文字目をスペースとすることはできません。\n"
                                                          L"（スペースのみであれば問題ありません）"));
  // The tick is written before the password is read, so it stays on although the password was
  // refused.
  EXPECT_EQ(Record().Byte(rec::kConnectPasswordEnabled), 1);

  Click(host_->network, IDC_NET_TCP_CLIENT);  // box disabled: nothing of it is written
  // The page writes 0 or 1 for this box, so a 7 still there after the store shows that the byte
  // was not touched.
  Record().SetByte(rec::kConnectPasswordEnabled, 7);
  ASSERT_TRUE(host_->option.StoreSettings(entry_, false));
  EXPECT_EQ(Record().Byte(rec::kConnectPasswordEnabled), 7);
}

TEST_F(PagesTest, ShowCharactersTogglesTheMask) {
  const ui::Edit edit(host_->option.hwnd(), IDC_OPT_SEARCH_PW);
  const wchar_t mask = edit.PasswordChar();
  // The test needs a mask to begin with; without one the first click would seem to work whatever
  // it did.
  ASSERT_NE(mask, 0);
  Click(host_->option, IDC_OPT_SEARCH_PW_SHOW);
  // A password character of 0 makes the edit show its text as typed.
  EXPECT_EQ(edit.PasswordChar(), 0);
  Click(host_->option, IDC_OPT_SEARCH_PW_SHOW);
  // Hiding the text again has to bring back the same mask character, not just any.
  EXPECT_EQ(edit.PasswordChar(), mask);
}

}  // namespace
