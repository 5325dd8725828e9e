/*
 * Converts MAC addresses between text and bytes: ParseMac settles the layout from the length, then
 * reads six digit pairs, and MacText writes them back with colons.
 */
#include "cli/mac_text.h"

#include <cstdio>

const char* const kMacForms = "00:11:22:33:44:55, 00-11-22-33-44-55 or 001122334455";

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<MacAddress> ParseMac(std::string_view text) {
  // Separated forms have one separator, the same one, between every pair.
  char separator = 0;
  if (text.size() == 17) separator = text[2];
  else if (text.size() != 12) return std::nullopt;
  if (separator != 0 && separator != ':' && separator != '-') return std::nullopt;
  // Pairs start 3 characters apart with a separator and 2 without: the last pair sits at 15 and 16
  // of 17 characters, or at 10 and 11 of 12.
  const std::size_t step = separator ? 3 : 2;
  MacAddress mac{};
  for (std::size_t i = 0; i < mac.size(); ++i) {
    const int high = HexDigit(text[i * step]);
    const int low = HexDigit(text[i * step + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The last pair has no separator after it; looking for one would read index 17, past the end.
    if (separator && i + 1 < mac.size() && text[i * step + 2] != separator) return std::nullopt;
    mac[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return mac;
}

std::string MacText(const MacAddress& mac) {
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}
