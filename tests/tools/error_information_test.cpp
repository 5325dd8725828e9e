// The error information box: its texts and how it is shown.
#include "diagnostics/error_information.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "tests/ui/message_box_observer.h"

namespace {

std::wstring SystemText(DWORD code) {
  wchar_t buffer[256] = {};
  const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                                   256, nullptr);
  return std::wstring(buffer, n);
}

TEST(ErrorInformation, TimeoutHasItsOwnText) {
  EXPECT_EQ(ErrorInformationText(121), L"Time out  occured\n Win32 ErrorCode : 121");
}

TEST(ErrorInformation, FileNotFoundShowsSystemTextThenCodeLine) {
  const std::wstring system = SystemText(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(system.empty());
  const std::wstring text = ErrorInformationText(ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(text, system + L"\n Win32 ErrorCode : 2");
}

TEST(ErrorInformation, CodeWithoutSystemMessageShowsCodeOnly) {
  ASSERT_TRUE(SystemText(0xE0001234).empty());
  EXPECT_EQ(ErrorInformationText(0xE0001234), L" Win32  ErrorCode\xFF1A" L"3758101044");
}

TEST(ErrorInformation, MessageWithInsertionPointsKeepsItsMarks) {
  // Find a system message with an insertion point; formatting it must not
  // read arguments that are not there.
  for (DWORD code = 1; code < 2000; ++code) {
    const std::wstring system = SystemText(code);
    if (system.find(L"%1") == std::wstring::npos) continue;
    const std::wstring text = ErrorInformationText(code);
    EXPECT_NE(text.find(L"%1"), std::wstring::npos) << code;
    return;
  }
  GTEST_SKIP() << "no system message with an insertion point";
}

TEST(ErrorInformation, BoxHasItsCaptionTextAndInformationIcon) {
  testing_ui::MessageBoxObserver watch;
  ShowErrorInformation(ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(watch.boxes().size(), 1u);
  EXPECT_EQ(watch.boxes()[0].caption, L"ErrorInfomation");
  EXPECT_EQ(watch.boxes()[0].icon, static_cast<UINT>(MB_ICONINFORMATION));
  EXPECT_EQ(watch.boxes()[0].owner, nullptr);
  // The message box shows the text; line breaks may come back as CR LF.
  std::wstring shown = watch.boxes()[0].text;
  std::wstring expected = ErrorInformationText(ERROR_FILE_NOT_FOUND);
  std::erase(shown, L'\r');
  std::erase(expected, L'\r');
  EXPECT_EQ(shown, expected);
}

}  // namespace
