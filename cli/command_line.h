// Parsing of the `ln48r` command line: the command, its options and its
// operands. Every mistake is a usage error with a message (exit status 2).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "protocol/device_config_block.h"

struct CommandLine {
  std::string command;             // search, get, set, reset, firmware, monitor
  std::string password;            // search password, at most 8 characters
  std::optional<MacAddress> mac;   // --mac, or the operand of `reset`
  std::optional<std::string> from; // set --from FILE
  bool json = false;
  bool showPasswords = false;      // get: print the passwords in clear
  std::vector<std::string> operands;
};

struct UsageError {
  std::string message;
};

std::variant<CommandLine, UsageError> ParseCommandLine(const std::vector<std::string>& args);

// "00:11:22:33:44:55" (either case), nothing else.
std::optional<MacAddress> ParseMac(std::string_view text);
// "00:11:22:33:44:55", lower case.
std::string MacText(const MacAddress& mac);

extern const char* const kUsageText;
