// The search every command but `reset` starts with: every interface at once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "cli/command_report.h"
#include "cli/password_source.h"
#include "protocol/all_interface_search.h"

// ClearDeviceTable, then SearchAllInterfaces with the password formatted like
// "%-8.8s" into g_DeviceTable; Ctrl-C ends it with the units found so far.
// With `wanted` the search ends as soon as every one of those units is
// recorded. With `showStatus`, a status line says where it searches and
// what it found.
std::int32_t SearchUnits(const std::string& password, const SearchPlan& plan, bool showStatus,
                         std::span<const MacAddress> wanted = {});

// Takes the search password (cli/password_source.h), searches until the
// unit `mac` answers (a full search when it does not) and returns its row.
// When there is none, or Ctrl-C stopped the search, or the password could
// not be had, reports it and returns the exit status.
std::variant<DeviceEntry*, int> FindUnit(const MacAddress& mac, PasswordOptions& password, bool showStatus,
                                         CommandReport& report);

// The failure every command reports for a Ctrl-C that came before it sent
// anything to a unit.
int StoppedBeforeSending(CommandReport& report);

// How a search that lists what it found (search, inventory) ends, once the
// units are listed: stopped by Ctrl-C, failed with `result`, or done.
int SearchEnded(CommandReport& report, std::int32_t result, std::size_t found);
