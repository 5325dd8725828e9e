// ln48r firmware: checks the image file, finds the unit, asks, then streams
// the image's payload with a progress bar on a terminal.
#include <chrono>
#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>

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
#include "protocol/exchange_socket.h"
#include "protocol/firmware_image.h"
#include "protocol/firmware_transfer.h"
#include "protocol/result_codes.h"

namespace {

struct FirmwareOptions {
  OutputOptions output;
  PasswordOptions password;
  std::string mac, hostIp, file;
  bool yes = false;
};

// Percent, bytes, rate and time left, redrawn in place; remembers how far
// the stream got for the message after a stop.
class ProgressBar final : public ExchangeObserver {
public:
  explicit ProgressBar(bool enabled) : line_(enabled) {}

  void OnProgress(std::uint32_t sent, std::uint32_t total) override {
    sent_ = sent;
    if (!line_.enabled() || total == 0) return;
    constexpr int kWidth = 24;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double rate = seconds > 0.05 ? sent / seconds : 0;
    const int filled = static_cast<int>(std::uint64_t{sent} * kWidth / total);
    char text[160];
    const int used = std::snprintf(text, sizeof text, "[%s%s] %5.1f %%  %u/%u bytes", std::string(filled, '#').c_str(),
                                   std::string(kWidth - filled, '.').c_str(), 100.0 * sent / total,
                                   static_cast<unsigned>(sent), static_cast<unsigned>(total));
    if (rate > 0)
      std::snprintf(text + used, sizeof text - used, "  %.1f kB/s  %.0f s left", rate / 1000, (total - sent) / rate);
    line_.Show(text);
  }
  std::uint32_t sent() const { return sent_; }

private:
  StatusLine line_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::uint32_t sent_ = 0;
};

int RunFirmware(FirmwareOptions& o) {
  CommandReport report(o.output.json);
  const auto read = ReadInputFile(o.file, kFirmwareFileLimit);
  if (const auto* why = std::get_if<std::string>(&read)) return report.Fail(kExitUsage, std::nullopt, *why);
  const auto payload = FirmwarePayload(std::get<std::vector<std::uint8_t>>(read));
  if (!payload || payload->size() > 0x7FFFFFFF)
    return report.Fail(kExitUsage, std::nullopt,
                       o.file + ": not a firmware image (it must be longer than 4 bytes and start with \"S334\")");
  if (!o.yes && !StdinIsTerminal())
    return report.Fail(kExitUsage, std::nullopt,
                       "firmware refused, nothing sent: give --yes to update " + MacText(MacOf(o.mac)) +
                           " without a terminal");

  const auto found = FindUnit({MacOf(o.mac), HostIpOf(o.hostIp)}, o.password, o.output.SignsOfLife(), report);
  if (const int* status = std::get_if<int>(&found)) return *status;
  const DeviceEntry& unit = *std::get<DeviceEntry*>(found);
  const std::string name = MacText(unit.macAddress);
  if (!o.yes && !Confirm("Send " + o.file + " (" + std::to_string(payload->size()) + " bytes) to unit " + name +
                         " at " + FormatIpv4(unit.unitIp) + ", now on firmware " + std::to_string(unit.fwMajor) + "." +
                         std::to_string(unit.fwMinor) + "?")) {
    if (Stopped()) return StoppedBeforeSending(report);
    return report.Fail(kExitUsage, std::nullopt, "firmware update not confirmed; nothing was sent to the unit");
  }
  if (Stopped()) return StoppedBeforeSending(report);

  ProgressBar bar(o.output.SignsOfLife());
  const std::int32_t result = SendFirmware_LN48(unit, bar, payload->data(), static_cast<std::int32_t>(payload->size()),
                                                CtrlCStop());
  report.payload()["mac"] = name;
  report.payload()["bytes"] = payload->size();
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
  AddUnitOptions(*cmd, o->mac, o->hostIp);
  AddPasswordOptions(*cmd, o->password, true);
  AddYesOption(*cmd, o->yes);
  AddOutputOptions(*cmd, o->output);
  cmd->add_option("file", o->file, "the firmware image (it starts with \"S334\")")->type_name("FILE")->required();
  cmd->footer(
      "Checks the image, searches for the unit, asks on a terminal (--yes: without asking; needed when\n"
      "stdin is not a terminal), then streams the image over TCP port 5055 with a progress bar on the\n"
      "terminal. It is done when the unit has read the whole image and closed the connection; a unit that\n"
      "resets the connection, stops reading or does not close within 10 s of the last block fails it (exit 1,\n"
      "result 6). A transfer stopped part way leaves the unit with an incomplete image: send it again.");
  cmd->callback([o, &status] { status = RunFirmware(*o); });
}
