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

// Where the password in use came from, for the words about it.
enum class PasswordFrom { None, Option, Stdin, Environment, Typed };

struct PasswordOptions {
  std::string text;        // --password, then the password once resolved
  bool given = false;      // --password was on the command line (even empty)
  bool fromStdin = false;  // --password-stdin
  bool ask = false;        // ask on a terminal when no other source has one (every command)
  PasswordFrom from = PasswordFrom::None;  // set by ResolvePassword
};

// --password and --password-stdin. Every command that searches asks on a
// terminal when no password was given; `askOnTerminal` false keeps the
// --ask-password flag the older commands took (it changes nothing).
void AddPasswordOptions(CLI::App& command, PasswordOptions& password, bool askOnTerminal);

// Takes the password from the first source that has one. Returns the
// complaint of a usage error.
std::optional<std::string> ResolvePassword(PasswordOptions& password);

// Which search password was used, never the password itself: "the empty
// password", "the password given with --password", ...
std::string PasswordUsed(const PasswordOptions& password);
// Why a unit may not have answered: "units with another search password
// stay silent; this search used <PasswordUsed>".
std::string SilentUnitsHint(const PasswordOptions& password);

// What a command says when --password-stdin meets another input on stdin.
extern const char* const kStdinTwice;
