// The encodings a plan or a backup may come in: UTF-8, with or without a
// byte-order mark, and UTF-16 LE or BE with one (what Windows PowerShell's
// `>` and Notepad write). Anything else is refused with its name, never
// read as something it is not.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

struct Utf8 {
  std::string text;  // without a byte-order mark
};
std::variant<Utf8, std::string> Utf8Text(std::span<const std::uint8_t> bytes);
