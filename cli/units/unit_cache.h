// The MAC addresses the searches found, kept for the bash completion
// (`ln48r get <Tab>`): $XDG_CACHE_HOME/ln48r/units (default ~/.cache), one
// MAC per line. Only MACs: never a password or a setting.
#pragma once

#include <filesystem>
#include <optional>
#include <span>

#include "protocol/device_table.h"

// Where the list is kept; nullopt when neither XDG_CACHE_HOME nor HOME says
// (and on Windows, where no completion reads it).
std::optional<std::filesystem::path> UnitCachePath();

// Adds these units' MACs to the list, each once, after those it holds (the
// newest 4,096 kept); no units leave it as it is, so a search that found
// nothing (a wrong password) forgets nothing.
// Written whole to a temporary file and renamed into place, so a completion
// never reads half a list. A list that cannot be written is traced: the
// search's own result does not depend on it.
void RememberUnits(std::span<const DeviceEntry> units);
