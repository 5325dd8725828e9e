// The search every command but `reset` starts with.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "cli/command_report.h"
#include "protocol/device_table.h"

// ClearDeviceTable, then ScanLN48 with the password formatted like "%-8.8s";
// Ctrl-C ends it with the units found so far. With `showStatus`, a status
// line says which interface is searched and how many units answered.
std::int32_t SearchUnits(const std::string& password, bool showStatus);

// Searches and returns the row of the unit `mac`. When there is none, or
// Ctrl-C stopped the search, reports it and returns the exit status.
std::variant<DeviceEntry*, int> FindUnit(const MacAddress& mac, const std::string& password, bool showStatus,
                                         CommandReport& report);

// The failure every command reports for a Ctrl-C that came before it sent
// anything to a unit.
int StoppedBeforeSending(CommandReport& report);
