// JSON a person hands the CLI (a plan, a backup), parsed with the limits
// outside text needs: nesting at most kJsonDepthLimit deep (a deeper
// document is refused, never parsed into a tree whose copy or print would
// recurse without end), and no key given twice in one object (the last one
// would silently win).
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/command_report.h"

// A plan or a backup needs 5 levels.
constexpr int kJsonDepthLimit = 16;

// The document, or why it is refused: "not valid JSON", "nested deeper
// than 16 levels", or "the key \"mac\" is given twice in units[2]" (the
// place as a path, arrays counted from 1; "item 2" of a top array).
std::variant<Json, std::string> ParseJsonInput(const std::string& text);

// The first member of `object` whose key is none of `known`.
std::optional<std::string> UnknownKey(const Json& object, std::initializer_list<std::string_view> known);
