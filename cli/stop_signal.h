// Ctrl-C raises the stop flag g_Exit_Thread, so a running exchange ends the
// way a stop from the progress dialog ends it.
#pragma once

// Clears the flag and installs the handler (SIGINT on Linux, the console
// control handler on Windows).
void InstallStopHandler();
