// MAC and IPv4 addresses as text, and the blanks around typed text: one
// reading and one printing for the command line, the settings pages, the
// dialogs and the simulated unit.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/record_fields.h"

// Blanks are the space and the C locale's white space (\t \n \v \f \r).
constexpr bool IsBlank(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

namespace address_text_detail {
template <class View>
View TrimmedRight(View text) {
  while (!text.empty() && IsBlank(static_cast<int>(text.back()))) text.remove_suffix(1);
  return text;
}
template <class View>
View Trimmed(View text) {
  while (!text.empty() && IsBlank(static_cast<int>(text.front()))) text.remove_prefix(1);
  return TrimmedRight(text);
}
}  // namespace address_text_detail

// Text without blanks at its end / at both ends; 8-bit and wide alike.
inline std::string_view TrimmedRight(std::string_view text) { return address_text_detail::TrimmedRight(text); }
inline std::wstring_view TrimmedRight(std::wstring_view text) { return address_text_detail::TrimmedRight(text); }
inline std::string_view Trimmed(std::string_view text) { return address_text_detail::Trimmed(text); }
inline std::wstring_view Trimmed(std::wstring_view text) { return address_text_detail::Trimmed(text); }

// Blanks around the text are ignored. Taken, in either case:
// "00:11:22:33:44:55", "00-11-22-33-44-55", "001122334455" and the dotted
// "0011.2233.4455" that switches print.
std::optional<MacAddress> ParseMac(std::string_view text);
// "00:11:22:AA:BB:CC", as the desktop tool shows it.
std::string FormatMac(const MacAddress& mac);

// Dotted "a.b.c.d", each 0..255 in one to three decimal digits; blanks
// around the text are ignored.
std::optional<Ipv4> ParseIpv4(std::string_view text);
// "%u.%u.%u.%u"
std::string FormatIpv4(const Ipv4& ip);
