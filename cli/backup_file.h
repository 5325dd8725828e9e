// A unit's backup as `ln48r get --json --show-passwords` writes it, read
// back for `set --from`. Also takes a unit object alone ({"mac", ...,
// "fields"}) and the bare field object older versions printed.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "cli/record_view.h"

struct Backup {
  std::optional<MacAddress> mac;  // the unit it was taken from, when it says
  Edits edits;                    // every writable field it holds
};

std::variant<Backup, std::string> ReadBackup(const std::string& path);
