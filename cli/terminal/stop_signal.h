// A stop, whatever sends it (Ctrl-C, SIGTERM, SIGHUP, a closed output, the
// console's close, logoff or shutdown), raises the CLI's one stop request,
// so a running exchange ends the way a stop from the progress dialog ends
// it, at its next safe point, and the command still reports. A second stop
// signal ends the process at once with status 130.
#pragma once

#include <string>

#include "protocol/stop_token.h"

// What asked for the stop; the first cause is kept.
enum class StopCause { None, CtrlC, Terminate, HangUp, OutputClosed, OutputFailed, ConsoleClosed, Logoff, Shutdown };

// Installs the handlers (SIGINT, SIGTERM and SIGHUP with SIGPIPE ignored
// on Linux; the console control handler on Windows).
void InstallStopHandler();

// Raises the stop request from the program itself (a closed output).
void RequestStop(StopCause cause);

// The stop request every command hands to the exchanges it runs.
StopToken CtrlCStop();
inline bool Stopped() { return CtrlCStop().Requested(); }
StopCause StopCauseNow();
// "stopped by Ctrl-C", "stopped by SIGTERM", "stopped: standard output was
// closed", ...: how a command's stop message begins.
std::string StoppedText();
