// ln48r firmware: checks the image file, then streams its payload to the
// unit with a progress bar on a terminal.
#include <cstdio>

#include "cli/cli_output.h"
#include "cli/commands.h"
#include "cli/stop_signal.h"
#include "cli/unit_search.h"
#include "protocol/firmware_image.h"
#include "protocol/firmware_transfer.h"

#ifdef _WIN32
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace {

constexpr int kBarWidth = 30;

// The progress as a bar on stderr, redrawn in place.
class ProgressBar final : public ExchangeObserver {
public:
  void OnProgress(std::uint32_t sent, std::uint32_t total) override {
    if (total == 0) return;
    const auto permille = static_cast<unsigned>(std::uint64_t{sent} * 1000 / total);
    const int filled = static_cast<int>(permille * kBarWidth / 1000);
    std::fprintf(stderr, "\r[%.*s%*s] %u/%u bytes %u.%u %%", filled, "##############################",
                 kBarWidth - filled, "", static_cast<unsigned>(sent), static_cast<unsigned>(total), permille / 10,
                 permille % 10);
    std::fflush(stderr);
  }
};

}  // namespace

int RunFirmware(const CommandLine& line) {
  const std::string& path = line.operands[0];
  const auto image = ReadWholeFile(path);
  if (!image) {
    Complain(path + ": cannot be read");
    return kExitUsage;
  }
  const auto payload = FirmwarePayload(*image);
  if (!payload || payload->size() > 0x7FFFFFFF) {
    Complain(path + ": not a firmware image (it must be longer than 4 bytes and start with \"S334\")");
    return kExitUsage;
  }

  const DeviceEntry* unit = SearchForUnit(line);
  if (!unit) return kExitFailed;
  const bool bar = isatty(fileno(stderr)) != 0;
  ProgressBar progressBar;
  ExchangeObserver silent;
  const std::int32_t result = SendFirmware_LN48(*unit, bar ? progressBar : silent, payload->data(),
                                                static_cast<std::int32_t>(payload->size()), CtrlCStop());
  if (bar) std::fputc('\n', stderr);
  if (line.json) PrintJson({{"result", result}, {"bytes", payload->size()}});
  else if (result == 0) std::printf("firmware of %zu bytes sent to %s\n", payload->size(), MacText(*line.mac).c_str());
  if (result != 0) Complain("firmware transfer: " + ResultText(result));
  return ExitStatusFor(result);
}
