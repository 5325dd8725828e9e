// DlgFactoryReset driven as a user would: what it shows, the all-zero
// refusal and the address it hands back.
#include "dialogs/factory_reset_dialog.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "tests/support/win/gui_driver.h"
#include "resources/tools_ids.h"
#include "tests/support/win/message_box_observer.h"
#include "tests/support/win/user_input.h"
#include "ui/controls.h"

namespace {

using Mac = std::array<std::uint8_t, 6>;

// Drives a modal DlgFactoryReset as a user would and checks its field, its refusal of an all-zero
// address and the address it leaves in targetMac. A test may fill targetMac first, then calls Run,
// whose script works the window by messages from a second thread while DoModal is busy. What the
// script captures is compared only after Run has returned, when the dialog is closed. The message
// box observer collects the boxes raised meanwhile, so a test can ask for exactly one refusal or
// for none.
class FactoryResetDialogTest : public testing::Test {
protected:
  static void SetUpTestSuite() { ui::InitCommonControlsForProgram(); }

  // Runs the dialog while `script` works it from a second thread; returns
  // the dialog's result.
  INT_PTR Run(const std::function<void(HWND dialog, HWND field)>& script) {
    INT_PTR result = 0;
    gui::RunWithDriver([&] { result = dialog.DoModal(nullptr); },
                       [&](DWORD ui) {
                         const HWND window = gui::WaitForDialogWithItem(ui, IDC_RESET_MAC);
                         if (!window) {
                           ADD_FAILURE() << "the factory reset dialog did not open";
                           return;
                         }
                         script(window, ::GetDlgItem(window, IDC_RESET_MAC));
                         // DoModal returns only when the dialog ends, so a script that leaves it
                         // open would hang the test; a dialog already closed by the script is left
                         // alone.
                         if (::IsWindow(window)) ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
                       });
    return result;
  }
  // Sent, not posted: the call returns once the dialog has handled the command, so the script can
  // look at the outcome on its next line.
  static void Press(HWND window, int id) { ::SendMessageW(window, WM_COMMAND, id, 0); }

  ln48r::test::MessageBoxObserver boxes;
  DlgFactoryReset dialog;
};

TEST_F(FactoryResetDialogTest, ShowsTheAddressFocusedAndWhollySelected) {
  dialog.targetMac = {0x00, 0x1a, 0x2b, 0xc3, 0xd4, 0xff};
  std::wstring shown;
  // 99 is neither expected value, so a selection that was never read fails the checks below.
  DWORD from = 99, to = 99;
  bool focused = false;
  EXPECT_EQ(Run([&](HWND window, HWND field) {
              shown = gui::ItemText(window, IDC_RESET_MAC);
              ::SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
              GUITHREADINFO info{};
              info.cbSize = sizeof info;
              // GetFocus would report only the calling thread's focus, and the script is not on
              // the dialog's thread.
              focused = ::GetGUIThreadInfo(::GetWindowThreadProcessId(window, nullptr), &info) && info.hwndFocus == field;
              Press(window, IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_EQ(shown, L"00:1A:2B:C3:D4:FF");
  EXPECT_EQ(from, 0u);
  // Six digit pairs and five colons: 12 + 5 = 17, the end of the text.
  EXPECT_EQ(to, 17u);
  EXPECT_TRUE(focused);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(FactoryResetDialogTest, AllZerosIsRefusedThenTheTypedAddressIsTaken) {
  std::wstring afterRefusal;
  bool openAfterRefusal = false;
  EXPECT_EQ(Run([&](HWND window, HWND field) {
              Press(window, IDOK);  // 00:00:00:00:00:00: refused, stays open
              openAfterRefusal = ::IsWindow(window) != FALSE;
              afterRefusal = gui::ItemText(window, IDC_RESET_MAC);
              ::SendMessageW(field, EM_SETSEL, 0, 0);
              // Typing from position 0 overwrites: the colon steps over the one already there,
              // giving 12:34:00:00:00:00.
              ln48r::test::TypeChars(field, L"12:34");
              Press(window, IDOK);
            }),
            IDOK);
  // ASSERT, because the next line indexes the first box.
  ASSERT_EQ(boxes.boxes().size(), 1u);
  EXPECT_EQ(boxes.boxes()[0].text, L"MACアドレスは正しくありません。");
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_EQ(afterRefusal, L"00:00:00:00:00:00");
  EXPECT_EQ(dialog.targetMac, (Mac{0x12, 0x34, 0, 0, 0, 0}));
}

TEST_F(FactoryResetDialogTest, ShortTextReadsWithZerosAndAllOnesIsAccepted) {
  const struct {
    const wchar_t* text;
    Mac mac;
  } cases[] = {{L"12:34", {0x12, 0x34, 0, 0, 0, 0}}, {L"FF:FF:FF:FF:FF:FF", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}};
  for (const auto& c : cases) {
    dialog.targetMac = {};
    EXPECT_EQ(Run([&](HWND window, HWND field) {
                ::SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(c.text));
                Press(window, IDOK);
              }),
              IDOK);
    EXPECT_EQ(dialog.targetMac, c.mac);
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(FactoryResetDialogTest, CancelKeepsTheAddressItWasGiven) {
  dialog.targetMac = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(Run([&](HWND window, HWND field) {
              ::SendMessageW(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"AA:BB:CC:DD:EE:FF"));
              Press(window, IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_EQ(dialog.targetMac, (Mac{1, 2, 3, 4, 5, 6}));
}

}  // namespace
