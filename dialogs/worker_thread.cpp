/*
 * Runs a worker procedure on one thread whose handle also marks it as running. Start records what
 * Entry needs and then creates the thread; Join waits and empties the handle, after which Start
 * can be used again.
 */
#include "dialogs/worker_thread.h"

#include "diagnostics/callback_barrier.h"
#include "protocol/result_codes.h"

namespace {

HANDLE CreateSuspendedThread(LPTHREAD_START_ROUTINE entry, void* argument) {
  return ::CreateThread(nullptr, 0, entry, argument, CREATE_SUSPENDED, nullptr);
}

}  // namespace

WorkerThread::~WorkerThread() {
  if (!Running()) return;
  // The stop request must come first, because Join waits without a time limit.
  RequestStop();
  Join();
}

bool WorkerThread::Start(WorkerProcedure procedure, RunnerParams& params, const WorkerLaunch& launch) {
  if (Running() || !procedure) return false;
  // Set before the thread exists, since Entry reads both fields from it.
  procedure_ = procedure;
  params_ = &params;
  const auto create = launch.createSuspended ? launch.createSuspended : &CreateSuspendedThread;
  // The thread is created suspended, so handle_ is already stored when the procedure begins.
  handle_.Reset(create(&WorkerThread::Entry, this));
  if (!handle_) return false;
  ::ResumeThread(handle_.get());
  return true;
}

DWORD WorkerThread::Join() {
  if (!Running()) return WAIT_FAILED;
  const DWORD waited = ::WaitForSingleObject(handle_.get(), INFINITE);
  handle_.Reset();
  return waited;
}

DWORD WINAPI WorkerThread::Entry(void* self) {
  auto* worker = static_cast<WorkerThread*>(self);
  RunnerParams* params = worker->params_;
  return CallbackBarrier(
      "the worker thread",
      [&] { return static_cast<DWORD>(worker->procedure_(params)); },
      [&] {
        // The dialog closes on a failed worker as on any other end.
        params->report->OnEnd(kResultNoReply);
        return DWORD{0};
      });
}
