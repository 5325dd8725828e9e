// The command line before and around the parser: options a person puts
// before the command, whether the answer must be JSON even when the parse
// fails, and "did you mean" for a mistyped option.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/parser_fwd.h"

// `ln48r --json search` as `ln48r search --json`: the options every
// command takes (--json, -q/--quiet, -v/--verbose) moved from before the
// command to just after it.
std::vector<std::string> CommandFirst(const std::vector<std::string>& args);

// Whether the command line asks for JSON (--json, or --format json).
bool AsksForJson(const std::vector<std::string>& args);

// "unknown option --mca (did you mean --mac?)" for the first option in
// `args` that neither `command` nor its parents know; nullopt when they know
// every one.
std::optional<std::string> UnknownOption(const CLI::App& command, const std::vector<std::string>& args);
