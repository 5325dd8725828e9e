// ln48r firmware: checks the image file, finds the units (named, or every
// unit the search finds), leaves out those the image is not for, asks, then
// streams the image to all of them at once, each transfer paced as if it
// were alone, and reports every unit.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/changes/change_record.h"
#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/terminal/firmware_board.h"
#include "cli/files/input_file.h"
#include "cli/units/job_lanes.h"
#include "cli/units/mac_text.h"
#include "cli/units/password_source.h"
#include "cli/terminal/standard_output.h"
#include "cli/terminal/stop_signal.h"
#include "cli/terminal/terminal.h"
#include "cli/units/unit_search.h"
#include "journal/sha256.h"
#include "protocol/exchange_socket.h"
#include "protocol/firmware_image.h"
#include "protocol/firmware_transfer.h"
#include "protocol/result_codes.h"

namespace {

// Transfers under way at once, within the 1,024 descriptors a Linux process
// holds by default (each transfer takes two); units beyond these wait for a
// transfer to end.
constexpr std::size_t kTransfersAtOnce = 256;

struct FirmwareOptions {
  OutputOptions output;
  PasswordOptions password;
  std::vector<std::string> macs;
  std::string hostIp, imageVersion;
  std::vector<std::string> operands;  // [MAC] FILE
  bool all = false, force = false, yes = false, dryRun = false, skipCurrent = false;
  JournalChoice journal;
};

// The image as read and checked.
struct Image {
  std::string file;
  std::vector<std::uint8_t> bytes;
  std::span<const std::uint8_t> payload;  // the bytes after the marker, in `bytes` (a move keeps them in place)
  std::optional<FirmwareVersion> version;
  std::string versionSource;  // "its name" or "--image-version"
};

// One unit of the run: why it is not sent the image (not found, or left
// out), or how its transfer went. The transfer's thread writes `sent`,
// `taken` and `result`; they are read once that thread has ended.
struct Target : ExchangeObserver {
  MacAddress mac{};
  DeviceEntry* unit = nullptr;
  std::string notFound, leftOut;
  std::string leftOutFor;  // why in a few words, for the summary: "newer firmware", ...
  std::optional<CliChangeRecord> record;
  std::int32_t result = kResultOk;
  bool ran = false;
  std::atomic<std::uint32_t> sent{0};
  std::optional<std::uint32_t> taken;
  FirmwareBoard* board = nullptr;
  std::size_t row = 0;

  void OnProgress(std::uint32_t s, std::uint32_t) override {
    sent = s;
    board->Progress(row, s);
  }
  void OnTaken(std::uint32_t t) override { taken = t; }
  bool Sending() const { return unit && notFound.empty() && leftOut.empty(); }
  std::string Name() const { return FormatMac(mac); }
  std::string Where() const {
    return FormatIpv4(unit->unitIp) + ", now on firmware " + VersionOf(*unit).Text();
  }
};

std::variant<Image, std::string> ReadImage(const FirmwareOptions& o) {
  Image image;
  image.file = o.operands.back();
  auto read = ReadInputFile(image.file, kFirmwareFileLimit);
  if (auto* why = std::get_if<std::string>(&read)) return *why;
  image.bytes = std::move(std::get<std::vector<std::uint8_t>>(read));
  const auto payload = FirmwarePayload(image.bytes);
  if (!payload || payload->size() > 0x7FFFFFFF)
    return image.file + ": not a firmware image (it must be longer than 4 bytes and start with \"S334\")";
  image.payload = *payload;
  if (!o.imageVersion.empty()) {
    image.version = ParseFirmwareVersion(o.imageVersion);
    image.versionSource = "--image-version";
  } else if ((image.version = FirmwareVersionInName(std::filesystem::path(image.file).filename().string()))) {
    image.versionSource = "its name";
  }
  return image;
}

// The units named (the MAC operand and every --mac, each once), or with
// --all every unit (and device of another kind) the search finds; a MAC heard in several places with
// different records is not found unless --host-ip picks one.
std::vector<Target> FindTargets(const FirmwareOptions& o, std::int32_t& search) {
  std::vector<MacAddress> wanted;
  for (const std::string& text : o.macs)
    if (const MacAddress mac = MacOf(text); std::ranges::find(wanted, mac) == wanted.end()) wanted.push_back(mac);
  search = SearchUnits(o.password.text, kFullSearch, o.output.SignsOfLife(), wanted);
  if (o.all) {
    for (const ListedUnit& listed : ListedUnits())
      if (std::ranges::find(wanted, listed.entry->macAddress) == wanted.end()) wanted.push_back(listed.entry->macAddress);
    // Devices of another kind too: each is named as left out (or sent with --force).
    for (const DeviceEntry* other : OtherKindUnits())
      if (std::ranges::find(wanted, other->macAddress) == wanted.end()) wanted.push_back(other->macAddress);
  }
  std::vector<Target> targets(wanted.size());
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    Target& t = targets[i];
    t.mac = wanted[i];
    auto chosen = ChosenUnit({t.mac, HostIpOf(o.hostIp)}, search, o.password);
    if (DeviceEntry** row = std::get_if<DeviceEntry*>(&chosen)) t.unit = *row;
    else if (DeviceEntry* other = OtherKindUnit(t.mac)) t.unit = other;  // left out below, unless --force
    else t.notFound = std::get<UnitMissing>(chosen).why;
  }
  return targets;
}

std::string ImageText(const Image& image) {
  std::string text = image.file + " (" + std::to_string(image.payload.size()) + " bytes of firmware in a " +
                     std::to_string(image.bytes.size()) + "-byte file";
  if (image.version) text += ", version " + image.version->Text() + " by " + image.versionSource;
  return text + ")";
}

// The question: the image, then every unit it goes to with its firmware
// now, then those it does not go to and why.
bool Confirmed(const Image& image, const std::vector<Target>& targets, std::size_t sending) {
  if (sending == 1 && targets.size() == 1)
    return Confirm("Send " + ImageText(image) + " to unit " + targets.front().Name() + " at " +
                   targets.front().Where() + "?");
  std::string question = "Send " + ImageText(image) + " to " + std::to_string(sending) + " units:";
  for (const Target& t : targets)
    if (t.Sending()) question += "\n  " + t.Name() + " at " + t.Where();
  bool header = false;
  for (const Target& t : targets) {
    if (t.Sending()) continue;
    if (!header) question += "\nNot sent to:";
    header = true;
    question += "\n  " + t.Name() + ": " + (t.notFound.empty() ? t.leftOut : t.notFound);
  }
  return Confirm(question + "\nSend it?");
}

// A dry run sends nothing: its units are "to send", "left out" or "not found".
const char* ResultWord(const Target& t, bool dryRun = false) {
  if (!t.notFound.empty()) return "not found";
  if (!t.leftOut.empty()) return "left out";
  if (dryRun) return "to send";
  if (!t.ran) return "stopped";  // only a stop keeps a transfer from starting
  return t.result == kResultOk ? "done" : t.result == kResultStopped ? "stopped" : "failed";
}

// What became of one unit, in words: a line on stdout for a unit that took
// the image, a complaint on stderr for every other.
std::string UnitText(const Target& t, std::size_t total) {
  const std::string name = t.Name();
  if (!t.notFound.empty())
    return t.notFound + "; nothing was sent to the unit; " + kDoctorHint;
  if (!t.leftOut.empty()) return "unit " + name + " left out: " + t.leftOut + " (--force sends it anyway)";
  if (!t.ran) return StoppedText() + " before unit " + name + " was sent anything";
  const std::string taken = t.taken ? ", " + std::to_string(*t.taken) + " known to be taken" : std::string();
  if (t.result == kResultStopped)
    return StoppedText() + " after " + std::to_string(t.sent) + " of " + std::to_string(total) + " bytes" + taken +
           ": unit " + name + " holds an incomplete image; send the firmware again before relying on it";
  if (t.result != kResultOk)
    return "firmware transfer: " + ResultText(t.result) + ": unit " + name + " did not take the whole image (" +
           std::to_string(t.sent) + " of " + std::to_string(total) + " bytes sent" + taken +
           "); send the firmware again before relying on it";
  return "firmware of " + std::to_string(total) + " bytes taken by " + name +
         " (it read the whole image and closed the connection)";
}

Json UnitJson(const Target& t, std::size_t total, bool dryRun) {
  Json item{{"mac", t.Name()},
            {"unitIp", t.unit ? Json(FormatIpv4(t.unit->unitIp)) : Json(nullptr)},
            {"result", ResultWord(t, dryRun)},
            {"bytesSent", t.ran ? Json(t.sent.load()) : Json(0)},
            {"bytesTaken", !t.ran ? Json(0) : t.taken ? Json(*t.taken) : Json(nullptr)}};
  if (t.unit) item["firmware"] = VersionOf(*t.unit).Text();
  if (!t.leftOutFor.empty()) item["leftOutFor"] = t.leftOutFor;
  if (t.ran) item["code"] = t.result;
  if (dryRun ? !t.Sending() : (t.result != kResultOk || !t.ran)) item["reason"] = UnitText(t, total);
  return item;
}

// Why a unit is left out, in a few words for the summary.
const char* LeftOutFor(const DeviceEntry& unit) {
  return IsLN48Kind(unit.Config().deviceKind()) ? "newer firmware" : "not an LN48R";
}

// The run counted: "22 units: 17 done, 5 left out (newer firmware), 0 failed"
// (a dry run: "... 17 to send, 5 left out ..."); not found and stopped only
// when there are some. A unit left out on purpose is no failure.
Json Summary(const std::vector<Target>& targets, bool dryRun) {
  std::map<std::string, std::size_t> counts, leftOutFor;
  for (const Target& t : targets) {
    ++counts[ResultWord(t, dryRun)];
    if (!t.leftOutFor.empty()) ++leftOutFor[t.leftOutFor];
  }
  const auto count = [&](const char* word) { return counts.contains(word) ? counts.at(word) : 0; };
  std::string text = std::to_string(targets.size()) + (targets.size() == 1 ? " unit: " : " units: ");
  text += dryRun ? std::to_string(count("to send")) + " to send" : std::to_string(count("done")) + " done";
  text += ", " + std::to_string(count("left out")) + " left out";
  std::string why;
  for (const auto& [reason, n] : leftOutFor)
    why += (why.empty() ? "" : ", ") + (leftOutFor.size() == 1 ? reason : std::to_string(n) + " " + reason);
  if (!why.empty()) text += " (" + why + ")";
  if (!dryRun) text += ", " + std::to_string(count("failed")) + " failed";
  for (const char* rare : {"not found", "stopped"})
    if (count(rare) > 0) text += ", " + std::to_string(count(rare)) + " " + rare;
  Json summary{{"units", targets.size()}};
  if (dryRun) summary["toSend"] = count("to send");
  else summary["done"] = count("done");
  summary["leftOut"] = count("left out");
  if (!dryRun) summary["failed"] = count("failed");
  summary["notFound"] = count("not found");
  if (!dryRun) summary["stopped"] = count("stopped");
  summary["text"] = text;
  return summary;
}

// Whether every unit took the image or was left out on purpose.
bool AllDoneOrLeftOut(const std::vector<Target>& targets) {
  return std::ranges::all_of(targets, [](const Target& t) {
    return !t.leftOut.empty() || (t.notFound.empty() && t.ran && t.result == kResultOk);
  });
}

// Every transfer at once, each on its own thread with the exchange's own
// pacing; a stop ends them all.
void SendToAll(std::vector<Target>& targets, const Image& image, bool showProgress) {
  std::vector<Target*> sending;
  std::vector<std::string> names;
  for (Target& t : targets)
    if (t.Sending()) {
      sending.push_back(&t);
      names.push_back(t.Name());
    }
  FirmwareBoard board(showProgress, names, static_cast<std::uint32_t>(image.payload.size()));
  for (std::size_t i = 0; i < sending.size(); ++i) {
    sending[i]->board = &board;
    sending[i]->row = i;
  }
  {
    JobLanes lanes(
        sending.size(), kTransfersAtOnce,
        [&](std::size_t job) {
          Target& t = *sending[job];
          t.ran = true;
          t.result = SendFirmware_LN48(*t.unit, t, image.payload.data(), static_cast<std::int32_t>(image.payload.size()),
                                       CtrlCStop());
          // Each outcome as its unit ends: a run cut short keeps those already known.
          const std::string sent = std::to_string(t.sent) + " of " + std::to_string(image.payload.size()) + " bytes sent";
          t.record->End(JournalOutcome(t.result), t.result == kResultOk ? sent + ", the whole image read by the unit"
                                                             : sent + ": " + ResultText(t.result));
          board.Ended(job, t.result == kResultOk        ? TransferState::Done
                           : t.result == kResultStopped ? TransferState::Stopped
                                                        : TransferState::Failed);
        },
        [] { return Stopped(); });
    for (std::size_t job = 0; job < sending.size(); ++job) lanes.Await(job);
  }
  board.Finish();
}

int RunFirmware(FirmwareOptions& o) {
  CommandReport report(o.output.json);
  if (o.operands.size() == 2) {
    std::string operand;
    if (auto why = MacFromOperands(operand, o.operands)) return report.Fail(kExitUsage, std::nullopt, *why);
    o.macs.insert(o.macs.begin(), operand);
  }
  if (o.all && !o.macs.empty())
    return report.Fail(kExitUsage, std::nullopt, "--all sends to every unit found: name no MAC beside it");
  if (!o.all && o.macs.empty())
    return report.Fail(kExitUsage, std::nullopt,
                       "name the units: the unit's MAC before FILE, --mac MAC (once per unit) or --all");
  auto read = ReadImage(o);
  if (const auto* why = std::get_if<std::string>(&read)) return report.Fail(kExitUsage, std::nullopt, *why);
  const Image& image = std::get<Image>(read);
  if (o.skipCurrent && !image.version)
    return report.Fail(kExitUsage, std::nullopt,
                       "--skip-current needs the image's version: give --image-version M.N, or a file name that states it");
  if (!o.dryRun && !o.yes && !StdinIsTerminal())
    return report.Fail(kExitUsage, std::nullopt,
                       "firmware refused, nothing sent: give --yes to update " +
                           (o.all ? std::string("units") : o.macs.size() == 1 ? FormatMac(MacOf(o.macs.front()))
                                                                              : "the units") +
                           " without a terminal");
  if (auto why = ResolvePassword(o.password)) return report.Fail(kExitUsage, std::nullopt, *why);
  if (Stopped()) return StoppedBeforeSending(report);

  std::int32_t search = kResultOk;
  std::vector<Target> targets = FindTargets(o, search);
  if (Stopped()) return StoppedBeforeSending(report);
  if (targets.empty()) {
    std::string why = "no units found";
    if (search != kResultOk) why += ": " + ResultText(search);
    return report.Fail(kExitFailed, search != kResultOk ? search : kResultNoReply,
                       why + " (" + SilentUnitsHint(o.password) + "); nothing was sent; " + kDoctorHint);
  }
  std::size_t sending = 0;
  for (Target& t : targets) {
    if (t.unit && !o.force)
      if (auto mismatch = FirmwareMismatch(*t.unit, image.version)) {
        t.leftOut = *mismatch;
        t.leftOutFor = LeftOutFor(*t.unit);
      }
    if (t.unit && !o.force && t.leftOut.empty() && o.skipCurrent && VersionOf(*t.unit) == *image.version) {
      t.leftOut = "it is on firmware " + image.version->Text() + " already (--skip-current)";
      t.leftOutFor = "already current";
    }
    if (t.Sending()) ++sending;
  }
  const std::size_t total = image.payload.size();
  const auto reportAll = [&] {
    Json units = Json::array();
    for (const Target& t : targets) units.push_back(UnitJson(t, total, o.dryRun));
    report.payload()["bytes"] = total;
    if (o.dryRun) report.payload()["dryRun"] = true;
    if (targets.size() == 1) report.payload()["mac"] = targets.front().Name();
    report.payload()["units"] = units;
    const Json summary = Summary(targets, o.dryRun);
    report.payload()["summary"] = summary;
    if (report.json()) return;
    for (const Target& t : targets) {
      if (o.dryRun && t.Sending()) std::printf("%s at %s: to send\n", t.Name().c_str(), t.Where().c_str());
      else if (o.dryRun) std::printf("%s\n", UnitText(t, total).c_str());
      else if (t.ran && t.result == kResultOk) std::printf("%s\n", UnitText(t, total).c_str());
      // One unit's failure is the command's own message; one left out is no failure.
      else if (targets.size() > 1 || !t.leftOut.empty()) Complain(UnitText(t, total));
    }
    std::printf("%s\n", summary["text"].get<std::string>().c_str());
  };
  if (o.dryRun || sending == 0) {
    reportAll();
    // Nothing is sent: done when every unit was found (to send or left out).
    if (std::ranges::all_of(targets, [](const Target& t) { return t.notFound.empty(); })) return report.Done(kResultOk);
    return report.Fail(kExitFailed, search != kResultOk ? search : kResultNoReply,
                       targets.size() == 1 ? UnitText(targets.front(), total) : "no unit to send the firmware to");
  }
  if (!o.yes && !Confirmed(image, targets, sending)) {
    if (Stopped()) return StoppedBeforeSending(report);
    return report.Fail(kExitUsage, std::nullopt, "firmware update not confirmed; nothing was sent to the units");
  }
  if (Stopped()) return StoppedBeforeSending(report);

  // Every intent is on disk before the first byte goes to any unit.
  const JournalFirmware journaled{std::filesystem::path(image.file).filename().string(), image.bytes.size(),
                                  Sha256Hex(image.bytes)};
  for (Target& t : targets) {
    if (!t.Sending()) continue;
    t.record.emplace(o.journal);
    if (auto why = t.record->Begin("firmware", t.mac, FormatIpv4(t.unit->unitIp), t.unit->hostIp, RecordOf(*t.unit),
                                   journaled)) {
      t.record.reset();
      for (Target& begun : targets)
        if (begun.record) begun.record->End("failed", "nothing sent: the journal refused another unit's intent");
      return JournalRefused(report, JournalRefusal(*why));
    }
  }
  SendToAll(targets, image, o.output.SignsOfLife());

  std::size_t doneOrLeftOut = 0;
  std::int32_t firstFailure = kResultOk;
  for (Target& t : targets) {
    if (t.record && !t.ran) t.record->End("stopped", "nothing sent: " + StoppedText());
    if ((t.ran && t.result == kResultOk) || !t.leftOut.empty()) ++doneOrLeftOut;
    else if (t.ran && firstFailure == kResultOk) firstFailure = t.result;
  }
  reportAll();
  if (AllDoneOrLeftOut(targets)) return report.Done(kResultOk);
  const bool stopped = Stopped();
  const std::string why =
      targets.size() == 1
          ? UnitText(targets.front(), total)
          : std::to_string(targets.size() - doneOrLeftOut) + " of " + std::to_string(targets.size()) +
                " units did not take the firmware" + (stopped ? " (" + StoppedText() + ")" : std::string());
  return report.Fail(stopped ? kExitStopped : kExitFailed, stopped ? kResultStopped : firstFailure, why);
}

}  // namespace

void AddFirmwareCommand(CLI::App& app, int& status) {
  auto o = std::make_shared<FirmwareOptions>();
  CLI::App* cmd = app.add_subcommand("firmware", "send a firmware image to one unit, several, or all at once");
  CLI::Option* mac = AddMacsOption(*cmd, o->macs, "a unit to update (repeat for more; or the MAC before FILE)");
  cmd->add_flag("--all", o->all, "every unit the search finds (a full search)")->excludes(mac);
  AddHostIpOption(*cmd, o->hostIp);
  cmd->add_option("--image-version", o->imageVersion,
                  "the image's firmware version, when its file name does not say it (like 1.4)")
      ->type_name("M.N")
      ->check(CLI::Validator(
          [](const std::string& text) {
            return ParseFirmwareVersion(text) ? std::string() : "\"" + text + "\" is not a version like 1.4";
          },
          "", "version"));
  cmd->add_flag("--dry-run", o->dryRun,
                "search and say which units would be sent the image and which left out and why; send nothing");
  cmd->add_flag("--skip-current", o->skipCurrent,
                "also leave out the units already on the image's version (it must be known), unless --force");
  cmd->add_flag("--force", o->force,
                "also send to units whose firmware is newer than the image's, or that are not LN48R units");
  AddPasswordOptions(*cmd, o->password, true);
  AddYesOption(*cmd, o->yes);
  AddOutputOptions(*cmd, o->output);
  AddNoJournalOption(*cmd, o->journal);
  cmd->add_option("operands", o->operands, "[MAC] FILE: the unit (unless --mac or --all names the units), then the "
                                            "firmware image (it starts with \"S334\")")
      ->type_name("FILE")
      ->required()
      ->expected(1, 2);
  cmd->footer(
      "Checks the image, searches once for every unit named (--all: a full search, every unit found), leaves\n"
      "out a unit whose firmware is newer than the image's (the version in the file's name, like\n"
      "ln48R_1.4.bin, or --image-version) or that is not an LN48R unit, unless --force; asks on a terminal\n"
      "(--yes: without asking; needed when stdin is not a terminal), listing every unit with its firmware;\n"
      "then streams the image to all of them at once over TCP port 5055, each paced as if it were alone, with\n"
      "a line per unit on the terminal (one summary line when they do not fit). A unit is done when it has\n"
      "read the whole image and closed the connection; one that resets the connection, takes nothing for\n"
      "10 s or does not close within 10 s of the last block fails (result 6) and the others go on. Ctrl-C\n"
      "ends every transfer at once. A unit whose transfer did not end done holds an incomplete image: send\n"
      "it again. A summary line ends the run (\"22 units: 17 done, 5 left out (newer firmware), 0 failed\";\n"
      "\"summary\" in the JSON). Exit 0 when every unit named (or found) took the image or was left out.\n"
      "--dry-run searches, lists the units that would be sent the image and those left out and why, and\n"
      "sends nothing (no --yes needed); exit 1 when a unit named was not found.");
  cmd->callback([o, &status] { status = RunFirmware(*o); });
}
