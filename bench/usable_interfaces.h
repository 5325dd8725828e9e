// The number of interfaces a search goes through on this machine, for the
// per-interface figures of the benches.
#pragma once

#include "protocol/host_interfaces.h"

inline int UsableInterfaces() {
  int n = 0;
  if (const auto list = GetHostInterfaces())
    for (const HostInterface& row : *list) n += !IsSkippedInterface(row);
  return n;
}
