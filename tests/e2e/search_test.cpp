// Search from the main window against simulated units: the list, the shown
// unit, the password dialog's cancel, nothing answering, Escape, and where
// the keyboard is once a unit is shown.
#include "tests/support/win/main_window_session.h"

#include <algorithm>
#include <map>

#include "protocol/device_table.h"
#include "tests/support/trace_capture.h"
#include "tests/support/win/window_capture.h"

using namespace e2e;

namespace {

const char* kMacA1 = "02:48:52:00:00:01";
const char* kMacA2 = "02:48:52:00:00:02";
const char* kMacB1 = "02:48:52:00:00:03";

}  // namespace

TEST_F(MainWindowTest, SearchListsTheUnitsWithThatPasswordAndShowsUnitOne) {
  ASSERT_TRUE(netA.SetUnits({{.mac = kMacA1, .ip = netA.UnitIp(0), .password = "alpha1", .fwMajor = 1, .fwMinor = 3},
                             {.mac = kMacA2, .ip = netA.UnitIp(1), .password = "other"}}))
      << netA.LastError();
  ASSERT_TRUE(netB.SetUnits({{.mac = kMacB1, .ip = netB.UnitIp(0), .password = "alpha1", .fwMajor = 2, .fwMinor = 0}}))
      << netB.LastError();

  RunMainWindow([&](const MainWindowView& view) {
    ASSERT_TRUE(view.Search(L"alpha1"));
    ASSERT_EQ(view.RowCount(), 2);
    ln48r::test::CaptureIfAsked(view.window, L"main-window-units-found");
    std::set<std::wstring> macs{view.Cell(0, 1), view.Cell(1, 1)};
    EXPECT_EQ(macs, (std::set<std::wstring>{L"02:48:52:00:00:01", L"02:48:52:00:00:03"}));
    EXPECT_EQ(view.Cell(0, 0), L"1");
    EXPECT_EQ(view.Cell(1, 0), L"2");
    EXPECT_EQ(view.SelectedRow(), 0);
    EXPECT_EQ(view.dialog->SelectedPosition(), 0);
    EXPECT_EQ(gui::ItemText(view.window, IDC_MAIN_SELECTION_LABEL), L"選択 No. 1");
    const bool firstIsA = view.Cell(0, 1) == L"02:48:52:00:00:01";
    EXPECT_EQ(gui::ItemText(view.window, IDC_MAIN_VERSION), firstIsA ? L"1.3" : L"2.0");
    EXPECT_TRUE(gui::IsEnabled(view.window, IDC_MAIN_APPLY));
    EXPECT_TRUE(gui::IsEnabled(view.window, IDC_MAIN_FIRMWARE));
    EXPECT_TRUE(gui::IsEnabled(view.window, IDC_MAIN_UNIT_LIST));
    // The factory reset item follows the shown unit's firmware (1.4 or later).
    const UINT resetState = ::GetMenuState(::GetSystemMenu(view.window, FALSE), IDM_FACTORY_RESET, MF_BYCOMMAND);
    EXPECT_EQ((resetState & MF_GRAYED) != 0, firstIsA);
    // The pages show the unit's record: its own address on the network page.
    const DeviceEntry& shown = g_DeviceTable.Units()[0];
    EXPECT_EQ(shown.unitIp, (ui::IpAddress(view.Page(0), IDC_NET_LOCAL_IP).Get()));
    // The password went out blank-padded to eight bytes.
    const auto fond = netA.Received("FOND");
    ASSERT_FALSE(fond.empty());
    EXPECT_EQ(std::string(fond[0].bytes.begin() + 4, fond[0].bytes.end()), "alpha1  ");

    // A second search asks again; cancelling it leaves everything as it was.
    gui::Click(view.window, IDC_MAIN_SEARCH);
    const HWND asking = gui::WaitForDialogWithItem(view.ui, IDC_PASSWORD_EDIT);
    ASSERT_NE(asking, nullptr);
    gui::Click(asking, IDCANCEL);
    EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(asking); }));
    ASSERT_TRUE(gui::Flush());  // the command has returned
    EXPECT_EQ(view.RowCount(), 2);
    EXPECT_EQ(view.SelectedRow(), 0);
    EXPECT_EQ(g_DeviceTable.Count(), 2);
    EXPECT_TRUE(gui::IsEnabled(view.window, IDC_MAIN_APPLY));
    EXPECT_TRUE(view.dialog->LastSearchPassword().empty());
  });
}

TEST_F(MainWindowTest, NothingAnsweringShowsTheMessageAndTheNoUnitState) {
  ASSERT_TRUE(netA.SetUnits({{.mac = kMacA1, .ip = netA.UnitIp(0), .password = "secret"}})) << netA.LastError();
  ASSERT_TRUE(netB.SetUnits({})) << netB.LastError();
  RunMainWindow([&](const MainWindowView& view) {
    gui::Click(view.window, IDC_MAIN_SEARCH);
    const HWND asking = gui::WaitForDialogWithItem(view.ui, IDC_PASSWORD_EDIT);
    ASSERT_NE(asking, nullptr);
    gui::TypeText(asking, IDC_PASSWORD_EDIT, L"wrong");
    gui::Click(asking, IDOK);
    EXPECT_EQ(view.AnswerBox(IDOK, 120000), L"デバイスは見つかりません");
    EXPECT_EQ(view.RowCount(), 0);
    ln48r::test::CaptureIfAsked(view.window, L"main-window-no-unit");
    EXPECT_FALSE(gui::IsEnabled(view.window, IDC_MAIN_UNIT_LIST));
    EXPECT_FALSE(gui::IsEnabled(view.window, IDC_MAIN_APPLY));
    EXPECT_FALSE(gui::IsEnabled(view.window, IDC_MAIN_FIRMWARE));
    EXPECT_FALSE(gui::IsShown(view.window, IDC_MAIN_SELECTION_LABEL));
    EXPECT_EQ(gui::ItemText(view.window, IDC_MAIN_VERSION), L"");
    EXPECT_FALSE(gui::IsEnabled(view.Page(0), IDC_NET_LOCAL_PORT));
  });
}

TEST_F(MainWindowTest, EscapeDuringASearchStopsItAndKeepsTheUnitsFound) {
  ASSERT_TRUE(netA.SetUnits({{.mac = kMacA1, .ip = netA.UnitIp(0)}})) << netA.LastError();
  ASSERT_TRUE(netB.SetUnits({{.mac = kMacB1, .ip = netB.UnitIp(0)}})) << netB.LastError();
  // The search's own trace says when it has taken a unit and what it sent.
  const TraceCapture trace;
  const auto sent = [] { return TraceCapture::Count({L"SEARCH CMD", L"sendto()"}); };
  RunMainWindow([&](const MainWindowView& view) {
    gui::Click(view.window, IDC_MAIN_SEARCH);
    const HWND asking = gui::WaitForDialogWithItem(view.ui, IDC_PASSWORD_EDIT);
    ASSERT_NE(asking, nullptr);
    gui::Click(asking, IDOK);  // empty password: eight blanks
    const HWND progress = gui::WaitForDialogWithItem(view.ui, IDC_PROCESS_HEADLINE);
    ASSERT_NE(progress, nullptr);
    // Once the search has taken a unit, the user presses Escape.
    ASSERT_TRUE(gui::WaitUntil([&] { return TraceCapture::Count({L"+[0]---"}) >= 1; }));
    const int sentBeforeStop = sent();
    gui::PressKey(progress, VK_ESCAPE);
    // The sims' markers, sent once the key was pressed, part what they had
    // before the stop from what came after it.
    ASSERT_TRUE(netA.Barrier() && netB.Barrier()) << netA.LastError() << netB.LastError();
    const long long stoppedA = netA.Received("MARK").back().atUs, stoppedB = netB.Received("MARK").back().atUs;
    // The dialog closes when the search has ended, so its trace is complete.
    EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(progress); }));
    // At most the request already on its way when the key came: not the
    // rest of the scan (five per network), and the unit found is listed and shown.
    EXPECT_LE(sent() - sentBeforeStop, 1);
    ASSERT_TRUE(netA.Barrier() && netB.Barrier()) << netA.LastError() << netB.LastError();
    const auto fondAfter = [](const SimNetwork& net, long long since) {
      const auto fond = net.Received("FOND");
      return std::count_if(fond.begin(), fond.end(), [&](const auto& d) { return d.atUs > since; });
    };
    EXPECT_LE(fondAfter(netA, stoppedA) + fondAfter(netB, stoppedB), 1);
    ASSERT_GE(view.RowCount(), 1);
    bool listed = false;
    for (int row = 0; row < view.RowCount(); ++row) listed |= view.Cell(row, 1) == L"02:48:52:00:00:01";
    EXPECT_TRUE(listed);
    EXPECT_EQ(view.SelectedRow(), 0);
  });
}

namespace {

HWND FocusOf(DWORD thread) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return ::GetGUIThreadInfo(thread, &info) ? info.hwndFocus : nullptr;
}

// Brings a tab to the front as a click on it would.
void ChooseTab(const MainWindowView& view, int tab) {
  const HWND tabs = ::GetDlgItem(view.window, IDC_MAIN_TABS);
  ::SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
  NMHDR change{tabs, IDC_MAIN_TABS, TCN_SELCHANGE};
  ::SendMessageW(view.window, WM_NOTIFY, IDC_MAIN_TABS, reinterpret_cast<LPARAM>(&change));
}

}  // namespace

TEST_F(MainWindowTest, ShownUnitWithConnectionPasswordLeavesTheKeyboardWhereTheUserSeesIt) {
  const std::map<std::string, std::string> fields = {
      {"opMode", "2"}, {"connectPasswordEnabled", "1"}, {"connectPassword", "secret"}};
  ASSERT_TRUE(netA.SetUnits({{.mac = kMacA1, .ip = netA.UnitIp(0), .fields = fields},
                             {.mac = kMacA2, .ip = netA.UnitIp(1), .fields = fields}}))
      << netA.LastError();
  ASSERT_TRUE(netB.SetUnits({})) << netB.LastError();
  g_MaskSetting = true;
  struct HiddenSettingsReset {
    ~HiddenSettingsReset() { g_ShowHiddenSettings = 0; }
  } reset;

  RunMainWindow([&](const MainWindowView& view) {
    const HWND connect = ::GetDlgItem(view.Page(2), IDC_OPT_CONNECT_PW);
    // Keys go where the keyboard focus is: characters, then Enter, which
    // runs the search (the password dialog comes) unless a page holds it.
    const auto typingStaysOutAndEnterSearches = [&](const char* when) {
      SCOPED_TRACE(when);
      ASSERT_TRUE(gui::Flush());
      const HWND focus = FocusOf(view.ui);
      ASSERT_NE(focus, nullptr);
      EXPECT_NE(focus, connect);
      ::PostMessageW(focus, WM_CHAR, L'z', 1);
      ASSERT_TRUE(gui::Flush());
      EXPECT_EQ(gui::Text(connect), L"secret");
      gui::PressKey(focus, VK_RETURN);
      const HWND asking = gui::WaitForDialogWithItem(view.ui, IDC_PASSWORD_EDIT);
      ASSERT_NE(asking, nullptr) << "Enter did not search";
      gui::Click(asking, IDCANCEL);
      EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(asking); }));
      ASSERT_TRUE(gui::Flush());
    };

    // Hidden settings not shown: the field and its page are out of sight.
    ASSERT_TRUE(view.Search(L""));
    ASSERT_EQ(view.RowCount(), 2);
    ASSERT_EQ(view.Tab(), 0);
    typingStaysOutAndEnterSearches("hidden settings not shown");

    // Hidden settings shown, but the network page is in front.
    for (int click = 0; click < 6; ++click) ::PostMessageW(view.window, WM_RBUTTONDBLCLK, 0, MAKELPARAM(4, 4));
    ASSERT_TRUE(gui::Flush());
    ASSERT_EQ(g_ShowHiddenSettings, 1);
    view.ClickRow(1);
    ASSERT_TRUE(gui::WaitUntil([&] { return view.dialog->SelectedPosition() == 1; }));
    typingStaysOutAndEnterSearches("option page behind the network page");

    // With the option page in front the field is seen and takes the focus.
    ChooseTab(view, 2);
    view.ClickRow(0);
    ASSERT_TRUE(gui::WaitUntil([&] { return view.dialog->SelectedPosition() == 0; }));
    ASSERT_TRUE(gui::Flush());
    EXPECT_EQ(FocusOf(view.ui), connect);
  });
}

// 17 units on one network and, on the other, a unit with the MAC of one of
// them: the list keeps its 16 rows, and once after the search the tool says
// how many answered, that a MAC answered from two places, and where to see
// them all.
TEST_F(MainWindowTest, UnitsTheListCannotShowAreNamedOnceAfterTheSearch) {
  const std::vector<SimUnit> many = ln48r::test::ManyUnits('A', 17);
  ASSERT_TRUE(netA.SetUnits(many)) << netA.LastError();
  ASSERT_TRUE(netB.SetUnits({{.mac = many[0].mac, .ip = netB.UnitIp(0)}})) << netB.LastError();
  RunMainWindow([&](const MainWindowView& view) {
    ASSERT_TRUE(view.Search(L""));
    EXPECT_EQ(view.AnswerBox(IDOK),
              L"17 台の LN48R が応答しましたが、一覧には 16 台までしか表示できません。\n"
              L"同じ MACアドレスの別々の LN48R が複数の場所から応答しました（MACアドレス 1 件）。"
              L"一覧にはそれぞれ 1 台だけを表示しています。\n"
              L"応答したすべての LN48R は、コマンド ln48r search で一覧できます。");
    EXPECT_EQ(view.RowCount(), 16);
    EXPECT_EQ(view.SelectedRow(), 0);
    ASSERT_TRUE(gui::Flush());
    EXPECT_EQ(gui::FindMessageBox(view.ui), nullptr) << "said more than once";
  });
}
