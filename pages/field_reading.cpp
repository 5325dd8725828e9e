/*
 * Turns the text of the settings controls into numbers, bytes and record texts, and values back
 * into text. Both number readers trim white space first but differ on a bad character:
 * ReadDecimalField stops there and keeps what it has, while ReadHexField refuses the whole text
 * and leaves the caller's `value` alone.
 */
#include "pages/field_reading.h"

#include <cwchar>
#include <utility>

#include "protocol/address_text.h"
#include "protocol/hex_text.h"
#include "protocol/record_fields.h"
#include "protocol/typed_text.h"

namespace fields {

std::uint32_t ReadDecimalField(std::wstring_view text) {
  text = Trimmed(text);
  bool negative = false;
  if (!text.empty() && (text.front() == L'+' || text.front() == L'-')) {
    negative = text.front() == L'-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() >= 2 && text[0] == L'0' && (text[1] == L'x' || text[1] == L'X') && text.size() > 2 &&
      HexDigit(text[2]) >= 0) {
    base = 16;
    text.remove_prefix(2);
  } else if (!text.empty() && text[0] == L'0') {
    // The zero stays in the text as a first digit: "010" gives 8, "08" stops at the 8 and gives 0,
    // and a bare "0x" also lands here and gives 0.
    base = 8;
  }
  std::uint64_t value = 0;
  bool overflow = false;
  for (wchar_t c : text) {
    const int digit = HexDigit(c);
    if (digit < 0 || digit >= base) break;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    // Tested after each digit, so `value` cannot outgrow its 64 bits however long the text is. An
    // overflow returns before the sign is applied.
    if (value > 0xFFFFFFFFu) {
      overflow = true;
      break;
    }
  }
  if (overflow) return 0xFFFFFFFFu;
  const auto result = static_cast<std::uint32_t>(value);
  return negative ? static_cast<std::uint32_t>(0u - result) : result;
}

HexField ReadHexField(std::wstring_view text, std::uint8_t& value) {
  text = Trimmed(text);
  std::uint32_t number = 0;
  bool large = false;
  for (wchar_t c : text) {
    const int digit = HexDigit(c);
    if (digit < 0) return HexField::NotHex;
    // "1FF" goes through 0x1 and 0x1F to 0x1FF, which sets `large`; "00FF" ends at 0xFF and is
    // accepted.
    number = number * 16 + static_cast<unsigned>(digit);
    if (number > 0xFF) large = true;
    number &= 0xFFFF;  // keeps going without overflow; `large` stays set
  }
  if (large) return HexField::OutOfRange;
  value = static_cast<std::uint8_t>(number);
  return HexField::Ok;
}

std::wstring FromAscii(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  // Widened by way of unsigned char: where char is signed, the byte 0xE9 would otherwise become a
  // negative number.
  for (char c : text) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

std::optional<std::string> ReadTextField(const rec::Field& field, std::wstring_view text) {
  // One byte per character; one beyond a byte becomes a byte that is not
  // printable, which the reading replaces.
  std::string bytes;
  bytes.reserve(text.size());
  for (wchar_t c : text) bytes += c <= 0xFF ? static_cast<char>(c) : '\x1A';
  rec::TextReading reading = rec::ReadFieldText(field, bytes, rec::Leniency::CutAndReplace);
  if (reading.fault != rec::TextFault::None) return std::nullopt;
  return std::move(reading.bytes);
}

std::wstring DecimalText(unsigned value) { return std::to_wstring(value); }

std::wstring HexByteText(std::uint8_t value) {
  static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
  return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

}  // namespace fields
