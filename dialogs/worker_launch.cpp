/*
 * Keeps one program-wide launch setting, which a scope object replaces and its destructor puts
 * back.
 */
#include "dialogs/worker_launch.h"

namespace {
WorkerLaunch g_launch;
}  // namespace

const WorkerLaunch& CurrentWorkerLaunch() { return g_launch; }

WorkerLaunchScope::WorkerLaunchScope(const WorkerLaunch& launch) : previous_(g_launch) { g_launch = launch; }
WorkerLaunchScope::~WorkerLaunchScope() { g_launch = previous_; }
