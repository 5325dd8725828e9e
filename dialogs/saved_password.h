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

#include "platform/data_protection.h"

using Bytes = std::vector<std::uint8_t>;

// The Base64 of protocol/base64.h as the registry's wide text.
std::wstring EncodeBase64(const Bytes& bytes);
std::optional<Bytes> DecodeBase64(std::wstring_view text);

// The registry text for `password`; nothing when it cannot be protected
// (then nothing is written: the password is never stored in the clear).
std::optional<std::wstring> EncodeSavedPassword(std::wstring_view password, const PasswordProtector& protector);
// The password held by a registry text.
std::wstring DecodeSavedPassword(std::wstring_view stored, const PasswordProtector& protector);

