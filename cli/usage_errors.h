// The parser's complaints in the program's own words: what is missing, what
// was not expected, which options go together, with the option's own
// names; never the parser's labels or counts.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

// The words for `error`, thrown while `command` (the chosen command, or the
// program) was parsed.
std::string UsageErrorText(const CLI::App& command, const CLI::ParseError& error);
