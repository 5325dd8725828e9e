// What the background runner hands a worker and the worker procedure of
// each kind of operation. The runner's dialog lives in the program; this is
// the part the exchanges and the tests share with it.
#pragma once

#include <cstdint>

#include "protocol/device_table.h"
#include "protocol/exchange_observer.h"
#include "protocol/search_tally.h"
#include "protocol/stop_token.h"

enum class ProcessKind : std::int32_t {
  Search = 1,
  WriteSettings = 2,
  UpdateFirmware = 3,
  PinStatus = 4,
  FactoryReset = 5,
};

struct RunnerParams {
  ExchangeObserver* report = nullptr;  // never null while a worker runs
  StopToken stop;                       // the runner's stop request
  std::uint8_t payload[8] = {};         // Search: password bytes; FactoryReset: MAC in 0..5
  DeviceEntry* target = nullptr;
  const std::uint8_t* imageData = nullptr;
  std::int32_t imageLength = 0;
  SearchTally* tally = nullptr;         // Search: every unit heard, beyond the table's rows
};

// Worker procedures: run the exchange, report its end, return 0.
using WorkerProcedure = unsigned (*)(RunnerParams* params);
unsigned SearchProc(RunnerParams* params);
unsigned WriteSettingsProc(RunnerParams* params);
unsigned FirmwareProc(RunnerParams* params);
unsigned PinStatusProc(RunnerParams* params);
unsigned FactoryResetProc(RunnerParams* params);

WorkerProcedure WorkerProcedureFor(ProcessKind kind);
