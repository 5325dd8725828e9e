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
#include "cli/terminal_text.h"
#include "cli/unit_guard.h"
#include "cli/unit_search.h"
#include "protocol/record_fields.h"
#include "protocol/result_codes.h"

namespace {

struct UndoOptions {
  OutputOptions output;
  PasswordOptions password;
  std::string mac, hostIp;
  bool dryRun = false, yes = false, force = false;
  JournalChoice journal;
};

// A record long enough to take fields from.
bool Whole(const Bytes& record) { return record.size() >= rec::kRecordSize; }

// A write whose outcome the unit never gave (cut short, no answer, a stop
// after the request went out): what it sent may or may not be what the unit
// holds.
bool Unanswered(const JournaledChange& c) {
  return !c.outcome || c.outcome->result == "unknown" || c.outcome->result == "stopped";
}

// The unit's last change that undo can take back: a write or undo the unit
// answered (its record after is known), one with no sure answer whose record
// sent is known, or a reset it answered, with the record before it. A reset
// whose record before is unknown ends the search with why: what came before
// it is not what the unit holds.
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
    if (c->intent.action == "reset") {
      const bool failed = c->outcome && c->outcome->result == "failed";
      if (!Whole(c->intent.before) && !failed) {
        why = "the last change of " + mac + ", the reset of " + c->intent.at +
              ", cannot be undone: the record before it is unknown" +
              (c->intent.detail.empty() ? std::string() : " (" + c->intent.detail + ")") +
              "; nothing was sent to the unit";
        return std::nullopt;
      }
      if (c->outcome && c->outcome->result == "done") return std::move(*c);
      continue;
    }
    if (!Whole(c->intent.before)) continue;
    const bool answered = c->outcome && (c->outcome->result == "done" || c->outcome->result == "kept") &&
                          Whole(c->outcome->after);
    if (answered || (Unanswered(*c) && Whole(c->intent.sent))) return std::move(*c);
  }
  why = "no change of " + mac + " to undo in the journal (`ln48r history " + mac + "` lists them)";
  return std::nullopt;
}

// The journal's record `name` ("before", "sent", "after") with every
// password it could not read taken from the unit's record `now`: bytes the
// tool does not know are never compared, nor written.
Bytes Known(const Bytes& record, const std::string& name, const std::vector<std::string>& unreadable, const Bytes& now) {
  Bytes known = record;
  for (const rec::Field* f : rec::kAllFields)
    if (f->rule == rec::Rule::Password && std::ranges::count(unreadable, name + "." + std::string(f->name)) > 0)
      std::copy_n(now.begin() + f->offset, f->width, known.begin() + f->offset);
  return known;
}

// Why the earlier record cannot be written back, whatever --force says: the
// change set a password whose earlier value the journal cannot read.
std::optional<std::string> UnknownPassword(const JournaledChange& c, const std::string& name) {
  for (const rec::Field* f : rec::kAllFields) {
    const std::string field(f->name);
    if (f->rule != rec::Rule::Password || std::ranges::count(c.intent.unreadable, "before." + field) == 0) continue;
    // A journal line without the record sent does not say what it changed.
    const bool touched =
        c.intent.action == "reset" || !Whole(c.intent.sent) || std::ranges::count(c.intent.fields, field) > 0;
    if (touched)
      return "undo refused, nothing sent (--force too): the " + c.intent.action + " of " + c.intent.at + " changed " +
             field + ", and the journal cannot read its earlier value (sealed by another user or on another " +
             "computer); `ln48r set " + name + " " + field + "=...` sets it";
  }
  return std::nullopt;
}

// Why the unit chosen is not the one the change was made on, whatever
// --force says: a MAC that answers on two networks is two units.
std::optional<std::string> OtherPlace(const JournaledChange& c, const DeviceEntry& unit) {
  const std::string host = DottedAddress(unit.hostIp).data();
  const std::string chosen = "the unit chosen answers at " + FormatIpv4(unit.unitIp) + " through " + host;
  if (!c.intent.hostIp.empty()) {
    if (c.intent.hostIp == host) return std::nullopt;
    return "the " + c.intent.action + " of " + c.intent.at + " was made through " + c.intent.hostIp + ", and " +
           chosen + " (another unit with the same MAC?); --host-ip " + c.intent.hostIp + " picks the unit it changed";
  }
  // Without the host address (a reset sent through every interface), the unit's.
  if (c.intent.action == "reset" || c.intent.unitIp.empty()) return std::nullopt;
  // A write may have moved the unit: its address then is the one it sent.
  std::vector<std::string> addresses{c.intent.unitIp};
  for (const Bytes* record : {&c.intent.sent, c.outcome ? &c.outcome->after : nullptr})
    if (record && Whole(*record)) {
      Bytes copy = *record;
      addresses.push_back(FormatIpv4(DeviceConfigBlock(copy.data()).localIp()));
    }
  if (std::ranges::count(addresses, FormatIpv4(unit.unitIp)) > 0) return std::nullopt;
  return "the " + c.intent.action + " of " + c.intent.at + " was made on the unit at " + c.intent.unitIp + ", and " +
         chosen + " (another unit with the same MAC?)";
}

// The writable fields of `record` into the unit's row; the rest as it is.
void TakeWritableFields(const Bytes& record, DeviceEntry& unit) {
  for (const rec::Field* f : rec::kAllFields)
    if (f->writable()) std::memcpy(unit.record.get() + f->offset, record.data() + f->offset, f->width);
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
  const JournalEvent& intent = change->intent;
  report.payload()["undoes"] = intent.id;

  UnitGuard guard(o.journal);  // from the search to the unit's answer
  const auto found = FindUnit({mac, HostIpOf(o.hostIp)}, o.password, o.output.SignsOfLife(), report,
                              o.dryRun ? nullptr : &guard);
  if (const int* status = std::get_if<int>(&found)) return *status;
  DeviceEntry& unit = *std::get<DeviceEntry*>(found);
  const Bytes now = RecordOf(unit);

  if (const auto place = OtherPlace(*change, unit))
    return report.Fail(kExitFailed, std::nullopt, "undo refused, nothing sent (--force too): " + *place);
  if (const auto password = UnknownPassword(*change, name)) return report.Fail(kExitFailed, std::nullopt, *password);
  // The writable bytes as they were before the change; a password the
  // journal cannot read (and the change left alone) as the unit has it now.
  const Bytes earlier = Known(intent.before, "before", intent.unreadable, now);

  // The unit must still hold what that change left: a later change by
  // someone else is never overwritten unseen. Without the unit's answer,
  // what it left is what was sent, or nothing (the record before).
  if (intent.action != "reset") {
    const bool answered = change->outcome && Whole(change->outcome->after) && !Unanswered(*change);
    const Bytes left = answered ? Known(change->outcome->after, "after", change->outcome->unreadable, now)
                                : Known(intent.sent, "sent", intent.unreadable, now);
    const Json since = RecordDifferences(left, now, "left", "now");
    const bool holdsBefore = RecordDifferences(earlier, now, "before", "now").empty();
    if (!answered) {
      const std::string outcome = change->outcome ? change->outcome->result : "no outcome";
      const char* holds = since.empty() ? "sent" : holdsBefore ? "before" : "neither";
      report.payload()["holds"] = holds;
      if (!report.json())
        std::printf("%s\n", (name + (since.empty()        ? " holds what the " + intent.action + " of " + intent.at + " sent"
                                     : holdsBefore ? " holds the record of before the " + intent.action + " of " +
                                                       intent.at + ": it did not take"
                                                   : " holds neither what the " + intent.action + " of " + intent.at +
                                                         " sent nor the record before it") +
                             " (its outcome: " + outcome + ")")
                                .c_str());
    }
    if (!since.empty() && !holdsBefore) {
      report.payload()["changedSince"] = since;
      if (!o.force) {
        if (!report.json())
          std::fprintf(stderr, "%s was changed since %s (left -> now):\n%s", name.c_str(), EscapeControls(intent.at).c_str(),
                       Lines(since, "left", "now").c_str());
        return report.Fail(kExitFailed, std::nullopt,
                           "undo refused, nothing sent: " + name + " no longer holds what the change of " + EscapeControls(intent.at) +
                               " left; --force writes the earlier record anyway");
      }
    }
  }

  TakeWritableFields(earlier, unit);
  const Json changes = RecordDifferences(now, RecordOf(unit), "old", "new");
  report.payload()["changes"] = changes;
  if (changes.empty()) {
    if (!report.json()) std::printf("%s holds the record of before %s already; nothing sent\n", name.c_str(), EscapeControls(intent.at).c_str());
    return report.Done();
  }
  // What a reset left is not journaled: a change made since (by the desktop
  // tool, or on another computer) cannot be told from it.
  if (intent.action == "reset" && !o.force) {
    if (!report.json())
      std::fprintf(stderr, "%s: what the reset of %s left is unknown; undoing it would overwrite (now -> earlier):\n%s",
                   name.c_str(), intent.at.c_str(), Lines(changes, "old", "new").c_str());
    return report.Fail(kExitFailed, std::nullopt,
                       "undo refused, nothing sent: " + name +
                           " may have been changed since the reset (by the desktop tool or another computer), which "
                           "undo would overwrite; --force writes the record of before the reset");
  }
  if (!report.json()) {
    std::printf("%s %s the %s of %s (%s):\n%s", o.dryRun ? "undoing would take back" : "taking back on", name.c_str(),
                EscapeControls(intent.action).c_str(), EscapeControls(intent.at).c_str(), EscapeControls(intent.tool).c_str(), ChangeLines(changes).c_str());
    FlushOutput();
  }
  if (o.dryRun) return report.Done();
  Bytes base = now;  // the record the write goes on top of
  if (!o.yes && StdinIsTerminal()) {
    if (!Confirm((changes.size() == 1 ? std::string("Write this field")
                                          : "Write these " + std::to_string(changes.size()) + " fields") +
                 " back to " + name + "?")) {
      if (Stopped()) return StoppedBeforeSending(report);
      return report.Fail(kExitUsage, std::nullopt, "undo not confirmed; nothing was sent to the unit");
    }
    if (Stopped()) return StoppedBeforeSending(report);
    // While the question waited, the desktop tool or another computer (which
    // take no unit lock) may have changed the unit: what was compared and
    // shown is then out of date, so nothing is sent.
    DeviceEntry* const units[] = {&unit};
    base = SearchAgain(units, o.password.text, o.output.SignsOfLife()).front();
    if (Stopped()) return StoppedBeforeSending(report);
    if (base.empty())
      return report.Fail(kExitFailed, kResultNoReply,
                         name + " did not answer the search made again before the write; nothing was sent to the unit");
    if (const Json meanwhile = ChangedMeanwhile(now, base); !meanwhile.empty()) {
      report.payload()["changedMeanwhile"] = meanwhile;
      if (!report.json())
        std::fprintf(stderr, "%s was changed while the question waited (then -> now):\n%s", name.c_str(),
                     Lines(meanwhile, "then", "now").c_str());
      return report.Fail(kExitFailed, std::nullopt,
                         "undo refused, nothing sent: " + name +
                             " was changed while the question waited (by the desktop tool or another computer), "
                             "and what undo compared and showed is the record before that; `ln48r undo " + name +
                             "` again compares with what it holds now");
    }
    // The same writable fields; anything else as the unit has it now.
    unit.TakeRecord(base, unit.hostIp);
    TakeWritableFields(earlier, unit);
  }
  if (Stopped()) return StoppedBeforeSending(report);
  const auto written = WriteJournaled(unit, base, o.journal, CtrlCStop(), "undo", intent.id);
  if (const auto* refused = std::get_if<std::string>(&written)) return JournalRefused(report, *refused);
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
      "A write with no sure outcome (cut short, no answer) is compared with what it sent and with the record\n"
      "before it, and the command says which the unit holds. What a reset left is not known to the journal:\n"
      "undoing one needs --force and names the fields it would overwrite. Then it writes back the writable\n"
      "bytes of the record as they were before the change, after asking on a terminal (--yes: without\n"
      "asking), then searching for the unit again: when it was changed while the question waited (by the\n"
      "desktop tool or another computer), nothing is sent and what changed is named. The undo is journaled\n"
      "too, so it can itself be undone.\n"
      "Never, even with --force: a change made through another place (host address, unit address) than\n"
      "the unit found now, or the write of a password whose earlier value the journal cannot read (a\n"
      "password the change left alone stays as the unit has it).");
  cmd->callback([o, &status] { status = RunUndo(*o); });
}
