// Test helper: a unit entry with a plausible record; the bytes the program
// never interprets hold a pattern so that any stray write shows.
#pragma once

#include "protocol/device_table.h"

namespace ln48r::test {

DeviceEntry MakeSampleEntry();

}  // namespace ln48r::test
