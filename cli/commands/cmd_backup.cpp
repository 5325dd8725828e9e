// ln48r backup: one search, then a file per unit in a folder, each the
// backup `get --json --show-passwords -o FILE` writes and `set --from`
// restores.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/units/mac_text.h"
#include "cli/files/output_file.h"
#include "cli/units/password_source.h"
#include "cli/units/record_view.h"
#include "cli/terminal/standard_output.h"
#include "cli/terminal/stop_signal.h"
#include "cli/units/unit_search.h"
#include "protocol/result_codes.h"

namespace {

namespace fs = std::filesystem;

// Backs up units with one search followed by one JSON file per MAC. RunBackup checks its options,
// fills a list of distinct MACs from the command line or from the search, and looks each one up
// with ChosenUnit. A unit that is found goes to WriteBackup; one that is missing or can't be
// written becomes a failed item, and the loop goes on. Items and totals enter the report before
// the exit status is chosen, so a partial failure still lists what was saved.
struct BackupOptions {
  OutputOptions output;
  PasswordOptions password;
  std::vector<std::string> macs;
  bool all = false;
  std::string folder;
};

// "02-48-52-00-0A-01.json": the MAC, in a name every system takes.
std::string FileNameOf(const MacAddress& mac) {
  std::string name = FormatMac(mac);
  // Windows does not accept a colon in a file name.
  std::ranges::replace(name, ':', '-');
  return name + ".json";
}

// The backup file of one unit, in the bytes `get --json --show-passwords -o`
// gives it; why not, when it could not be written.
std::optional<std::string> WriteBackup(const DeviceEntry& unit, const std::string& path) {
  // PrintJson is given no destination, so the order matters: open the file, print, then Finish.
  // The true exit status of the write is known only after Finish, which must hand back the kExitOk
  // it was given.
  OutputFile file(path, true);
  if (file.Problem()) return file.Problem();
  Json backup = Json::object();
  backup["result"] = kResultOk;
  backup["unit"] = UnitToJson(unit, true);
  PrintJson(backup);
  if (file.Finish(kExitOk) != kExitOk) return path + ": could not be written";
  return std::nullopt;
}

// The folder, made (readable by its owner alone) when it is not there yet.
std::optional<std::string> FolderProblem(const std::string& folder) {
  std::error_code error;
  // The error_code overloads report through `error` instead of throwing. A folder that exists
  // already is taken as it is, its permissions unchanged.
  if (fs::is_directory(folder, error)) return std::nullopt;
  if (fs::exists(folder, error)) return folder + ": not a folder";
  if (!fs::create_directories(folder, error)) return folder + ": the folder could not be made (" + error.message() + ")";
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  return std::nullopt;
}

// Everything that can be refused without the network comes first, so a usage mistake costs no
// search. The options are not const because ResolvePassword works on o.password, whose text the
// search then uses.
int RunBackup(BackupOptions& o) {
  CommandReport report(o.output.json);
  if (o.all && !o.macs.empty())
    return report.Fail(kExitUsage, std::nullopt, "give the units' MACs or --all, not both");
  if (const auto why = FolderProblem(o.folder)) return report.Fail(kExitUsage, std::nullopt, *why);
  if (auto why = ResolvePassword(o.password)) return report.Fail(kExitUsage, std::nullopt, *why);
  if (Stopped()) return StoppedBeforeSending(report);

  std::vector<MacAddress> wanted;
  // A MAC given twice is kept once, in the order first named, so its file is written once and the
  // totals count units rather than arguments.
  for (const std::string& text : o.macs)
    if (const MacAddress mac = MacOf(text); std::ranges::find(wanted, mac) == wanted.end()) wanted.push_back(mac);
  const std::int32_t search = SearchUnits(o.password.text, kFullSearch, o.output.SignsOfLife(), wanted);
  if (Stopped()) return StoppedBeforeSending(report);
  // Still empty means no MAC was named, with or without --all: the flag is otherwise only checked
  // for conflict above. The same MAC may be listed more than once, hence the duplicate test here
  // too.
  if (wanted.empty())
    for (const ListedUnit& listed : ListedUnits())
      if (std::ranges::find(wanted, listed.entry->macAddress) == wanted.end()) wanted.push_back(listed.entry->macAddress);
  if (wanted.empty()) {
    std::string why = "no units found";
    if (search != kResultOk) why += ": " + ResultText(search);
    // The search can end with kResultOk and still have found nothing; kResultNoReply then stands
    // in, so a failure never carries the code of a success.
    return report.Fail(kExitFailed, search != kResultOk ? search : kResultNoReply,
                       why + " (" + SilentUnitsHint(o.password) + "); nothing was backed up; " + kDoctorHint);
  }

  int saved = 0, failed = 0;
  report.payload()["units"] = Json::array();
  for (const MacAddress& mac : wanted) {
    Json item{{"mac", FormatMac(mac)}};
    const std::string path = (fs::path(o.folder) / FileNameOf(mac)).string();
    // No host IP is given to choose by, so a MAC that can't be settled to one unit comes back as
    // UnitMissing with its reason.
    auto chosen = ChosenUnit({mac, std::nullopt}, search, o.password);
    std::optional<std::string> why;
    if (const auto* missing = std::get_if<UnitMissing>(&chosen))
      why = missing->why + "; " + kDoctorHint;
    else
      why = WriteBackup(*std::get<DeviceEntry*>(chosen), path);
    if (why) {
      ++failed;
      item["status"] = "failed";
      item["error"] = *why;
      if (!report.json()) Complain(*why);
    } else {
      ++saved;
      item["status"] = "saved";
      item["file"] = path;
      if (!report.json()) std::printf("%s: %s\n", FormatMac(mac).c_str(), path.c_str());
    }
    report.payload()["units"].push_back(item);
  }
  // With three units wanted and one failing, this holds saved 2 and failed 1, the text line reads
  // "3 units: 2 saved, 1 failed", and the command ends with "1 of 3 units not backed up".
  report.payload()["summary"] = {{"saved", saved}, {"failed", failed}};
  if (!report.json()) {
    std::printf("%zu %s: %d saved, %d failed\n", wanted.size(), wanted.size() == 1 ? "unit" : "units", saved, failed);
    FlushOutput();
  }
  if (failed > 0)
    return report.Fail(kExitFailed, search != kResultOk ? search : kResultNoReply,
                       std::to_string(failed) + " of " + std::to_string(wanted.size()) + " units not backed up");
  return report.Done(search);
}

}  // namespace

void AddBackupCommand(CLI::App& app, int& status) {
  auto o = std::make_shared<BackupOptions>();
  CLI::App* cmd = app.add_subcommand("backup", "save every unit's settings, or the units named, a file per unit");
  AddMacOperands(*cmd, o->macs, "the units to back up (none: every unit the search finds)");
  cmd->add_flag("--all", o->all, "every unit the search finds (the same as naming none)");
  cmd->add_option("-o,--output", o->folder, "the folder the files go to (made when it is not there)")
      ->type_name("DIR")
      ->required();
  AddPasswordOptions(*cmd, o->password, true);
  AddOutputOptions(*cmd, o->output);
  cmd->footer(
      "One search (ended once every unit named has answered; with --all or no MAC, the full search),\n"
      "then a file per unit in DIR, named by its MAC (02-48-52-00-0A-01.json): the same file\n"
      "`ln48r get MAC --json --show-passwords -o FILE` writes, readable by its owner alone, each replaced\n"
      "only once it is complete. It holds the passwords in clear: keep it safe. Restore a unit with\n"
      "`ln48r set MAC --from DIR/FILE`, which sends nothing when the unit holds those settings already.\n"
      "A unit not found, or whose MAC answers in two places with different settings, is not saved: exit 1,\n"
      "the others are still saved.");
  // The lambda holds a copy of the shared pointer, which keeps the options that CLI11 writes into
  // alive after this function returns. `status` is held by reference, so the caller's variable
  // must outlive the parsing.
  cmd->callback([o, &status] { status = RunBackup(*o); });
}
