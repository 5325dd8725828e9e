// Kept apart from runner.cpp: only the program's runner needs every worker
// procedure, so nothing else links all the exchanges.
#include "protocol/runner.h"

WorkerProcedure WorkerProcedureFor(ProcessKind kind) {
  switch (kind) {
    case ProcessKind::Search: return SearchProc;
    case ProcessKind::WriteSettings: return WriteSettingsProc;
    case ProcessKind::UpdateFirmware: return FirmwareProc;
    case ProcessKind::PinStatus: return PinStatusProc;
    case ProcessKind::FactoryReset: return FactoryResetProc;
  }
  return nullptr;
}
