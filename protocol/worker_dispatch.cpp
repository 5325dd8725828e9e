// The worker procedure of each kind of operation, in one place: the
// progress dialog starts the one its request's kind names.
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
