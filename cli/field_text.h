// How `ln48r set` reads a field's value from text: strictly, by the field's
// rule in protocol/record_fields.h. The settings pages read the same rules
// leniently (pages/field_reading.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "protocol/device_config_block.h"

// Checks `text` against the field's rule and, when it passes, writes the
// value into `record`. Returns the complaint (naming the field) otherwise;
// the record is then unchanged. A read-only field is always refused.
std::optional<std::string> ApplyFieldText(const rec::Field& field, std::string_view text, DeviceConfigBlock record);
