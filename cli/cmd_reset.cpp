// ln48r reset: factory reset by MAC address; no search needed.
#include <cstdio>

#include "cli/cli_output.h"
#include "cli/commands.h"
#include "protocol/factory_reset.h"

int RunReset(const CommandLine& line) {
  const std::int32_t result = FactoryReset_LN48(line.mac->data());
  if (line.json) PrintJson({{"result", result}});
  else if (result == 0) std::printf("unit %s answered and returns to its factory settings\n", MacText(*line.mac).c_str());
  if (result != 0) Complain("factory reset of " + MacText(*line.mac) + ": " + ResultText(result));
  return ExitStatusFor(result);
}
