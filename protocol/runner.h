// What the background runner hands a worker, how a worker reports back, and
// the worker procedure of each kind of operation. The runner's dialog lives
// in the program; this is the part the exchanges and the CLI share with it.
#pragma once

#include <atomic>
#include <cstdint>

#include "protocol/device_table.h"

// The one flag shared between the threads: 0 = run, 1 = stop requested.
extern std::atomic<std::int32_t> g_Exit_Thread;
inline bool ExitRequested() { return g_Exit_Thread.load() == 1; }

// Window messages posted by the worker (WM_APP + 0x5A..0x5C).
constexpr std::uint32_t WM_SLR_THREAD_PROC_END = 0x8000 + 0x5A;
constexpr std::uint32_t WM_SLR_PROGRESS = 0x8000 + 0x5B;
constexpr std::uint32_t WM_SLR_PIN_STATUS = 0x8000 + 0x5C;

// Where a worker's reports go: on Windows the runner's dialog window
// (PostMessageW); otherwise, and for console programs, a callback.
struct ReportTarget {
  void* window = nullptr;  // HWND on Windows
  void (*callback)(void* context, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = nullptr;
  void* context = nullptr;
};

// Posts one report; never waits for the receiver.
void PostReport(const ReportTarget& target, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// The end message: wParam = the result code (-1 travels as 0xFFFFFFFF).
void PostThreadProcEnd(const ReportTarget& target, std::int32_t result);

enum class ProcessKind : std::int32_t {
  Search = 1,
  WriteSettings = 2,
  UpdateFirmware = 3,
  PinStatus = 4,
  FactoryReset = 5,
};

struct RunnerParams {
  ReportTarget dialogWindow;
  std::uint8_t payload[8] = {};     // Search: password bytes; FactoryReset: MAC in 0..5
  DeviceEntry* target = nullptr;
  const std::uint8_t* imageData = nullptr;
  std::int32_t imageLength = 0;
};

// Worker procedures: run the exchange, post the end message, return 0.
using WorkerProcedure = unsigned (*)(RunnerParams* params);
unsigned SearchProc(RunnerParams* params);
unsigned WriteSettingsProc(RunnerParams* params);
unsigned FirmwareProc(RunnerParams* params);
unsigned PinStatusProc(RunnerParams* params);
unsigned FactoryResetProc(RunnerParams* params);

WorkerProcedure WorkerProcedureFor(ProcessKind kind);
