// What every `ln48r` command shares for its output: exit statuses, messages
// on standard error, JSON on standard output.
#pragma once

#include <cstdint>
#include <string>

#include "cli/record_view.h"

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// 0 for result 0, 1 for any other result.
inline int ExitStatusFor(std::int32_t result) { return result == 0 ? kExitOk : kExitFailed; }

// "ln48r: <text>" on standard error.
void Complain(const std::string& text);
// One JSON value and a line end on standard output, flushed.
void PrintJson(const Json& value);
// A short English name of a result code, for messages.
std::string ResultText(std::int32_t result);
