#include "cli/command_options.h"

#include <cstring>

#include <CLI/CLI.hpp>

#include "cli/field_text.h"
#include "cli/mac_text.h"
#include "cli/terminal.h"

bool OutputOptions::SignsOfLife() const { return !quiet && StderrIsTerminal(); }

void AddOutputOptions(CLI::App& command, OutputOptions& output) {
  command.add_flag("--json", output.json, "print one JSON object on stdout, on success and on failure");
  command.add_flag("-q,--quiet", output.quiet, "no status line or progress bar on the terminal");
}

void AddUnitOptions(CLI::App& command, std::string& mac, std::string& hostIp, bool operandToo) {
  command.add_option(operandToo ? "--mac,mac" : "--mac", mac, "the unit's MAC address")
      ->type_name("MAC")
      ->required()
      ->check(CLI::Validator(
          [](const std::string& text) {
            return ParseMac(text) ? std::string() : "\"" + text + "\" is not a MAC address (" + kMacForms + ")";
          },
          "", "mac"));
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

MacAddress MacOf(const std::string& checked) { return ParseMac(checked).value_or(MacAddress{}); }

std::optional<std::uint32_t> HostIpOf(const std::string& checked) {
  const auto ip = ParseIpv4(checked);
  if (!ip) return std::nullopt;
  std::uint32_t address = 0;
  std::memcpy(&address, ip->data(), 4);
  return address;
}

void AddYesOption(CLI::App& command, bool& yes) {
  command.add_flag("-y,--yes", yes, "do it without asking (needed when stdin is not a terminal)");
}
