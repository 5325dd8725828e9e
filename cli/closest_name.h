// How `ln48r` matches names people type: without case, blanks, dashes and
// underscores, and "did you mean" for the closest known name.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Lower case without blanks, dashes and underscores: "TCP Server",
// "tcp-server" and "tcpserver" are one name.
std::string Folded(std::string_view text);

// Compares folded names; close means at most about a third of the name
// differs. nullopt when nothing is close. With `closeOnly` false, the
// nearest name however far (nullopt only when `known` is empty).
std::optional<std::string_view> ClosestName(std::string_view typed, std::span<const std::string_view> known,
                                            bool closeOnly = true);
