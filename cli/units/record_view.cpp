/*
 * Shows a unit's record as JSON or text and turns field values back into edits of a record.
 * FieldToJson sets the JSON form, and JsonValueText with EditsFromFields reads that form back.
 * Edits come from typed assignments or from saved fields; EditProblems tries them on a scratch
 * record, and ApplyEdits writes them into a real entry. Each edit carries its own acceptance, so
 * the same checks serve typed and restored values.
 */
#include "cli/units/record_view.h"

#include "cli/units/mac_text.h"
#include "protocol/exchange_socket.h"
#include "protocol/field_values.h"

namespace {

bool Secret(const rec::Field& f) { return f.rule == rec::Rule::Password; }

}  // namespace

// Passwords come out in the clear; leaving them out is up to the caller, as FieldsToJson does.
Json FieldToJson(const rec::Field& f, DeviceConfigBlock config) {
  using rec::FieldKind;
  // The rule is looked at before the kind, so a coded field gives its number and name together.
  // For a number the table does not know, the name is null and the number still survives.
  if (f.rule == rec::Rule::Code) {
    const rec::Code* code = rec::FindCode(f, config.Byte(f));
    return Json{{"value", config.Byte(f)}, {"name", code ? Json(std::string(code->name)) : Json(nullptr)}};
  }
  if (f.rule == rec::Rule::HexByte) return FieldValueText(f, config, true);
  switch (f.kind) {
    case FieldKind::Tag: return config.RawText(f);
    case FieldKind::Mac: return FormatMac(config.Mac());
    case FieldKind::Code: return config.Byte(f);
    case FieldKind::Flag:
    case FieldKind::InvertedFlag: {
      // The field as named: debugModeOff true = debug off.
      const std::uint8_t b = config.Byte(f);
      // A flag byte other than 0 or 1 stays a number: 7 is shown as 7, which a restore can write
      // back, where true would turn it into 1.
      return b <= 1 ? Json(b == 1) : Json(b);
    }
    case FieldKind::Word: return config.Word(f);
    case FieldKind::Ipv4: return FormatIpv4(config.Ip(f));
    case FieldKind::Text: {
      std::string text = config.RawText(f);
      // For text of spaces only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
      // whole text is erased.
      text.erase(text.find_last_not_of(' ') + 1);
      return TextBytesToUtf8(text);
    }
    case FieldKind::Bytes: return FieldValueText(f, config, true);
  }
  return nullptr;
}

std::string FieldToText(const rec::Field& f, DeviceConfigBlock config, bool showPasswords) {
  return FieldValueText(f, config, showPasswords);
}

Json FieldsToJson(DeviceConfigBlock config, bool showPasswords) {
  Json fields = Json::object();
  // A hidden password is left out altogether, not masked, so a restore from such output leaves
  // that field alone.
  for (const rec::Field* f : rec::kAllFields)
    if (showPasswords || !Secret(*f)) fields[std::string(f->name)] = FieldToJson(*f, config);
  return fields;
}

Json UnitToJson(const DeviceEntry& entry, bool showPasswords) {
  const Json fields = FieldsToJson(entry.Config(), showPasswords);
  return Json{{"mac", FormatMac(entry.macAddress)},
              {"unitIp", FormatIpv4(entry.unitIp)},
              {"hostIp", FormatIpv4(entry.hostIp)},
              {"firmware", std::to_string(entry.fwMajor) + "." + std::to_string(entry.fwMinor)},
              {"recordLength", entry.recordLength},
              {"fields", fields}};
}

std::string UnitToText(const DeviceEntry& entry, bool showPasswords) {
  const DeviceConfigBlock config = entry.Config();
  std::string out;
  // The reply's tag is the same in every record: nothing a person reads for.
  for (const rec::Field* f : rec::kAllFields)
    if (f != &rec::kTag) out += std::string(f->name) + ": " + FieldToText(*f, config, showPasswords) + "\n";
  out += "firmware: " + std::to_string(entry.fwMajor) + "." + std::to_string(entry.fwMinor) + "\n";
  out += "recordLength: " + std::to_string(entry.recordLength) + "\n";
  return out;
}

// Gives a value in a form ApplyFieldText reads: a code by its name, or by its number when it has
// none, and a flag as on or off.
std::string FieldToSetText(const rec::Field& f, DeviceConfigBlock config) {
  const Json value = FieldToJson(f, config);
  if (value.is_object()) return value["name"].is_string() ? value["name"].get<std::string>() : value["value"].dump();
  if (value.is_boolean()) return value.get<bool>() ? "on" : "off";
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// Fractions, null and arrays give nullopt.
std::optional<std::string> JsonValueText(const Json& v) {
  if (v.is_object()) {
    // {"value", "name"} as `get` prints a coded field; a misspelt member is no value.
    for (const auto& [key, member] : v.items())
      if (key != "value" && key != "name") return std::nullopt;
    // The number decides and the name is ignored: {"value": 1, "name": "Mixed"} gives "1".
    // Refusing an object inside "value" keeps the recursion to one step.
    return v.contains("value") && !v["value"].is_object() ? JsonValueText(v["value"]) : std::nullopt;
  }
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  // Asked before the signed test, which also holds for unsigned numbers; values above the signed
  // 64-bit range would come out wrong there.
  if (v.is_number_unsigned()) return std::to_string(v.get<std::uint64_t>());
  if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
  return std::nullopt;
}

std::variant<FieldEdit, std::string> EditOf(std::string_view name, std::string value, Acceptance acceptance) {
  const rec::Field* field = FieldNamed(name);
  if (!field) return NoSuchField(name);
  if (!field->writable()) return std::string(name) + ": this field is never written";
  return FieldEdit{field, std::move(value), acceptance};
}

std::variant<Edits, std::vector<std::string>> EditsFromAssignments(const std::vector<std::string>& operands) {
  Edits edits;
  std::vector<std::string> problems;
  for (const std::string& a : operands) {
    // Splits at the first '=', so a value may hold more of them: "x=a=b" sets x to "a=b", and "x="
    // gives an empty value.
    const std::size_t eq = a.find('=');
    if (eq == std::string::npos) {
      problems.push_back("\"" + a + "\" is not FIELD=VALUE");
      continue;
    }
    auto edit = EditOf(a.substr(0, eq), a.substr(eq + 1), Acceptance::Pages);
    if (auto* why = std::get_if<std::string>(&edit)) problems.push_back(std::move(*why));
    else edits.push_back(std::get<FieldEdit>(std::move(edit)));
  }
  // Bad values too, so one run lists every mistake.
  for (std::string& why : EditProblems(edits)) problems.push_back(std::move(why));
  if (!problems.empty()) return problems;
  return edits;
}

// Stops at the first problem, unlike EditsFromAssignments, which gathers them all.
std::variant<Edits, std::string> EditsFromFields(const Json& fields) {
  if (!fields.is_object()) return std::string("the file does not hold a unit's fields");
  Edits edits;
  for (const auto& [name, value] : fields.items()) {
    const rec::Field* field = rec::FindField(name);
    if (!field) return NoSuchField(name);
    // Saved fields include the read-only ones, so these are passed over rather than refused.
    if (!field->writable()) continue;
    const auto text = JsonValueText(value);
    if (!text) return name + ": value " + value.dump() + " is not a text, number or true/false";
    edits.push_back({field, *text, Acceptance::Fits});
  }
  return edits;
}

// Writes in order and stops at the first complaint, with the earlier edits already in the entry;
// run EditProblems first where all or nothing is needed. When a field appears twice, the later
// edit wins.
std::optional<std::string> ApplyEdits(const Edits& edits, DeviceEntry& entry) {
  DeviceConfigBlock config = entry.Config();
  for (const FieldEdit& e : edits) {
    if (auto complaint = ApplyFieldText(*e.field, e.value, config, e.acceptance)) return complaint;
    // Keeps the entry's address in step with the record at once, so both agree even if a later
    // edit is refused.
    if (e.field == &rec::kLocalIp) entry.unitIp = config.localIp();
  }
  return std::nullopt;
}

std::vector<std::string> EditProblems(const Edits& edits) {
  std::vector<std::string> problems;
  // The checks look at the field and the text, not at what the record held, so a zeroed record
  // gives the same complaints as the real one.
  std::uint8_t scratch[rec::kRecordSize] = {};
  for (const FieldEdit& e : edits)
    if (auto complaint = ApplyFieldText(*e.field, e.value, DeviceConfigBlock(scratch), e.acceptance))
      problems.push_back(std::move(*complaint));
  return problems;
}
