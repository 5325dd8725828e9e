// The command line around the parser: options put before the command, JSON
// asked for even when the parse fails, and the closest option to a typo.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include "cli/command_line.h"

namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, OptionsEveryCommandTakesMoveBehindTheCommand) {
  const struct {
    Args given, parsed;
  } cases[] = {
      {{"--json", "search"}, {"search", "--json"}},
      {{"-v", "--json", "get", "MAC"}, {"get", "-v", "--json", "MAC"}},
      {{"search", "--json"}, {"search", "--json"}},
      {{"--json"}, {"--json"}},                             // no command: the parser says so
      {{"--password", "x", "get"}, {"--password", "x", "get"}},  // not every command's: left to the parser
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandFirst(c.given), c.parsed) << c.given.size();
}

TEST(CommandLine, JsonIsAskedByJsonOrFormatJson) {
  EXPECT_TRUE(AsksForJson({"inventory", "--format", "json", "--bogus"}));
  EXPECT_TRUE(AsksForJson({"inventory", "--format=json"}));
  EXPECT_TRUE(AsksForJson({"get", "--json"}));
  EXPECT_FALSE(AsksForJson({"inventory", "--format", "csv"}));
  EXPECT_FALSE(AsksForJson({"set", "MAC", "--", "--json"}));
}

TEST(CommandLine, AnUnknownOptionIsNamedWithTheClosestKnownOne) {
  CLI::App app("test");
  app.add_flag("--version");
  CLI::App* get = app.add_subcommand("get");
  get->add_option("--mac,mac");
  get->add_flag("--dry-run");
  get->add_flag("-q,--quiet");
  get->add_flag("-y,--yes");
  const struct {
    Args args;
    std::optional<std::string> said;
  } cases[] = {
      {{"get", "--mca", "X"}, "unknown option --mca (did you mean --mac?)"},
      {{"get", "--dryrun"}, "unknown option --dryrun (did you mean --dry-run?)"},
      {{"get", "--mac=X", "--frobnicate=1"}, "unknown option --frobnicate"},
      {{"get", "-qy", "--mac", "X", "--version"}, std::nullopt},  // grouped flags and a parent's option
      {{"get", "--", "--mca"}, std::nullopt},                      // an operand after --
      {{"get", "-1"}, std::nullopt},                               // a number, not an option
  };
  for (const auto& c : cases) EXPECT_EQ(UnknownOption(*get, c.args), c.said) << c.args[1];
}

}  // namespace
