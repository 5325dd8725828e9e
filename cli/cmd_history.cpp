// ln48r history: the change journal both tools write, oldest first.
#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>

#include "cli/change_record.h"
#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/mac_text.h"
#include "cli/settings_change.h"
#include "protocol/record_fields.h"

namespace {

// Reads the change journal and lists it, event by event in JSON or joined into one line per change
// as text. RunHistory reads and filters the events, and EventJson puts each into the report's
// payload. In text mode the events are then moved into PairChanges, and WhatChanged and
// OutcomeText word each resulting change, so the payload must be built before that move. Both
// forms decode stored records through Decodable and pass on the choice whether to show passwords.
struct HistoryOptions {
  std::string mac;
  bool json = false, showPasswords = false;
};

// A record long enough to decode, as a writable copy.
std::optional<Bytes> Decodable(const Bytes& record) {
  // DeviceConfigBlock is given a bare pointer and no length, so short records are turned away
  // here; longer ones pass. An empty record counts as short and so reads as unknown.
  if (record.size() < rec::kRecordSize) return std::nullopt;
  return record;
}

// What the change did, in words: the fields it changed (old -> new).
std::string WhatChanged(const JournaledChange& c, bool showPasswords) {
  const JournalEvent& intent = c.intent;
  // A firmware action without firmware data falls through to the record comparison. The text shows
  // the first 16 hex digits of the hash, the JSON all of it.
  if (intent.action == "firmware" && intent.firmware)
    return intent.firmware->file + " (" + std::to_string(intent.firmware->size) + " bytes, SHA-256 " +
           intent.firmware->sha256.substr(0, 16) + "...)";
  // Returns before any records are compared, so a reset is worded the same whatever its outcome
  // and does not list fields.
  if (intent.action == "reset")
    return std::string("every setting to its factory value") +
           (intent.before.empty() ? "; the record before it is unknown" +
                                        (intent.detail.empty() ? std::string() : ": " + intent.detail)
                                  : "");
  auto before = Decodable(intent.before);
  // What the unit answered it holds once it is done; else what was sent,
  // which it may hold (no outcome, unknown) or only in part (kept).
  const bool done = c.outcome && c.outcome->result == "done";
  // For example, a change with the result "kept" compares before with sent, and its text gets the
  // prefix "sent: " at the end, because the unit may not hold those values. One with the result
  // "done" compares before with the record in its outcome and has no prefix.
  auto after = done ? Decodable(c.outcome->after) : Decodable(intent.sent);
  if (!after && c.outcome) after = Decodable(c.outcome->after);  // a journal line from before `sent`
  // An empty return means the difference cannot be told, and RunHistory then ends the line at the
  // outcome; records without a difference give "no field changed" instead.
  if (!before || !after) return "";
  const Json changes = WritableDifferences(DeviceConfigBlock(before->data()), DeviceConfigBlock(after->data()),
                                           "old", "new", showPasswords);
  if (changes.empty()) return "no field changed";
  std::string text;
  for (const Json& f : changes)
    text += (text.empty() ? "" : "; ") + f["field"].get<std::string>() + ": " + f["old"].get<std::string>() +
            " -> " + f["new"].get<std::string>();
  return (done || intent.sent.empty() ? "" : "sent: ") + text;
}

std::string OutcomeText(const JournaledChange& c) {
  if (!c.outcome) return "no outcome (the run ended before the unit answered)";
  return c.outcome->result;
}

Json EventJson(const JournalEvent& e, bool showPasswords) {
  Json event = {{"id", e.id}, {"phase", e.phase}, {"at", e.at}, {"tool", e.tool}, {"version", e.version},
                {"action", e.action}, {"mac", e.mac}, {"unitIp", e.unitIp}, {"hostIp", e.hostIp}};
  // The first pair spells out its type so that the loop can deduce it and the bare braces after it
  // convert. A record too short to decode gets no key at all, not a null.
  for (auto [name, record] : {std::pair{"before", &e.before}, {"sent", &e.sent}, {"after", &e.after}})
    if (auto copy = Decodable(*record)) event[name] = FieldsToJson(DeviceConfigBlock(copy->data()), showPasswords);
  if (e.firmware) event["firmware"] = {{"file", e.firmware->file}, {"size", e.firmware->size}, {"sha256", e.firmware->sha256}};
  if (!e.result.empty()) event["result"] = e.result;
  if (!e.detail.empty()) event["detail"] = e.detail;
  if (!e.undoes.empty()) event["undoes"] = e.undoes;
  if (!e.fields.empty()) event["fields"] = e.fields;
  if (e.secretsLost) {
    event["passwordsUnreadable"] = true;
    event["unreadablePasswords"] = e.unreadable;
  }
  return event;
}

int RunHistory(const HistoryOptions& o) {
  CommandReport report(o.json);
  const std::optional<ChangeJournal> journal = OpenJournal();
  if (!journal) return report.Fail(kExitFailed, std::nullopt, kNoJournalFolder);
  std::size_t unreadable = 0;
  // Bad lines are counted over the whole journal, before the filter, so the warning can appear
  // even when the chosen unit has no events.
  std::vector<JournalEvent> events = journal->Read(unreadable);
  // The typed MAC is brought to FormatMac's spelling because the filter below compares plain
  // strings; an empty one keeps every event.
  const std::string mac = o.mac.empty() ? "" : FormatMac(MacOf(o.mac));
  std::erase_if(events, [&](const JournalEvent& e) { return !mac.empty() && e.mac != mac; });
  report.payload()["journal"] = journal->folder().string();
  report.payload()["events"] = Json::array();
  for (const JournalEvent& e : events) report.payload()["events"].push_back(EventJson(e, o.showPasswords));
  if (unreadable > 0) {
    report.payload()["unreadableLines"] = unreadable;
    if (!report.json()) Complain("warning: " + std::to_string(unreadable) + " line(s) of the journal hold no event");
  }
  if (!report.json()) {
    const std::vector<JournaledChange> changes = PairChanges(std::move(events));
    // An empty list is a normal result, and the run still ends in Done.
    if (changes.empty()) std::printf("no changes journaled%s\n", mac.empty() ? "" : (" for " + mac).c_str());
    for (const JournaledChange& c : changes) {
      const std::string what = WhatChanged(c, o.showPasswords);
      std::printf("%s  %s %s  %s  %s  %s%s%s\n", c.intent.at.c_str(), c.intent.tool.c_str(), c.intent.version.c_str(),
                  c.intent.mac.c_str(), c.intent.action.c_str(), OutcomeText(c).c_str(), what.empty() ? "" : "  ",
                  what.c_str());
    }
  }
  return report.Done();
}

}  // namespace

void AddHistoryCommand(CLI::App& app, int& status) {
  auto o = std::make_shared<HistoryOptions>();
  CLI::App* cmd = app.add_subcommand("history", "list the changes both tools made to units, from the change journal");
  AddMacFilterOption(*cmd, o->mac, "only the changes of this unit (as --mac or as the operand)");
  cmd->add_flag("--json", o->json, "print one JSON object on stdout: {\"events\": [...]}");
  cmd->add_flag("--show-passwords", o->showPasswords, "show the passwords the records hold (hidden otherwise)");
  cmd->footer(
      "Every settings write, factory reset and firmware transfer made by ln48r or by the desktop tool is\n"
      "journaled: its intent before anything is sent, its outcome once the unit answered. A line per change,\n"
      "oldest first: the time (UTC), the tool, the unit's MAC, what was done, the outcome (done, kept,\n"
      "failed, stopped, unknown) and the fields that changed (old -> new). A change with no outcome was cut\n"
      "short (the program ended before the unit answered): the unit may or may not hold it.\n"
      "The journal: $XDG_STATE_HOME/ln48r (default ~/.local/state/ln48r), %LOCALAPPDATA%\\LN48R\\journal on\n"
      "Windows. `ln48r undo` takes a unit's last change back.");
  cmd->callback([o, &status] { status = RunHistory(*o); });
}
