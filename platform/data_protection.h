// Sealing bytes for the current user: what keeps a saved password and the
// passwords in the change journal out of the clear.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// Turns bytes into protected bytes and back; nothing when the call fails.
struct PasswordProtector {
  std::optional<std::vector<std::uint8_t>> (*protect)(const std::vector<std::uint8_t>& plain) = nullptr;
  std::optional<std::vector<std::uint8_t>> (*unprotect)(const std::vector<std::uint8_t>& sealed) = nullptr;
};

#ifdef _WIN32
// CryptProtectData / CryptUnprotectData, user scope, no entropy, no prompt.
const PasswordProtector& UserDataProtector();
#endif
