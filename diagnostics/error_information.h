// A message box with the system's own text for a Windows error code.
#pragma once

#include <cstdint>
#include <string>

// The box's text for `code`: the system's message (at most 255 characters,
// insertion marks left as they are) and a line with the code; code 121 has a
// text of its own, and a code without a system message only the code line.
// `messageModule` (an HMODULE with a message table) is searched before the
// system's messages; tests pass one of their own.
std::wstring ErrorInformationText(std::uint32_t code, const void* messageModule = nullptr);

// Shows ErrorInformationText(code) without an owner window, captioned
// "ErrorInfomation", with an OK button and the information icon; returns
// when the box is closed.
void ShowErrorInformation(std::uint32_t code);
