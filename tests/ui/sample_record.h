// Test helper: a unit entry with a plausible record; the bytes the program
// never interprets hold a pattern so that any stray write shows.
#pragma once

#include <cstdint>
#include <vector>

#include "protocol/device_table.h"

namespace testing_ui {

DeviceEntry MakeSampleEntry();
std::vector<std::uint8_t> RecordOf(const DeviceEntry& entry);

}  // namespace testing_ui
