// A unit as `ln48r` shows it (one JSON shape in every command, or text
// lines) and the edits `ln48r set` takes (FIELD=VALUE operands, or the
// fields of a backup written by `get --json`).
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/command_report.h"
#include "cli/units/field_text.h"
#include "protocol/device_table.h"

// Every named field of a record, decoded; the passwords left out unless
// `showPasswords`.
Json FieldsToJson(DeviceConfigBlock config, bool showPasswords);
// {"mac", "unitIp", "hostIp", "firmware", "recordLength", "fields": {every
// named field, decoded}}. The passwords are left out unless `showPasswords`.
Json UnitToJson(const DeviceEntry& entry, bool showPasswords);
// One named field's JSON value: a coded field {"value", "name"}, a flag
// true/false (the byte itself when it is neither 0 nor 1), texts without
// their padding.
Json FieldToJson(const rec::Field& field, DeviceConfigBlock config);
// The same value as a person reads it ("244 (9600)", "example.org").
std::string FieldToText(const rec::Field& field, DeviceConfigBlock config, bool showPasswords);
// The value in the form `set` reads back: a code by its name (its number
// when the table has none), a flag as on/off, the rest as FieldToJson.
std::string FieldToSetText(const rec::Field& field, DeviceConfigBlock config);
// "name: value" lines of every named field, then firmware and record length.
std::string UnitToText(const DeviceEntry& entry, bool showPasswords);

// One edit: a writable field, the value text and the rules it is read by.
struct FieldEdit {
  const rec::Field* field;
  std::string value;
  Acceptance acceptance;
};
using Edits = std::vector<FieldEdit>;

// The edit of field `name` to `value`, or why there is none: no such field,
// or one that is never written. The value itself is not checked here.
std::variant<FieldEdit, std::string> EditOf(std::string_view name, std::string value, Acceptance acceptance);
// The value text a field rule reads, from a JSON value: a text, a number,
// true/false or a coded field's {"value": ...}; nullopt for anything else.
std::optional<std::string> JsonValueText(const Json& value);

// FIELD=VALUE operands, read by the pages' rules; or every operand that is
// not one, names no writable field or has a value the rules refuse.
std::variant<Edits, std::vector<std::string>> EditsFromAssignments(const std::vector<std::string>& operands);
// The "fields" object of a backup: every writable field it holds, read by
// what the field's bytes can hold; read-only fields are skipped, unknown
// names refused.
std::variant<Edits, std::string> EditsFromFields(const Json& fields);

// Checks every edit by its rules and writes it into the entry's record (a
// localIp edit also sets the entry's unitIp). Stops at the first bad value
// and returns its complaint.
std::optional<std::string> ApplyEdits(const Edits& edits, DeviceEntry& entry);
// The complaint of every edit whose value its rules refuse; none when all
// are good.
std::vector<std::string> EditProblems(const Edits& edits);
