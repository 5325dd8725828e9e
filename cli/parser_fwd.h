// The parser's classes by name only. CLI11 is header-only and every file
// that includes it compiles the whole parser again, so headers that merely
// pass a command along use this; the files that build options include
// <CLI/CLI.hpp> themselves.
#pragma once

namespace CLI {
class App;
class Option;
}  // namespace CLI
