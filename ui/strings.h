// Texts of the string table and wide formatting.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace ui {

// A string of the program's string table; empty when it has none.
std::wstring LoadResString(UINT id);

// printf-style wide formatting with the standard C conversions ("%ls" wide
// text, "%s" 8-bit text, "%u", "%02X", ...).
std::wstring Format(const wchar_t* format, ...);

// Replaces the first "%s" of a text by `value` (used for the page messages,
// whose only insertion point is the page name).
std::wstring ReplacePercentS(const std::wstring& text, const std::wstring& value);

// UTF-8 of a wide text (a file name for the change journal, say).
std::string ToUtf8(std::wstring_view text);

}  // namespace ui
