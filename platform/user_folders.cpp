/*
 * Takes an environment value only when it starts with a slash, so unset, empty and relative ones
 * fall through; whether the folder exists is not checked.
 */
#include "platform/user_folders.h"

#ifndef _WIN32
#include <cstdlib>

std::optional<std::filesystem::path> XdgFolder(const char* variable, const char* homeRelative) {
  if (const char* folder = std::getenv(variable); folder && folder[0] == '/') return std::filesystem::path(folder);
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::filesystem::path(home) / homeRelative;
  return std::nullopt;
}
#endif
