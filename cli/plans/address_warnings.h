// Addresses a unit takes but a technician rarely means: a local address
// that is a broadcast, loopback or multicast address, a mask whose ones are
// not contiguous, a gateway outside the unit's subnet. Said, never refused:
// the unit and the desktop tool take them.
#pragma once

#include <string>
#include <vector>

#include "protocol/device_config_block.h"

// Every such warning of a record, each naming the field and its value.
std::vector<std::string> AddressWarnings(DeviceConfigBlock config);
// The warnings `after` has that `before` had not: what an edit brings.
std::vector<std::string> NewAddressWarnings(DeviceConfigBlock before, DeviceConfigBlock after);
