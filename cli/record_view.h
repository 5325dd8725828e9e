// A unit's record as `ln48r` shows it (JSON object or text lines) and the
// edits `ln48r set` takes (FIELD=VALUE operands or a JSON object in the
// same form `get --json` prints).
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/device_table.h"

using Json = nlohmann::ordered_json;

// Every named field, decoded, then "firmware" and "recordLength".
Json RecordToJson(const DeviceEntry& entry);
// The same as "name: value" lines; passwords shown as asterisks unless
// `showPasswords`.
std::string RecordToText(const DeviceEntry& entry, bool showPasswords);

// One edit: a writable field and the value text its rule reads.
struct FieldEdit {
  std::string field;
  std::string value;
};
using Edits = std::vector<FieldEdit>;

// FIELD=VALUE operands. Errors name the operand.
std::variant<Edits, std::string> EditsFromAssignments(const std::vector<std::string>& operands);
// A JSON object as `get --json` prints it; read-only fields and "firmware",
// "recordLength" are skipped, unknown names refused.
std::variant<Edits, std::string> EditsFromJson(const Json& object);

// Checks every edit against its field's rule and writes it into the entry's
// record (a localIp edit also sets the entry's unitIp). Stops at the first
// bad value and returns its complaint.
std::optional<std::string> ApplyEdits(const Edits& edits, DeviceEntry& entry);
