// The search every command but `reset` starts with.
#pragma once

#include <cstdint>
#include <string>

#include "cli/command_line.h"
#include "protocol/device_table.h"

// ClearDeviceTable, then ScanLN48 with the password formatted like "%-8.8s";
// Ctrl-C ends it with the units found so far.
std::int32_t SearchUnits(const std::string& password);

// Searches and returns the row of the unit named by --mac, or prints why
// there is none and returns null.
DeviceEntry* SearchForUnit(const CommandLine& line);
