// ln48r undo: writes back the record a unit had before its last journaled
// settings write (or factory reset), once the unit is seen to hold what
// that change left.
#include <cstdio>
#include <cstring>
#include <memory>

#include <CLI/CLI.hpp>

#include "cli/change_record.h"
#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/mac_text.h"
#include "cli/password_source.h"
#include "cli/settings_change.h"
#include "cli/standard_output.h"
#include "cli/stop_signal.h"
#include "cli/terminal.h"
#include "cli/unit_search.h"
#include "protocol/record_fields.h"

namespace {

struct UndoOptions {
  OutputOptions output;
  PasswordOptions password;
  std::string mac, hostIp;
  bool dryRun = false, yes = false, force = false;
  JournalChoice journal;
};

// The unit's last change that undo can take back: a write or undo the unit
// answered (its record after is known) or a reset it answered, with the
// record before it.
std::optional<JournaledChange> LastUndoable(const std::string& mac, std::string& why) {
  const std::optional<ChangeJournal> journal = OpenJournal();
  if (!journal) {
    why = kNoJournalFolder;
    return std::nullopt;
  }
  std::size_t unreadable = 0;
  std::vector<JournaledChange> changes = PairChanges(journal->Read(unreadable));
  for (auto c = changes.rbegin(); c != changes.rend(); ++c) {
    if (c->intent.mac != mac || c->intent.action == "firmware") continue;
    if (!c->outcome || c->intent.before.size() < rec::kRecordSize) continue;
    const std::string& result = c->outcome->result;
    if (c->intent.action == "reset" ? result == "done"
                                     : (result == "done" || result == "kept") && c->outcome->after.size() >= rec::kRecordSize)
      return std::move(*c);
  }
  why = "no change of " + mac + " to undo in the journal (`ln48r history " + mac + "` lists them)";
  return std::nullopt;
}

std::string Lines(const Json& differences, const char* first, const char* second) {
  std::string lines;
  for (const Json& d : differences)
    lines += "  " + d["field"].get<std::string>() + ": " + d[first].get<std::string>() + " -> " +
             d[second].get<std::string>() + "\n";
  return lines;
}

int RunUndo(UndoOptions& o) {
  CommandReport report(o.output.json);
  const MacAddress mac = MacOf(o.mac);
  const std::string name = FormatMac(mac);
  std::string why;
  std::optional<JournaledChange> change = LastUndoable(name, why);
  if (!change) return report.Fail(kExitFailed, std::nullopt, why);
  report.payload()["undoes"] = change->intent.id;

  const auto found = FindUnit({mac, HostIpOf(o.hostIp)}, o.password, o.output.SignsOfLife(), report);
  if (const int* status = std::get_if<int>(&found)) return *status;
  DeviceEntry& unit = *std::get<DeviceEntry*>(found);
  const Bytes now = RecordOf(unit);

  // The unit must still hold what that change left: a later change by
  // someone else is never overwritten unseen.
  if (change->intent.action != "reset") {
    Bytes left = change->outcome->after, current = now;
    const Json since = WritableDifferences(DeviceConfigBlock(left.data()), DeviceConfigBlock(current.data()), "left", "now");
    if (!since.empty()) {
      report.payload()["changedSince"] = since;
      if (!o.force) {
        if (!report.json())
          std::fprintf(stderr, "%s was changed since %s (left -> now):\n%s", name.c_str(), change->intent.at.c_str(),
                       Lines(since, "left", "now").c_str());
        return report.Fail(kExitFailed, std::nullopt,
                           "undo refused, nothing sent: " + name + " no longer holds what the change of " +
                               change->intent.at + " left; --force writes the earlier record anyway");
      }
    }
  }

  // The writable bytes exactly as they were before the change.
  const Bytes& earlier = change->intent.before;
  for (const rec::Field* f : rec::kAllFields)
    if (f->writable()) std::memcpy(unit.record.get() + f->offset, earlier.data() + f->offset, f->width);
  Bytes current = now;
  const Json changes = WritableDifferences(DeviceConfigBlock(current.data()), unit.Config(), "old", "new");
  report.payload()["changes"] = changes;
  if (changes.empty()) {
    if (!report.json()) std::printf("%s holds the record of before %s already; nothing sent\n", name.c_str(), change->intent.at.c_str());
    return report.Done();
  }
  if (!report.json()) {
    std::printf("%s %s the %s of %s (%s):\n%s", o.dryRun ? "undoing would take back" : "taking back on", name.c_str(),
                change->intent.action.c_str(), change->intent.at.c_str(), change->intent.tool.c_str(),
                ChangeLines(changes).c_str());
    FlushOutput();
  }
  if (o.dryRun) return report.Done();
  if (!o.yes && StdinIsTerminal() &&
      !Confirm((changes.size() == 1 ? std::string("Write this field") : "Write these " + std::to_string(changes.size()) + " fields") +
               " back to " + name + "?")) {
    if (Stopped()) return StoppedBeforeSending(report);
    return report.Fail(kExitUsage, std::nullopt, "undo not confirmed; nothing was sent to the unit");
  }
  if (Stopped()) return StoppedBeforeSending(report);
  const auto written = WriteJournaled(unit, now, o.journal, CtrlCStop(), "undo", change->intent.id);
  if (const auto* refused = std::get_if<std::string>(&written)) return report.Fail(kExitFailed, std::nullopt, *refused);
  const CheckedWrite& write = std::get<CheckedWrite>(written);
  if (!write.kept.empty()) report.payload()["kept"] = write.kept;
  if (!write.Taken())
    return report.Fail(write.result == kResultStopped ? kExitStopped : kExitFailed, write.result,
                       WriteFailure(write, unit.macAddress));
  if (!report.json()) std::printf("written to %s, and the unit's answer holds it\n", name.c_str());
  return report.Done(write.result);
}

}  // namespace

void AddUndoCommand(CLI::App& app, int& status) {
  auto o = std::make_shared<UndoOptions>();
  CLI::App* cmd = app.add_subcommand("undo", "write back what a unit held before its last journaled change");
  AddUnitOptions(*cmd, o->mac, o->hostIp);
  AddPasswordOptions(*cmd, o->password, true);
  AddOutputOptions(*cmd, o->output);
  cmd->add_flag("--dry-run", o->dryRun, "show what would be written back and send nothing");
  AddYesOption(*cmd, o->yes);
  cmd->add_flag("--force", o->force, "write the earlier record even when the unit was changed since");
  AddNoJournalOption(*cmd, o->journal);
  cmd->footer(
      "Finds the unit's last settings write (by either tool, or an undo) or factory reset in the change\n"
      "journal (`ln48r history`), searches for the unit and checks that it still holds the record that change\n"
      "left; if it was changed since, nothing is sent and the differences are shown (--force writes anyway).\n"
      "A reset's result is not known to the journal, so after a reset nothing is checked. Then it writes\n"
      "back the writable bytes of the record as they were before the change, after asking on a terminal\n"
      "(--yes: without asking). The undo is journaled too, so it can itself be undone.");
  cmd->callback([o, &status] { status = RunUndo(*o); });
}
