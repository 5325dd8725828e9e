// How the settings pages read their fields: numbers, hexadecimal bytes and
// the fixed-width ASCII texts of the record. Portable, no windows involved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fields {

// A decimal field (ports, times, sizes): white space around the text is
// ignored; a leading 0x/0X means hexadecimal, any other leading zero octal,
// otherwise decimal; reading stops at the first character that is not a
// digit of that base; no digits read as 0. A value too large for 32 bits
// reads as 0xFFFFFFFF and a negative value wraps below zero, so both fail
// every range check the pages make.
std::uint32_t ReadDecimalField(std::wstring_view text);

enum class HexField { Ok, NotHex, OutOfRange };
// A hexadecimal byte (serial page): white space around the text is ignored
// and letters count in either case; only hexadecimal digits are allowed (an
// empty text is 0), and the value must not exceed 0xFF.
HexField ReadHexField(std::wstring_view text, std::uint8_t& value);

// Single-byte text of a record field from a control's text: characters
// outside printable ASCII (0x20..0x7E) become '?'.
std::string ToAscii(std::wstring_view text);
// A record text as a control shows it.
std::wstring FromAscii(std::string_view text);

// A password field (search or connection password): trailing white space is
// removed; a remaining text that begins with a space is refused (false);
// otherwise `out` is the text cut to 8 characters and padded with spaces to 8.
bool ReadPasswordField(std::wstring_view text, std::string& out);

// The domain name field: white space at both ends removed, cut to 32
// characters, padded with spaces to 32.
std::string ReadDomainField(std::wstring_view text);

// "%u" and "%02X" for the controls.
std::wstring DecimalText(unsigned value);
std::wstring HexByteText(std::uint8_t value);

}  // namespace fields
