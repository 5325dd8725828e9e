/*
 * Writes three entries straight into the cleared global table and sets its count before reporting
 * result 0, so whoever handles the end finds the table complete.
 */
#include "stand_in_search.h"

#include "protocol/device_table.h"
#include "tests/support/sample_record.h"

unsigned FindThreeSampleUnits(RunnerParams* params) {
  ClearDeviceTable();
  for (std::uint8_t i = 0; i < 3; ++i) {
    DeviceEntry& entry = g_DeviceTable.entries[i];
    entry = ln48r::test::MakeSampleEntry();
    entry.macAddress = {0x02, 0x00, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(i + 1)};
    entry.fwMajor = 1;
    entry.fwMinor = 4;
  }
  g_DeviceTable.unitCount = 3;
  params->report->OnEnd(0);
  return 0;
}
