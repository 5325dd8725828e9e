// The local IPv4 addresses a search may use.
#pragma once

#include "platform/address_table.h"

using platform::GetHostInterfaces;
using platform::HostInterface;
using platform::HostInterfaceList;
using platform::kAddrDeleted;
using platform::kAddrDisconnected;

// Rows flagged disconnected or deleted are skipped; every other row (the
// loopback address included) is used.
constexpr bool IsSkippedInterface(const HostInterface& row) {
  return (row.typeFlags & (kAddrDisconnected | kAddrDeleted)) != 0;
}
