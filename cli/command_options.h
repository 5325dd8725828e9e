// The options several commands share, each added with its help text by one
// function so every command spells and checks it the same way.
#pragma once

#include <string>

#include "cli/parser_fwd.h"

#include "protocol/record_fields.h"

struct OutputOptions {
  bool json = false;   // one JSON object on stdout
  bool quiet = false;  // no status line or progress bar
  // Signs of life go to a person at a terminal, never into logs.
  bool SignsOfLife() const;
};

void AddOutputOptions(CLI::App& command, OutputOptions& output);
// --mac MAC, required; with `operandToo` also as the command's operand.
void AddMacOption(CLI::App& command, std::string& mac, bool operandToo = false);
// The address a checked --mac names.
MacAddress MacOf(const std::string& checked);
// --yes: what the command does to the unit needs no question.
void AddYesOption(CLI::App& command, bool& yes);
