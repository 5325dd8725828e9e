// The factory reset command from the main window's system menu, with the
// real dialog, against a simulated unit.
#include "app/commands.h"

#include <windows.h>

#include "tests/support/win/gui_driver.h"
#include "tests/support/win/main_window_fixture.h"
#include "protocol/device_table.h"
#include "resources/resource.h"
#include "tests/support/win/user_input.h"
#include "ui/strings.h"

namespace {

// Runs the reset through WM_SYSCOMMAND and judges it from three sides: the REST datagrams on the
// simulated network, the recorded message boxes and the main window's state. A test takes a mark
// on the network before the command, so that RestSentFor looks only at later traffic. Box 0 is the
// confirmation and box 1 the outcome, which holds only because the tests that search first clear
// the recorded boxes afterwards. Once a request has gone out, success, failure and a stop are
// expected to leave the window without a unit; answering No leaves it as it was.
class FactoryResetCommandTest : public MainWindowFixture {
protected:
  // Opens the command from the system menu; `typed` (when not empty) is
  // typed into the address field from its start before OK. Returns the
  // address the dialog showed.
  std::wstring ResetFromMenu(std::wstring_view typed = {}) {
    std::wstring shown;
    // SendMessageW returns only when the window has finished the command, dialog included, so the
    // dialog has to be worked from the second callback.
    gui::RunWithDriver([&] { ::SendMessageW(window->hwnd(), WM_SYSCOMMAND, IDM_FACTORY_RESET, 0); },
                       [&](DWORD ui) {
                         const HWND dialog = gui::WaitForDialogWithItem(ui, IDC_RESET_MAC);
                         if (!dialog) {
                           ADD_FAILURE() << "the factory reset dialog did not open";
                           return;
                         }
                         // Read before typing, so the caller gets the address the dialog opened
                         // with and not the one typed.
                         shown = gui::ItemText(dialog, IDC_RESET_MAC);
                         ln48r::test::TypeChars(::GetDlgItem(dialog, IDC_RESET_MAC), typed);
                         gui::Click(dialog, IDOK);
                       });
    return shown;
  }
  bool RestSentFor(const std::array<std::uint8_t, 6>& mac, std::size_t mark) const {
    // The address follows the four-byte tag: 4 + 6 = 10 bytes, and the size check keeps std::equal
    // from reading past a shorter datagram.
    for (const auto& d : net.Received("REST", mark)) {
      if (d.bytes.size() >= 10 && std::equal(mac.begin(), mac.end(), d.bytes.begin() + 4)) return true;
    }
    return false;
  }
  // The list view, the device table, the enabled controls and the remembered password are checked
  // separately, because clearing one does not show that the others were cleared.
  void ExpectNoUnitState() const {
    EXPECT_EQ(ui::ListView(window->hwnd(), IDC_MAIN_UNIT_LIST).Count(), 0);
    EXPECT_EQ(g_DeviceTable.Count(), 0);
    EXPECT_FALSE(ListEnabled());
    EXPECT_FALSE(::IsWindowEnabled(window->Item(IDC_MAIN_FIRMWARE)));
    EXPECT_TRUE(window->LastSearchPassword().empty());
  }
};

TEST_F(FactoryResetCommandTest, ListedUnitIsResetAndTheWindowHasNoUnit) {
  ASSERT_TRUE(SearchListsTheUnit());
  boxes->Clear();
  const std::size_t mark = net.Mark();

  // Nothing is typed here, so the address sent is the one the dialog filled in from the listed
  // unit.
  EXPECT_EQ(ResetFromMenu(), L"02:00:00:00:00:01");

  EXPECT_TRUE(RestSentFor(ln48r::test::MacBytes(kUnitMac), mark));
  const auto& seen = boxes->boxes();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].text, L"LN48R（MACアドレス［02:00:00:00:00:01］）を検索し、初期化を行います。設定は出荷時設定に戻ります。\n\n．．．よろしいですか？");
  EXPECT_NE(seen[0].text.find(L"［02:00:00:00:00:01］"), std::wstring::npos);
  EXPECT_EQ(seen[0].icon, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_EQ(seen[1].text, L"初期化（ファクトリーリセット）を行いました。\n［LN48Rの検索］を行ってください。");
  EXPECT_EQ(seen[1].icon, static_cast<UINT>(MB_ICONINFORMATION));
  ExpectNoUnitState();
}

TEST_F(FactoryResetCommandTest, UnlistedUnitIsResetByTypedAddress) {
  const std::size_t mark = net.Mark();
  // With no unit listed the field starts as zeros, and the twelve digits typed without colons
  // replace them: 020000000001 becomes 02:00:00:00:00:01.
  EXPECT_EQ(ResetFromMenu(L"020000000001"), L"00:00:00:00:00:00");
  EXPECT_TRUE(RestSentFor(ln48r::test::MacBytes(kUnitMac), mark));
  ASSERT_EQ(boxes->boxes().size(), 2u);
  EXPECT_EQ(boxes->boxes()[1].text, L"初期化（ファクトリーリセット）を行いました。\n［LN48Rの検索］を行ってください。");
  ExpectNoUnitState();
}

TEST_F(FactoryResetCommandTest, WrongAddressGives152AndStillNoUnit) {
  ASSERT_TRUE(SearchListsTheUnit());
  boxes->Clear();
  // No simulated unit has this address. It is typed in lower case and expected in capitals in the
  // message, and the window must drop the listed unit even though the reset failed.
  ResetFromMenu(L"0a0b0c0d0e0f");
  ASSERT_EQ(boxes->boxes().size(), 2u);
  EXPECT_EQ(boxes->boxes()[1].text, L"初期化（ファクトリーリセット）できませんでした。\nMACアドレス [0A:0B:0C:0D:0E:0F] が正しいか、\n"
                                               L"ファームバージョン 1.4以上であるか確認してください。");
  EXPECT_NE(boxes->boxes()[1].text.find(L"[0A:0B:0C:0D:0E:0F]"), std::wstring::npos);
  EXPECT_EQ(boxes->boxes()[1].icon, static_cast<UINT>(MB_ICONWARNING));
  ExpectNoUnitState();
}

// Escape once the request is out, before the unit's late answer: the unit
// may have been reset (here it is), so the tool says so rather than "could
// not".
TEST_F(FactoryResetCommandTest, AStopAfterTheRequestSaysTheUnitMayHaveBeenReset) {
  ln48r::test::SimUnit unit = Unit();
  // Three seconds leave room to cancel between the request's arrival and the unit's answer.
  unit.delayMs = 3000;
  ASSERT_TRUE(net.SetUnits({unit})) << net.LastError();
  ASSERT_TRUE(SearchListsTheUnit());
  boxes->Clear();
  const std::size_t mark = net.Mark();
  bool stopped = false;
  // ResetFromMenu ends its driver at OK; this test must go on to the progress dialog, so it drives
  // the command itself.
  gui::RunWithDriver([&] { ::SendMessageW(window->hwnd(), WM_SYSCOMMAND, IDM_FACTORY_RESET, 0); },
                     [&](DWORD ui) {
                       const HWND dialog = gui::WaitForDialogWithItem(ui, IDC_RESET_MAC);
                       if (!dialog) {
                         ADD_FAILURE() << "the factory reset dialog did not open";
                         return;
                       }
                       gui::Click(dialog, IDOK);
                       const HWND progress = gui::WaitForDialogWithItem(ui, IDC_PROCESS_HEADLINE);
                       if (!progress) {
                         ADD_FAILURE() << "the progress dialog did not open";
                         return;
                       }
                       // Cancelling before REST has arrived would test a different case. A timeout
                       // is recorded without returning, so that the cancel below is still posted
                       // and the command can end.
                       if (!ln48r::test::SimNetwork::WaitUntil([&] { return !net.Received("REST", mark).empty(); })) {
                         ADD_FAILURE() << "no reset request was sent";
                       }
                       ::PostMessageW(progress, WM_COMMAND, IDCANCEL, 0);
                       // PostMessageW does not wait for the dialog to act, so its closing has to
                       // be polled.
                       stopped = gui::WaitUntil([&] { return !::IsWindow(progress); });
                     });
  EXPECT_TRUE(stopped);
  ASSERT_EQ(boxes->boxes().size(), 2u);
  EXPECT_EQ(boxes->boxes()[1].text, L"初期化（ファクトリーリセット）の応答を待つ途中で中断しました。\n"
                                    L"LN48R はすでに初期化されている可能性があります。\n［LN48Rの検索］を行って確認してください。");
  EXPECT_EQ(boxes->boxes()[1].icon, static_cast<UINT>(MB_ICONWARNING));
  ExpectNoUnitState();
}

TEST_F(FactoryResetCommandTest, NoAtTheConfirmationChangesNothing) {
  ASSERT_TRUE(SearchListsTheUnit());
  boxes->Clear();
  boxes->SetAnswer(IDNO);
  const std::size_t mark = net.Mark();
  ResetFromMenu();
  ASSERT_EQ(boxes->boxes().size(), 1u);
  // The barrier comes before the check for absence: an empty list proves nothing while a datagram
  // may still be on its way.
  ASSERT_TRUE(net.Barrier()) << net.LastError();
  EXPECT_TRUE(net.Received("REST", mark).empty());
  EXPECT_EQ(ui::ListView(window->hwnd(), IDC_MAIN_UNIT_LIST).Count(), 1);
  EXPECT_EQ(window->SelectedPosition(), 0);
  EXPECT_TRUE(ListEnabled());
}

TEST_F(FactoryResetCommandTest, MenuItemIsGreyedBelowFirmware14) {
  ln48r::test::SimUnit unit = Unit();
  // One below the 1.4 that the failure message names as the lowest version for a reset.
  unit.fwMinor = 3;
  ASSERT_TRUE(net.SetUnits({unit})) << net.LastError();
  ASSERT_TRUE(SearchListsTheUnit());
  // FALSE gets the window's current system menu; TRUE would put the default menu back and lose the
  // command's item.
  const UINT state = ::GetMenuState(::GetSystemMenu(window->hwnd(), FALSE), IDM_FACTORY_RESET, MF_BYCOMMAND);
  EXPECT_TRUE(state & MF_GRAYED);
}

}  // namespace
