// Files the commands read (a firmware image, a backup): the whole file, or
// why it cannot be read in the system's own words. "-" is standard input.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

std::variant<std::vector<std::uint8_t>, std::string> ReadInputFile(const std::string& path);
