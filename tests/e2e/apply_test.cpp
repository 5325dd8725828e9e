// The apply-settings command against simulated units: values edited on each
// page reach the unit, an invalid value sends nothing, a unit that does not
// answer keeps the edits, and a dropped edit never leaves its address behind.
#include "tests/support/win/main_window_session.h"

#include "pages/settings_page.h"
#include "protocol/device_table.h"
#include "tests/support/record_bytes.h"
#include "tests/support/win/window_capture.h"

using namespace e2e;

namespace {

const char* kMac = "02:48:52:00:00:01";
const char* kMac2 = "02:48:52:00:00:02";

const ui::Ipv4Bytes kTypedAddress{10, 99, 99, 99};

}  // namespace

TEST_F(MainWindowTest, EditsOnEveryPageReachTheUnitAndThePagesShowItsAnswer) {
  // A unit that takes the edits answers with them; one that keeps its
  // settings answers with its old values, and the pages show those.
  for (const bool keeps : {false, true}) {
    SCOPED_TRACE(keeps ? "a unit that keeps its settings" : "a unit that takes the edits");
    ASSERT_TRUE(netA.SetUnits({})) << netA.LastError();  // from its factory record
    ASSERT_TRUE(netA.SetUnits({{.mac = kMac, .ip = netA.UnitIp(0), .keepSettings = keeps}})) << netA.LastError();
    ASSERT_TRUE(netB.SetUnits({})) << netB.LastError();
    const auto factory = netA.Record(kMac);
    const int port = keeps ? RecordWord(factory, rec::kLocalPort) : 4321;
    const int rxTime = keeps ? RecordWord(factory, rec::kRxTime) : 250;
    const int disconnect = keeps ? RecordWord(factory, rec::kDisconnectTime) : 77;
    // The unit's own values differ from the edits.
    ASSERT_NE(RecordWord(factory, rec::kLocalPort), 4321);
    ASSERT_NE(RecordWord(factory, rec::kRxTime), 250);
    ASSERT_NE(RecordWord(factory, rec::kDisconnectTime), 77);
    RunMainWindow([&](const MainWindowView& view) {
      ASSERT_TRUE(view.Search(L""));
      ASSERT_EQ(view.RowCount(), 1);
      // Typed in hex: only pages loaded again from the record show them in
      // decimal, so the texts below prove the reload, not the typing.
      gui::TypeText(view.Page(0), IDC_NET_LOCAL_PORT, L"0x10E1");
      gui::TypeText(view.Page(1), IDC_SER_TIME, L"0xFA");
      gui::TypeText(view.Page(2), IDC_OPT_DISCONNECT, L"0x4D");
      gui::Click(view.window, IDC_MAIN_APPLY);
      // A unit that keeps its settings is named, with what was sent and what it holds.
      EXPECT_EQ(view.AnswerBox(IDOK),
                keeps ? L"LN48R は次の設定を受け付けず、以前の値のままです（送信した値 → 現在の値）。\n\n"
                        L"localPort: 4321 → " + std::to_wstring(port) + L"\nrxTime: 250 → " + std::to_wstring(rxTime) +
                        L"\ndisconnectTime: 77 → " + std::to_wstring(disconnect) + L"\n"
                      : std::wstring(L"設定情報を LN48R に書き込みました。"));
      const auto record = netA.Record(kMac);
      EXPECT_EQ(RecordWord(record, rec::kLocalPort), port);
      EXPECT_EQ(RecordWord(record, rec::kRxTime), rxTime);
      EXPECT_EQ(RecordWord(record, rec::kDisconnectTime), disconnect);
      // After the pause the pages are loaded again from the unit's answer.
      EXPECT_TRUE(gui::WaitUntil([&] { return gui::ItemText(view.Page(1), IDC_SER_TIME) == std::to_wstring(rxTime); }))
          << gui::ItemText(view.Page(1), IDC_SER_TIME);
      EXPECT_EQ(gui::ItemText(view.Page(0), IDC_NET_LOCAL_PORT), std::to_wstring(port));
      EXPECT_EQ(gui::ItemText(view.Page(2), IDC_OPT_DISCONNECT), std::to_wstring(disconnect));
    });
  }
}

TEST_F(MainWindowTest, InvalidSerialValueBringsItsTabSendsNothingAndRestoresTheAddress) {
  ASSERT_TRUE(netA.SetUnits({{.mac = kMac, .ip = netA.UnitIp(0)}})) << netA.LastError();
  ASSERT_TRUE(netB.SetUnits({})) << netB.LastError();
  RunMainWindow([&](const MainWindowView& view) {
    ASSERT_TRUE(view.Search(L""));
    ASSERT_EQ(view.RowCount(), 1);
    const DeviceEntry& entry = g_DeviceTable.Units()[0];
    const Ipv4 unitIpBefore = entry.unitIp;
    const ln48r::test::Bytes recordBefore = ln48r::test::RecordOf(entry);
    const std::size_t mark = netA.Mark();

    // A new address and port on the network page, a bad value on the serial page.
    ui::IpAddress(view.Page(0), IDC_NET_LOCAL_IP).Set(kTypedAddress);
    gui::TypeText(view.Page(0), IDC_NET_LOCAL_PORT, L"4321");
    gui::TypeText(view.Page(1), IDC_SER_CHAR, L"ZZ");
    gui::Click(view.window, IDC_MAIN_APPLY);
    EXPECT_EQ(view.AnswerBox(IDOK), L"[シリアル設定]－「受信キャラクター」（16進数）の指定が不正です。");
    EXPECT_TRUE(gui::WaitUntil([&] { return view.Tab() == 1; }));
    ln48r::test::CaptureIfAsked(view.window, L"main-window-serial-page-refused");
    EXPECT_TRUE(::IsWindowVisible(view.Page(1)));
    EXPECT_FALSE(::IsWindowVisible(view.Page(0)));
    // Once the window has handled the refusal, no write is under way.
    ASSERT_TRUE(gui::Flush());
    EXPECT_EQ(gui::FindDialogWithItem(view.ui, IDC_PROCESS_HEADLINE), nullptr);
    ASSERT_TRUE(netA.Barrier()) << netA.LastError();
    EXPECT_TRUE(netA.Received("SETS", mark).empty());
    // The record and the unit's address are as before the command.
    EXPECT_EQ(ln48r::test::RecordOf(entry), recordBefore);
    EXPECT_EQ(entry.unitIp, unitIpBefore);
  });
}

TEST_F(MainWindowTest, UnitThatDoesNotAnswerGetsMessage131AndTheEditsStay) {
  ASSERT_TRUE(netA.SetUnits({{.mac = kMac, .ip = netA.UnitIp(0), .fault = "silent", .faultOn = {"SETS"}}}))
      << netA.LastError();
  ASSERT_TRUE(netB.SetUnits({})) << netB.LastError();
  RunMainWindow([&](const MainWindowView& view) {
    ASSERT_TRUE(view.Search(L""));
    ASSERT_EQ(view.RowCount(), 1);
    const std::size_t mark = netA.Mark();
    gui::TypeText(view.Page(0), IDC_NET_LOCAL_PORT, L"4321");
    gui::Click(view.window, IDC_MAIN_APPLY);
    EXPECT_EQ(view.AnswerBox(IDOK), L"設定情報の送信に失敗しました。");
    ASSERT_TRUE(netA.Barrier()) << netA.LastError();
    EXPECT_EQ(netA.Received("SETS", mark).size(), 1u);
    EXPECT_TRUE(gui::WaitUntil([&] { return gui::ItemText(view.Page(0), IDC_NET_LOCAL_PORT) == L"4321"; }));
    const DeviceEntry& entry = g_DeviceTable.Units()[0];
    EXPECT_EQ(entry.Config().Word(rec::kLocalPort), 4321);
    // The failed values are the entry's now: closing asks nothing.
    ::PostMessageW(view.window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(view.window); }));
    EXPECT_EQ(gui::FindMessageBox(view.ui), nullptr);
  });
}

TEST_F(MainWindowTest, ChangeTestLeavesTheUnitAddressAsItWas) {
  ASSERT_TRUE(netA.SetUnits({{.mac = kMac, .ip = netA.UnitIp(0)}, {.mac = kMac2, .ip = netA.UnitIp(1)}}))
      << netA.LastError();
  ASSERT_TRUE(netB.SetUnits({})) << netB.LastError();
  RunMainWindow([&](const MainWindowView& view) {
    ASSERT_TRUE(view.Search(L""));
    ASSERT_EQ(view.RowCount(), 2);
    const DeviceEntry& entry = g_DeviceTable.Units()[0];
    const Ipv4 unitIpBefore = entry.unitIp;
    ui::IpAddress(view.Page(0), IDC_NET_LOCAL_IP).Set(kTypedAddress);
    // Leaving the unit runs the change test; Yes drops the edit.
    view.ClickRow(1);
    const std::wstring question = view.AnswerBox(IDYES);
    EXPECT_NE(question.find(L"（No.1）の情報は変更されています"), std::wstring::npos) << question;
    EXPECT_TRUE(gui::WaitUntil([&] { return view.dialog->SelectedPosition() == 1; }));
    EXPECT_EQ(entry.unitIp, unitIpBefore);
  });
}

// A unit whose text fields hold bytes a page cannot show (NUL padding, a
// control character, DEL): a write of another field sends them back exactly
// as the unit sent them, whether or not the hidden settings are on the
// pages (where an untouched text would be stored).
TEST_F(MainWindowTest, UntouchedTextFieldsGoBackByteForByte) {
  const std::string domain = "example.com" + std::string(21, '\0');
  const std::string connect("a\x01" "bc\x7F\0\0\0", 8);
  const struct {
    const char* mac;
    bool hiddenShown;
  } cases[] = {{kMac, false}, {kMac2, true}};
  struct HiddenSettingsReset {
    ~HiddenSettingsReset() { g_ShowHiddenSettings = 0; }
  } reset;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hiddenShown ? "hidden settings shown" : "hidden settings hidden");
    g_ShowHiddenSettings = c.hiddenShown ? 1 : 0;
    ASSERT_TRUE(netA.SetUnits({{.mac = c.mac,
                                .ip = netA.UnitIp(0),
                                .fields = {{"domainName", domain},
                                           {"connectPassword", connect},
                                           {"connectPasswordEnabled", "1"}}}}))
        << netA.LastError();
    ASSERT_TRUE(netB.SetUnits({})) << netB.LastError();
    RunMainWindow([&](const MainWindowView& view) {
      ASSERT_TRUE(view.Search(L""));
      ASSERT_EQ(view.RowCount(), 1);
      // The page shows the printable form.
      EXPECT_EQ(gui::ItemText(view.Page(2), IDC_OPT_CONNECT_PW), L"a bc");
      gui::TypeText(view.Page(0), IDC_NET_LOCAL_PORT, L"4321");
      gui::Click(view.window, IDC_MAIN_APPLY);
      EXPECT_EQ(view.AnswerBox(IDOK), L"設定情報を LN48R に書き込みました。");
      const ln48r::test::Bytes record = netA.Record(c.mac);
      ASSERT_GE(record.size(), rec::kRecordSize);
      EXPECT_EQ(RecordWord(record, rec::kLocalPort), 4321);
      const auto text = [&](const rec::Field& f) {
        return std::string(record.begin() + f.offset, record.begin() + f.offset + f.width);
      };
      EXPECT_EQ(text(rec::kDomainName), domain);
      EXPECT_EQ(text(rec::kConnectPassword), connect);
    });
  }
}

// A unit that answers a write with its old record: not written; the box
// names what it kept (sent → now) and the pages show what it holds.
TEST_F(MainWindowTest, AUnitThatKeepsItsSettingsIsNamedNotReportedWritten) {
  ASSERT_TRUE(netA.SetUnits({{.mac = kMac, .ip = netA.UnitIp(0), .keepSettings = true}})) << netA.LastError();
  ASSERT_TRUE(netB.SetUnits({})) << netB.LastError();
  RunMainWindow([&](const MainWindowView& view) {
    ASSERT_TRUE(view.Search(L""));
    ASSERT_EQ(view.RowCount(), 1);
    gui::TypeText(view.Page(0), IDC_NET_LOCAL_PORT, L"4321");
    gui::Click(view.window, IDC_MAIN_APPLY);
    EXPECT_EQ(view.AnswerBox(IDOK),
              L"LN48R は次の設定を受け付けず、以前の値のままです（送信した値 → 現在の値）。\n\n"
              L"localPort: 4321 → 10001\n");
    EXPECT_TRUE(gui::WaitUntil([&] { return gui::ItemText(view.Page(0), IDC_NET_LOCAL_PORT) == L"10001"; }));
    EXPECT_EQ(RecordWord(netA.Record(kMac), rec::kLocalPort), 10001);
  });
}

// Escape while the unit's answer is awaited: the unit may have taken the
// change (here it does, its answer only comes late), so the tool says so.
TEST_F(MainWindowTest, AStopDuringAWriteSaysTheUnitMayHaveTakenIt) {
  ASSERT_TRUE(netA.SetUnits({{.mac = kMac, .ip = netA.UnitIp(0), .delayMs = 3000}}))
      << netA.LastError();
  ASSERT_TRUE(netB.SetUnits({})) << netB.LastError();
  RunMainWindow([&](const MainWindowView& view) {
    ASSERT_TRUE(view.Search(L""));
    ASSERT_EQ(view.RowCount(), 1);
    const std::size_t mark = netA.Mark();
    gui::TypeText(view.Page(0), IDC_NET_LOCAL_PORT, L"4321");
    gui::Click(view.window, IDC_MAIN_APPLY);
    ASSERT_TRUE(SimNetwork::WaitUntil([&] { return !netA.Received("SETS", mark).empty(); })) << "no write was sent";
    const HWND progress = gui::WaitForDialogWithItem(view.ui, IDC_PROCESS_HEADLINE);
    ASSERT_NE(progress, nullptr);
    ::PostMessageW(progress, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(view.AnswerBox(IDOK),
              L"設定情報の書き込みを中断しました。\nLN48R はすでに新しい設定を受け付けている可能性があります。\n"
              L"［LN48Rの検索］を行って確認してください。");
    EXPECT_TRUE(SimNetwork::WaitUntil([&] { return RecordWord(netA.Record(kMac), rec::kLocalPort) == 4321; }));
  });
}
