/*
 * Declares a command's password options and settles which password its search uses.
 * AddPasswordOptions ties the parser to a PasswordOptions, which must outlive the parsing;
 * ResolvePassword, called afterwards, fills in `text` and `from`; PasswordUsed then words the
 * source without showing the password. Each source is held to the same length limit.
 */
#include "cli/units/password_source.h"

#include <cstdio>
#include <cstdlib>

#include <CLI/CLI.hpp>

#include "cli/terminal/terminal.h"
#include "protocol/discovery.h"

namespace {

constexpr char kEnvironment[] = "LN48R_PASSWORD";

// Eight characters pass and nine are refused, never cut.
std::optional<std::string> TooLong(const std::string& text, const char* from) {
  if (text.size() <= kSearchPasswordLength) return std::nullopt;
  return std::string("the search password ") + from + " has more than 8 characters";
}

}  // namespace

void AddPasswordOptions(CLI::App& command, PasswordOptions& password, bool askOnTerminal) {
  CLI::Option* text =
      command
          .add_option("--password", password.text,
                      "the search password the units answer to (at most 8 characters). It shows in the process "
                      "list and the shell history: prefer LN48R_PASSWORD or --password-stdin")
          ->type_name("TEXT")
          ->check(CLI::Validator(
              [](const std::string& value) {
                // For the parser an empty string means the value is valid; other text is the
                // complaint.
                return value.size() <= kSearchPasswordLength ? std::string()
                                                             : "the search password has at most 8 characters";
              },
              "", "password"))
          ->each([&password](const std::string&) { password.given = true; });
  command.add_flag("--password-stdin", password.fromStdin, "read the search password from the first line of stdin")
      ->excludes(text);
  // Every command asks on a terminal when no password was given; the flag
  // stays where scripts may already give it.
  password.ask = true;
  if (!askOnTerminal)
    command.add_flag("--ask-password", password.ask, "ask for the search password on a terminal (the default)");
}

const char* const kStdinTwice = "--password-stdin cannot be used with another input on stdin (--from -)";

std::optional<std::string> ResolvePassword(PasswordOptions& password) {
  // Even an empty --password ends the choice here, so a blank given on purpose is not replaced
  // from the environment.
  if (password.given) {
    password.from = PasswordFrom::Option;
    return std::nullopt;  // checked by the parser
  }
  if (password.fromStdin) {
    password.from = PasswordFrom::Stdin;
    char line[256];
    // At most 255 characters are read. A longer line is cut, but what is left is still over the
    // limit and gets refused.
    if (!std::fgets(line, sizeof line, stdin)) return std::string("--password-stdin: standard input is empty");
    password.text = line;
    // Line ends go before the length check: eight characters with CR and LF are ten bytes read and
    // eight kept.
    while (!password.text.empty() && (password.text.back() == '\n' || password.text.back() == '\r'))
      password.text.pop_back();
    return TooLong(password.text, "read from stdin");
  }
  // A variable that is set but empty still counts as a source, so no question follows.
  if (const char* value = std::getenv(kEnvironment)) {
    password.from = PasswordFrom::Environment;
    password.text = value;
    return TooLong(password.text, "in LN48R_PASSWORD");
  }
  if (password.ask && StdinIsTerminal()) {
    password.from = PasswordFrom::Typed;
    // When no answer comes back, `text` stays as it was and the search goes on with it.
    if (const auto typed = AskHidden("Search password (Enter for none): ")) password.text = *typed;
    return TooLong(password.text, "typed");
  }
  return std::nullopt;
}

// Emptiness is tested before the source, so an empty variable or a bare Enter is called the empty
// password.
std::string PasswordUsed(const PasswordOptions& password) {
  if (password.text.empty()) return "the empty password";
  switch (password.from) {
    case PasswordFrom::Option: return "the password given with --password";
    case PasswordFrom::Stdin: return "the password read from stdin";
    case PasswordFrom::Environment: return std::string("the password saved in ") + kEnvironment;
    case PasswordFrom::Typed: return "the password typed at the prompt";
    case PasswordFrom::None: break;
  }
  return "the empty password";
}

std::string SilentUnitsHint(const PasswordOptions& password) {
  return "units with another search password stay silent; this search used " + PasswordUsed(password);
}
