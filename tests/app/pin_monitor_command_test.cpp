// The pin monitor command with the real main window against a simulated
// unit that pushes its line states.
#include "app/commands.h"

#include <winsock2.h>
#include <windows.h>

#include <chrono>

#include "tests/support/win/gui_driver.h"
#include "tests/support/win/main_window_fixture.h"
#include "platform/handles.h"
#include "resources/resource.h"
#include "ui/profile.h"
#include "ui/strings.h"

namespace {

using PinMonitorCommandTest = MainWindowFixture;

// The value is written before each window is made, and both values are tried, so the button has to
// follow the value in either direction. It is deleted afterwards so that later tests start without
// it.
TEST_F(PinMonitorCommandTest, ButtonIsShownOnlyWithThePinMonitorValue) {
  for (int value : {0, 1}) {
    ASSERT_TRUE(ui::ProfileSetInt(L"PinMonitor", value));
    LN48ConfigToolDlg other(L"pin monitor switch");
    ASSERT_NE(other.CreateModeless(nullptr), nullptr);
    EXPECT_EQ(::IsWindowVisible(other.Item(IDC_MAIN_PIN_MONITOR)) != FALSE, value != 0) << value;
  }
  ui::ProfileDeleteValue(L"PinMonitor");
}

TEST_F(PinMonitorCommandTest, ShowsTheStatesTheUnitSendsAndClosesPromptly) {
  // Each character of scpsChars is one line's state, in the order CTS, DSR, RI, DCD. "10 1" thus
  // means CTS 1, DSR 0, RI blank and DCD 1, which gives three different kinds of state in one
  // report.
  ln48r::test::SimUnit unit = Unit();
  unit.scpsTo = net.HostIpText();
  unit.scpsIntervalMs = 200;
  unit.scpsChars = "10 1";
  ASSERT_TRUE(net.SetUnits({unit})) << net.LastError();
  // The command acts on the selected unit, so the search has to list and select it first. Boxes
  // are cleared after it so that the final check sees only what the monitor showed.
  ASSERT_TRUE(SearchListsTheUnit());
  boxes->Clear();

  std::wstring cts, dsr, ri, dcd, time, headline;
  bool closed = false;
  // OnPinMonitor blocks in its dialog on this thread, so everything that reads or closes the
  // dialog is in the second function, which runs on the driver thread. The strings are read below
  // only after the join, so the two threads don't touch them at once.
  gui::RunWithDriver([&] { OnPinMonitor(*window); },
                     [&](DWORD ui) {
                       const HWND dialog = gui::WaitForDialogWithItem(ui, IDC_PROCESS_CTS);
                       if (!dialog) {
                         ADD_FAILURE() << "the pin monitor did not open";
                         return;
                       }
                       // The result is not checked: after a timeout the texts are read as they
                       // stand, and the comparisons below show what differed.
                       gui::WaitUntil([&] { return gui::ItemText(dialog, IDC_PROCESS_CTS) == L" CTS: 1"; });
                       gui::Flush();  // the rest of the report's texts
                       cts = gui::ItemText(dialog, IDC_PROCESS_CTS);
                       dsr = gui::ItemText(dialog, IDC_PROCESS_DSR);
                       ri = gui::ItemText(dialog, IDC_PROCESS_RI);
                       dcd = gui::ItemText(dialog, IDC_PROCESS_DCD);
                       time = gui::ItemText(dialog, IDC_PROCESS_TIME);
                       headline = gui::ItemText(dialog, IDC_PROCESS_HEADLINE);
                       gui::Click(dialog, IDOK);
                       // About 1.5 s (bench/README.md); the wait's bound only catches a hang.
                       closed = gui::WaitUntil([&] { return !::IsWindow(dialog); });
                     });

  EXPECT_EQ(cts, L" CTS: 1");
  EXPECT_EQ(dsr, L" DSR: 0");
  EXPECT_EQ(ri, L" RI:  ");
  EXPECT_EQ(dcd, L" DCD: 1");
  EXPECT_EQ(headline, L"ＲＳ２３２Ｃ ピン モニター");
  // "(h:mm:ss.mmm)"
  ASSERT_GE(time.size(), 13u);
  EXPECT_EQ(time.front(), L'(');
  EXPECT_EQ(time.back(), L')');
  // Counted from the end, so the hour may have one digit or two. In the shortest form, 13
  // characters long, the point is at index 13 - 5 = 8, before three digits of milliseconds and the
  // bracket.
  EXPECT_EQ(time[time.size() - 5], L'.');
  EXPECT_TRUE(closed);
  EXPECT_TRUE(boxes->boxes().empty());
  EXPECT_EQ(ui::ListView(window->hwnd(), IDC_MAIN_UNIT_LIST).Count(), 1);
  EXPECT_EQ(window->SelectedPosition(), 0);
}

// A unit that sends line reports as fast as the sim can, from before the
// button is pressed until after the monitor has closed.
TEST_F(PinMonitorCommandTest, UnderAFloodTheMonitorShowsTheStatesAndEscapeClosesItWithNoMessage) {
  const ln48r::test::SimUnit unit = Unit();
  ASSERT_TRUE(net.SetUnits({unit})) << net.LastError();
  ASSERT_TRUE(SearchListsTheUnit());
  boxes->Clear();
  constexpr auto kFlood = std::chrono::seconds(30);  // ended by the SetUnits below
  const auto floodStart = std::chrono::steady_clock::now();
  // Started before the command runs, so the monitor has to open, show its texts and handle a key
  // while reports keep coming in. The states "1 01" differ from the other test's: here DSR is the
  // blank one and RI is 0.
  ASSERT_TRUE(net.FloodLineStatus(unit.mac, "1 01", kFlood)) << net.LastError();

  std::wstring cts, dsr, ri, dcd;
  bool closed = false, floodAtEscape = false;
  gui::RunWithDriver([&] { OnPinMonitor(*window); },
                     [&](DWORD ui) {
                       // Shown within a few seconds (bench/README.md); the bound only catches a hang.
                       const HWND dialog = gui::WaitForDialogWithItem(ui, IDC_PROCESS_CTS);
                       if (!dialog) {
                         ADD_FAILURE() << "the pin monitor did not show";
                         return;
                       }
                       gui::WaitUntil([&] { return gui::ItemText(dialog, IDC_PROCESS_DCD) == L" DCD: 1"; });
                       cts = gui::ItemText(dialog, IDC_PROCESS_CTS);
                       dsr = gui::ItemText(dialog, IDC_PROCESS_DSR);
                       ri = gui::ItemText(dialog, IDC_PROCESS_RI);
                       dcd = gui::ItemText(dialog, IDC_PROCESS_DCD);
                       // Taken just before the key is posted. Were the 30 seconds already over,
                       // the dialog would be closing in quiet and the test would prove nothing
                       // about a flood.
                       floodAtEscape = std::chrono::steady_clock::now() - floodStart < kFlood;
                       gui::PressKey(dialog, VK_ESCAPE);
                       closed = gui::WaitUntil([&] { return !::IsWindow(dialog); });
                     });
  // Must stay after RunWithDriver, which returns only when the dialog has closed; setting the
  // units earlier would end the flood while the monitor is still being tested.
  ASSERT_TRUE(net.SetUnits({unit})) << net.LastError();  // ends the flood

  EXPECT_EQ(cts, L" CTS: 1");
  EXPECT_EQ(dsr, L" DSR:  ");
  EXPECT_EQ(ri, L" RI: 0");
  EXPECT_EQ(dcd, L" DCD: 1");
  EXPECT_TRUE(floodAtEscape) << "the flood was over before Escape";
  EXPECT_TRUE(closed);
  // The command has returned: a box it showed after the close is recorded.
  EXPECT_TRUE(boxes->boxes().empty());
}

TEST_F(PinMonitorCommandTest, NoSelectedUnitShows120) {
  // No search has run, so no unit is selected. The call needs no driver thread because the command
  // is expected to return after its one recorded box, without opening the monitor.
  OnPinMonitor(*window);
  ASSERT_EQ(boxes->boxes().size(), 1u);
  EXPECT_EQ(boxes->boxes()[0].text, L"検索結果の中から設定するデバイスを選択してください。");
  EXPECT_EQ(boxes->boxes()[0].icon, static_cast<UINT>(MB_ICONINFORMATION));
}

TEST_F(PinMonitorCommandTest, TakenPortShowsMessage135) {
  // Without a selected unit the command would stop at its selection message and never get as far
  // as the port.
  ASSERT_TRUE(SearchListsTheUnit());
  boxes->Clear();
  // Another program holds UDP port 5053 on the unit's host address.
  const platform::UniqueSocket holder(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  ASSERT_TRUE(holder);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(5053);
  at.sin_addr.s_addr = InAddr(net.HostIp());
  // The bind has to succeed here first, on the same address and port the command will want;
  // otherwise the error box below would not be put down to a taken port.
  ASSERT_EQ(::bind(holder.get(), reinterpret_cast<sockaddr*>(&at), sizeof at), 0);

  OnPinMonitor(*window);

  ASSERT_EQ(boxes->boxes().size(), 1u);
  EXPECT_EQ(boxes->boxes()[0].text, L"Error occurred!");
  EXPECT_EQ(boxes->boxes()[0].icon, static_cast<UINT>(MB_ICONERROR));
}

}  // namespace
