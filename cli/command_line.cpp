#include "cli/command_line.h"

#include <cctype>
#include <cstdio>

#include "protocol/discovery.h"

namespace {

enum Option : unsigned { kPassword = 1, kJson = 2, kMac = 4, kFrom = 8, kShowPasswords = 16 };

struct CommandSpec {
  std::string_view name;
  unsigned options;
  bool needsMac;
  std::size_t minOperands, maxOperands;
};

constexpr CommandSpec kCommands[] = {
    {"search", kPassword | kJson, false, 0, 0},
    {"get", kPassword | kJson | kMac | kShowPasswords, true, 0, 0},
    {"set", kPassword | kJson | kMac | kFrom, true, 0, 1000},
    {"reset", kJson, false, 1, 1},
    {"firmware", kPassword | kJson | kMac, true, 1, 1},
    {"monitor", kPassword | kJson | kMac, true, 0, 0},
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

const char* const kUsageText =
    "usage: ln48r search [--password TEXT] [--json]\n"
    "       ln48r get --mac MAC [--password TEXT] [--json] [--show-passwords]\n"
    "       ln48r set --mac MAC [--password TEXT] [--json] FIELD=VALUE...\n"
    "       ln48r set --mac MAC [--password TEXT] [--json] --from FILE.json\n"
    "       ln48r reset [--json] MAC\n"
    "       ln48r firmware --mac MAC [--password TEXT] [--json] FILE\n"
    "       ln48r monitor --mac MAC [--password TEXT] [--json]\n"
    "MAC is written 00:11:22:33:44:55; the search password has at most 8 characters.\n";

std::optional<MacAddress> ParseMac(std::string_view text) {
  if (text.size() != 17) return std::nullopt;
  MacAddress mac{};
  for (std::size_t i = 0; i < mac.size(); ++i) {
    const int high = HexDigit(text[i * 3]);
    const int low = HexDigit(text[i * 3 + 1]);
    if (high < 0 || low < 0 || (i < 5 && text[i * 3 + 2] != ':')) return std::nullopt;
    mac[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return mac;
}

std::string MacText(const MacAddress& mac) {
  char text[18];
  std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

std::variant<CommandLine, UsageError> ParseCommandLine(const std::vector<std::string>& args) {
  if (args.empty()) return UsageError{"no command given"};
  const CommandSpec* spec = nullptr;
  for (const CommandSpec& c : kCommands)
    if (c.name == args[0]) spec = &c;
  if (!spec) return UsageError{"unknown command \"" + args[0] + "\""};

  CommandLine line;
  line.command = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto value = [&](unsigned option) -> std::optional<std::string> {
      if (!(spec->options & option) || i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    const auto refused = [&](std::string_view why) { return UsageError{a + ": " + std::string(why)}; };
    if (a == "--password") {
      const auto v = value(kPassword);
      if (!v) return refused("not an option of " + line.command + ", or its value is missing");
      if (v->size() > kSearchPasswordLength) return refused("the search password has at most 8 characters");
      line.password = *v;
    } else if (a == "--mac") {
      const auto v = value(kMac);
      if (!v) return refused("not an option of " + line.command + ", or its value is missing");
      line.mac = ParseMac(*v);
      if (!line.mac) return refused("\"" + *v + "\" is not a MAC address like 00:11:22:33:44:55");
    } else if (a == "--from") {
      const auto v = value(kFrom);
      if (!v) return refused("not an option of " + line.command + ", or its value is missing");
      line.from = *v;
    } else if (a == "--json" && (spec->options & kJson)) {
      line.json = true;
    } else if (a == "--show-passwords" && (spec->options & kShowPasswords)) {
      line.showPasswords = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return refused("unknown option for " + line.command);
    } else {
      line.operands.push_back(a);
    }
  }

  if (spec->needsMac && !line.mac) return UsageError{line.command + " needs --mac MAC"};
  if (line.command == "reset") {
    if (line.operands.size() != 1) return UsageError{"reset needs exactly one MAC address"};
    line.mac = ParseMac(line.operands[0]);
    if (!line.mac) return UsageError{"\"" + line.operands[0] + "\" is not a MAC address like 00:11:22:33:44:55"};
    return line;
  }
  if (line.command == "set" && line.from.has_value() == !line.operands.empty())
    return UsageError{"set needs either FIELD=VALUE... or --from FILE.json"};
  if (line.operands.size() < spec->minOperands || line.operands.size() > spec->maxOperands)
    return UsageError{line.command + (spec->maxOperands == 0 ? " takes no operands" : " needs one operand")};
  return line;
}
