// Where a command that searches takes the search password from, first
// found first: --password TEXT, --password-stdin (the first line of
// standard input), LN48R_PASSWORD in the environment, a question with the
// input hidden when standard input is a terminal, else none (blank).
// --password shows in the process list and the shell history; the others
// do not.
#pragma once

#include <optional>
#include <string>

#include "cli/parser_fwd.h"

struct PasswordOptions {
  std::string text;        // --password, then the password once resolved
  bool given = false;      // --password was on the command line (even empty)
  bool fromStdin = false;  // --password-stdin
  bool ask = false;        // --ask-password (search), or always on a terminal (the others)
};

// --password, --password-stdin and, for `search`, --ask-password. The other
// commands ask on a terminal without being told (`askOnTerminal`).
void AddPasswordOptions(CLI::App& command, PasswordOptions& password, bool askOnTerminal);

// Takes the password from the first source that has one. Returns the
// complaint of a usage error.
std::optional<std::string> ResolvePassword(PasswordOptions& password);

// What a command says when --password-stdin meets another input on stdin.
extern const char* const kStdinTwice;
