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
  bool quiet = false;  // no status line or progress bar (nor with -v: the trace has the lines)
  // Signs of life go to a person at a terminal, never into logs.
  bool SignsOfLife() const;
};

// --json, -q/--quiet and -v/--verbose.
void AddOutputOptions(CLI::App& command, OutputOptions& output);
// -v/--verbose: every exchange traced on stderr, as LN48R_TRACE=1 does.
void AddVerboseOption(CLI::App& command);
// --mac MAC or the command's first operand, checked.
void AddMacOption(CLI::App& command, std::string& mac, bool required, const std::string& help);
// The unit's MAC, required: --mac MAC or the command's first operand; and
// --host-ip ADDRESS: where that MAC answers in more than one place, the
// place heard through this address of this computer.
void AddUnitOptions(CLI::App& command, std::string& mac, std::string& hostIp);
// The address a checked --mac names.
MacAddress MacOf(const std::string& checked);
// The address a checked --host-ip names, network order; nothing when none
// was given.
std::optional<std::uint32_t> HostIpOf(const std::string& checked);
// --yes: what the command does to the unit needs no question.
void AddYesOption(CLI::App& command, bool& yes);
