// How the progress dialog gets its worker going: the procedure that runs a
// kind, the thread it runs on and the way its reports reach the window. The
// program's commands use the defaults (a launch with nothing set); a bench
// or test that stands in for the units or the system passes its own to
// RunProcess.
#pragma once

#include <windows.h>

#include "dialogs/report_messages.h"
#include "protocol/runner.h"

struct WorkerLaunch {
  using CreateSuspended = HANDLE (*)(LPTHREAD_START_ROUTINE entry, void* argument);

  // In place of every kind's own procedure when set.
  WorkerProcedure procedure = nullptr;
  // Makes the thread, suspended (default: CreateThread); nullptr is a
  // thread that could not be made.
  CreateSuspended createSuspended = nullptr;
  // In place of PostMessageW for the worker's reports.
  PostedReports::PostFunction post = nullptr;
};
