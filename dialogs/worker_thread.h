// The progress dialog's worker: one thread running a worker procedure on
// the runner's parameters, owned from its start to its end. The end is
// defined here alone: Join waits until the procedure has returned, and the
// destructor asks it to stop and joins, so no worker outlives what it reads.
// An exception escaping the procedure is traced and reported as its end
// with -1.
#pragma once

#include <windows.h>

#include "dialogs/worker_launch.h"
#include "platform/handles.h"
#include "protocol/runner.h"
#include "protocol/stop_token.h"

class WorkerThread {
public:
  WorkerThread() = default;
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // The stop request the procedure sees (RunnerParams::stop).
  StopToken Token() const { return stop_.Token(); }
  void RequestStop() { stop_.Request(); }

  // Runs `procedure(&params)` on a new thread; false when none could be
  // made. `params` must live until the thread is joined.
  bool Start(WorkerProcedure procedure, RunnerParams& params, const WorkerLaunch& launch);
  bool Running() const { return static_cast<bool>(handle_); }
  // Waits until the thread has returned and forgets it; the wait's result,
  // WAIT_FAILED when no thread runs.
  DWORD Join();

private:
  static DWORD WINAPI Entry(void* self);

  WorkerProcedure procedure_ = nullptr;
  RunnerParams* params_ = nullptr;
  StopSource stop_;
  platform::KernelHandle handle_;
};
