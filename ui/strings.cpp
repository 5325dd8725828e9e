/*
 * Loads string-table texts, formats and fills in wide texts, and converts them to UTF-8.
 */
#include "ui/strings.h"

#include <cstdarg>
#include <cwchar>
#include <vector>

#include "platform/wide_text.h"
#include "ui/dialog.h"

namespace ui {

std::wstring LoadResString(UINT id) {
  const wchar_t* text = nullptr;
  // With a zero buffer size the call hands out a pointer into the resource.
  const int n = ::LoadStringW(Dialog::ResourceModule(), id, reinterpret_cast<LPWSTR>(&text), 0);
  if (n <= 0 || !text) return {};
  // Strings in the resource are not zero-terminated, so the returned length must bound the copy.
  return std::wstring(text, static_cast<std::size_t>(n));
}

std::wstring Format(const wchar_t* format, ...) {
  std::vector<wchar_t> buffer(256);
  for (;;) {
    // The list is used up by each vswprintf call, so every pass starts a new one.
    va_list args;
    va_start(args, format);
    const int n = std::vswprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    if (n >= 0 && static_cast<std::size_t>(n) < buffer.size()) return std::wstring(buffer.data(), static_cast<std::size_t>(n));
    // A negative result means too little room or a failed conversion; both retry with 256, 1024,
    // 4096, 16384 and 65536 characters, then give an empty text.
    if (buffer.size() >= 65536) return {};
    buffer.resize(buffer.size() * 4);
  }
}

std::wstring ReplacePercentS(const std::wstring& text, const std::wstring& value) {
  std::wstring out = text;
  const auto at = out.find(L"%s");
  if (at != std::wstring::npos) out.replace(at, 2, value);
  return out;
}

std::string ToUtf8(std::wstring_view text) { return platform::Utf8OfWide(text); }

}  // namespace ui
