/*
 * Fakes the exchanges behind the program's windows: the search helper uses a worker that fills
 * g_DeviceTable itself and reports result 0, while the progress helper runs the dialog around
 * whatever worker the caller passes.
 */
#include "tests/app/stand_in_workers.h"

#include "protocol/device_table.h"
#include "tests/support/sample_record.h"
#include "tests/support/win/test_command_host.h"
#include "ui/strings.h"

namespace {

unsigned FindThreeSampleUnits(RunnerParams* params) {
  ClearDeviceTable();
  const DeviceEntry sample = ln48r::test::MakeSampleEntry();
  for (std::uint8_t i = 0; i < 3; ++i) {
    DeviceEntry* entry = g_DeviceTable.Add(sample.RecordBytes(), sample.hostIp);
    entry->macAddress = {0x02, 0x00, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(i + 1)};
    entry->fwMajor = 1;
    entry->fwMinor = 4;
  }
  // Reported last, because it announces the end of the search and the entries must be complete by
  // then.
  params->report->OnEnd(0);
  return 0;
}

}  // namespace

void SearchFindingThreeUnits(LN48ConfigToolDlg& window) {
  TestCommandHost host(window, WorkerLaunch{.procedure = &FindThreeSampleUnits});
  SearchWith(host, "        ");
}

void RunProgressDialog(const ProcessRequest& request, WorkerProcedure worker, UINT msg1, UINT msg2) {
  RunProcess(nullptr, request, {ui::LoadResString(msg1), msg2 ? ui::LoadResString(msg2) : L""},
             WorkerLaunch{.procedure = worker});
}
