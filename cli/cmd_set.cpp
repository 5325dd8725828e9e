// ln48r set: checks every value first, then writes the unit's record with
// the edits and prints the unit's answer. Edits come from FIELD=VALUE
// operands, from a backup (--from), or both (the operands win).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/backup_file.h"
#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/password_source.h"
#include "cli/settings_change.h"
#include "cli/exit_status.h"
#include "cli/mac_text.h"
#include "cli/stop_signal.h"
#include "cli/unit_search.h"
#include "protocol/result_codes.h"

namespace {

// An empty `from` means no backup was given, and "-" means it is read from stdin. The assignments
// stay raw text until GatherEdits reads them.
struct SetOptions {
  OutputOptions output;
  PasswordOptions password;
  std::string mac, hostIp, from;
  bool clone = false, dryRun = false;
  std::vector<std::string> assignments;
};

// Every edit, or why the command is refused before anything is sent.
std::variant<Edits, std::string> GatherEdits(const SetOptions& o) {
  // Order matters in this list: the backup's edits go in first and the operands behind them.
  Edits edits;
  if (!o.from.empty()) {
    auto read = ReadBackup(o.from);
    if (const auto* why = std::get_if<std::string>(&read)) return *why;
    Backup& backup = std::get<Backup>(read);
    const MacAddress target = MacOf(o.mac);
    // The missing address is refused here, so the next check can dereference backup.mac whenever
    // --clone is absent. With --clone neither check applies, and a backup without a macAddress is
    // accepted.
    if (!o.clone && !backup.mac)
      return o.from + " does not say which unit it was taken from (no macAddress); give --clone to copy it to " +
             FormatMac(target);
    if (!o.clone && *backup.mac != target)
      return o.from + " is the backup of " + FormatMac(*backup.mac) + ", not of " + FormatMac(target) +
             "; give --clone to copy its settings to " + FormatMac(target);
    // A clone keeps the target's own address unless localIp=... asks otherwise.
    if (o.clone)
      std::erase_if(backup.edits, [](const FieldEdit& e) { return e.field == &rec::kLocalIp; });
    edits = std::move(backup.edits);
  }
  auto typed = EditsFromAssignments(o.assignments);
  if (const auto* why = std::get_if<std::string>(&typed)) return *why;
  // Appended, not merged: when the backup holds localIp and the operand localIp=... is given too,
  // the list has both, the operand's last.
  for (FieldEdit& e : std::get<Edits>(typed)) edits.push_back(std::move(e));
  // This can happen with --from as well: a cloned backup whose only field was localIp has nothing
  // left once that edit is erased.
  if (edits.empty()) return std::string("nothing to write: give FIELD=VALUE or --from FILE (`ln48r help set`)");

  // A trial run on a zero-filled record of full size, thrown away afterwards. It brings out a
  // value that cannot be applied before any unit has been searched for.
  DeviceEntry scratch;
  scratch.record = std::make_unique<std::uint8_t[]>(rec::kRecordSize);
  scratch.recordLength = rec::kRecordSize;
  if (auto complaint = ApplyEdits(edits, scratch)) return *complaint;
  return edits;
}

// Edits are gathered and tried first, then the unit is found, edited in memory and written. That
// order means a mistyped value is refused without waiting for a search.
int RunSet(SetOptions& o) {
  CommandReport report(o.output.json);
  // Stdin can be read through only once, so it cannot supply both the password and the backup.
  if (o.password.fromStdin && o.from == "-") return report.Fail(kExitUsage, std::nullopt, kStdinTwice);
  const auto gathered = GatherEdits(o);
  if (const auto* why = std::get_if<std::string>(&gathered))
    return report.Fail(kExitUsage, std::nullopt, "set refused, nothing sent: " + *why);
  const Edits& edits = std::get<Edits>(gathered);

  // FindUnit gives either the unit's row or an exit status, which is passed on as it is with
  // nothing added to the report here.
  const auto found = FindUnit({MacOf(o.mac), HostIpOf(o.hostIp)}, o.password, o.output.SignsOfLife(), report);
  if (const int* status = std::get_if<int>(&found)) return *status;
  // A reference to the row itself, not a copy: the edits, the write and the output below all work
  // on this one entry.
  DeviceEntry& unit = *std::get<DeviceEntry*>(found);

  const Json changes = EditUnit(edits, unit);
  // Leaves before WriteChecked, so the edits exist only in this program's memory. An empty change
  // list is a success, not an error.
  if (o.dryRun) {
    report.payload()["changes"] = changes;
    if (!report.json()) {
      if (changes.empty()) std::printf("nothing would change on %s\n", FormatMac(unit.macAddress).c_str());
      std::fputs(ChangeLines(changes).c_str(), stdout);
      std::fflush(stdout);
    }
    return report.Done();
  }

  // Last chance to stop with the unit untouched; a Ctrl-C during the write is seen through
  // CtrlCStop() instead.
  if (Stopped()) return StoppedBeforeSending(report);
  const CheckedWrite write = WriteChecked(unit, CtrlCStop());
  // Filled in before Taken() is tested, so that a failing report also carries the values the unit
  // kept and the record it now holds.
  if (!write.kept.empty()) {
    report.payload()["kept"] = write.kept;
    report.payload()["unit"] = UnitToJson(unit, false);
  }
  if (!write.Taken())
    return report.Fail(write.result == kResultStopped ? kExitStopped : kExitFailed, write.result,
                       WriteFailure(write, unit.macAddress));
  if (report.json()) report.payload()["unit"] = UnitToJson(unit, false);
  else std::printf("written; the unit answers:\n%s", UnitToText(unit, false).c_str());
  return report.Done(write.result);
}

std::string SetFooter() {
  std::string text =
      "FIELD=VALUE edits are read by the rules of the desktop tool's settings pages. A backup from\n"
      "`get --json --show-passwords` restores with --from: every writable field it holds is written back\n"
      "as the unit held it (a value only has to fit its bytes), and operands given too override it.\n"
      "The backup must be of the unit named by --mac; --clone copies it to another unit, keeping that\n"
      "unit's own address (localIp): add localIp=a.b.c.d to set the address as well.\n"
      "--dry-run searches, then shows each field that would change (old -> new) and sends nothing.\n"
      "The unit answers a write with what it then holds: a value it kept is listed (sent -> now) and the\n"
      "command ends with exit 1; with no answer the unit may still hold the new values (`get` shows them).\n"
      "\nFields and the values they take (`ln48r fields` shows the read-only ones too):\n";
  // Pads each name to 24 characters so the forms line up: localIp has 7 and gets 17 spaces. A
  // writable field's name must not be longer than 24, because the unsigned subtraction would wrap
  // round to a huge count.
  for (const rec::Field* f : rec::kAllFields)
    if (f->writable()) text += "  " + std::string(f->name) + std::string(24 - f->name.size(), ' ') + FieldForm(*f) + "\n";
  // Drops the newline after the last field. The text is never empty here, since it begins with the
  // fixed paragraph.
  text.pop_back();
  return text;
}

}  // namespace

void AddSetCommand(CLI::App& app, int& status) {
  // Owned jointly with the callback, since the parser stores into it long after this function is
  // done.
  auto o = std::make_shared<SetOptions>();
  CLI::App* cmd = app.add_subcommand("set", "write settings to a unit: FIELD=VALUE edits or a backup");
  AddUnitOptions(*cmd, o->mac, o->hostIp);
  AddPasswordOptions(*cmd, o->password, true);
  AddOutputOptions(*cmd, o->output);
  CLI::Option* from =
      cmd->add_option("--from", o->from, "restore the fields of a backup written by `get --json` (- for stdin)")
          ->type_name("FILE");
  // The parser itself refuses --clone without --from, which is why GatherEdits looks at clone only
  // inside its backup branch.
  cmd->add_flag("--clone", o->clone, "with --from: the backup may be of another unit; keep this unit's localIp")
      ->needs(from);
  cmd->add_flag("--dry-run", o->dryRun, "show what would change and send nothing");
  cmd->add_option("edits", o->assignments, "FIELD=VALUE, one or more")->type_name("FIELD=VALUE");
  // The field list is built while the command is being registered, so it costs a little on each
  // start, not only when help is asked for.
  cmd->footer(SetFooter());
  cmd->callback([o, &status] { status = RunSet(*o); });
}
