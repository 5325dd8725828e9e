/*
 * Decodes a unit's record for output and takes edits back in. RecordToJson runs FieldValue over
 * the field table, and RecordToText prints that same JSON as lines, so both outputs start from the
 * same decoded values. In the other direction EditsFromAssignments and EditsFromJson only look up
 * names and collect value texts. The values are judged later, when ApplyEdits puts them into the
 * record one after another.
 */
#include "cli/record_view.h"

#include <cstdio>

#include "cli/command_line.h"
#include "cli/field_text.h"

namespace {

std::string Hex2(std::uint8_t b) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", b);
  return text;
}

// Trailing spaces go in either case, leading ones only with `front`; a text of spaces alone
// becomes empty.
std::string TrimText(const std::string& text, bool front) {
  const std::size_t last = text.find_last_not_of(' ');
  if (last == std::string::npos) return {};
  const std::size_t first = front ? text.find_first_not_of(' ') : 0;
  return text.substr(first, last + 1 - first);
}

// The JSON value of one named field. Coded fields carry their value and
// name; texts are trimmed as the pages show them.
Json FieldValue(const rec::Field& f, DeviceConfigBlock config) {
  using rec::FieldKind;
  // The rule is asked before the kind, so a field with a code list gives an object whatever its
  // kind. A byte with no listed code keeps its number and gets a null name.
  if (f.rule == rec::Rule::Code) {
    const rec::Code* code = rec::FindCode(f, config.Byte(f));
    return Json{{"value", config.Byte(f)}, {"name", code ? Json(std::string(code->name)) : Json(nullptr)}};
  }
  if (f.rule == rec::Rule::HexByte) return Hex2(config.Byte(f));
  switch (f.kind) {
    case FieldKind::Tag: return config.RawText(f);
    case FieldKind::Mac: return MacText(config.Mac());
    case FieldKind::Code: return config.Byte(f);
    case FieldKind::Flag:
    case FieldKind::InvertedFlag: return config.Byte(f) != 0;  // the field as named: debugModeOff true = debug off
    case FieldKind::Word: return config.Word(f);
    case FieldKind::Ipv4: return FormatIpv4(config.Ip(f));
    case FieldKind::Text: {
      // Bytes outside printable ASCII become spaces before the trim, so those at the end vanish
      // too. Leading spaces stay unless the rule is Text.
      std::string text = config.RawText(f);
      for (char& c : text)
        if (c < 0x20 || c > 0x7E) c = ' ';
      return TrimText(text, f.rule == rec::Rule::Text);
    }
    case FieldKind::Bytes: {
      const auto code = config.TriggerCode();
      return Hex2(code[0]) + " " + Hex2(code[1]) + " " + Hex2(code[2]);
    }
  }
  return nullptr;
}

// The value text a field rule reads, from a JSON value.
std::optional<std::string> ValueText(const Json& v) {
  // Coded fields come back as {"value": 3, "name": ...}: the number counts and the name is
  // ignored.
  if (v.is_object() && v.contains("value")) return ValueText(v["value"]);
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  // is_number_integer is true for unsigned numbers too, so these are taken first; values above the
  // int64_t range would otherwise turn negative.
  if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  return std::nullopt;
}

}  // namespace

Json RecordToJson(const DeviceEntry& entry) {
  const DeviceConfigBlock config = entry.Config();
  Json out = Json::object();
  for (const rec::Field* f : rec::kAllFields) out[std::string(f->name)] = FieldValue(*f, config);
  out["firmware"] = std::to_string(entry.fwMajor) + "." + std::to_string(entry.fwMinor);
  out["recordLength"] = entry.recordLength;
  return out;
}

std::string RecordToText(const DeviceEntry& entry, bool showPasswords) {
  std::string out;
  const Json decoded = RecordToJson(entry);  // items() only refers to it
  for (const auto& [name, value] : decoded.items()) {
    std::string shown;
    if (value.is_object()) {
      shown = std::to_string(value["value"].get<int>()) +
              (value["name"].is_string() ? " (" + value["name"].get<std::string>() + ")" : " (unknown)");
    } else if (value.is_string()) {
      shown = value.get<std::string>();
      const rec::Field* field = rec::FindField(name);
      const bool secret = field && field->rule == rec::Rule::Password;
      // An empty password is shown as empty, which tells it apart from one that is set.
      if (secret && !showPasswords && !shown.empty()) shown = "********";
    } else {
      shown = value.dump();
    }
    out += name + ": " + shown + "\n";
  }
  return out;
}

std::variant<Edits, std::string> EditsFromAssignments(const std::vector<std::string>& operands) {
  Edits edits;
  for (const std::string& a : operands) {
    // The first = splits, so name=a=b gives the value "a=b", and name= gives an empty one.
    const std::size_t eq = a.find('=');
    if (eq == std::string::npos) return "\"" + a + "\" is not FIELD=VALUE";
    std::string name = a.substr(0, eq);
    const rec::Field* field = rec::FindField(name);
    if (!field) return name + ": no such field";
    if (!field->writable()) return name + ": this field is never written";
    edits.push_back({std::move(name), a.substr(eq + 1)});
  }
  return edits;
}

std::variant<Edits, std::string> EditsFromJson(const Json& object) {
  if (!object.is_object()) return std::string("the file does not hold a JSON object");
  Edits edits;
  for (const auto& [name, value] : object.items()) {
    if (name == "firmware" || name == "recordLength") continue;
    const rec::Field* field = rec::FindField(name);
    if (!field) return name + ": no such field";
    // Skipped, not refused as in EditsFromAssignments, so that a full `get --json` object can be
    // fed back.
    if (!field->writable()) continue;
    const auto text = ValueText(value);
    if (!text) return name + ": value " + value.dump() + " is not a text, number or true/false";
    edits.push_back({name, *text});
  }
  return edits;
}

std::optional<std::string> ApplyEdits(const Edits& edits, DeviceEntry& entry) {
  DeviceConfigBlock config = entry.Config();
  // Edits go in order: for a field named twice the later value stays, and those before a refused
  // one remain in the record.
  for (const FieldEdit& e : edits) {
    const rec::Field* field = rec::FindField(e.field);
    if (!field || !field->writable()) return e.field + ": no such field";
    if (auto complaint = ApplyFieldText(*field, e.value, config)) return complaint;
    if (field == &rec::kLocalIp) entry.unitIp = config.localIp();
  }
  return std::nullopt;
}
