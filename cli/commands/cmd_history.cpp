// ln48r history: the change journal both tools write, oldest first.
#include <charconv>
#include <cstdio>
#include <ctime>
#include <memory>
#include <set>

#include <CLI/CLI.hpp>

#include "cli/changes/change_record.h"
#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/changes/history_time.h"
#include "cli/units/mac_text.h"
#include "cli/changes/settings_change.h"
#include "cli/terminal/standard_output.h"
#include "cli/terminal/terminal_text.h"
#include "cli/terminal/terminal.h"
#include "protocol/record_fields.h"

namespace {

// Reads the change journal and lists it as text lines or as one JSON object. RunHistory turns the
// time options into the journal's own form, reads the events, and has Select pair them into
// changes and apply the filters. Each change is then rendered twice over the same comparison of
// records: ChangedFields feeds both ChangeJson and the text of WhatChanged. EventJson gives the
// raw events beside them. The payload is filled before any text line is printed.
struct HistoryOptions {
  std::string mac, since, until;
  std::optional<std::size_t> limit;
  bool json = false, showPasswords = false, utc = false;
};

// A record long enough to decode, as a writable copy.
std::optional<Bytes> Decodable(const Bytes& record) {
  // Decoding reads fixed offsets, so a short or empty record counts as none; a longer one passes
  // and is copied whole.
  if (record.size() < rec::kRecordSize) return std::nullopt;
  return record;
}

// The fields a settings write changed ([{"field", "old", "new"}]); nothing
// when the journal does not hold both records.
// What the unit answered it holds once it is done; else what was sent, which
// it may hold (no outcome, unknown) or only in part (kept).
bool ShowsSent(const JournaledChange& c) {
  // An outcome of "done" gives false even when `sent` is filled. "kept" or a missing outcome gives
  // true, but only if `sent` holds bytes.
  return !(c.outcome && c.outcome->result == "done") && !c.intent.sent.empty();
}

// Compares the record before the change with the one ShowsSent picks. No value means there were
// not two records to compare, which callers must keep apart from an empty list, meaning no field
// differs.
std::optional<Json> ChangedFields(const JournaledChange& c, bool showPasswords) {
  auto before = Decodable(c.intent.before);
  auto after = ShowsSent(c) ? Decodable(c.intent.sent) : std::nullopt;
  // A change that is done comes through here as well: ShowsSent is false for it, so `after` is
  // still unset and the unit's answer fills it.
  if (!after && c.outcome) after = Decodable(c.outcome->after);  // a journal line from before `sent`
  if (!before || !after) return std::nullopt;
  return RecordDifferences(*before, *after, "old", "new", showPasswords);
}

// What the change did, in words: the fields it changed (old -> new).
std::string WhatChanged(const JournaledChange& c, bool showPasswords) {
  const JournalEvent& intent = c.intent;
  // A firmware event without file details falls through to the record comparison below.
  if (intent.action == "firmware" && intent.firmware)
    return intent.firmware->file + " (" + std::to_string(intent.firmware->size) + " bytes, SHA-256 " +
           intent.firmware->sha256.substr(0, 16) + "...)";
  // Returns before the comparison, so a reset never lists single fields; the intent's detail is
  // added only when the record before is empty.
  if (intent.action == "reset")
    return std::string("every setting to its factory value") +
           (intent.before.empty() ? "; the record before it is unknown" +
                                        (intent.detail.empty() ? std::string() : ": " + intent.detail)
                                  : "");
  const std::optional<Json> fields = ChangedFields(c, showPasswords);
  // Empty text tells RunHistory to print no separator after the outcome.
  if (!fields) return "";
  const Json& changes = *fields;
  if (changes.empty()) return "no field changed";
  return (ShowsSent(c) ? "sent: " : "") + DifferencesText(changes, "old", "new");
}

std::string OutcomeText(const JournaledChange& c) {
  if (!c.outcome) return "no outcome (the run ended before the unit answered)";
  return c.outcome->result;
}

// Optional keys are left out when their value is empty, so a reader must test for them.
Json EventJson(const JournalEvent& e, bool showPasswords) {
  Json event = {{"id", e.id}, {"phase", e.phase}, {"at", e.at}, {"tool", e.tool}, {"version", e.version},
                {"action", e.action}, {"mac", e.mac}, {"unitIp", e.unitIp}, {"hostIp", e.hostIp}};
  // The first pair spells out its type and the braced ones take theirs from it. The records go by
  // pointer, and only one long enough to decode is copied and gets a key.
  for (auto [name, record] : {std::pair{"before", &e.before}, {"sent", &e.sent}, {"after", &e.after}})
    if (auto copy = Decodable(*record)) event[name] = FieldsToJson(DeviceConfigBlock(copy->data()), showPasswords);
  if (e.firmware) event["firmware"] = {{"file", e.firmware->file}, {"size", e.firmware->size}, {"sha256", e.firmware->sha256}};
  if (!e.result.empty()) event["result"] = e.result;
  if (!e.detail.empty()) event["detail"] = e.detail;
  if (!e.undoes.empty()) event["undoes"] = e.undoes;
  if (!e.run.empty()) event["run"] = e.run;
  if (!e.fields.empty()) event["fields"] = e.fields;
  if (e.secretsLost) {
    event["passwordsUnreadable"] = true;
    event["unreadablePasswords"] = e.unreadable;
  }
  return event;
}

// A change as `history --json` gives it beside the events: the intent's
// facts, the outcome (null: cut short) and the fields it changed.
Json ChangeJson(const JournaledChange& c, bool showPasswords) {
  const JournalEvent& i = c.intent;
  Json change = {{"id", i.id}, {"at", i.at}, {"tool", i.tool}, {"version", i.version}, {"action", i.action},
                 {"mac", i.mac}, {"unitIp", i.unitIp}, {"hostIp", i.hostIp},
                 {"outcome", c.outcome ? Json(c.outcome->result) : Json(nullptr)}};
  // `detail` here is the outcome's; an intent's own detail shows only among the raw events.
  if (c.outcome) {
    change["outcomeAt"] = c.outcome->at;
    if (!c.outcome->detail.empty()) change["detail"] = c.outcome->detail;
  }
  // A comparison that found no difference still writes the key; only a missing record leaves it
  // out.
  if (const auto fields = ChangedFields(c, showPasswords)) change["fields"] = *fields;
  if (i.firmware) change["firmware"] = {{"file", i.firmware->file}, {"size", i.firmware->size}, {"sha256", i.firmware->sha256}};
  if (!i.undoes.empty()) change["undoes"] = i.undoes;
  if (!i.run.empty()) change["run"] = i.run;
  return change;
}

// The changes asked for: of the unit, begun within [since, until), the
// `limit` latest; and the events of those changes.
struct Selection {
  std::vector<JournaledChange> changes;
  std::vector<JournalEvent> events;
};
Selection Select(std::vector<JournalEvent> events, const std::string& mac, const std::string& since,
                 const std::string& until, std::optional<std::size_t> limit) {
  // The MAC is compared as text, so the caller must pass it in the journal's form; empty keeps
  // every unit.
  std::erase_if(events, [&](const JournalEvent& e) { return !mac.empty() && e.mac != mac; });
  Selection s;
  // Pairing comes before the time bounds, which look at the intent alone. With until at 09:00, a
  // change begun at 08:59 and answered at 09:01 keeps both its events.
  s.changes = PairChanges(events);
  // With no bound or limit the events pass whole, even any that belong to no change; the path
  // below drops those.
  if (since.empty() && until.empty() && !limit) {
    s.events = std::move(events);
    return s;
  }
  // Times are compared as text, which gives their order only while both sides have the same form;
  // RunHistory converts the bounds for this.
  std::erase_if(s.changes, [&](const JournaledChange& c) {
    return (!since.empty() && c.intent.at < since) || (!until.empty() && c.intent.at >= until);
  });
  // The oldest come first, so the front is cut: 10 changes with a limit of 3 lose the first 7. The
  // size test keeps the end of the range from falling before its beginning.
  if (limit && s.changes.size() > *limit) s.changes.erase(s.changes.begin(), s.changes.end() - static_cast<std::ptrdiff_t>(*limit));
  std::set<std::string> kept;
  for (const JournaledChange& c : s.changes) kept.insert(c.intent.id);
  std::erase_if(events, [&](const JournalEvent& e) { return !kept.contains(e.id); });
  s.events = std::move(events);
  return s;
}

int RunHistory(const HistoryOptions& o) {
  CommandReport report(o.json);
  std::string since, until, error;
  // Taken once, so ages given to --since and --until count back from the same moment.
  const std::time_t now = std::time(nullptr);
  for (auto [given, bound, option] : {std::tuple{&o.since, &since, "--since"}, {&o.until, &until, "--until"}}) {
    // An option not given leaves its bound empty, which Select reads as no bound.
    if (given->empty()) continue;
    const auto journalForm = JournalBound(*given, now, error);
    if (!journalForm) return report.Fail(kExitUsage, std::nullopt, std::string(option) + ": " + error);
    *bound = *journalForm;
  }
  const std::optional<ChangeJournal> journal = OpenJournal();
  if (!journal) return report.Fail(kExitFailed, std::nullopt, kNoJournalFolder);
  std::size_t unreadable = 0;
  std::vector<std::string> refused;
  // Parsed and formatted again, so that however the MAC was typed it can match the text in the
  // events.
  const std::string mac = o.mac.empty() ? "" : FormatMac(MacOf(o.mac));
  // Read also fills `unreadable` and `refused`, so the warnings below must come after this call.
  const Selection selected = Select(journal->Read(unreadable, &refused), mac, since, until, o.limit);
  report.payload()["journal"] = journal->folder().string();
  // Set up as an array first, so that a listing without changes gives [] and not a missing key.
  report.payload()["changes"] = Json::array();
  for (const JournaledChange& c : selected.changes) report.payload()["changes"].push_back(ChangeJson(c, o.showPasswords));
  report.payload()["events"] = Json::array();
  for (const JournalEvent& e : selected.events) report.payload()["events"].push_back(EventJson(e, o.showPasswords));
  if (!refused.empty()) report.payload()["refusedFiles"] = refused;
  if (!report.json())
    for (const std::string& r : refused) Complain("warning: " + EscapeControls(r));
  if (unreadable > 0) {
    report.payload()["unreadableLines"] = unreadable;
    if (!report.json()) Complain("warning: " + std::to_string(unreadable) + " line(s) of the journal hold no event");
  }
  if (!report.json()) {
    const std::vector<JournaledChange>& changes = selected.changes;
    // Local time is for a person at a terminal; piped text keeps the journal's own times, as the
    // JSON does.
    const bool local = !o.utc && StdoutIsTerminal();
    if (changes.empty()) std::printf("no changes journaled%s\n", mac.empty() ? "" : (" for " + mac).c_str());
    for (const JournaledChange& c : changes) {
      // The journal's text is printed escaped: a file name may hold a terminal's controls.
      const std::string at = local ? LocalTimeText(c.intent.at) : c.intent.at;
      const std::string run = c.intent.run.empty() ? "" : " (run " + ShortChangeId(c.intent.run) + ")";
      const std::string line = ShortChangeId(c.intent.id) + "  " + at + "  " + c.intent.tool + " " +
                               c.intent.version + "  " + c.intent.mac + "  " + c.intent.action + run + "  " +
                               OutcomeText(c);
      const std::string what = WhatChanged(c, o.showPasswords);
      // Both parts are escaped before printing, with the two-space gap added only when there is
      // something to say after the outcome.
      std::printf("%s%s%s\n", EscapeControls(line).c_str(), what.empty() ? "" : "  ", EscapeControls(what).c_str());
    }
  }
  return report.Done();
}

}  // namespace

void AddHistoryCommand(CLI::App& app, int& status) {
  auto o = std::make_shared<HistoryOptions>();
  CLI::App* cmd = app.add_subcommand("history", "list the changes both tools made to units, from the change journal");
  AddMacFilterOption(*cmd, o->mac, "only the changes of this unit (as --mac or as the operand)");
  cmd->add_flag("--json", o->json, "print one JSON object on stdout: {\"changes\": [...], \"events\": [...]} (times in UTC)");
  cmd->add_option("--since", o->since, "only the changes begun at or after TIME (2h, 3d, 2026-12-17, 2026-12-17T08:30)")
      ->type_name("TIME");
  cmd->add_option("--until", o->until, "only the changes begun before TIME")->type_name("TIME");
  cmd->add_option("--limit", o->limit, "only the N latest changes (after the other filters)")
      ->type_name("N")
      ->check(CLI::Validator(
          [](const std::string& text) {
            std::size_t n = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
            // The whole text must be a number: "12x" stops early, "-5" does not parse as unsigned,
            // and "0" is below the range. An empty result string accepts the value.
            return error == std::errc{} && end == text.data() + text.size() && n >= 1 && n <= 1000000
                       ? std::string()
                       : "\"" + text + "\" is not a number of changes from 1 to 1000000";
          },
          "", "limit"));
  cmd->add_flag("--utc", o->utc, "show the times in UTC (as --json and when stdout is not a terminal)");
  cmd->add_flag("--show-passwords", o->showPasswords, "show the passwords the records hold (hidden otherwise)");
  cmd->footer(
      "Every settings write, factory reset and firmware transfer made by ln48r or by the desktop tool is\n"
      "journaled: its intent before anything is sent, its outcome once the unit answered. A line per change,\n"
      "oldest first: the change's id, the time (local on a terminal, else UTC), the tool, the unit's MAC,\n"
      "what was done (and the apply run it was part of), the outcome (done, kept, failed, stopped, unknown)\n"
      "and the fields that changed (old -> new). A change with no outcome was cut short (the program ended\n"
      "before the unit answered): the unit may or may not hold it.\n"
      "The journal: $XDG_STATE_HOME/ln48r (default ~/.local/state/ln48r), %LOCALAPPDATA%\\LN48R\\journal on\n"
      "Windows. `ln48r undo MAC` takes a unit's last change back, `ln48r undo ID` the change with that id,\n"
      "`ln48r undo --apply RUN` every change of an apply run.\n"
      "TIME is an age back from now (90s, 30m, 2h, 3d, 1w) or an ISO date or date and time in local time\n"
      "(2026-12-17, 2026-12-17T08:30, 2026-12-17 08:30:05), in UTC with a final Z. --json gives each change\n"
      "paired (\"changes\": id, time, action, MAC, outcome, the fields it changed) beside the raw events.");
  // Capturing `o` by value keeps alive the fields the options above are bound to until parsing and
  // the run are over.
  cmd->callback([o, &status] { status = RunHistory(*o); });
}
