// A unit's backup as `ln48r get --json --show-passwords` writes it, read
// back for `set --from`. Also takes a unit object alone ({"mac", ...,
// "fields"}) and the bare field object older versions printed.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "cli/units/record_view.h"

struct Backup {
  std::optional<MacAddress> mac;  // the unit it was taken from, when it says
  Edits edits;                    // every writable field it holds
};

// The file (cli/input_file.h: its size and encoding checked), or why it is
// refused, naming the file.
std::variant<Backup, std::string> ReadBackup(const std::string& path);
// The backup in UTF-8 `text`: unknown keys, keys given twice and nesting
// beyond the JSON limit are refused (cli/json_input.h).
std::variant<Backup, std::string> ParseBackup(const std::string& text);
