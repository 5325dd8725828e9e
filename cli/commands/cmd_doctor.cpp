// ln48r doctor: one full search watched closely, then why units were or
// were not found, in findings a technician can act on.
#include <array>
#include <bit>
#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>

#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/doctor/doctor_findings.h"
#include "cli/doctor/doctor_watch.h"
#include "cli/exit_status.h"
#include "cli/help_format.h"
#include "cli/units/password_source.h"
#include "cli/terminal/standard_output.h"
#include "cli/terminal/stop_signal.h"
#include "cli/terminal/terminal_text.h"
#include "protocol/exchange_socket.h"
#include "protocol/result_codes.h"

namespace {

// Runs one observed search and reports it as text or JSON. WatchSearch gathers everything into a
// single DoctorObservations, Diagnose derives the findings from it, and both forms of output are
// made from those same two values, so they can't disagree about what was heard. The password must
// be resolved before the search starts. A stop during the search changes the exit status but not
// what is shown.
struct DoctorOptions {
  OutputOptions output;
  PasswordOptions password;
};

// An empty optional means the port was not tested, which is different from Failed, where the bind
// was tried. The switch has no default, so a compiler can warn when a new state is left out; the
// last return covers a value outside the enum.
const char* PortText(const std::optional<PortState>& port) {
  if (!port) return "not checked";
  switch (*port) {
    case PortState::Free: return "free";
    case PortState::Held: return "in use";
    case PortState::Failed: return "bind failed";
  }
  return "not checked";
}

// These words go into the JSON as well as the text output, so rewording one also changes what
// scripts read.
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
  // An address equal to Ipv4{} is written as null instead of 0.0.0.0. Both arms are wrapped in
  // Json because the conditional operator needs one common type.
  const auto dotted = [](const Ipv4& a) { return a != Ipv4{} ? Json(FormatIpv4(a)) : Json(nullptr); };
  // "used" is not stored anywhere: an empty notUsed reason is what marks an interface as searched.
  // An unchecked port is null here, while the text table says "not checked".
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


// The replies that were no new unit, in words: "2 repeats, 1 too short".
std::string AlsoHeard(const DoctorInterface& row) {
  std::string text;
  // Only the first entry spells out std::pair; the element type is deduced from it, which lets the
  // others be bare braces. Counts of zero are left out, so a row with nothing to add gives an
  // empty string.
  for (auto [count, what] : {std::pair{row.repeats, " repeats"}, {row.otherKind, " of another kind"},
                             {row.tooShort, " too short"}, {row.untagged, " untagged"}})
    if (count > 0) text += (text.empty() ? "" : ", ") + std::to_string(count) + what;
  return text;
}

// One row per interface, within 80 columns: a name longer than its column
// gets a line of its own, and replies that were no new unit a line below.
void PrintInterfaces(const DoctorObservations& seen) {
  constexpr int kNameWidth = 15;  // a Linux interface name at most
  // The header and the rows below share their column widths, so change them together. The fixed
  // columns take 53 characters, and the port text follows.
  std::printf("\n%-*s %-18s %4s %5s %5s  %s\n", kNameWidth, "Interface", "Address", "Sent", "Heard", "Units",
              "UDP port 5053");
  for (const DoctorInterface& row : seen.interfaces) {
    // Escaped before it is measured, since escaping can lengthen the name and control characters
    // must not reach the terminal.
    std::string name = EscapeControls(row.name);
    if (name.size() > kNameWidth) {
      std::printf("%s\n", name.c_str());
      // The name has its own line by now; printing it empty still pads the column, which keeps the
      // address and counts aligned.
      name.clear();
    }
    const std::string address = AddressWithPrefix(row);
    // An interface the search did not use has no counts worth showing, so its reason takes their
    // place.
    if (!row.notUsed.empty()) {
      std::printf("%-*s %-18s not used: %s\n", kNameWidth, name.c_str(), address.c_str(),
                  EscapeControls(row.notUsed).c_str());
      continue;
    }
    std::printf("%-*s %-18s %4d %5d %5d  %s\n", kNameWidth, name.c_str(), address.c_str(), row.requestsSent,
                row.datagrams, row.units, PortText(row.port5053));
    // The indent is 15 + 1 = 16 spaces, which puts this line under the Address column.
    if (const std::string also = AlsoHeard(row); !also.empty())
      std::fputs(WrapText(std::string(kNameWidth + 1, ' ') + "also heard: " + also + "\n", HelpColumns()).c_str(), stdout);
  }
}

void PrintText(const DoctorObservations& seen, const std::vector<Finding>& findings, const std::string& passwordUsed) {
  std::fputs(WrapText("Search password: " + passwordUsed +
                         (seen.emptyPasswordProbe ? "; one more request went out with the empty password" : "") + "\n",
                     HelpColumns())
                .c_str(),
            stdout);
  PrintInterfaces(seen);
  // Left out of the text where no such firewall applies; the JSON always has the state, as
  // "not-applicable".
  if (seen.firewall.state != platform::FirewallAnswer::State::NotApplicable)
    std::fputs(WrapText(std::string("\nWindows firewall, inbound UDP for this program: ") +
                            FirewallState(seen.firewall.state) + " (" + EscapeControls(seen.firewall.why) + ")\n",
                        HelpColumns())
                   .c_str(),
               stdout);
  if (findings.empty()) {
    std::printf("\nNothing looks wrong: every searched interface heard an answer and no finding applies.\n");
  } else {
    std::printf("\nFindings:\n");
    int n = 0;
    // Long sentences: wrapped at words to the help's width, under their own indentation.
    for (const Finding& f : findings) {
      // Room for any int: at most 11 characters, the dot, the space and the terminator make 14. A
      // one-digit number gives " 1. ", four characters wide like the indent before "What to do".
      char number[16];
      std::snprintf(number, sizeof number, "%2d. ", ++n);
      // The line breaks are added outside the EscapeControls calls, so they remain real line
      // breaks while control characters inside a finding are escaped.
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
  // A stop this early has its own message because there are no observations to show yet.
  if (Stopped()) return report.Fail(kExitStopped, kResultStopped, StoppedText() + "; nothing was searched");
  const DoctorObservations seen = WatchSearch(o.password.text, o.output.SignsOfLife());
  const std::vector<Finding> findings = Diagnose(seen);
  const std::string passwordUsed = PasswordUsed(o.password);
  Json interfaces = Json::array();
  for (const DoctorInterface& row : seen.interfaces) interfaces.push_back(InterfaceJson(row));
  Json found = Json::array();
  for (const Finding& f : findings) found.push_back({{"code", f.code}, {"text", f.text}, {"advice", f.advice}});
  // The payload is filled before the stop is tested, so a stopped run still carries its
  // observations and findings in the JSON.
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
  // Findings do not affect the result: a script has to read the "findings" array to learn whether
  // something was wrong, not the exit status.
  return report.Done(kResultOk);
}

}  // namespace

void AddDoctorCommand(CLI::App& app, int& status) {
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
  // Capturing the shared pointer by value keeps the bound options alive until the callback runs,
  // after this function has returned.
  cmd->callback([o, &status] { status = RunDoctor(*o); });
}
