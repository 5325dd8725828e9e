// MAC addresses as people write them on the command line, and as `ln48r`
// prints them (upper case with colons, like the desktop tool).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/record_fields.h"

// "00:11:22:33:44:55", "00-11-22-33-44-55" or "001122334455", any case.
std::optional<MacAddress> ParseMac(std::string_view text);
// "00:11:22:AA:BB:CC".
std::string MacText(const MacAddress& mac);

// What the command line says about a MAC that is not one.
extern const char* const kMacForms;
