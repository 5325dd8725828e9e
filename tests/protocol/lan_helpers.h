// Small helpers shared by the discovery tests that run inside scripts/lan.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "protocol/device_table.h"
#include "protocol/host_interfaces.h"
#include "tests/support/sim_lan.h"

inline const DeviceEntry* FindEntry(const DeviceTable& table, const std::string& mac) {
  return table.Find(ln48r::test::MacBytes(mac));
}

// Position of a host address in the usable interface list (-1 when absent):
// the order in which discovery walks the interfaces.
inline int InterfacePosition(const Ipv4& address) {
  const auto list = GetHostInterfaces();
  if (!list) return -1;
  int position = 0;
  for (const HostInterface& row : *list) {
    if (IsSkippedInterface(row)) continue;
    if (row.address == address) return position;
    ++position;
  }
  return -1;
}

inline std::string MacOf(char net, int i) {
  char text[18];
  std::snprintf(text, sizeof text, "02:00:00:00:0%c:%02X", net, i);
  return text;
}
