/*
 * Converts in two passes, the first measuring the UTF-8 length and the second filling a string of
 * that size; a failed measurement gives an empty string.
 */
#include "platform/wide_text.h"

#ifdef _WIN32
#include <windows.h>

namespace platform {

std::string Utf8OfWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace platform
#endif
