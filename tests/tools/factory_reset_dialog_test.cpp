// DlgFactoryReset driven as a user would: what it shows, the all-zero
// refusal and the address it hands back.
#include "dialogs/factory_reset_dialog.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "box_watch.h"
#include "resources/tools_ids.h"

namespace {

std::wstring ItemText(HWND dialog, int id) {
  wchar_t buffer[256] = {};
  ::GetDlgItemTextW(dialog, id, buffer, 256);
  return buffer;
}

// WM_CHAR goes straight to the edit control, so its own character handling runs whether or not it
// has the keyboard focus.
void Type(HWND edit, std::wstring_view keys) {
  for (wchar_t c : keys) ::SendMessageW(edit, WM_CHAR, c, 1);
}

TEST(FactoryResetDialog, ShowsTheAddressWithCaretAtStart) {
  BoxWatch watch;
  DlgFactoryReset dialog;
  dialog.targetMac = {0x00, 0x1a, 0x2b, 0xc3, 0xd4, 0xff};
  std::wstring shown;
  // Start values that differ from the expected 0, so the checks below show that EM_GETSEL really
  // filled them in.
  DWORD from = 99, to = 99;
  HWND focus = nullptr;
  HWND field = nullptr;
  watch.onDialog = [&](HWND window) {
    // DoModal does not return while the dialog is open, and onDialog is called from within the
    // activation hook. The timer moves the work into the dialog's own message loop. The window
    // handle is captured by value because the callback's parameter is gone by then.
    RunSoon(50, [&, window] {
      field = ::GetDlgItem(window, IDC_RESET_MAC);
      shown = ItemText(window, IDC_RESET_MAC);
      ::SendMessageW(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
      focus = ::GetFocus();
      ::SendMessageW(window, WM_COMMAND, IDCANCEL, 0);
    });
  };
  EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
  EXPECT_EQ(shown, L"00:1A:2B:C3:D4:FF");
  EXPECT_EQ(from, 0u);
  EXPECT_EQ(to, 0u);
  EXPECT_EQ(focus, field);
  EXPECT_TRUE(watch.boxes.empty());
}

TEST(FactoryResetDialog, AllZerosIsRefusedThenTypedAddressIsTaken) {
  BoxWatch watch;
  DlgFactoryReset dialog;  // targetMac all zeros, as with no unit selected
  std::wstring afterRefusal;
  watch.onDialog = [&](HWND window) {
    RunSoon(50, [&, window] {
      ::SendMessageW(window, WM_COMMAND, IDOK, 0);  // refused, stays open
      // The refusal's message box is modal, so the SendMessage above returns after BoxWatch's
      // posted answer has closed it; the text read here is what the refusal left.
      afterRefusal = ItemText(window, IDC_RESET_MAC);
      HWND field = ::GetDlgItem(window, IDC_RESET_MAC);
      ::SendMessageW(field, EM_SETSEL, 0, 0);
      // Typed from caret 0 over the zeros: 1 and 2 replace the first pair, the colon steps over
      // the existing one, 3 and 4 replace the second pair.
      Type(field, L"12:34");
      // The rest of the old text stays: 12:34:00:00:00:00.
      ::SendMessageW(window, WM_COMMAND, IDOK, 0);
    });
  };
  EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
  ASSERT_EQ(watch.boxes.size(), 1u);
  EXPECT_EQ(watch.boxes[0].text, L"MACアドレスは正しくありません。");
  EXPECT_EQ(afterRefusal, L"00:00:00:00:00:00");
  EXPECT_EQ(dialog.targetMac, (std::array<std::uint8_t, 6>{0x12, 0x34, 0, 0, 0, 0}));
}

TEST(FactoryResetDialog, ShortFieldTextReadsWithZerosAndFFIsAccepted) {
  struct Case {
    const wchar_t* text;
    std::array<std::uint8_t, 6> mac;
  };
  // Two typed bytes are enough, the other four read as 0, and an address of all FF is not refused
  // as all zeros is.
  for (const Case& c : {Case{L"12:34", {0x12, 0x34, 0, 0, 0, 0}},
                        Case{L"FF:FF:FF:FF:FF:FF", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}}) {
    BoxWatch watch;
    DlgFactoryReset dialog;
    watch.onDialog = [&](HWND window) {
      RunSoon(50, [&, window] {
        ::SetDlgItemTextW(window, IDC_RESET_MAC, c.text);
        ::SendMessageW(window, WM_COMMAND, IDOK, 0);
      });
    };
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK) << c.text;
    EXPECT_EQ(dialog.targetMac, c.mac) << c.text;
    EXPECT_TRUE(watch.boxes.empty());
  }
}

}  // namespace
