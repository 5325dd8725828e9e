// ln48r: the units' exchanges from the command line.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/closest_name.h"
#include "cli/command_line.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/help_format.h"
#include "cli/units/mac_text.h"
#include "cli/terminal/standard_output.h"
#include "cli/terminal/stop_signal.h"
#include "cli/usage_errors.h"
#include "diagnostics/debug_trace.h"
#include "platform/net.h"
#include "version.h"

namespace {

const std::string kFooter = std::string(
    "MAC addresses are written ") + kMacForms + ", in either case.\n"
    "`ln48r fields` lists every field of a unit's record with the values it takes.\n"
    "`ln48r help COMMAND` or `ln48r COMMAND --help` shows a command's options.\n"
    "\n"
    "Exit status, the same for every command:\n"
    "  0    done\n"
    "  1    the exchange failed, the unit was not found, or standard output could not be written\n"
    "  2    usage or input error (an option, a value, a file that cannot be read or is refused)\n"
    "  130  stopped by Ctrl-C, SIGTERM, SIGHUP or a closed output (a second stop ends the program at once)\n"
    "With --json a command prints exactly one JSON object on stdout:\n"
    "{\"result\": <result code>, \"error\": <why, on failure>, ...}.";

// "unknown command "x" (did you mean y?)"; `nearest`: y however far, for
// `help x`, which has only commands to be.
std::string UnknownCommandText(const std::string& name, std::span<const std::string_view> commands,
                               bool nearest = false) {
  const auto close = ClosestName(name, commands, !nearest);
  return "unknown command \"" + name + "\"" + (close ? " (did you mean " + std::string(*close) + "?)" : std::string());
}

// A usage error as text on stderr, or as the one JSON object when --json
// was asked for.
int UsageFailure(const std::vector<std::string>& args, const std::string& why, const std::string& command) {
  CommandReport report(AsksForJson(args));
  const int status = report.Fail(kExitUsage, std::nullopt, why);
  if (!report.json())
    std::fprintf(stderr, "Run `ln48r help%s` for usage.\n", command.empty() ? "" : (" " + command).c_str());
  return status;
}

// The barrier for what no command expected: traced, and reported as the
// failure every command reports (the one JSON object with --json).
int UnexpectedFailure(int argc, char** argv, const char* what) noexcept {
  DebugTrace(L"ln48r: unexpected exception: %S\n", what);
  try {
    CommandReport report(AsksForJson(std::vector<std::string>(argv + 1, argv + argc)));
    return report.Fail(kExitFailed, std::nullopt, std::string("internal error: ") + what + "; the command was left there");
  } catch (...) {
    std::fputs("ln48r: internal error\n", stderr);  // not even the report could be made
  }
  return kExitFailed;
}

}  // namespace

static int RunProgram(int argc, char** argv) {
  const std::vector<std::string> args = CommandFirst({argv + 1, argv + argc});
  int status = kExitUsage;
  // `ln48r --version --json`: the version and the JSON shapes' generation,
  // for the programs that drive ln48r.
  if (const std::vector<std::string> given(argv + 1, argv + argc);
      given.size() == 2 && std::ranges::is_permutation(given, std::vector<std::string>{"--version", "--json"})) {
    PrintJson(Json{{"version", LN48R_VERSION_TEXT}, {"json", kJsonShapes}});
    return kExitOk;
  }

  CLI::App app("ln48r " LN48R_VERSION_TEXT ": finds LN48R units on the local networks, reads and writes their "
               "settings (one unit, or many from a plan), updates their firmware, watches their control lines and resets them.",
               "ln48r");
  // Before the commands: each takes its parent's formatter as it is added.
  app.formatter(std::make_shared<HelpFormatter>(HelpColumns()));
  app.set_version_flag("-V,--version", "ln48r " LN48R_VERSION_TEXT,
                       "print the version and exit (with --json: {\"version\": ..., \"json\": N}, N the JSON shapes' generation)");
  app.require_subcommand(1);
  app.footer(kFooter);
  AddSearchCommand(app, status);
  AddGetCommand(app, status);
  AddSetCommand(app, status);
  AddResetCommand(app, status);
  AddFirmwareCommand(app, status);
  AddMonitorCommand(app, status);
  AddFieldsCommand(app, status);
  AddInventoryCommand(app, status);
  AddBackupCommand(app, status);
  AddApplyCommand(app, status);
  AddHistoryCommand(app, status);
  AddUndoCommand(app, status);
  AddDoctorCommand(app, status);

  std::string topic;
  CLI::App* help = app.add_subcommand("help", "show the help of the program or of one command");
  help->add_option("command", topic, "the command to explain");
  help->callback([&] {
    if (topic.empty()) {
      // app.help() would explain the chosen command, which is `help` itself.
      std::fputs(app.get_formatter()->make_help(&app, "ln48r", CLI::AppFormatMode::Normal).c_str(), stdout);
      status = kExitOk;
      return;
    }
    CLI::App* command = nullptr;
    try {
      command = app.get_subcommand(topic);
    } catch (const CLI::OptionNotFound&) {
    }
    if (!command) {
      std::vector<std::string_view> names;
      for (const CLI::App* c : app.get_subcommands([](CLI::App*) { return true; })) names.push_back(c->get_name());
      throw CLI::ValidationError(UnknownCommandText(topic, names, true));
    }
    std::fputs(command->help("ln48r").c_str(), stdout);
    status = kExitOk;
  });

  if (args.empty()) {
    std::fputs(app.help().c_str(), stderr);
    return kExitUsage;
  }
  std::vector<std::string_view> commands;
  for (CLI::App* c : app.get_subcommands([](CLI::App*) { return true; })) {
    c->group("Commands");
    commands.push_back(c->get_name());
  }
  if (args[0].empty() || args[0][0] != '-') {
    if (std::find(commands.begin(), commands.end(), args[0]) == commands.end())
      return UsageFailure(args, UnknownCommandText(args[0], commands), "");
  }

  if (!platform::StartSockets()) {
    Complain("the socket library could not be started");
    return kExitFailed;
  }
  InstallStopHandler();
  std::vector<char*> parsed{argv[0]};
  for (const std::string& a : args) parsed.push_back(const_cast<char*>(a.c_str()));
  try {
    app.parse(static_cast<int>(parsed.size()), parsed.data());
  } catch (const CLI::Success& e) {
    status = app.exit(e);  // --help and --version: printed on stdout, exit 0
  } catch (const CLI::ParseError& e) {
    const auto chosen = app.get_subcommands();
    // A mistyped option is the cause, whatever the parser tripped on first.
    const CLI::App& command = chosen.empty() ? app : *chosen.front();
    const auto unknown = UnknownOption(command, args);
    // `help` explains itself in one line: send the reader to the list.
    const std::string name = chosen.empty() || command.get_name() == "help" ? "" : command.get_name();
    status = UsageFailure(args, unknown.value_or(UsageErrorText(command, e)), name);
  }
  platform::StopSockets();
  return status;
}

int main(int argc, char** argv) {
  int status = kExitFailed;
  try {
    status = RunProgram(argc, argv);
  } catch (const std::exception& e) {
    status = UnexpectedFailure(argc, argv, e.what());
  } catch (...) {
    status = UnexpectedFailure(argc, argv, "an exception of unknown type");
  }
  return FinalStatus(status);
}
