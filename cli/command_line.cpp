/*
 * Works on the raw argument list, apart from the parser's own reading of it. One function moves
 * leading flags behind the command name, one looks for a request for JSON, and one names the first
 * option that the given command and its parents do not know. They share no state, and the two that
 * scan for options stop at "--", after which everything is an operand.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <string_view>

#include <CLI/CLI.hpp>

#include "cli/closest_name.h"

namespace {

// Only flags without a value belong here: CommandFirst takes the first argument not in this list
// for the command, so a separate value would be mistaken for it.
constexpr std::string_view kEveryCommandFlags[] = {"--json", "-q", "--quiet", "-v", "--verbose"};

bool IsEveryCommandFlag(const std::string& arg) {
  return std::find(std::begin(kEveryCommandFlags), std::end(kEveryCommandFlags), arg) != std::end(kEveryCommandFlags);
}

// "--name" of "--name=value"; single-dash options as they are.
std::string OptionName(const std::string& arg) { return arg.substr(0, arg.find('=')); }

// Every spelling of every option of `command` and its parents.
std::vector<std::string> KnownOptions(const CLI::App& command) {
  std::vector<std::string> known;
  for (const CLI::App* app = &command; app; app = app->get_parent())
    for (const CLI::Option* o : app->get_options()) {
      // CLI11 keeps names without their dashes, so they are put back to compare with what was
      // typed.
      for (const std::string& l : o->get_lnames()) known.push_back("--" + l);
      for (const std::string& s : o->get_snames()) known.push_back("-" + s);
    }
  return known;
}

}  // namespace

std::vector<std::string> CommandFirst(const std::vector<std::string>& args) {
  std::size_t command = 0;
  while (command < args.size() && IsEveryCommandFlag(args[command])) ++command;
  // Nothing to move when no flag leads or when there are only flags. Otherwise {"-q", "--json",
  // "get", "x"} has its command at index 2 and becomes {"get", "-q", "--json", "x"}.
  if (command == 0 || command == args.size()) return args;
  std::vector<std::string> moved{args[command]};
  moved.insert(moved.end(), args.begin(), args.begin() + static_cast<std::ptrdiff_t>(command));
  moved.insert(moved.end(), args.begin() + static_cast<std::ptrdiff_t>(command) + 1, args.end());
  return moved;
}

bool AsksForJson(const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--") break;
    if (args[i] == "--json" || args[i] == "--format=json") return true;
    if (args[i] == "--format" && i + 1 < args.size() && args[i + 1] == "json") return true;
  }
  return false;
}

std::optional<std::string> UnknownOption(const CLI::App& command, const std::vector<std::string>& args) {
  const std::vector<std::string> known = KnownOptions(command);
  for (const std::string& arg : args) {
    if (arg == "--") break;
    // Skips operands, a lone "-" (stdin) and negative numbers such as -5.
    if (arg.size() < 2 || arg[0] != '-' || (arg[1] >= '0' && arg[1] <= '9')) continue;
    const std::string name = OptionName(arg);
    if (std::find(known.begin(), known.end(), name) != known.end()) continue;
    // Grouped short flags ("-qy") are each known.
    if (name[1] != '-' && std::all_of(name.begin() + 1, name.end(), [&](char c) {
          return std::find(known.begin(), known.end(), std::string{'-', c}) != known.end();
        }))
      continue;
    // These are views into `known`, which must stay unchanged while they are in use.
    const std::vector<std::string_view> names(known.begin(), known.end());
    const auto close = ClosestName(name, names);
    return "unknown option " + name + (close ? " (did you mean " + std::string(*close) + "?)" : std::string());
  }
  return std::nullopt;
}
