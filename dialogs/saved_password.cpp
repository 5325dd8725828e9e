#include "dialogs/saved_password.h"

#include <algorithm>

#ifdef _WIN32
#include <windows.h>
#include <wincrypt.h>

#include "ui/handles.h"
#endif

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Sextet(wchar_t c) {
  if (c >= L'A' && c <= L'Z') return c - L'A';
  if (c >= L'a' && c <= L'z') return c - L'a' + 26;
  if (c >= L'0' && c <= L'9') return c - L'0' + 52;
  if (c == L'+') return 62;
  if (c == L'/') return 63;
  return -1;
}

Bytes WideToBytes(std::wstring_view text) {
  Bytes bytes;
  bytes.reserve(text.size() * 2);
  for (wchar_t c : text) {
    bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
  }
  return bytes;
}

std::optional<std::wstring> BytesToWide(const Bytes& bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::wstring text;
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    text.push_back(static_cast<wchar_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return text;
}

}  // namespace

std::wstring EncodeBase64(const Bytes& bytes) {
  std::wstring text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = bytes[i] << 16;
    if (n > 1) group |= bytes[i + 1] << 8;
    if (n > 2) group |= bytes[i + 2];
    for (std::size_t k = 0; k < 4; ++k) {
      text.push_back(k <= n ? static_cast<wchar_t>(kAlphabet[(group >> (18 - 6 * k)) & 0x3F]) : L'=');
    }
  }
  return text;
}

std::optional<Bytes> DecodeBase64(std::wstring_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  Bytes bytes;
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    std::uint32_t group = 0;
    int padding = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const wchar_t c = text[i + k];
      if (c == L'=' && last && k >= 2) {
        ++padding;
        group <<= 6;
        continue;
      }
      const int value = Sextet(c);
      if (value < 0 || padding > 0) return std::nullopt;  // '=' only at the very end
      group = (group << 6) | static_cast<std::uint32_t>(value);
    }
    bytes.push_back(static_cast<std::uint8_t>(group >> 16));
    if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(group >> 8));
    if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(group));
  }
  return bytes;
}

std::optional<std::wstring> EncodeSavedPassword(std::wstring_view password, const PasswordProtector& protector) {
  const auto sealed = protector.protect(WideToBytes(password));
  if (!sealed) return std::nullopt;
  return EncodeBase64(*sealed);
}

std::wstring DecodeSavedPassword(std::wstring_view stored, const PasswordProtector& protector) {
  if (const auto sealed = DecodeBase64(stored)) {
    if (const auto plain = protector.unprotect(*sealed)) {
      if (auto text = BytesToWide(*plain)) return *text;
    }
  }
  return std::wstring(stored);
}

#ifdef _WIN32
namespace {

DATA_BLOB InputBlob(const Bytes& bytes) {
  return DATA_BLOB{static_cast<DWORD>(bytes.size()), const_cast<BYTE*>(bytes.data())};
}

// The output's memory is wiped and freed however the copy ends.
std::optional<Bytes> Protect(const Bytes& plain) {
  DATA_BLOB in = InputBlob(plain);
  DATA_BLOB out{};
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return std::nullopt;
  }
  const ui::LocalMemory owned(out.pbData);
  return Bytes(out.pbData, out.pbData + out.cbData);
}

std::optional<Bytes> Unprotect(const Bytes& sealed) {
  DATA_BLOB in = InputBlob(sealed);
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return std::nullopt;
  }
  const ui::LocalMemory owned(out.pbData);
  return Bytes(out.pbData, out.pbData + out.cbData);
}

}  // namespace

const PasswordProtector& UserDataProtector() {
  static const PasswordProtector protector{Protect, Unprotect};
  return protector;
}
#endif
