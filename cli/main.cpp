// ln48r: the units' exchanges from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_output.h"
#include "cli/commands.h"
#include "cli/stop_signal.h"
#include "platform/net.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const auto parsed = ParseCommandLine(args);
  if (const auto* error = std::get_if<UsageError>(&parsed)) {
    Complain(error->message);
    std::fputs(kUsageText, stderr);
    return kExitUsage;
  }
  const CommandLine& line = std::get<CommandLine>(parsed);
  if (!platform::StartSockets()) {
    Complain("the socket library could not be started");
    return kExitFailed;
  }
  InstallStopHandler();

  int status = kExitUsage;
  if (line.command == "search") status = RunSearch(line);
  else if (line.command == "get") status = RunGet(line);
  else if (line.command == "set") status = RunSet(line);
  else if (line.command == "reset") status = RunReset(line);
  else if (line.command == "firmware") status = RunFirmware(line);
  else if (line.command == "monitor") status = RunMonitor(line);
  platform::StopSockets();
  return status;
}
