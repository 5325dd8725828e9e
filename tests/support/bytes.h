// Byte strings as the tests build and compare them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace ln48r::test {

using Bytes = std::vector<std::uint8_t>;

// The characters of `text` as bytes: a tag and what follows it, a file's
// contents. A literal ends at its first zero byte, as string_view reads it.
inline Bytes BytesOf(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace ln48r::test
