/*
 * Registers options on a CLI11 command and turns their text into addresses once the parse is over.
 * Validators refuse malformed text during the parse but leave the string as typed, so MacOf and
 * HostIpOf parse it a second time. The options write through references to the caller's variables,
 * which therefore have to outlive the parse. MacFromOperands runs after the parse and makes the
 * MAC check that plain operands have not had.
 */
#include "cli/command_options.h"

#include <cstdlib>

#include <CLI/CLI.hpp>

#include "cli/units/field_text.h"
#include "cli/units/mac_text.h"
#include "cli/terminal/terminal.h"
#include "diagnostics/debug_trace.h"

namespace {

// The help text of --verbose spells this name out as well, so the two have to change together.
constexpr char kTraceVariable[] = "LN48R_TRACE";

}  // namespace

bool OutputOptions::SignsOfLife() const { return !quiet && !DebugTraceOnStderr() && StderrIsTerminal(); }

void AddVerboseOption(CLI::App& command) {
  // The trace reads the variable at its first line, which comes after the
  // parse.
  command.add_flag_callback(
      "-v,--verbose",
      [] {
#ifdef _WIN32
        _putenv_s(kTraceVariable, "1");
#else
        // The last argument lets the flag replace a value already in the environment, as _putenv_s
        // does.
        setenv(kTraceVariable, "1", 1);
#endif
      },
      "trace every exchange on stderr (as LN48R_TRACE=1 does)");
}

void AddOutputOptions(CLI::App& command, OutputOptions& output) {
  command.add_flag("--json", output.json, "print one JSON object on stdout, on success and on failure");
  command.add_flag("-q,--quiet", output.quiet, "no status line or progress bar on the terminal");
  AddVerboseOption(command);
}

namespace {

std::string NotAMac(const std::string& text) {
  return "\"" + text + "\" is not a MAC address (" + kMacForms + ")";
}

CLI::Validator MacCheck() {
  // CLI11 reads an empty string as a pass and anything else as the error to show.
  return CLI::Validator([](const std::string& text) { return ParseMac(text) ? std::string() : NotAMac(text); }, "",
                        "mac");
}

}  // namespace

void AddMacFilterOption(CLI::App& command, std::string& mac, const std::string& help) {
  // The name without dashes makes the same option positional too, so either spelling fills `mac`.
  command.add_option("--mac,mac", mac, help)->type_name("MAC")->check(MacCheck());
}

CLI::Option* AddMacsOption(CLI::App& command, std::vector<std::string>& macs, const std::string& help) {
  // One MAC per --mac: the words after it are operands (the image file).
  return command.add_option("--mac", macs, help)->type_name("MAC")->check(MacCheck())->allow_extra_args(false);
}

void AddMacOperands(CLI::App& command, std::vector<std::string>& macs, const std::string& help) {
  command.add_option("mac", macs, help)->type_name("MAC")->check(MacCheck());
}

void AddHostIpOption(CLI::App& command, std::string& hostIp) {
  command
      .add_option("--host-ip", hostIp,
                  "where the MAC answers in more than one place: the one heard through this address of this computer")
      ->type_name("ADDRESS")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return ParseIpv4(text) ? std::string() : "\"" + text + "\" is not an address like 192.168.0.1";
          },
          "", "host-ip"));
}

void AddUnitOptions(CLI::App& command, std::string& mac, std::string& hostIp, MacOperand operand) {
  const bool only = operand == MacOperand::Only;
  CLI::Option* option =
      command.add_option(only ? "--mac,mac" : "--mac", mac, only ? "the unit's MAC address (or the operand)"
                                                                  : "the unit's MAC address (or the first operand)")
          ->type_name("MAC")
          ->check(MacCheck());
  // With FirstOfMany the parser cannot insist on --mac, because the MAC may be among the operands;
  // MacFromOperands reports a missing one instead.
  if (only) option->required();
  AddHostIpOption(command, hostIp);
}

// Text that does not parse gives a value-initialized address, not an error, so a caller with an
// optional MAC has to look at the string first.
MacAddress MacOf(const std::string& checked) { return ParseMac(checked).value_or(MacAddress{}); }

std::optional<Ipv4> HostIpOf(const std::string& checked) { return ParseIpv4(checked); }

void AddYesOption(CLI::App& command, bool& yes) {
  command.add_flag("-y,--yes", yes, "do it without asking (needed when stdin is not a terminal)");
}

std::optional<std::string> MacFromOperands(std::string& mac, std::vector<std::string>& operands) {
  if (!mac.empty()) return std::nullopt;
  if (operands.empty()) return std::string("the unit's MAC is required: give it first, or as --mac MAC");
  if (!ParseMac(operands.front())) return NotAMac(operands.front()) + "; the unit's MAC comes first, or as --mac MAC";
  // Reached only when the operand parsed, so a usage error leaves both arguments untouched. The
  // copy comes before the erase, which destroys the element: operands {X, port=1} end as mac X and
  // {port=1}.
  mac = operands.front();
  operands.erase(operands.begin());
  return std::nullopt;
}
