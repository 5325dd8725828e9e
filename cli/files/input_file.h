// Files the commands read (a firmware image, a plan, a backup): the whole
// file up to a limit, or why it cannot be read in the system's own words.
// "-" is standard input. Nothing is read past the limit, so /dev/zero or a
// runaway file is refused at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

// Plans and backups: a plan of 10,000 units is under 4 MB.
constexpr std::size_t kTextFileLimit = std::size_t{4} << 20;
// A firmware image: its marker and a payload far beyond any unit's flash
// (16 MB takes 22 minutes at the stream's pace), well inside the stream's
// length field.
constexpr std::size_t kFirmwareFileLimit = (std::size_t{16} << 20) + 4;

std::variant<std::vector<std::uint8_t>, std::string> ReadInputFile(const std::string& path, std::size_t limit);

// A plan or a backup as UTF-8 text (cli/text_encoding.h), within
// kTextFileLimit.
struct InputText {
  std::string utf8;
};
std::variant<InputText, std::string> ReadTextFile(const std::string& path);
