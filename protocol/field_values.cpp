/*
 * Compares named fields between two records and turns a field's value into text. Comparison works
 * on the raw bytes at the field's offset, while the text follows the field's rule first and its
 * kind second.
 */
#include "protocol/field_values.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

std::string Hex2(std::uint8_t b) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

// For "ab  " the last non-blank is at 1, so erasing starts at 2. If there is none, npos + 1 wraps
// to 0 and the whole text goes.
std::string WithoutTrailingBlanks(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

bool SameFieldValue(const rec::Field& field, const DeviceConfigBlock& a, const DeviceConfigBlock& b) {
  return std::equal(a.data() + field.offset, a.data() + field.offset + field.width, b.data() + field.offset);
}

// Read-only fields are skipped even when they differ. The pointers are the entries of
// rec::kAllFields, so the caller does not own them.
std::vector<const rec::Field*> DifferingWritableFields(const DeviceConfigBlock& a, const DeviceConfigBlock& b) {
  std::vector<const rec::Field*> differing;
  for (const rec::Field* f : rec::kAllFields)
    if (f->writable() && !SameFieldValue(*f, a, b)) differing.push_back(f);
  return differing;
}

std::string FieldValueText(const rec::Field& f, const DeviceConfigBlock& record, bool showPasswords) {
  using rec::FieldKind;
  // Tested before the kind, so a field with this rule shows its code's name whatever its kind; a
  // number without an entry gets "(unknown)".
  if (f.rule == rec::Rule::Code) {
    const rec::Code* code = rec::FindCode(f, record.Byte(f));
    return std::to_string(record.Byte(f)) + (code ? " (" + std::string(code->name) + ")" : " (unknown)");
  }
  if (f.rule == rec::Rule::HexByte) return Hex2(record.Byte(f));
  switch (f.kind) {
    case FieldKind::Tag: return record.RawText(f);
    case FieldKind::Mac: return FormatMac(record.Mac());
    case FieldKind::Code: return std::to_string(record.Byte(f));
    case FieldKind::Flag:
    case FieldKind::InvertedFlag: {
      // The field as named (debugModeOff true = debug off); a byte other
      // than 0 or 1 as its number.
      const std::uint8_t b = record.Byte(f);
      return b > 1 ? std::to_string(b) : b == 1 ? "true" : "false";
    }
    case FieldKind::Word: return std::to_string(record.Word(f));
    case FieldKind::Ipv4: return FormatIpv4(record.Ip(f));
    case FieldKind::Text: {
      std::string text = WithoutTrailingBlanks(record.RawText(f));
      // The mask has a fixed length and so does not reveal the password's. One made only of blanks
      // is already empty here and stays visible as empty.
      if (f.rule == rec::Rule::Password && !showPasswords && !text.empty()) return "********";
      return PrintableAscii(std::move(text));
    }
    case FieldKind::Bytes: {
      // Takes the record's trigger code without looking at the field's offset, so a second field
      // of this kind would show the same three bytes.
      const auto code = record.TriggerCode();
      return Hex2(code[0]) + " " + Hex2(code[1]) + " " + Hex2(code[2]);
    }
  }
  return {};
}
