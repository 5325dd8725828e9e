// Where a program keeps things for its user on Linux: the XDG base folders.
#pragma once

#include <filesystem>
#include <optional>

#ifndef _WIN32
// $variable when it names an absolute folder (a relative one is ignored, as
// the XDG rule says), else $HOME/homeRelative; nothing when neither does.
std::optional<std::filesystem::path> XdgFolder(const char* variable, const char* homeRelative);
#endif
