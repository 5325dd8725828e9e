// The options several commands share, each added with its help text by one
// function so every command spells and checks it the same way.
#pragma once

#include <cstdint>
#include <optional>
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
// --mac MAC, required (with `operandToo` also as the command's operand),
// and --host-ip ADDRESS: where that MAC answers in more than one place, the
// place heard through this address of this computer.
void AddUnitOptions(CLI::App& command, std::string& mac, std::string& hostIp, bool operandToo = false);
// The address a checked --mac names.
MacAddress MacOf(const std::string& checked);
// The address a checked --host-ip names, network order; nothing when none
// was given.
std::optional<std::uint32_t> HostIpOf(const std::string& checked);
// --yes: what the command does to the unit needs no question.
void AddYesOption(CLI::App& command, bool& yes);
