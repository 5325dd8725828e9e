#include "pages/field_reading.h"

#include <cwchar>

#include "protocol/address_text.h"
#include "protocol/hex_text.h"
#include "protocol/record_fields.h"

namespace fields {

namespace {

std::string PaddedAscii(std::wstring_view text, std::size_t width) {
  std::string out = ToAscii(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

}  // namespace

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
    base = 8;
  }
  std::uint64_t value = 0;
  bool overflow = false;
  for (wchar_t c : text) {
    const int digit = HexDigit(c);
    if (digit < 0 || digit >= base) break;
    value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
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
    number = number * 16 + static_cast<unsigned>(digit);
    if (number > 0xFF) large = true;
    number &= 0xFFFF;  // keeps going without overflow; `large` stays set
  }
  if (large) return HexField::OutOfRange;
  value = static_cast<std::uint8_t>(number);
  return HexField::Ok;
}

std::string ToAscii(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) out += (c >= 0x20 && c <= 0x7E) ? static_cast<char>(c) : '?';
  return out;
}

std::wstring FromAscii(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (char c : text) out += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return out;
}

bool ReadPasswordField(std::wstring_view text, std::string& out) {
  text = TrimmedRight(text);
  if (!text.empty() && text.front() == L' ') return false;
  static_assert(rec::kSearchPassword.width == rec::kConnectPassword.width);
  out = PaddedAscii(text, rec::kSearchPassword.width);
  return true;
}

std::string ReadDomainField(std::wstring_view text) { return PaddedAscii(Trimmed(text), rec::kDomainName.width); }

std::wstring DecimalText(unsigned value) { return std::to_wstring(value); }

std::wstring HexByteText(std::uint8_t value) {
  static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
  return {kDigits[value >> 4], kDigits[value & 0x0F]};
}

}  // namespace fields
