// The `ln48r` commands; each returns the process exit status.
#pragma once

#include "cli/command_line.h"

int RunSearch(const CommandLine& line);
int RunGet(const CommandLine& line);
int RunSet(const CommandLine& line);
int RunReset(const CommandLine& line);
int RunFirmware(const CommandLine& line);
int RunMonitor(const CommandLine& line);
