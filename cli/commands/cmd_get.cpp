// ln48r get: the unit's record, decoded field by field.
#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>

#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/files/output_file.h"
#include "cli/units/password_source.h"
#include "cli/units/record_view.h"
#include "cli/units/unit_search.h"

namespace {

// Registers `get` and runs it: parsing fills one GetOptions, and the callback passes it to RunGet.
// RunGet sets up the report and the output file first, then lets ShowUnit search and print, and
// returns the status that the file's Finish makes of ShowUnit's.
struct GetOptions {
  OutputOptions output;
  PasswordOptions password;
  std::string mac, hostIp, file;
  bool showPasswords = false;
};

int ShowUnit(GetOptions& o, CommandReport& report) {
  const auto found = FindUnit({MacOf(o.mac), HostIpOf(o.hostIp)}, o.password, o.output.SignsOfLife(), report);
  // The search gives either an exit status or a unit. An int means there is no unit to show, so it
  // goes back unchanged and nothing is printed here.
  if (const int* status = std::get_if<int>(&found)) return *status;
  const DeviceEntry& unit = *std::get<DeviceEntry*>(found);
  if (report.json()) report.payload()["unit"] = UnitToJson(unit, o.showPasswords);
  else std::fputs(UnitToText(unit, o.showPasswords).c_str(), stdout);
  return report.Done();
}

int RunGet(GetOptions& o) {
  CommandReport report(o.output.json);
  OutputFile file(o.file, o.showPasswords);
  // Checked before ShowUnit runs, so an unusable -o ends as a usage error without a search.
  if (const auto& why = file.Problem()) return report.Fail(kExitUsage, std::nullopt, *why);
  return file.Finish(ShowUnit(o, report));
}

}  // namespace

void AddGetCommand(CLI::App& app, int& status) {
  auto o = std::make_shared<GetOptions>();
  CLI::App* cmd = app.add_subcommand("get", "print a unit's settings, field by field");
  AddUnitOptions(*cmd, o->mac, o->hostIp);
  AddPasswordOptions(*cmd, o->password, true);
  AddOutputOptions(*cmd, o->output);
  cmd->add_flag("--show-passwords", o->showPasswords,
                "show the connection and search passwords (as text in clear, and in the JSON)");
  AddOutputFileOption(*cmd, o->file);
  cmd->footer(
      "A backup that `set --from` restores is the JSON with the passwords:\n"
      "  ln48r get --mac MAC --json --show-passwords -o unit.json\n"
      "(-o replaces unit.json only with a complete backup, readable by its owner alone.)\n"
      "Without --show-passwords the passwords are masked in the text and left out of the JSON, and a restore\n"
      "from such a file keeps the passwords the unit has. The file holds the passwords in clear: keep it safe.");
  // The lambda's copy of the shared pointer keeps the options alive after this function returns;
  // `status` is held by reference and must outlive the parse.
  cmd->callback([o, &status] { status = RunGet(*o); });
}
