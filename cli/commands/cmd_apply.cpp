// ln48r apply: a plan of many units checked whole, one search for them all,
// then the units written, several at once, and reported in the plan's order.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/files/input_file.h"
#include "cli/units/job_lanes.h"
#include "cli/units/mac_text.h"
#include "cli/units/password_source.h"
#include "cli/plans/plan_addresses.h"
#include "cli/changes/settings_change.h"
#include "cli/units/shared_address.h"
#include "cli/terminal/standard_output.h"
#include "cli/terminal/stop_signal.h"
#include "cli/terminal/terminal.h"
#include "cli/plans/unit_plan.h"
#include "cli/changes/unit_guard.h"
#include "cli/units/unit_search.h"
#include "protocol/result_codes.h"

namespace {

// Writes under way at once: enough for a plan of 1,000 units to take a small
// part of one write's round trip per unit.
constexpr std::size_t kWritesAtOnce = 16;

struct ApplyOptions {
  OutputOptions output;
  PasswordOptions password;
  std::string plan;
  bool dryRun = false, yes = false, allowDuplicateAddress = false;
  JournalChoice journal;
};

// How each unit of the plan ended, and the counts the summary gives.
struct Outcome {
  int written = 0, kept = 0, unchanged = 0, notFound = 0, failed = 0, notWritten = 0, wouldChange = 0;
  std::int32_t firstFailure = kResultOk;
  std::vector<std::string> done, left;  // the units written, and those a stop left unwritten
};

std::string Listed(const std::vector<std::string>& macs) {
  std::string text;
  for (const std::string& mac : macs) text += (text.empty() ? "" : ", ") + mac;
  return text.empty() ? "none" : text;
}

// One plan entry once its unit is known: reported as it stands, or to be
// written (`unit` set), in which case a lane fills `write`.
struct Step {
  const PlanEntry* entry;
  Json changes = Json::array();
  DeviceEntry* unit = nullptr;
  std::string status{}, why{};
  std::optional<CheckedWrite> write{};
  std::optional<PlannedAddress> address{};  // of a unit found in one place
  Bytes before{};                           // the unit's record before the plan's edits
  Json meanwhile = nullptr;                 // what another writer changed while the question waited
};

// Reports one unit as it ends: a line (and its changes) as text, an item of
// "units" in the JSON.
void Report(CommandReport& report, const Step& step, const std::string& status, const std::string& why = {},
            const Json& kept = nullptr) {
  const PlanEntry& entry = *step.entry;
  const Json& changes = step.changes;
  Json item{{"mac", FormatMac(entry.mac)}, {"where", entry.where}, {"status", status}, {"changes", changes}};
  if (!step.meanwhile.is_null()) item["changedMeanwhile"] = step.meanwhile;
  if (!kept.is_null()) item["kept"] = kept;
  if (!why.empty()) item["error"] = why;
  report.payload()["units"].push_back(item);
  if (report.json()) return;
  std::printf("%s (%s): %s%s\n", FormatMac(entry.mac).c_str(), entry.where.c_str(), status.c_str(),
              why.empty() ? "" : (": " + why).c_str());
  std::string lines = ChangeLines(changes);
  for (std::size_t at = 0; at < lines.size(); at = lines.find('\n', at) + 1) lines.insert(at, "  ");
  std::fputs(lines.c_str(), stdout);
  FlushOutput();  // a reader gone stops the writes not yet started
}

Step Prepare(CommandReport& report, const PlanEntry& entry, bool dryRun, Outcome& out) {
  DeviceEntry* unit = FoundUnit(entry.mac);
  if (!unit) {
    ++out.notFound;
    if (out.firstFailure == kResultOk) out.firstFailure = kResultNoReply;
    return {&entry, Json::array(), nullptr, "not found", std::string("no answer to the search; ") + kDoctorHint};
  }
  // A plan names a unit by MAC alone: one that answers in two places is
  // never guessed.
  if (const auto places = PlacesOf(entry.mac); places.size() > 1) {
    ++out.failed;
    return {&entry, Json::array(), nullptr, "failed",
            DuplicatesText(entry.mac, places) + "; not written (`ln48r set --host-ip` picks one)"};
  }
  Bytes before = RecordOf(*unit);
  std::vector<std::string> warnings;
  Json changes = EditUnit(entry.edits, *unit, &warnings);
  for (const std::string& w : warnings) {
    const std::string text = FormatMac(entry.mac) + " (" + entry.where + "): " + w;
    report.payload()["warnings"].push_back(text);
    if (!report.json()) Complain("warning: " + text);
  }
  const bool moved = MovesAddress(changes);
  PlannedAddress address{entry.where, FormatIpv4(unit->Config().localIp()), moved};
  if (changes.empty()) {
    ++out.unchanged;
    return {&entry, changes, nullptr, "unchanged", {}, {}, address};
  }
  if (dryRun) {
    ++out.wouldChange;
    return {&entry, changes, nullptr, "would change", {}, {}, address};
  }
  return {&entry, changes, unit, {}, {}, {}, address, std::move(before)};
}

// Refuses the plan when it gives a unit an address another unit of it ends
// with too (returns the exit status); warns of addresses shared already.
std::optional<int> AddressesRefused(CommandReport& report, const std::vector<Step>& steps, std::int32_t search,
                                    const std::string& planName) {
  std::vector<PlannedAddress> addresses;
  for (const Step& step : steps)
    if (step.address) addresses.push_back(*step.address);
  const AddressCheck check = CheckAddresses(addresses);
  if (!check.warnings.empty()) report.payload()["warnings"] = check.warnings;
  if (!report.json())
    for (const std::string& w : check.warnings) Complain("warning: " + planName + ": " + w);
  if (check.problems.empty()) return std::nullopt;
  report.payload()["problems"] = check.problems;
  if (!report.json())
    for (const std::string& p : check.problems) std::fprintf(stderr, "%s: %s\n", planName.c_str(), p.c_str());
  return report.Fail(kExitUsage, search,
                     "plan refused, nothing sent: " + std::to_string(check.problems.size()) +
                         (check.problems.size() == 1 ? " problem" : " problems"));
}

// Refuses the plan when it gives a unit a localIp that a unit outside the
// plan answering the search holds (returns the exit status): the plan's own
// units are checked against what the plan leaves them with, above.
std::optional<int> AddressesTakenRefused(CommandReport& report, const Plan& plan, const std::vector<Step>& steps,
                                         std::int32_t search, const std::string& planName) {
  std::vector<MacAddress> planned;
  for (const PlanEntry& e : plan) planned.push_back(e.mac);
  const std::vector<ListedUnit> listed = ListedUnits();
  std::vector<std::string> problems;
  for (const Step& step : steps) {
    if (!step.address || !step.address->changed) continue;
    const auto ip = ParseIpv4(step.address->address);
    if (!ip) continue;
    if (const auto taken = AddressTaken(listed, step.entry->mac, *ip, planned))
      problems.push_back(step.entry->where + ": " + *taken);
  }
  if (problems.empty()) return std::nullopt;
  report.payload()["problems"] = problems;
  if (!report.json())
    for (const std::string& p : problems) std::fprintf(stderr, "%s: %s\n", planName.c_str(), p.c_str());
  return report.Fail(kExitFailed, search,
                     "plan refused, nothing sent: " + std::to_string(problems.size()) +
                         (problems.size() == 1 ? " unit would share its address" : " units would share their address"));
}

// Reports a step as it ended; `started` says whether its write ever began.
void Finish(CommandReport& report, const Step& step, bool started, Outcome& out) {
  const PlanEntry& entry = *step.entry;
  if (!step.unit) return Report(report, step, step.status, step.why);
  // A stop that ended the wait for the journal's lock sent nothing either.
  if (!started || (!step.write && Stopped())) {
    ++out.notWritten;
    out.left.push_back(FormatMac(entry.mac));
    return Report(report, step, "not written", StoppedText() + " before this unit");
  }
  if (!step.write) {  // the journal refused it: nothing was sent
    ++out.failed;
    return Report(report, step, "failed", step.why);
  }
  const CheckedWrite& write = *step.write;
  if (write.Taken()) {
    ++out.written;
    out.done.push_back(FormatMac(entry.mac));
    return Report(report, step, "written");
  }
  if (write.result == kResultOk) {
    ++out.kept;
    return Report(report, step, "kept", WriteFailure(write, entry.mac), write.kept);
  }
  ++out.failed;
  if (out.firstFailure == kResultOk) out.firstFailure = write.result;
  Report(report, step, "failed", WriteFailure(write, entry.mac));
}

// Writes the steps that need it, kWritesAtOnce at a time, and reports every
// step in the plan's order as it ends. Each write has a socket of its own and
// waits only for its own unit's answer (the answer goes to the port it came
// from and carries the unit's MAC), so writes to different units overlap.
// No stop token: a Ctrl-C lets the writes under way finish and starts no more.
void WriteAndReport(CommandReport& report, std::vector<Step>& steps, const JournalChoice& journal,
                    const std::string& run, Outcome& out) {
  std::vector<Step*> writes;
  for (Step& step : steps)
    if (step.unit) writes.push_back(&step);
  JobLanes lanes(
      writes.size(), kWritesAtOnce,
      [&writes, &journal, &run](std::size_t job) {
        Step& step = *writes[job];
        auto written = WriteJournaled(*step.unit, step.before, journal, StopToken{}, "write", {.undoes = {}, .run = run});
        if (auto* write = std::get_if<CheckedWrite>(&written)) step.write = std::move(*write);
        else step.why = std::get<std::string>(written);
      },
      [] { return Stopped(); });
  std::size_t job = 0;
  for (const Step& step : steps) Finish(report, step, step.unit ? lanes.Await(job++) : false, out);
}

// While the question waited, the desktop tool or another computer (which
// take no unit lock) may have changed a unit: each unit to write is searched
// for again, and only the plan's fields go on top of what it holds now, so
// that change is kept and named. A unit that no longer answers where it
// was heard is not written.
void OnTopOfNow(CommandReport& report, std::vector<Step>& steps, const std::string& password, bool showStatus,
                Outcome& out) {
  std::vector<Step*> writes;
  std::vector<DeviceEntry*> units;
  for (Step& step : steps)
    if (step.unit) {
      writes.push_back(&step);
      units.push_back(step.unit);
    }
  if (writes.empty()) return;
  const std::vector<Bytes> now = SearchAgain(units, password, showStatus);
  if (Stopped()) return;
  for (std::size_t i = 0; i < writes.size(); ++i) {
    Step& step = *writes[i];
    const std::string name = FormatMac(step.entry->mac) + " (" + step.entry->where + ")";
    if (now[i].empty()) {
      ++out.failed;
      if (out.firstFailure == kResultOk) out.firstFailure = kResultNoReply;
      step.unit = nullptr;
      step.status = "failed";
      step.why = "no answer to the search made again before its write; not written";
      continue;
    }
    const Json meanwhile = ChangedMeanwhile(step.before, now[i]);
    step.before = now[i];
    step.changes = EditsOnTop(step.entry->edits, now[i], *step.unit);
    if (!meanwhile.empty()) {
      step.meanwhile = meanwhile;
      if (!report.json())
        Complain("warning: " + name + " was changed while the question waited (then -> now: " +
                 DifferencesText(meanwhile, "then", "now") + "); only the plan's fields are written on top of it");
    }
    if (step.changes.empty()) {  // the plan's values came in meanwhile
      ++out.unchanged;
      step.unit = nullptr;
      step.status = "unchanged";
    }
  }
}

// "Write 3 units of the plan's 5 (1 unchanged, 1 not found, 0 refused)?"; true
// without a question when nothing is to be written.
bool ConfirmWrites(const std::vector<Step>& steps, const Outcome& out) {
  const auto writes = std::count_if(steps.begin(), steps.end(), [](const Step& s) { return s.unit != nullptr; });
  if (writes == 0) return true;
  return Confirm("Write " + std::to_string(writes) + (writes == 1 ? " unit" : " units") + " of the plan's " +
                 std::to_string(steps.size()) + " (" + std::to_string(out.unchanged) + " unchanged, " +
                 std::to_string(out.notFound) + " not found, " + std::to_string(out.failed) + " refused)?");
}

int RunApply(ApplyOptions& o) {
  CommandReport report(o.output.json);
  if (o.password.fromStdin && o.plan == "-") return report.Fail(kExitUsage, std::nullopt, kStdinTwice);
  const auto file = ReadTextFile(o.plan);
  if (const auto* why = std::get_if<std::string>(&file)) return report.Fail(kExitUsage, std::nullopt, *why);
  const auto read = ReadPlan(std::get<InputText>(file).utf8);
  if (const auto* problems = std::get_if<std::vector<std::string>>(&read)) {
    report.payload()["problems"] = *problems;
    if (!report.json())
      for (const std::string& p : *problems) std::fprintf(stderr, "%s: %s\n", o.plan.c_str(), p.c_str());
    return report.Fail(kExitUsage, std::nullopt,
                       "plan refused, nothing sent: " + std::to_string(problems->size()) +
                           (problems->size() == 1 ? " problem" : " problems"));
  }
  const Plan& plan = std::get<Plan>(read);

  if (auto why = ResolvePassword(o.password)) return report.Fail(kExitUsage, std::nullopt, *why);
  if (Stopped()) return StoppedBeforeSending(report);
  std::vector<MacAddress> wanted;
  for (const PlanEntry& e : plan) wanted.push_back(e.mac);
  // Every unit of the plan, from the search to the last answer: another
  // ln48r changing one of them meanwhile would be overwritten.
  UnitGuard guard(o.journal);
  if (!o.dryRun)
    if (const std::optional<int> status = guard.Take(wanted, report)) return *status;
  const std::int32_t search = SearchUnits(o.password.text, kFullSearch, o.output.SignsOfLife(), wanted);
  if (Stopped()) return StoppedBeforeSending(report);

  report.payload()["units"] = Json::array();
  Outcome out;
  std::vector<Step> steps;
  for (const PlanEntry& entry : plan) steps.push_back(Prepare(report, entry, o.dryRun, out));
  if (const auto refused = AddressesRefused(report, steps, search, o.plan)) {
    report.payload().erase("units");
    return *refused;
  }
  if (!o.allowDuplicateAddress)
    if (const auto refused = AddressesTakenRefused(report, plan, steps, search, o.plan)) {
      report.payload().erase("units");
      return *refused;
    }
  // A person at a terminal sees what the plan will do before it does it; a
  // plan run by a script is deliberate already.
  if (!o.yes && !o.dryRun && StdinIsTerminal()) {
    if (!ConfirmWrites(steps, out)) {
      if (Stopped()) return StoppedBeforeSending(report);
      return report.Fail(kExitUsage, std::nullopt, "apply not confirmed; nothing was sent to any unit");
    }
    OnTopOfNow(report, steps, o.password.text, o.output.SignsOfLife(), out);
    if (Stopped()) return StoppedBeforeSending(report);
  }
  // Every write of this run is journaled with its id, so that
  // `undo --apply` can take the run back as a whole.
  const std::string run = NewChangeId();
  WriteAndReport(report, steps, o.journal, run, out);
  if (!o.journal.off && std::ranges::any_of(steps, [](const Step& s) { return s.write.has_value(); }))
    report.payload()["run"] = run;
  if (out.notFound > 0 && search != kResultOk) out.firstFailure = search;  // why the search heard nothing
  report.payload()["summary"] = {{"written", out.written}, {"kept", out.kept},     {"unchanged", out.unchanged},
                                 {"notFound", out.notFound}, {"failed", out.failed}, {"notWritten", out.notWritten}};
  if (o.dryRun) report.payload()["summary"]["wouldChange"] = out.wouldChange;
  if (!report.json()) {
    const char* units = plan.size() == 1 ? "unit" : "units";
    if (o.dryRun) {
      std::printf("%zu %s: %d would change, %d unchanged, %d not found, %d failed\n", plan.size(), units,
                  out.wouldChange, out.unchanged, out.notFound, out.failed);
    } else {
      std::printf("%zu %s: %d written, %d kept, %d unchanged, %d not found, %d failed", plan.size(), units,
                  out.written, out.kept, out.unchanged, out.notFound, out.failed);
      std::printf(out.notWritten ? ", %d not written (stopped)\n" : "\n", out.notWritten);
      if (report.payload().contains("run"))
        std::printf("run %s (`ln48r undo --apply %s` takes it back)\n", ShortChangeId(run).c_str(),
                    ShortChangeId(run).c_str());
    }
    FlushOutput();
  }
  if (out.notWritten > 0)
    return report.Fail(kExitStopped, kResultStopped,
                       StoppedText() + "; written: " + Listed(out.done) + "; not written: " + Listed(out.left));
  if (out.notFound + out.failed + out.kept > 0)
    return report.Fail(kExitFailed, out.firstFailure,
                       std::to_string(out.notFound) + " not found, " + std::to_string(out.failed) + " failed and " +
                           std::to_string(out.kept) + " kept other values of " + std::to_string(plan.size()) +
                           " units in the plan");
  return report.Done();
}

}  // namespace

void AddApplyCommand(CLI::App& app, int& status) {
  auto o = std::make_shared<ApplyOptions>();
  CLI::App* cmd = app.add_subcommand("apply", "write the settings a plan file gives many units, in one search");
  cmd->add_option("plan", o->plan, "the plan: CSV or JSON (- for stdin)")->type_name("PLAN")->required();
  AddPasswordOptions(*cmd, o->password, true);
  AddOutputOptions(*cmd, o->output);
  cmd->add_flag("--dry-run", o->dryRun, "search, show per unit what would change and send nothing");
  cmd->add_flag("-y,--yes", o->yes, "write without asking (without a terminal it never asks)");
  AddAllowDuplicateAddressOption(*cmd, o->allowDuplicateAddress);
  AddNoJournalOption(*cmd, o->journal);
  cmd->footer(
      "The plan names each unit by MAC and gives the fields to set, with the names and values `set` takes.\n"
      "CSV: a header row (a \"mac\" column and field columns), then a row per unit; an empty cell leaves the\n"
      "field as it is. The columns unitIp, hostIp, firmware and kind are for people and never written, so\n"
      "the CSV of `inventory --format csv` is a plan as it stands. JSON: {\"units\": [{\"mac\": MAC, \"fields\":\n"
      "{FIELD: VALUE, ...}}, ...]} or just the array; `inventory --format json` writes one. Unknown columns\n"
      "and keys, and keys given twice, are refused. The file is UTF-8 (with or without a byte-order mark) or\n"
      "UTF-16 with one, at most 4 MB.\n"
      "The whole plan is checked first (every MAC well formed and listed once, every field and value as `set`\n"
      "takes them): a plan with any problem, or with no unit, sends nothing and every problem is listed with\n"
      "its line. Then one search, ended as soon as every unit of the plan has answered; a plan that gives a\n"
      "unit a localIp another unit of it ends with too is refused then, before anything is sent (units that\n"
      "share an address already and keep it are a warning); so is one that gives a unit a localIp a unit\n"
      "outside the plan holds (exit 1), unless --allow-duplicate-address. Then the units are written, up to 16 at once\n"
      "(each waits only for its own unit's answer), and reported in the plan's order; a unit whose plan\n"
      "changes nothing is not written. A unit is written when its answer holds every value sent; one that\n"
      "answers with others has kept them (\"kept\", each field sent -> now). Exit 0 when every unit was\n"
      "written or unchanged, 1 when any was not found, failed or kept (the others are still written), 2 for a\n"
      "refused plan. A stop (Ctrl-C, SIGTERM, SIGHUP, a closed output) lets the writes under way finish and\n"
      "starts no more (exit 130); the summary says which were written and which not. --dry-run writes\n"
      "nothing and counts what would change. On a terminal it asks before the first write, with the counts\n"
      "of the plan (--yes: without asking), then searches for the units again: a unit changed while the\n"
      "question waited (by the desktop tool or another computer) keeps that change, the plan's fields are\n"
      "written on top of it, and the fields changed meanwhile are named (\"changedMeanwhile\" in the JSON).");
  cmd->callback([o, &status] { status = RunApply(*o); });
}
