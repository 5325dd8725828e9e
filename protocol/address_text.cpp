/*
 * Reads MAC and IPv4 addresses from text and writes them back. Both parsers accept the whole
 * trimmed text or nothing. ParseMac chooses a layout by length and leaves the checking to Grouped,
 * while ParseIpv4 consumes its text number by number.
 */
#include "protocol/address_text.h"

#include <cstdio>

#include "protocol/hex_text.h"

namespace {

// The twelve digits of `text` when it is `groups` groups of equal size
// with `separator` between each pair (none: one group).
std::optional<MacAddress> Grouped(std::string_view text, std::size_t groups, char separator) {
  // Three groups give size 4 and a length of 14, with separators expected at positions 4 and 9.
  const std::size_t size = 12 / groups;
  if (text.size() != 12 + groups - 1) return std::nullopt;
  std::string digits;
  for (std::size_t g = 0; g < groups; ++g) {
    if (g > 0 && text[g * (size + 1) - 1] != separator) return std::nullopt;
    digits += text.substr(g * (size + 1), size);
  }
  MacAddress mac{};
  for (std::size_t i = 0; i < mac.size(); ++i) {
    const int high = HexDigit(digits[2 * i]);
    const int low = HexDigit(digits[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    mac[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return mac;
}

}  // namespace

std::optional<MacAddress> ParseMac(std::string_view text) {
  text = Trimmed(text);
  switch (text.size()) {
    case 12: return Grouped(text, 1, 0);
    case 14: return Grouped(text, 3, '.');
    // The first separator found must serve throughout, so a mix of colons and dashes is refused.
    case 17: return text[2] == ':' || text[2] == '-' ? Grouped(text, 6, text[2]) : std::nullopt;
    default: return std::nullopt;
  }
}

std::string FormatMac(const MacAddress& mac) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

std::optional<Ipv4> ParseIpv4(std::string_view text) {
  text = Trimmed(text);
  Ipv4 ip{};
  for (std::size_t i = 0; i < ip.size(); ++i) {
    const bool last = i + 1 == ip.size();
    const std::size_t end = last ? text.size() : text.find('.');
    // Three digits at most keep `value` within 999, so it cannot overflow. The last number takes
    // all that remains: in "1.2.3.4.5" it is "4.5", refused at the dot.
    if (end == std::string_view::npos || end == 0 || end > 3) return std::nullopt;
    unsigned value = 0;
    for (char c : text.substr(0, end)) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255) return std::nullopt;
    ip[i] = static_cast<std::uint8_t>(value);
    text.remove_prefix(last ? end : end + 1);
  }
  return ip;
}

std::string FormatIpv4(const Ipv4& ip) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", ip[0], ip[1], ip[2], ip[3]);
  return text;
}
