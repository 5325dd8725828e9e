#include "diagnostics/error_information.h"

#include <windows.h>

#include <array>

namespace {

constexpr std::uint32_t kTimeoutCode = 121;  // ERROR_SEM_TIMEOUT
// Room for the system's message, terminating zero included.
constexpr DWORD kSystemTextChars = 256;
// The whole text, terminating zero included.
constexpr std::size_t kTextChars = 1024;

std::wstring WithCodeLine(const std::wstring& message, std::uint32_t code) {
  return message + L"\n Win32 ErrorCode : " + std::to_wstring(code);
}

}  // namespace

std::wstring ErrorInformationText(std::uint32_t code, const void* messageModule) {
  std::wstring text;
  if (code == kTimeoutCode) {
    text = WithCodeLine(L"Time out  occured", code);
  } else {
    std::array<wchar_t, kSystemTextChars> system{};
    // The message's insertion points have no arguments here: ignoring them
    // keeps marks such as "%1" in the text instead of reading arguments.
    const DWORD from = FORMAT_MESSAGE_FROM_SYSTEM | (messageModule ? FORMAT_MESSAGE_FROM_HMODULE : 0);
    const DWORD length = ::FormatMessageW(from | FORMAT_MESSAGE_IGNORE_INSERTS, messageModule, code, 0, system.data(),
                                          kSystemTextChars, nullptr);
    if (length > 0) {
      text = WithCodeLine(std::wstring(system.data(), length), code);
    } else {
      text = L" Win32  ErrorCode\xFF1A" + std::to_wstring(code);
    }
  }
  if (text.size() >= kTextChars) text.resize(kTextChars - 1);
  return text;
}

void ShowErrorInformation(std::uint32_t code) {
  const std::wstring text = ErrorInformationText(code);
  ::MessageBoxW(nullptr, text.c_str(), L"ErrorInfomation", MB_OK | MB_ICONINFORMATION);
}
