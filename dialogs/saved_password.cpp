/*
 * Turns a password into registry text and back: characters to bytes, bytes through the protector,
 * sealed bytes to Base64, and the reverse.
 */
#include "dialogs/saved_password.h"

#include <algorithm>

#include "protocol/base64.h"

namespace {

Bytes WideToBytes(std::wstring_view text) {
  Bytes bytes;
  bytes.reserve(text.size() * 2);
  // The low byte goes first, so 'A' becomes 41 00; BytesToWide relies on this order.
  for (wchar_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
  }
  return bytes;
}

std::optional<std::wstring> BytesToWide(const Bytes& bytes) {
  // An odd count cannot be whole two-byte characters.
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::wstring text;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    text.push_back(static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return text;
}

}  // namespace

std::wstring EncodeBase64(const Bytes& bytes) {
  const std::string text = Base64Text(bytes);
  return std::wstring(text.begin(), text.end());
}

std::optional<Bytes> DecodeBase64(std::wstring_view text) {
  std::string narrow;
  for (const wchar_t c : text) {
    // Checked before narrowing, which would otherwise turn U+0141 into 'A'.
    if (c > 0x7F) return std::nullopt;  // outside the alphabet
    narrow.push_back(static_cast<char>(c));
  }
  return Base64Bytes(narrow);
}

std::optional<std::wstring> EncodeSavedPassword(std::wstring_view password, const PasswordProtector& protector) {
  const auto sealed = protector.protect(WideToBytes(password));
  if (!sealed) return std::nullopt;
  return EncodeBase64(*sealed);
}

std::wstring DecodeSavedPassword(std::wstring_view stored, const PasswordProtector& protector) {
  // Failed decoding, failed unprotecting and an odd byte count all fall through to returning the
  // stored text unchanged.
  if (const auto sealed = DecodeBase64(stored)) {
    if (const auto plain = protector.unprotect(*sealed)) {
      if (auto text = BytesToWide(*plain)) return *text;
    }
  }
  return std::wstring(stored);
}
