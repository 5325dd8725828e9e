// CMACAddrEdit as a real edit control: keys, characters, clipboard.
#include "dialogs/mac_addr_edit.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <string>

#include "tests/support/win/user_input.h"
#include "ui/handles.h"

namespace {

// Feeds keys, characters and clipboard messages to a CMACAddrEdit attached to a real edit control,
// and checks the text, selection and bytes that result. A test usually places text and selection
// with SetText, acts through Chars, Key, CtrlKey or WM_PASTE, and reads back with Text, Sel or
// Mac. The clipboard is the system's own and outlives a test, so tests that depend on it set its
// content first.
class MacEditTest : public testing::Test {
protected:
  void SetUp() override {
    owned_.Reset(::CreateWindowExW(0, L"EDIT", L"", WS_POPUP | ES_AUTOHSCROLL, 0, 0, 200, 30, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr));
    window_ = owned_.get();
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(edit_.Attach(window_));
  }
  // Runs before the members are destroyed, so the edit is detached while its window still exists.
  void TearDown() override { edit_.Detach(); }

  void Chars(std::wstring_view keys) { ln48r::test::TypeChars(window_, keys); }
  // 0xC0000001 sets the previous-state and transition bits that a real key release carries, with a
  // repeat count of 1.
  void Key(UINT vk, bool up = false) { ::SendMessageW(window_, up ? WM_KEYUP : WM_KEYDOWN, vk, up ? 0xC0000001 : 1); }
  // Sent messages do not change what GetKeyState reports, so the Ctrl down and up around the key
  // are the only sign that Ctrl is held.
  void CtrlKey(UINT vk) {
    Key(VK_CONTROL);
    Key(vk);
    Key(vk, true);
    Key(VK_CONTROL, true);
  }
  void SetText(const wchar_t* text, int from, int to) {
    ::SetWindowTextW(window_, text);
    ::SendMessageW(window_, EM_SETSEL, from, to);
  }
  std::wstring Text() const {
    wchar_t buffer[64] = {};
    ::GetWindowTextW(window_, buffer, 64);
    return buffer;
  }
  std::pair<DWORD, DWORD> Sel() const {
    DWORD from = 0, to = 0;
    ::SendMessageW(window_, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return {from, to};
  }
  std::array<std::uint8_t, 6> Mac() const {
    std::array<std::uint8_t, 6> mac{};
    EXPECT_TRUE(edit_.GetMACAddress(mac.data()));
    return mac;
  }

  ui::OwnedWindow owned_;
  HWND window_ = nullptr;
  CMACAddrEdit edit_;
};

// Puts text (or, with nullptr, no text at all) on the clipboard.
void SetClipboard(const wchar_t* text) {
  ASSERT_TRUE(::OpenClipboard(nullptr));
  ::EmptyClipboard();
  // With nullptr the clipboard stays emptied, so it offers no text format at all, which differs
  // from offering an empty string.
  if (text) {
    const std::size_t bytes = (wcslen(text) + 1) * sizeof(wchar_t);
    // SetClipboardData needs a movable block and owns it once it succeeds, so it is not freed
    // here.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    memcpy(::GlobalLock(block), text, bytes);
    ::GlobalUnlock(block);
    ::SetClipboardData(CF_UNICODETEXT, block);
  }
  ::CloseClipboard();
}

std::wstring Clipboard() {
  std::wstring text;
  // A marker instead of an empty string keeps a clipboard that would not open apart from one
  // without text.
  if (!::OpenClipboard(nullptr)) return L"<unavailable>";
  if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
    text = static_cast<const wchar_t*>(::GlobalLock(data));
    ::GlobalUnlock(data);
  }
  ::CloseClipboard();
  return text;
}

TEST_F(MacEditTest, TypingFillsTheMaskAndReadsBack) {
  Chars(L"0011aabbccdd");
  EXPECT_EQ(Text(), L"00:11:AA:BB:CC:DD");
  EXPECT_EQ(Sel(), std::make_pair(DWORD{17}, DWORD{17}));
  EXPECT_EQ(Mac(), (std::array<std::uint8_t, 6>{0x00, 0x11, 0xAA, 0xBB, 0xCC, 0xDD}));
  Chars(L"9");  // the field is full
  EXPECT_EQ(Text(), L"00:11:AA:BB:CC:DD");
}

TEST_F(MacEditTest, BackspaceAtEndAndInside) {
  SetText(L"12:34:56", 8, 8);
  Chars(L"\b\b");
  EXPECT_EQ(Text(), L"12:34:");
  // The caret stands after the 3. With text following, the digit becomes 0 instead of being
  // removed, and the caret steps back to 3.
  SetText(L"12:34:56", 4, 4);
  Chars(L"\b");
  EXPECT_EQ(Text(), L"12:04:56");
  EXPECT_EQ(Sel(), std::make_pair(DWORD{3}, DWORD{3}));
}

TEST_F(MacEditTest, DeleteAndCtrlXClearWithoutTouchingTheClipboard) {
  SetClipboard(L"keep");
  SetText(L"12:34:56", 2, 2);
  Key(VK_DELETE);
  EXPECT_EQ(Text(), L"12:34:56");
  // The range covers "12:3": its digits turn to 0 and its colon stays. The range 3 to 8 below
  // reaches the end of the text, so it is removed instead.
  SetText(L"12:34:56", 0, 4);
  CtrlKey('X');
  EXPECT_EQ(Text(), L"00:04:56");
  EXPECT_EQ(Clipboard(), L"keep");
  SetText(L"12:34:56", 3, 8);
  Key(VK_DELETE);
  EXPECT_EQ(Text(), L"12:");
}

TEST_F(MacEditTest, InsertKeyDoesNothing) {
  SetText(L"12:34", 2, 2);
  Key(VK_INSERT);
  // The caret is on the colon, so the A skips it and replaces the 3.
  Chars(L"A");
  EXPECT_EQ(Text(), L"12:A4");  // still overwriting
}

TEST_F(MacEditTest, CtrlCCopiesTheSelection) {
  SetClipboard(L"old");
  SetText(L"12:34:56", 3, 5);
  CtrlKey('C');
  EXPECT_EQ(Clipboard(), L"34");
  EXPECT_EQ(Text(), L"12:34:56");
}

TEST_F(MacEditTest, CtrlVPastesOverTheMask) {
  SetClipboard(L"00:11:22:33:44:55");
  SetText(L"AA:BB:CC:DD:EE:FF", 0, -1);
  CtrlKey('V');
  EXPECT_EQ(Text(), L"00:11:22:33:44:55");
  // Offsets 2 and 5 fall on colons, so '-' and the second z are dropped; the kana, the first z and
  // the space become 0, and the 1 lands at offset 7.
  SetClipboard(L"ab-\x3042zz 1");
  SetText(L"", 0, 0);
  ::SendMessageW(window_, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(), L"AB:00:01");  // skipped at colons, junk as 0
}

TEST_F(MacEditTest, ClipboardWithoutTextChangesNothing) {
  SetClipboard(nullptr);
  SetText(L"12:34", 0, 5);
  ::SendMessageW(window_, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(), L"12:34");
  EXPECT_EQ(Sel(), std::make_pair(DWORD{0}, DWORD{5}));
}

TEST_F(MacEditTest, ShortTextReadsWithZeros) {
  SetText(L"12:34", 5, 5);
  EXPECT_EQ(Mac(), (std::array<std::uint8_t, 6>{0x12, 0x34, 0, 0, 0, 0}));
}

}  // namespace
