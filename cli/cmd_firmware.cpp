// ln48r firmware: checks the image file, finds the unit, asks, then streams
// the image's payload with a progress bar on a terminal.
#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/change_record.h"
#include "cli/command_options.h"
#include "cli/command_report.h"
#include "cli/commands.h"
#include "cli/password_source.h"
#include "cli/exit_status.h"
#include "cli/input_file.h"
#include "cli/mac_text.h"
#include "cli/stop_signal.h"
#include "cli/terminal.h"
#include "cli/unit_search.h"
#include "journal/sha256.h"
#include "protocol/exchange_socket.h"
#include "protocol/firmware_image.h"
#include "protocol/firmware_transfer.h"
#include "protocol/result_codes.h"

namespace {

// Sends one firmware image to one unit and accounts for the outcome in the journal, the report and
// the exit status. RunFirmware first settles what can be checked locally (operands, file, payload,
// leave to go on without a terminal), then finds the unit, asks, and hands the payload to
// SendFirmware_LN48 only after a journal entry has begun. ProgressBar observes that transfer: it
// draws the status line and keeps the last byte count, which the journal's closing entry and the
// stop message quote. Once Begin has succeeded, End must come before any return.
struct FirmwareOptions {
  OutputOptions output;
  PasswordOptions password;
  std::string mac, hostIp, file;
  std::vector<std::string> operands;  // [MAC] FILE
  bool yes = false;
  JournalChoice journal;
};

// Percent, bytes, rate and time left, redrawn in place; remembers how far
// the stream got for the message after a stop.
class ProgressBar final : public ExchangeObserver {
public:
  explicit ProgressBar(bool enabled) : line_(enabled) {}

  void OnProgress(std::uint32_t sent, std::uint32_t total) override {
    // Stored before the early return, because sent() is quoted after the transfer even when no bar
    // is drawn.
    sent_ = sent;
    if (!line_.enabled() || total == 0) return;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // In the first 0.05 s the rate stays 0, which leaves rate and time left off the line and keeps
    // the division below from meeting zero. For example, 500000 of 2000000 bytes after 5 s is
    // 100000 bytes a second, shown as 100.0 kB/s and 15 s left.
    const double rate = seconds > 0.05 ? sent / seconds : 0;
    char tail[120];
    const int used = std::snprintf(tail, sizeof tail, " %5.1f %%  %u/%u bytes", 100.0 * sent / total,
                                   static_cast<unsigned>(sent), static_cast<unsigned>(total));
    if (rate > 0)
      std::snprintf(tail + used, sizeof tail - used, "  %.1f kB/s  %.0f s left", rate / 1000, (total - sent) / rate);
    // The bar takes what the figures leave of the line, 24 columns at most.
    const std::size_t room = StatusLine::Room();
    const std::size_t figures = std::strlen(tail) + 2;
    // With figures of 52 columns, a room of 70 gives a bar of 18, a room of 100 is capped at 24,
    // and 56 or less gives 4.
    const std::size_t width = room > figures + 4 ? std::min<std::size_t>(24, room - figures) : 4;
    // Widened to 64 bits first: 200000000 bytes times 24 is 4800000000, more than 32 bits hold.
    // The count sent must not exceed total, or the subtraction for the dots would wrap.
    const auto filled = static_cast<std::size_t>(std::uint64_t{sent} * width / total);
    line_.Show("[" + std::string(filled, '#') + std::string(width - filled, '.') + "]" + tail);
  }
  std::uint32_t sent() const { return sent_; }
  // Wiped before the last message, which takes its place.
  void Finish() { line_.Clear(); }

private:
  StatusLine line_;
  // The clock starts when the bar is constructed, so RunFirmware builds it after the prompt, right
  // before sending; otherwise the waiting time would lower the rate.
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::uint32_t sent_ = 0;
};

int RunFirmware(FirmwareOptions& o) {
  CommandReport report(o.output.json);
  if (auto why = MacFromOperands(o.mac, o.operands)) return report.Fail(kExitUsage, std::nullopt, *why);
  // A MAC given as an operand has been taken out by now, so just FILE may remain; two files next
  // to --mac end here.
  if (o.operands.size() != 1)
    return report.Fail(kExitUsage, std::nullopt, "give the unit's MAC (first, or as --mac MAC) and one firmware FILE");
  o.file = o.operands.front();
  const auto read = ReadInputFile(o.file, kFirmwareFileLimit);
  if (const auto* why = std::get_if<std::string>(&read)) return report.Fail(kExitUsage, std::nullopt, *why);
  const auto payload = FirmwarePayload(std::get<std::vector<std::uint8_t>>(read));
  // 0x7FFFFFFF (2147483647) is the most that the int32 size argument of SendFirmware_LN48 can
  // hold, so the cast at that call loses nothing.
  if (!payload || payload->size() > 0x7FFFFFFF)
    return report.Fail(kExitUsage, std::nullopt,
                       o.file + ": not a firmware image (it must be longer than 4 bytes and start with \"S334\")");
  if (!o.yes && !StdinIsTerminal())
    return report.Fail(kExitUsage, std::nullopt,
                       "firmware refused, nothing sent: give --yes to update " + FormatMac(MacOf(o.mac)) +
                           " without a terminal");

  const auto found = FindUnit({MacOf(o.mac), HostIpOf(o.hostIp)}, o.password, o.output.SignsOfLife(), report);
  if (const int* status = std::get_if<int>(&found)) return *status;
  const DeviceEntry& unit = *std::get<DeviceEntry*>(found);
  const std::string name = FormatMac(unit.macAddress);
  // The image's first four bytes name it and are not sent.
  const std::size_t fileSize = std::get<std::vector<std::uint8_t>>(read).size();
  if (!o.yes && !Confirm("Send " + o.file + " (" + std::to_string(payload->size()) + " bytes of firmware in a " +
                         std::to_string(fileSize) + "-byte file) to unit " + name +
                         " at " + FormatIpv4(unit.unitIp) + ", now on firmware " + std::to_string(unit.fwMajor) + "." +
                         std::to_string(unit.fwMinor) + "?")) {
    // A stop at the prompt also arrives here as a missing yes, so it is asked about first and not
    // reported as a refusal.
    if (Stopped()) return StoppedBeforeSending(report);
    return report.Fail(kExitUsage, std::nullopt, "firmware update not confirmed; nothing was sent to the unit");
  }
  // Catches a stop that came without a prompt under --yes, or just after the answer, while the
  // journal has no entry yet.
  if (Stopped()) return StoppedBeforeSending(report);

  const std::vector<std::uint8_t>& image = std::get<std::vector<std::uint8_t>>(read);
  CliChangeRecord record(o.journal);
  // The intent is journaled before the first byte goes out, and a journal that cannot take it
  // refuses the update. Size and hash are those of the whole file, its first four bytes included,
  // while the counts given to End are of the payload: a 100004-byte file ends as "100000 of 100000
  // bytes sent".
  if (const auto why = record.Begin("firmware", unit.macAddress, FormatIpv4(unit.unitIp), unit.hostIp, RecordOf(unit),
                                    JournalFirmware{std::filesystem::path(o.file).filename().string(), image.size(),
                                                    Sha256Hex(image)}))
    return report.Fail(kExitFailed, std::nullopt, JournalRefusal(*why));
  ProgressBar bar(o.output.SignsOfLife());
  const std::int32_t result = SendFirmware_LN48(unit, bar, payload->data(), static_cast<std::int32_t>(payload->size()),
                                                CtrlCStop());
  bar.Finish();
  // Set before the result is judged, so the reports of failed and stopped transfers carry them
  // too.
  report.payload()["mac"] = name;
  report.payload()["bytes"] = payload->size();
  record.End(result == kResultOk ? "done" : result == kResultStopped ? "stopped" : "failed",
             std::to_string(bar.sent()) + " of " + std::to_string(payload->size()) + " bytes sent" +
                 (result == kResultOk ? ", the whole image read by the unit" : ": " + ResultText(result)));
  if (result == kResultStopped)
    return report.Fail(kExitStopped, result,
                       StoppedText() + " after " + std::to_string(bar.sent()) + " of " +
                           std::to_string(payload->size()) + " bytes: unit " + name +
                           " holds an incomplete image; send the firmware again before relying on it");
  if (result != kResultOk)
    return report.Fail(kExitFailed, result,
                       "firmware transfer: " + ResultText(result) + ": unit " + name +
                           " did not take the whole image; send the firmware again before relying on it");
  if (!report.json())
    std::printf("firmware of %zu bytes taken by %s (it read the whole image and closed the connection)\n",
                payload->size(), name.c_str());
  return report.Done(result);
}

}  // namespace

void AddFirmwareCommand(CLI::App& app, int& status) {
  auto o = std::make_shared<FirmwareOptions>();
  CLI::App* cmd = app.add_subcommand("firmware", "send a firmware image to a unit");
  AddUnitOptions(*cmd, o->mac, o->hostIp, MacOperand::FirstOfMany);
  AddPasswordOptions(*cmd, o->password, true);
  AddYesOption(*cmd, o->yes);
  AddOutputOptions(*cmd, o->output);
  AddNoJournalOption(*cmd, o->journal);
  // One operand goes with --mac, two are MAC and FILE; which form was meant is settled in
  // RunFirmware, not by these limits.
  cmd->add_option("operands", o->operands, "[MAC] FILE: the unit (unless --mac names it), then the firmware image "
                                            "(it starts with \"S334\")")
      ->type_name("FILE")
      ->required()
      ->expected(1, 2);
  cmd->footer(
      "Checks the image, searches for the unit, asks on a terminal (--yes: without asking; needed when\n"
      "stdin is not a terminal), then streams the image over TCP port 5055 with a progress bar on the\n"
      "terminal. It is done when the unit has read the whole image and closed the connection; a unit that\n"
      "resets the connection, stops reading or does not close within 10 s of the last block fails it (exit 1,\n"
      "result 6). A transfer stopped part way leaves the unit with an incomplete image: send it again.");
  cmd->callback([o, &status] { status = RunFirmware(*o); });
}
