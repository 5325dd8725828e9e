// SHA-256 (FIPS 180-4), for the journal's record of a firmware image: the
// same digest on every platform without a crypto library.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

std::array<std::uint8_t, 32> Sha256(std::span<const std::uint8_t> data);
// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::span<const std::uint8_t> data);
