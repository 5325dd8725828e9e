// Ctrl-C raises the CLI's stop request, so a running exchange ends the way a
// stop from the progress dialog ends it, at its next safe point. A second
// Ctrl-C ends the process at once with status 130.
#pragma once

#include "protocol/stop_token.h"

// Installs the handler (SIGINT on Linux, the console control handler on
// Windows).
void InstallStopHandler();

// The stop request every command hands to the exchanges it runs.
StopToken CtrlCStop();
inline bool Stopped() { return CtrlCStop().Requested(); }
