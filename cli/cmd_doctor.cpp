// ln48r doctor: one full search watched closely, then why units were or
// were not found, in findings a technician can act on.
#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>

#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/doctor_findings.h"
#include "cli/doctor_watch.h"
#include "cli/exit_status.h"
#include "cli/help_format.h"
#include "cli/password_source.h"
#include "cli/standard_output.h"
#include "cli/stop_signal.h"
#include "cli/terminal_text.h"
#include "protocol/exchange_socket.h"
#include "protocol/result_codes.h"

namespace {

// Runs one closely watched search and turns what it observed into findings, shown as a table with
// advice or as one JSON report. AddDoctorCommand registers the subcommand, and its callback hands
// the parsed options to RunDoctor, which resolves the password, calls WatchSearch and passes the
// observations to Diagnose. Observations and findings then feed the report's payload and, outside
// JSON mode, PrintText. The password must be resolved before the search, and the stop flag is
// asked both before the search and after the results are shown.
struct DoctorOptions {
  OutputOptions output;
  PasswordOptions password;
};

// An empty optional means the port was not checked on that interface; InterfaceJson gives null for
// it instead of this text. The longest texts have 11 characters, the width PrintText gives the
// column.
const char* PortText(const std::optional<PortState>& port) {
  if (!port) return "not checked";
  switch (*port) {
    case PortState::Free: return "free";
    case PortState::Held: return "in use";
    case PortState::Failed: return "bind failed";
  }
  return "not checked";
}

const char* FirewallState(platform::FirewallAnswer::State state) {
  using State = platform::FirewallAnswer::State;
  switch (state) {
    case State::NotApplicable: return "not-applicable";
    case State::Unknown: return "unknown";
    case State::Off: return "off";
    case State::Allowed: return "allowed";
    case State::Blocked: return "blocked";
  }
  return "unknown";
}

Json InterfaceJson(const DoctorInterface& row) {
  const auto dotted = [](std::uint32_t a) { return a ? Json(DottedAddress(a).data()) : Json(nullptr); };
  // The keys used and notUsed come from the same string, so they cannot contradict each other: an
  // empty reason means the interface was searched.
  return {{"name", row.name},
          {"address", dotted(row.address)},
          {"mask", dotted(row.mask)},
          {"used", row.notUsed.empty()},
          {"notUsed", row.notUsed.empty() ? Json(nullptr) : Json(row.notUsed)},
          {"requestsSent", row.requestsSent},
          {"requestsFailed", row.requestsFailed},
          {"datagrams", row.datagrams},
          {"units", row.units},
          {"repeats", row.repeats},
          {"otherKind", row.otherKind},
          {"tooShort", row.tooShort},
          {"untagged", row.untagged},
          {"port5053", row.port5053 ? Json(PortText(row.port5053)) : Json(nullptr)}};
}

void PrintText(const DoctorObservations& seen, const std::vector<Finding>& findings, const std::string& passwordUsed) {
  std::printf("Search password: %s%s\n", passwordUsed.c_str(),
              seen.emptyPasswordProbe ? "; one more request went out with the empty password" : "");
  // These widths have to match the row format in the loop below, column by column, or headings and
  // figures drift apart.
  std::printf("\n%-15s  %-15s  %-5s %5s %5s %5s %7s %5s %5s %8s  %-11s  %s\n", "Address", "Mask", "Used", "Sent",
              "Heard", "Units", "Repeats", "Other", "Short", "Untagged", "UDP 5053", "Name");
  for (const DoctorInterface& row : seen.interfaces) {
    // Copied into strings at once, so the pointers given to printf further down do not depend on
    // how long DottedAddress's result lives.
    const std::string address = row.address ? DottedAddress(row.address).data() : "-";
    const std::string mask = row.mask ? DottedAddress(row.mask).data() : "-";
    // The row of an unused interface prints its reason where the counters would stand, so it
    // follows the headings only as far as Used.
    if (row.notUsed.empty())
      std::printf("%-15s  %-15s  %-5s %5d %5d %5d %7d %5d %5d %8d  %-11s  %s\n", address.c_str(), mask.c_str(), "yes",
                  row.requestsSent, row.datagrams, row.units, row.repeats, row.otherKind, row.tooShort, row.untagged,
                  PortText(row.port5053), EscapeControls(row.name).c_str());
    else
      std::printf("%-15s  %-15s  %-5s %s  %s\n", address.c_str(), mask.c_str(), "no", EscapeControls(row.notUsed).c_str(),
                  EscapeControls(row.name).c_str());
  }
  if (seen.firewall.state != platform::FirewallAnswer::State::NotApplicable)
    std::printf("\nWindows firewall, inbound UDP for this program: %s (%s)\n", FirewallState(seen.firewall.state),
                EscapeControls(seen.firewall.why).c_str());
  if (findings.empty()) {
    std::printf("\nNothing looks wrong: every searched interface heard an answer and no finding applies.\n");
  } else {
    std::printf("\nFindings:\n");
    int n = 0;
    // Long sentences: wrapped at words to the help's width, under their own indentation.
    for (const Finding& f : findings) {
      // Room for the longest int (11 characters), the dot, the blank and the terminator, 14 in
      // all. Up to 99 the number takes four columns, as in " 3. ", which lines up with the four
      // blanks before "What to do".
      char number[16];
      std::snprintf(number, sizeof number, "%2d. ", ++n);
      std::fputs(WrapText(number + EscapeControls("[" + f.code + "] " + f.text) + "\n    What to do: " + EscapeControls(f.advice) + "\n", HelpColumns())
                     .c_str(),
                 stdout);
    }
  }
  FlushOutput();
}

int RunDoctor(DoctorOptions& o) {
  CommandReport report(o.output.json);
  if (auto why = ResolvePassword(o.password)) return report.Fail(kExitUsage, std::nullopt, *why);
  // A stop this early leaves no observations, so it returns before anything is shown; the later
  // check comes after the output.
  if (Stopped()) return report.Fail(kExitStopped, kResultStopped, StoppedText() + "; nothing was searched");
  const DoctorObservations seen = WatchSearch(o.password.text, o.output.SignsOfLife());
  const std::vector<Finding> findings = Diagnose(seen);
  const std::string passwordUsed = PasswordUsed(o.password);
  // The payload is filled in text mode too, and ahead of the last stop check, so the report of a
  // stopped run carries what was heard.
  Json interfaces = Json::array();
  for (const DoctorInterface& row : seen.interfaces) interfaces.push_back(InterfaceJson(row));
  Json found = Json::array();
  for (const Finding& f : findings) found.push_back({{"code", f.code}, {"text", f.text}, {"advice", f.advice}});
  report.payload()["password"] = passwordUsed;
  report.payload()["emptyPasswordProbe"] = seen.emptyPasswordProbe;
  report.payload()["interfaces"] = std::move(interfaces);
  report.payload()["firewall"] = {{"state", FirewallState(seen.firewall.state)}, {"why", seen.firewall.why}};
  report.payload()["findings"] = std::move(found);
  // What was seen is shown however the search ended.
  if (!report.json()) PrintText(seen, findings, passwordUsed);
  if (Stopped())
    return report.Fail(kExitStopped, kResultStopped,
                       "diagnosis " + StoppedText() + "; the findings cover what was heard before the stop");
  // Findings do not change the outcome: a diagnosis that ran to its end succeeds even when it
  // lists problems.
  return report.Done(kResultOk);
}

}  // namespace

void AddDoctorCommand(CLI::App& app, int& status) {
  // The callback's copy of this pointer keeps the options alive after the function returns, since
  // they are filled during parsing. status is held by reference and must outlive the parse.
  auto o = std::make_shared<DoctorOptions>();
  CLI::App* cmd = app.add_subcommand("doctor", "search once, watching closely, and say why units are not found");
  AddPasswordOptions(*cmd, o->password, false);
  AddOutputOptions(*cmd, o->output);
  cmd->footer(
      "Lists every interface of this computer (address, mask, whether the search used it and why not),\n"
      "searches through them all as `search` does (about 9 s), counting per interface the requests\n"
      "sent and the datagrams heard: units, repeated replies, replies of another kind of unit,\n"
      "replies too short and datagrams without the reply's tag. When a search password is given,\n"
      "one more request goes out with the empty password. Then it checks UDP port 5053 (the line\n"
      "monitor's) on each searched interface and, on Windows, whether the firewall lets UDP in for\n"
      "this program, and prints its findings, each with what to do. The password is never printed.\n"
      "Exit status 0 when the diagnosis ran, whatever it found; 130 when Ctrl-C stopped it (what was\n"
      "heard is still shown). The finding codes are listed in docs/cli.md.");
  cmd->callback([o, &status] { status = RunDoctor(*o); });
}
