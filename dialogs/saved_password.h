// The saved search password as it sits in the registry: the password's
// UTF-16 bytes protected for the current user, written as Base64 text.
// A value that is not Base64 or cannot be unprotected is the password in
// plain text (values written before protection was used are still read).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

std::wstring EncodeBase64(const Bytes& bytes);
// Standard alphabet with '=' padding; nothing else is accepted (no blanks,
// no line breaks). Empty text decodes to nothing.
std::optional<Bytes> DecodeBase64(std::wstring_view text);

// Turns bytes into protected bytes and back; nothing when the call fails.
struct PasswordProtector {
  std::optional<Bytes> (*protect)(const Bytes& plain) = nullptr;
  std::optional<Bytes> (*unprotect)(const Bytes& sealed) = nullptr;
};

// The registry text for `password`; nothing when it cannot be protected
// (then nothing is written: the password is never stored in the clear).
std::optional<std::wstring> EncodeSavedPassword(std::wstring_view password, const PasswordProtector& protector);
// The password held by a registry text.
std::wstring DecodeSavedPassword(std::wstring_view stored, const PasswordProtector& protector);

#ifdef _WIN32
// CryptProtectData / CryptUnprotectData, user scope, no entropy, no prompt.
const PasswordProtector& UserDataProtector();
#endif
