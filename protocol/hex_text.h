// Bytes as lower-case hexadecimal text and back: records in the change
// journal and in the simulator's files, digests.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

std::string HexText(std::span<const std::uint8_t> bytes);
// A hexadecimal digit's value (either case); -1 for any other character.
int HexDigit(char c);
int HexDigit(wchar_t c);
// Pairs of hexadecimal digits in either case; nothing for anything else
// (an odd count, another character).
std::optional<std::vector<std::uint8_t>> HexBytes(std::string_view text);
