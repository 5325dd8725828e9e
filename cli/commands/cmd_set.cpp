// ln48r set: checks every value first, then writes the unit's record with
// the edits and prints the unit's answer. Edits come from FIELD=VALUE
// operands, from a backup (--from), or both (the operands win).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/files/backup_file.h"
#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/units/password_source.h"
#include "cli/changes/settings_change.h"
#include "cli/units/shared_address.h"
#include "cli/terminal/standard_output.h"
#include "cli/exit_status.h"
#include "cli/units/mac_text.h"
#include "cli/terminal/stop_signal.h"
#include "cli/changes/unit_guard.h"
#include "cli/units/unit_search.h"
#include "protocol/result_codes.h"

namespace {

// Writes edited settings to one unit and checks them against the unit's answer. GatherEdits merges
// a backup and the typed operands into one list or returns the reasons for refusal, all before any
// search. RunSet then finds the unit under its lock, edits the found entry in place, and from the
// resulting changes decides whether to refuse, stop with nothing to do, show a dry run or write
// through the journal. The order matters: the old record is copied before the edit, and each
// refusal comes before the write.
struct SetOptions {
  OutputOptions output;
  PasswordOptions password;
  std::string mac, hostIp, from;
  bool clone = false, dryRun = false, allowDuplicateAddress = false;
  std::vector<std::string> assignments;
  JournalChoice journal;
};

// Every edit, or every reason the command is refused before anything is sent.
std::variant<Edits, std::vector<std::string>> GatherEdits(const SetOptions& o) {
  using Problems = std::vector<std::string>;
  Edits edits;
  if (!o.from.empty()) {
    // Problems in the backup end the command at once and alone; the operands are not read until
    // the backup has passed.
    auto read = ReadBackup(o.from);
    if (const auto* why = std::get_if<std::string>(&read)) return Problems{*why};
    Backup& backup = std::get<Backup>(read);
    const MacAddress target = MacOf(o.mac);
    if (!o.clone && !backup.mac)
      return Problems{o.from + " does not say which unit it was taken from (no macAddress); give --clone to copy it to " +
                      FormatMac(target)};
    // The dereference relies on the check above: without --clone a backup lacking a MAC has
    // already returned, and with --clone the right side is not evaluated.
    if (!o.clone && *backup.mac != target)
      return Problems{o.from + " is the backup of " + FormatMac(*backup.mac) + ", not of " + FormatMac(target) +
                      "; give --clone to copy its settings to " + FormatMac(target)};
    // A clone keeps the target's own address unless localIp=... asks otherwise.
    if (o.clone)
      std::erase_if(backup.edits, [](const FieldEdit& e) { return e.field == &rec::kLocalIp; });
    edits = std::move(backup.edits);
  }
  auto typed = EditsFromAssignments(o.assignments);
  if (auto* problems = std::get_if<Problems>(&typed)) return std::move(*problems);
  // Typed edits go after the backup's, and this order is what lets an operand win: with a baud
  // rate in both, the list holds two edits of that field, the typed one last.
  for (FieldEdit& e : std::get<Edits>(typed)) edits.push_back(std::move(e));
  if (edits.empty()) return Problems{"nothing to write: give FIELD=VALUE or --from FILE (`ln48r help set`)"};
  // The check runs on the merged list, so values from the backup and from the operands are judged
  // together.
  if (Problems problems = EditProblems(edits); !problems.empty()) return problems;
  return edits;
}

// Every problem on its own line; the failure names the one, or counts them.
int Refused(CommandReport& report, const std::vector<std::string>& problems) {
  if (problems.size() == 1) return report.Fail(kExitUsage, std::nullopt, "set refused, nothing sent: " + problems[0]);
  // With several problems the JSON carries them all, while as text each is complained of on its
  // own line; the closing failure then gives only the number, such as "3 problems".
  report.payload()["problems"] = problems;
  if (!report.json())
    for (const std::string& p : problems) Complain(p);
  return report.Fail(kExitUsage, std::nullopt,
                     "set refused, nothing sent: " + std::to_string(problems.size()) + " problems");
}

int RunSet(SetOptions& o) {
  CommandReport report(o.output.json);
  // Standard input can be read only once, so it cannot supply both the password and the backup.
  // This is settled before either is read.
  if (o.password.fromStdin && o.from == "-") return report.Fail(kExitUsage, std::nullopt, kStdinTwice);
  // The operand list may start with the MAC. This must run before GatherEdits, which needs o.mac
  // for the backup's comparison and expects only FIELD=VALUE in the assignments.
  if (auto why = MacFromOperands(o.mac, o.assignments)) return report.Fail(kExitUsage, std::nullopt, *why);
  const auto gathered = GatherEdits(o);
  if (const auto* problems = std::get_if<std::vector<std::string>>(&gathered)) return Refused(report, *problems);
  const Edits& edits = std::get<Edits>(gathered);

  // Held from the search to the unit's answer: another ln48r changing the
  // unit meanwhile would have its change overwritten by this record.
  UnitGuard guard(o.journal);
  // A dry run passes no guard: it writes nothing, so it need not hold the unit's lock.
  const auto found =
      FindUnit({MacOf(o.mac), HostIpOf(o.hostIp)}, o.password, o.output.SignsOfLife(), report,
               o.dryRun ? nullptr : &guard);
  if (const int* status = std::get_if<int>(&found)) return *status;
  DeviceEntry& unit = *std::get<DeviceEntry*>(found);
  const std::string name = FormatMac(unit.macAddress);

  // Copied before EditUnit changes the entry in place; taken afterwards, it would give the journal
  // the new values as the old record.
  const Bytes before = RecordOf(unit);
  std::vector<std::string> warnings;
  const Json changes = EditUnit(edits, unit, &warnings);
  report.payload()["changes"] = changes;
  if (!warnings.empty()) report.payload()["warnings"] = warnings;
  if (!report.json())
    for (const std::string& w : warnings) Complain("warning: " + name + ": " + w);
  // The entry is already edited, so localIp() is the address to be written. Only a change that
  // moves the address is checked: a unit that already shares its address can still have other
  // fields set. A dry run is refused here too.
  if (!o.allowDuplicateAddress && MovesAddress(changes))
    if (const auto taken = AddressTaken(ListedUnits(), unit.macAddress, unit.Config().localIp()))
      return report.Fail(kExitFailed, std::nullopt, "set refused, nothing sent: " + *taken);
  if (changes.empty()) {
    // The unit holds these values already: a write would change nothing.
    if (!report.json()) std::printf("nothing %s on %s: it holds these values already; nothing sent\n",
                                    o.dryRun ? "would change" : "to change", name.c_str());
    return report.Done();
  }
  if (o.dryRun) {
    if (!report.json()) {
      std::printf("would change on %s (nothing sent):\n%s", name.c_str(), ChangeLines(changes).c_str());
      FlushOutput();
    }
    return report.Done();
  }

  // The last point at which a stop can promise that nothing was sent; from here on Ctrl-C reaches
  // the write through CtrlCStop().
  if (Stopped()) return StoppedBeforeSending(report);
  const auto written = WriteJournaled(unit, before, o.journal, CtrlCStop());
  if (const auto* why = std::get_if<std::string>(&written)) return JournalRefused(report, *why);
  const CheckedWrite& write = std::get<CheckedWrite>(written);
  // Reported before the Taken() check, so that a failing command's JSON still shows which values
  // the unit kept and what it now holds. The false leaves the passwords out.
  if (!write.kept.empty()) {
    report.payload()["kept"] = write.kept;
    report.payload()["unit"] = UnitToJson(unit, false);
  }
  // An answered write can fail as well: when the unit kept a value, the result may be kResultOk
  // and the exit status is still kExitFailed.
  if (!write.Taken())
    return report.Fail(write.result == kResultStopped ? kExitStopped : kExitFailed, write.result,
                       WriteFailure(write, unit.macAddress));
  if (report.json()) report.payload()["unit"] = UnitToJson(unit, false);
  else std::printf("written to %s, and the unit's answer holds it:\n%s", name.c_str(), ChangeLines(changes).c_str());
  return report.Done(write.result);
}

std::string SetFooter() {
  std::string text =
      "FIELD=VALUE edits are read by the rules of the desktop tool's settings pages. A backup from\n"
      "`get --json --show-passwords` restores with --from: every writable field it holds is written back\n"
      "as the unit held it (a value only has to fit its bytes), and FIELD=VALUE edits given too override it.\n"
      "The backup must be of the unit named by --mac (or the MAC operand); --clone copies it to another unit, keeping that\n"
      "unit's own address (localIp): add localIp=a.b.c.d to set the address as well.\n"
      "It prints each field that changes (old -> new); when nothing changes, nothing is sent.\n"
      "--dry-run searches, then shows each field that would change and sends nothing.\n"
      "A local address that is a broadcast, loopback or multicast address, a mask that is not contiguous\n"
      "and a gateway outside the unit's subnet are written, with a warning. A localIp that another unit\n"
      "answering the search holds is refused (exit 1, nothing sent) unless --allow-duplicate-address.\n"
      "The unit answers a write with what it then holds: a value it kept is listed (sent -> now) and the\n"
      "command ends with exit 1; with no answer the unit may still hold the new values (`get` shows them).\n"
      "\nFields and the values they take (`ln48r fields` shows the read-only ones too):\n";
  // Built from the field table, so the help follows it. Names are padded to 24 columns, a
  // 7-character one with 17 spaces; a writable field's name must not be longer than 24, since the
  // unsigned subtraction would wrap.
  for (const rec::Field* f : rec::kAllFields)
    if (f->writable()) text += "  " + std::string(f->name) + std::string(24 - f->name.size(), ' ') + FieldForm(*f) + "\n";
  text += "Names are taken in any case, and the short names `ln48r fields` lists (ip, mask, port, baud...).\n";
  text.pop_back();
  return text;
}

}  // namespace

void AddSetCommand(CLI::App& app, int& status) {
  auto o = std::make_shared<SetOptions>();
  CLI::App* cmd = app.add_subcommand("set", "write settings to a unit: FIELD=VALUE edits or a backup");
  AddUnitOptions(*cmd, o->mac, o->hostIp, MacOperand::FirstOfMany);
  AddPasswordOptions(*cmd, o->password, true);
  AddOutputOptions(*cmd, o->output);
  CLI::Option* from =
      cmd->add_option("--from", o->from, "restore the fields of a backup written by `get --json` (- for stdin)")
          ->type_name("FILE");
  // needs(from) has the parser refuse --clone without a backup, so GatherEdits can look at o.clone
  // inside its --from branch alone.
  cmd->add_flag("--clone", o->clone, "with --from: the backup may be of another unit; keep this unit's localIp")
      ->needs(from);
  cmd->add_flag("--dry-run", o->dryRun, "show what would change and send nothing");
  AddAllowDuplicateAddressOption(*cmd, o->allowDuplicateAddress);
  AddNoJournalOption(*cmd, o->journal);
  cmd->add_option("edits", o->assignments, "[MAC] FIELD=VALUE...: the unit (unless --mac names it), then the edits")
      ->type_name("FIELD=VALUE");
  cmd->footer(SetFooter());
  cmd->callback([o, &status] { status = RunSet(*o); });
}
