// "Did you mean": the known name closest to a mistyped one.
#pragma once

#include <optional>
#include <span>
#include <string_view>

// Compares without case, blanks, dashes and underscores; close means at
// most about a third of the name differs. nullopt when nothing is close.
std::optional<std::string_view> ClosestName(std::string_view typed, std::span<const std::string_view> known);
