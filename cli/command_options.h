// The options several commands share, each added with its help text by one
// function so every command spells and checks it the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
// --mac MAC or the command's one operand, checked; optional.
void AddMacFilterOption(CLI::App& command, std::string& mac, const std::string& help);
// --mac MAC, once per unit, each checked.
CLI::Option* AddMacsOption(CLI::App& command, std::vector<std::string>& macs, const std::string& help);
// MAC...: operands, each checked.
void AddMacOperands(CLI::App& command, std::vector<std::string>& macs, const std::string& help);
// --host-ip ADDRESS: where a MAC answers in more than one place, the place
// heard through this address of this computer.
void AddHostIpOption(CLI::App& command, std::string& hostIp);
// Where a command takes the unit's MAC from beside --mac: its one operand,
// or the first of its operands (which the command takes on from there with
// MacFromOperands), so `set port=1 --mac X` and `set X port=1` both read.
enum class MacOperand { Only, FirstOfMany };
// The unit's MAC, required: --mac MAC or the operand; and --host-ip
// ADDRESS: where that MAC answers in more than one place, the place heard
// through this address of this computer.
void AddUnitOptions(CLI::App& command, std::string& mac, std::string& hostIp, MacOperand operand = MacOperand::Only);
// With MacOperand::FirstOfMany: when no --mac was given, the first operand
// is the MAC and is taken out of `operands`. Returns the usage error.
std::optional<std::string> MacFromOperands(std::string& mac, std::vector<std::string>& operands);
// The address a checked --mac names.
MacAddress MacOf(const std::string& checked);
// The address a checked --host-ip names; nothing when none was given.
std::optional<Ipv4> HostIpOf(const std::string& checked);
// --yes: what the command does to the unit needs no question.
void AddYesOption(CLI::App& command, bool& yes);
