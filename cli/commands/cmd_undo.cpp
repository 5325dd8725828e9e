// ln48r undo: writes back the record a unit had before a journaled settings
// write (or factory reset), once the unit is seen to hold what that change
// left: the unit's last change, one named by its id, or each of an apply run.
#include <algorithm>
#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>

#include "cli/changes/change_record.h"
#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/units/mac_text.h"
#include "cli/units/password_source.h"
#include "cli/changes/settings_change.h"
#include "cli/terminal/standard_output.h"
#include "cli/terminal/stop_signal.h"
#include "cli/terminal/terminal.h"
#include "cli/terminal/terminal_text.h"
#include "cli/changes/unit_guard.h"
#include "cli/units/unit_search.h"
#include "protocol/record_fields.h"
#include "protocol/result_codes.h"

namespace {

struct UndoOptions {
  OutputOptions output;
  PasswordOptions password;
  std::string target;  // the operand: a MAC or a change id
  std::string mac, hostIp, run;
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

// Why undo cannot take `c` back, from the journal alone: it takes back a
// write or undo the unit answered (its record after is known), one with no
// sure answer whose record sent is known, or a reset it answered, with the
// record before it.
std::optional<std::string> NotUndoable(const JournaledChange& c) {
  const JournalEvent& i = c.intent;
  const std::string what = "the " + i.action + " of " + i.at;
  if (i.action == "firmware") return what + " is a firmware transfer, which undo does not take back";
  const std::string outcome = c.outcome ? c.outcome->result : "none";
  if (i.action == "reset") {
    if (c.outcome && c.outcome->result == "failed") return what + " failed: the unit did not take it";
    if (!Whole(i.before))
      return what + " cannot be undone: the record before it is unknown" +
             (i.detail.empty() ? std::string() : " (" + i.detail + ")");
    if (outcome != "done") return what + " has no sure outcome (" + outcome + "): what it left is unknown";
    return std::nullopt;
  }
  if (!Whole(i.before)) return what + " cannot be undone: the record before it is unknown";
  const bool answered = c.outcome && (outcome == "done" || outcome == "kept") && Whole(c.outcome->after);
  if (answered || (Unanswered(c) && Whole(i.sent))) return std::nullopt;
  return what + " ended " + outcome + ": the unit did not take it";
}

// The unit's last change that undo can take back (NotUndoable). A reset
// whose record before is unknown ends the search with why: what came before
// it is not what the unit holds.
std::optional<JournaledChange> LastUndoable(std::vector<JournaledChange>& changes, const std::string& mac,
                                            std::string& why) {
  for (auto c = changes.rbegin(); c != changes.rend(); ++c) {
    if (c->intent.mac != mac || c->intent.action == "firmware") continue;
    const bool failed = c->outcome && c->outcome->result == "failed";
    if (c->intent.action == "reset" && !Whole(c->intent.before) && !failed) {
      why = "the last change of " + mac + ", the reset of " + c->intent.at +
            ", cannot be undone: the record before it is unknown" +
            (c->intent.detail.empty() ? std::string() : " (" + c->intent.detail + ")") +
            "; nothing was sent to the unit";
      return std::nullopt;
    }
    if (!NotUndoable(*c)) return std::move(*c);
  }
  why = "no change of " + mac + " to undo in the journal (`ln48r history " + mac + "` lists them)";
  return std::nullopt;
}

// The changes `given` names: one change by its id, or every change of the
// run with that id. `run` says which; `why`, when none can be taken.
std::vector<JournaledChange> NamedChanges(std::vector<JournaledChange>& changes, const std::string& given, bool run,
                                          std::string& why) {
  std::vector<JournaledChange> named;
  std::vector<std::string> ids;
  for (JournaledChange& c : changes) {
    const std::string& id = run ? c.intent.run : c.intent.id;
    if (id.empty() || !NamesChange(id, given)) continue;
    if (std::ranges::count(ids, id) == 0) ids.push_back(id);
    named.push_back(std::move(c));
  }
  const char* kind = run ? "run" : "change";
  if (ids.empty())
    why = std::string("no ") + kind + " " + given + " in the journal (`ln48r history` shows each change's id" +
          (run ? " and the run of an apply)" : ")");
  else if (ids.size() > 1)
    why = "\"" + given + "\" names " + std::to_string(ids.size()) + " " + kind + "s (" + ShortChangeId(ids[0]) + ", " +
          ShortChangeId(ids[1]) + (ids.size() > 2 ? ", ..." : "") + "); give more of its digits";
  if (ids.size() != 1) named.clear();
  return named;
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
  const std::string host = FormatIpv4(unit.hostIp);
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

// `base` with the writable fields of `from`.
Bytes WithWritableFields(Bytes base, const Bytes& from) {
  for (const rec::Field* f : rec::kAllFields)
    if (f->writable()) std::copy_n(from.begin() + f->offset, f->width, base.begin() + f->offset);
  return base;
}

// The differences as indented lines.
std::string Lines(const Json& differences, const char* first, const char* second) {
  return differences.empty() ? "" : "  " + DifferencesText(differences, first, second, "\n  ") + "\n";
}

// What undoing a change comes to on the unit as found now.
struct UndoCheck {
  std::string refused;  // why not, whatever --force says
  std::string holds;    // a write with no sure answer: "sent", "before" or "neither"
  Json changedSince;    // left -> now, when the unit holds neither what the change left nor the record before
  Bytes now;            // the unit's record as found
  Bytes earlier;        // the record the undo writes back: its writable fields
  Json changes;         // now -> earlier
};

UndoCheck CheckUndo(const JournaledChange& c, const DeviceEntry& unit) {
  const JournalEvent& intent = c.intent;
  UndoCheck check;
  check.now = RecordOf(unit);
  if (const auto place = OtherPlace(c, unit)) {
    check.refused = "undo refused, nothing sent (--force too): " + *place;
    return check;
  }
  if (const auto password = UnknownPassword(c, intent.mac)) {
    check.refused = *password;
    return check;
  }
  // The writable bytes as they were before the change; a password the
  // journal cannot read (and the change left alone) as the unit has it now.
  check.earlier = Known(intent.before, "before", intent.unreadable, check.now);
  // The unit must still hold what that change left: a later change by
  // someone else is never overwritten unseen. Without the unit's answer,
  // what it left is what was sent, or nothing (the record before). What a
  // reset left is not journaled.
  if (intent.action != "reset") {
    const bool answered = c.outcome && Whole(c.outcome->after) && !Unanswered(c);
    const Bytes left = answered ? Known(c.outcome->after, "after", c.outcome->unreadable, check.now)
                                : Known(intent.sent, "sent", intent.unreadable, check.now);
    const Json since = RecordDifferences(left, check.now, "left", "now");
    const bool holdsBefore = RecordDifferences(check.earlier, check.now, "before", "now").empty();
    if (!answered) check.holds = since.empty() ? "sent" : holdsBefore ? "before" : "neither";
    if (!since.empty() && !holdsBefore) check.changedSince = since;
  }
  check.changes = RecordDifferences(check.now, WithWritableFields(check.now, check.earlier), "old", "new");
  return check;
}

// The undo's write of `unit`, on top of `base` (what it holds now), journaled
// as taking back `c` within `run` (empty: alone).
std::variant<CheckedWrite, std::string> WriteBack(DeviceEntry& unit, const Bytes& base, const UndoCheck& check,
                                                  const JournaledChange& c, const UndoOptions& o,
                                                  const std::string& run) {
  unit.TakeRecord(WithWritableFields(base, check.earlier), unit.hostIp);
  return WriteJournaled(unit, base, o.journal, CtrlCStop(), "undo", {c.intent.id, run});
}

int UndoOne(UndoOptions& o, CommandReport& report, const JournaledChange& change, std::optional<Ipv4> hostIp) {
  const JournalEvent& intent = change.intent;
  const std::string name = intent.mac;
  report.payload()["undoes"] = intent.id;

  UnitGuard guard(o.journal);  // from the search to the unit's answer
  const auto found = FindUnit({MacOf(name), hostIp}, o.password, o.output.SignsOfLife(), report,
                              o.dryRun ? nullptr : &guard);
  if (const int* status = std::get_if<int>(&found)) return *status;
  DeviceEntry& unit = *std::get<DeviceEntry*>(found);
  const UndoCheck check = CheckUndo(change, unit);
  if (!check.refused.empty()) return report.Fail(kExitFailed, std::nullopt, check.refused);
  if (!check.holds.empty()) {
    report.payload()["holds"] = check.holds;
    const std::string what = " the " + intent.action + " of " + intent.at;
    if (!report.json())
      std::printf("%s (its outcome: %s)\n",
                  (name + (check.holds == "sent"     ? " holds what" + what + " sent"
                           : check.holds == "before" ? " holds the record of before" + what + ": it did not take"
                                                     : " holds neither what" + what + " sent nor the record before it"))
                      .c_str(),
                  change.outcome ? change.outcome->result.c_str() : "no outcome");
  }
  if (!check.changedSince.empty()) {
    report.payload()["changedSince"] = check.changedSince;
    if (!o.force) {
      if (!report.json())
        std::fprintf(stderr, "%s was changed since %s (left -> now):\n%s", name.c_str(), EscapeControls(intent.at).c_str(),
                     Lines(check.changedSince, "left", "now").c_str());
      return report.Fail(kExitFailed, std::nullopt,
                         "undo refused, nothing sent: " + name + " no longer holds what the change of " +
                             EscapeControls(intent.at) + " left; --force writes the earlier record anyway");
    }
  }
  const Json& changes = check.changes;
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
  Bytes base = check.now;  // the record the write goes on top of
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
    if (const Json meanwhile = ChangedMeanwhile(check.now, base); !meanwhile.empty()) {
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
  }
  if (Stopped()) return StoppedBeforeSending(report);
  const auto written = WriteBack(unit, base, check, change, o, "");
  if (const auto* refused = std::get_if<std::string>(&written)) return JournalRefused(report, *refused);
  const CheckedWrite& write = std::get<CheckedWrite>(written);
  if (!write.kept.empty()) report.payload()["kept"] = write.kept;
  if (!write.Taken())
    return report.Fail(write.result == kResultStopped ? kExitStopped : kExitFailed, write.result,
                       WriteFailure(write, unit.macAddress));
  if (!report.json()) std::printf("written to %s, and the unit's answer holds it\n", name.c_str());
  return report.Done(write.result);
}

// One unit of a run being taken back.
struct RunStep {
  JournaledChange change;
  DeviceEntry* unit = nullptr;  // to be written; none once its status is known
  UndoCheck check;
  std::string status;  // "would take back", "unchanged", "skipped"; after the writes "taken back", "kept", "failed", "not written"
  std::string why;
};

void Skip(RunStep& step, std::string why) {
  step.unit = nullptr;
  step.status = "skipped";
  step.why = std::move(why);
}

// Each unit of the run as the search found it: what taking its change back
// writes, or why it is skipped.
void CheckRunSteps(std::vector<RunStep>& steps, std::int32_t search, const UndoOptions& o) {
  for (RunStep& step : steps) {
    const JournalEvent& intent = step.change.intent;
    if (const auto why = NotUndoable(step.change)) {
      Skip(step, *why);
      continue;
    }
    auto chosen = ChosenUnit({MacOf(intent.mac), HostIpOf(intent.hostIp)}, search, o.password);
    if (const auto* missing = std::get_if<UnitMissing>(&chosen)) {
      Skip(step, missing->why);
      continue;
    }
    step.unit = std::get<DeviceEntry*>(chosen);
    step.check = CheckUndo(step.change, *step.unit);
    if (!step.check.refused.empty()) Skip(step, step.check.refused);
    else if (!step.check.changedSince.empty() && !o.force)
      Skip(step, "changed since the " + intent.action + " of " + intent.at + " (left -> now: " +
                     DifferencesText(step.check.changedSince, "left", "now") + "); --force takes it back anyway");
    else if (step.check.changes.empty()) {
      step.unit = nullptr;
      step.status = "unchanged";
      step.why = "holds the record of before already";
    } else {
      step.status = "would take back";
      step.why = DifferencesText(step.check.changes, "old", "new");
    }
  }
}

// While the question waited, the desktop tool or another computer (which
// take no unit lock) may have changed a unit: what was compared and shown is
// then out of date, so that unit is skipped and named. `bases` gets what the
// others hold now, for their writes to go on top of.
void RecheckRunSteps(std::vector<RunStep>& steps, std::vector<Bytes>& bases, const UndoOptions& o) {
  std::vector<DeviceEntry*> units;
  for (const RunStep& step : steps) units.push_back(step.unit);
  std::erase(units, nullptr);
  if (units.empty()) return;
  const std::vector<Bytes> now = SearchAgain(units, o.password.text, o.output.SignsOfLife());
  std::size_t i = 0;
  for (std::size_t s = 0; s < steps.size(); ++s) {
    RunStep& step = steps[s];
    if (!step.unit) continue;
    const Bytes& base = now[i++];
    if (base.empty()) {
      Skip(step, "no answer to the search made again before its write; not written");
      continue;
    }
    if (const Json meanwhile = ChangedMeanwhile(step.check.now, base); !meanwhile.empty())
      Skip(step, "changed while the question waited (then -> now: " + DifferencesText(meanwhile, "then", "now") + ")");
    else
      bases[s] = base;
  }
}

Json StepJson(const RunStep& step) {
  Json unit = {{"mac", step.change.intent.mac}, {"undoes", step.change.intent.id}, {"status", step.status}};
  if (!step.why.empty() && step.status != "would take back" && step.status != "taken back") unit["why"] = step.why;
  if (!step.check.changes.empty()) unit["changes"] = step.check.changes;
  if (!step.check.changedSince.empty()) unit["changedSince"] = step.check.changedSince;
  if (!step.check.holds.empty()) unit["holds"] = step.check.holds;
  return unit;
}

void PrintStep(const RunStep& step) {
  std::printf("%s  %s%s%s\n", step.change.intent.mac.c_str(), step.status.c_str(), step.why.empty() ? "" : ": ",
              EscapeControls(step.why).c_str());
}

// Writes each unit of the run still to be written, one by one (a stop
// starts no more), journaled within the undo's own `run`; the first
// failure's result.
std::int32_t WriteRunSteps(std::vector<RunStep>& steps, const std::vector<Bytes>& bases, const UndoOptions& o,
                           const std::string& run, bool json) {
  std::int32_t firstFailure = kResultOk;
  for (std::size_t s = 0; s < steps.size(); ++s) {
    RunStep& step = steps[s];
    if (!step.unit) continue;
    if (Stopped()) {
      step.status = "not written";
      step.why = StoppedText() + " before this unit";
      continue;
    }
    const auto written = WriteBack(*step.unit, bases[s], step.check, step.change, o, run);
    if (const auto* refused = std::get_if<std::string>(&written)) {
      step.status = "failed";
      step.why = *refused;
    } else if (const CheckedWrite& write = std::get<CheckedWrite>(written); write.Taken()) {
      step.status = "taken back";
    } else {
      step.status = write.result == kResultOk ? "kept" : write.result == kResultStopped ? "not written" : "failed";
      step.why = WriteFailure(write, step.unit->macAddress);
      if (write.result != kResultOk && write.result != kResultStopped && firstFailure == kResultOk)
        firstFailure = write.result;
    }
    if (!json && step.status != "taken back") PrintStep(step);
  }
  return firstFailure;
}

// ln48r undo --apply RUN: every unit the run changed, each checked as one
// undo is; a unit that cannot be taken back is skipped and named, the
// others written.
int UndoRun(UndoOptions& o, CommandReport& report, std::vector<JournaledChange> changes) {
  const std::string runId = changes.front().intent.run;
  report.payload()["undoesRun"] = runId;
  // In MAC order: the run wrote its units at once, so the journal's order is
  // chance.
  std::ranges::sort(changes, {}, [](const JournaledChange& c) { return c.intent.mac; });
  std::vector<RunStep> steps;
  std::vector<MacAddress> macs;
  for (JournaledChange& c : changes) {
    macs.push_back(MacOf(c.intent.mac));
    steps.emplace_back().change = std::move(c);
  }
  if (auto why = ResolvePassword(o.password)) return report.Fail(kExitUsage, std::nullopt, *why);
  if (Stopped()) return StoppedBeforeSending(report);
  UnitGuard guard(o.journal);  // every unit of the run, from the search to the last answer
  if (!o.dryRun)
    if (const std::optional<int> status = guard.Take(macs, report)) return *status;
  const std::int32_t search = SearchUnits(o.password.text, kFullSearch, o.output.SignsOfLife(), macs);
  if (Stopped()) return StoppedBeforeSending(report);
  CheckRunSteps(steps, search, o);
  const auto count = [&steps](const char* status) {
    return std::ranges::count_if(steps, [status](const RunStep& s) { return s.status == status; });
  };
  if (!report.json()) {
    std::printf("run %s (%s) changed %zu %s:\n", ShortChangeId(runId).c_str(),
                EscapeControls(steps.front().change.intent.at).c_str(), steps.size(), steps.size() == 1 ? "unit" : "units");
    for (const RunStep& step : steps) PrintStep(step);
    FlushOutput();
  }
  std::vector<Bytes> bases(steps.size());
  for (std::size_t s = 0; s < steps.size(); ++s) bases[s] = steps[s].check.now;
  const auto writes = count("would take back");
  if (!o.dryRun && writes > 0 && !o.yes && StdinIsTerminal()) {
    if (!Confirm("Take back " + std::to_string(writes) + (writes == 1 ? " unit" : " units") + " of the run's " +
                 std::to_string(steps.size()) + "?")) {
      if (Stopped()) return StoppedBeforeSending(report);
      return report.Fail(kExitUsage, std::nullopt, "undo not confirmed; nothing was sent to any unit");
    }
    if (Stopped()) return StoppedBeforeSending(report);
    RecheckRunSteps(steps, bases, o);
    if (Stopped()) return StoppedBeforeSending(report);
    if (!report.json())
      for (const RunStep& step : steps)
        if (step.status == "skipped" && (step.why.starts_with("changed while") || step.why.starts_with("no answer to the search made again")))
          PrintStep(step);
  }
  const std::string newRun = o.dryRun ? "" : NewChangeId();
  const std::int32_t firstFailure = o.dryRun ? kResultOk : WriteRunSteps(steps, bases, o, newRun, report.json());
  report.payload()["units"] = Json::array();
  for (const RunStep& step : steps) report.payload()["units"].push_back(StepJson(step));
  const auto taken = count("taken back"), unchanged = count("unchanged"), skipped = count("skipped"),
             failed = count("failed") + count("kept"), notWritten = count("not written");
  report.payload()["summary"] = {{"takenBack", taken}, {"unchanged", unchanged}, {"skipped", skipped},
                                 {"failed", failed}, {"notWritten", notWritten}};
  if (o.dryRun) report.payload()["summary"]["wouldTakeBack"] = writes;
  if (taken + failed > 0) report.payload()["run"] = newRun;
  if (!report.json()) {
    const char* units = steps.size() == 1 ? "unit" : "units";
    if (o.dryRun)
      std::printf("%zu %s: %td would be taken back, %td unchanged, %td skipped\n", steps.size(), units, writes,
                  unchanged, skipped);
    else
      std::printf("%zu %s: %td taken back, %td unchanged, %td skipped, %td failed%s\n", steps.size(), units, taken,
                  unchanged, skipped, failed, notWritten ? (", " + std::to_string(notWritten) + " not written (stopped)").c_str() : "");
    if (taken + failed > 0)
      std::printf("this undo is run %s (`ln48r undo --apply %s` takes it back)\n", ShortChangeId(newRun).c_str(),
                  ShortChangeId(newRun).c_str());
    FlushOutput();
  }
  if (notWritten > 0) return report.Fail(kExitStopped, kResultStopped, StoppedText() + "; not every unit was taken back");
  if (skipped + failed > 0)
    return report.Fail(kExitFailed, firstFailure == kResultOk ? std::nullopt : std::optional(firstFailure),
                       std::to_string(skipped) + " skipped and " + std::to_string(failed) + " failed of the " +
                           std::to_string(steps.size()) + " units the run changed");
  return report.Done();
}

int RunUndo(UndoOptions& o) {
  CommandReport report(o.output.json);
  const int given = !o.target.empty() + !o.mac.empty() + !o.run.empty();
  if (given != 1)
    return report.Fail(kExitUsage, std::nullopt,
                       given == 0 ? "undo what? give the unit's MAC (its last change), a change's id (`ln48r "
                                    "history` shows them) or --apply RUN"
                                  : "give one of: the unit's MAC, a change's id, --apply RUN");
  if (!o.run.empty() && !o.hostIp.empty())
    return report.Fail(kExitUsage, std::nullopt, "--host-ip is for one unit: each change of a run says where it was made");
  const std::optional<ChangeJournal> journal = OpenJournal();
  if (!journal) return report.Fail(kExitFailed, std::nullopt, kNoJournalFolder);
  std::size_t unreadable = 0;
  std::vector<JournaledChange> changes = PairChanges(journal->Read(unreadable));
  std::string why;
  if (!o.run.empty()) {
    std::vector<JournaledChange> run = NamedChanges(changes, o.run, true, why);
    if (run.empty()) return report.Fail(kExitFailed, std::nullopt, why);
    return UndoRun(o, report, std::move(run));
  }
  const std::optional<MacAddress> mac = ParseMac(o.mac.empty() ? o.target : o.mac);
  if (mac) {
    const std::optional<JournaledChange> change = LastUndoable(changes, FormatMac(*mac), why);
    if (!change) return report.Fail(kExitFailed, std::nullopt, why);
    return UndoOne(o, report, *change, HostIpOf(o.hostIp));
  }
  std::vector<JournaledChange> named = NamedChanges(changes, o.target, false, why);
  if (named.empty()) return report.Fail(kExitFailed, std::nullopt, why);
  if (const auto no = NotUndoable(named.front())) return report.Fail(kExitFailed, std::nullopt, *no + "; nothing was sent");
  const JournalEvent& intent = named.front().intent;
  return UndoOne(o, report, named.front(), o.hostIp.empty() ? HostIpOf(intent.hostIp) : HostIpOf(o.hostIp));
}

}  // namespace

void AddUndoCommand(CLI::App& app, int& status) {
  auto o = std::make_shared<UndoOptions>();
  CLI::App* cmd = app.add_subcommand("undo", "take back a journaled change: a unit's last, any one, or a whole apply");
  cmd->add_option("change", o->target, "the unit's MAC (its last change) or a change's id, as `ln48r history` shows it")
      ->type_name("MAC|ID");
  cmd->add_option("--apply", o->run, "every unit an apply run changed (its run id, as apply and history show it)")
      ->type_name("RUN");
  AddUnitOptions(*cmd, o->mac, o->hostIp, MacOperand::FirstOfMany);
  AddPasswordOptions(*cmd, o->password, true);
  AddOutputOptions(*cmd, o->output);
  cmd->add_flag("--dry-run", o->dryRun, "show what would be written back and send nothing");
  AddYesOption(*cmd, o->yes);
  cmd->add_flag("--force", o->force, "write the earlier record even when the unit was changed since");
  AddNoJournalOption(*cmd, o->journal);
  cmd->footer(
      "Takes back a change from the change journal (`ln48r history`): given a MAC, the unit's last settings\n"
      "write (by either tool, or an undo) or factory reset; given a change's id (the 8 digits history shows,\n"
      "or the whole id), that change; with --apply RUN, every unit that apply run changed.\n"
      "It searches for the unit and checks that it still holds the record that change left; if it was\n"
      "changed since, nothing is sent and the differences are shown (--force writes anyway). A write with\n"
      "no sure outcome (cut short, no answer) is compared with what it sent and with the record before it,\n"
      "and the command says which the unit holds. What a reset left is not known to the journal: undoing\n"
      "one needs --force and names the fields it would overwrite. Then it writes back the writable bytes of\n"
      "the record as they were before the change, after asking on a terminal (--yes: without asking), then\n"
      "searching for the unit again: when it was changed while the question waited (by the desktop tool or\n"
      "another computer), nothing is sent and what changed is named. The undo is journaled too, so it can\n"
      "itself be undone.\n"
      "--apply checks each unit of the run so, in one search: a unit changed since (or not found, or not to\n"
      "be taken back) is skipped and named, the others are written; exit 1 when any was skipped or failed.\n"
      "Never, even with --force: a change made through another place (host address, unit address) than\n"
      "the unit found now, or the write of a password whose earlier value the journal cannot read (a\n"
      "password the change left alone stays as the unit has it).");
  cmd->callback([o, &status] { status = RunUndo(*o); });
}
