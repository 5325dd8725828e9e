// The error information box: its texts and how it is shown.
#include "diagnostics/error_information.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "insertion_messages.h"
#include "tests/support/win/message_box_observer.h"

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
  // The test's own message table (insertion_messages.mc) holds a message
  // with insertion points; formatting it must not read arguments that are
  // not there, and the marks stay in the text.
  const std::wstring text = ErrorInformationText(MSG_INSERT_INTO_DRIVE, ::GetModuleHandleW(nullptr));
  EXPECT_EQ(text.rfind(L"Insert %1 into drive %2.", 0), 0u) << text;
  const std::wstring codeLine = L"\n Win32 ErrorCode : " + std::to_wstring(MSG_INSERT_INTO_DRIVE);
  ASSERT_GE(text.size(), codeLine.size());
  EXPECT_EQ(text.substr(text.size() - codeLine.size()), codeLine);
}

TEST(ErrorInformation, BoxHasItsCaptionTextAndInformationIcon) {
  ln48r::test::MessageBoxObserver watch;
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
