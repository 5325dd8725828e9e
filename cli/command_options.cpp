#include "cli/command_options.h"

#include <CLI/CLI.hpp>

#include "cli/mac_text.h"
#include "cli/terminal.h"

bool OutputOptions::SignsOfLife() const { return !quiet && StderrIsTerminal(); }

void AddOutputOptions(CLI::App& command, OutputOptions& output) {
  command.add_flag("--json", output.json, "print one JSON object on stdout, on success and on failure");
  command.add_flag("-q,--quiet", output.quiet, "no status line or progress bar on the terminal");
}

void AddMacOption(CLI::App& command, std::string& mac, bool operandToo) {
  command.add_option(operandToo ? "--mac,mac" : "--mac", mac, "the unit's MAC address")
      ->type_name("MAC")
      ->required()
      ->check(CLI::Validator(
          [](const std::string& text) {
            return ParseMac(text) ? std::string() : "\"" + text + "\" is not a MAC address (" + kMacForms + ")";
          },
          "", "mac"));
}

MacAddress MacOf(const std::string& checked) { return ParseMac(checked).value_or(MacAddress{}); }

void AddYesOption(CLI::App& command, bool& yes) {
  command.add_flag("-y,--yes", yes, "do it without asking (needed when stdin is not a terminal)");
}
