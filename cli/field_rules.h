// The value rules of every record field that `ln48r set` may write: ranges,
// allowed codes and their names, address and text rules. The same rules the
// settings pages apply, kept in one table for the command line.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "protocol/device_config_block.h"

namespace fields {

enum class Rule : std::uint8_t {
  Port,         // decimal 1..65535
  Number16,     // decimal 0..65535
  RxSize,       // decimal 0..255 (the high byte is always written as 0)
  LocalAddress, // dotted IPv4 whose first number is not 0
  Mask,         // dotted IPv4, not 0.0.0.0
  Address,      // any dotted IPv4
  Code,         // one of the field's named codes
  Flag,         // true/false, on/off, 1/0
  HexByte,      // up to two hexadecimal digits (empty = 0)
  TriggerCode,  // three hexadecimal bytes separated by spaces
  DomainText,   // printable ASCII, trimmed at both ends, within the width
  Password,     // printable ASCII, trailing blanks dropped, no leading space, within the width
};

struct CodeName {
  std::uint16_t value;       // the value written (a baud rate's code)
  std::string_view name;     // shown by `get`, accepted by `set`
  std::uint32_t alias = 0;   // another number accepted for it (a baud rate), 0 = none
};

struct FieldRule {
  const rec::Field* field;
  Rule rule;
  std::span<const CodeName> codes;  // Rule::Code only
};

// The writable fields, in record order. macAddress, fwMajor, fwMinor,
// deviceKind, the tag and the bytes without a name are not among them.
std::span<const FieldRule> WritableFields();
const FieldRule* FindWritable(std::string_view name);
// Names of fields that are shown but never written.
bool IsReadOnlyField(std::string_view name);

// Name of a code value, or nothing when the value is not in the table.
std::optional<std::string_view> CodeNameOf(const FieldRule& rule, std::uint8_t value);

// Checks `text` against the field's rule and, when it passes, writes the
// value into `record`. Returns the complaint (naming the field) otherwise;
// the record is then unchanged.
std::optional<std::string> ApplyFieldText(const FieldRule& rule, std::string_view text, DeviceConfigBlock record);

// Strict dotted IPv4 text.
std::optional<Ipv4> ParseIpv4(std::string_view text);

}  // namespace fields
