// Ctrl-C raises the CLI's stop request, so a running exchange ends the way a
// stop from the progress dialog ends it.
#pragma once

#include "protocol/stop_token.h"

// Installs the handler (SIGINT on Linux, the console control handler on
// Windows).
void InstallStopHandler();

// The stop request every command hands to the exchanges it runs.
StopToken CtrlCStop();
