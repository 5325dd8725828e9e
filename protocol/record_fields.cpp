/*
 * Finds fields and codes by linear search and decides which numbers and addresses may be written.
 * The checks go by the field's rule, so a ReadOnly field refuses both.
 */
#include "protocol/record_fields.h"

namespace rec {

const Field* FindField(std::string_view name) {
  for (const Field* f : kAllFields)
    if (f->name == name) return f;
  return nullptr;
}

const Code* FindCode(const Field& field, std::uint8_t value) {
  for (const Code& c : field.codes)
    if (c.value == value) return &c;
  return nullptr;
}

bool AcceptsNumber(const Field& field, std::uint32_t value) {
  // Both bounds are allowed: kPorts takes 1 and 65535 but not 0.
  return field.rule == Rule::Number && value >= field.range.low && value <= field.range.high;
}

bool AcceptsAddress(const Field& field, const Ipv4& ip) {
  switch (field.rule) {
    case Rule::LocalAddress: return ip[0] != 0;
    case Rule::Mask: return ip != Ipv4{};
    case Rule::Address: return true;
    default: return false;
  }
}

}  // namespace rec
