// How the settings pages read their fields: numbers, hexadecimal bytes and
// the fixed-width ASCII texts of the record. Portable, no windows involved.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/record_fields.h"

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

// A record text as a control shows it.
std::wstring FromAscii(std::string_view text);

// A text field (the domain name, a password) as the pages read a control's
// text: rec::ReadFieldText with Leniency::CutAndReplace (a character beyond
// one byte becomes '?' too); nothing for a password that starts with a space.
std::optional<std::string> ReadTextField(const rec::Field& field, std::wstring_view text);

// "%u" and "%02X" for the controls.
std::wstring DecimalText(unsigned value);
std::wstring HexByteText(std::uint8_t value);

}  // namespace fields
