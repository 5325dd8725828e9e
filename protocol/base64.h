// Base64 with the standard alphabet and '=' padding: sealed bytes in the
// registry and in the change journal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

std::string Base64Text(const std::vector<std::uint8_t>& bytes);
// Nothing but the alphabet and its padding is accepted (no blanks, no line
// breaks); empty text decodes to nothing.
std::optional<std::vector<std::uint8_t>> Base64Bytes(std::string_view text);
