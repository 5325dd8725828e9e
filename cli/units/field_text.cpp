/*
 * Turns typed or restored text into the bytes of a unit's record, and field names into fields.
 * ApplyFieldText picks a parser by the field's rule, checks the value and only then calls the
 * record's setter, so a complaint leaves the bytes as they were. Acceptance::Fits loosens the
 * checks to what the bytes can hold. TextBytesToUtf8 and Utf8ToTextBytes are each other's inverse,
 * which lets stored text go out and come back unchanged. FieldNamed resolves names and aliases,
 * and the "did you mean" helpers build on it.
 */
#include "cli/units/field_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <vector>

#include "cli/closest_name.h"
#include "protocol/typed_text.h"

namespace {

// Nine digits at most: 999999999 still fits 32 bits, so the parse cannot overflow. The whole text
// must be digits; "80x", "-1", "+1" and " 80" are refused, while leading zeros pass ("007" is 7).
std::optional<std::uint32_t> ParseDecimal(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Empty text reads as 0, so callers that need a digit must test for that themselves, as the
// trigger code does. Two digits at most keep the value within a byte: "1b" gives 27, while "0x"
// stops at the x and is refused.
std::optional<std::uint8_t> ParseHexByte(std::string_view text) {
  if (text.empty()) return 0;
  if (text.size() > 2) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

// The largest number the field's bytes hold.
std::uint32_t WidthLimit(const rec::Field& f) { return f.width == 1 ? 0xFFu : 0xFFFFu; }

std::string Complaint(const rec::Field& f, std::string_view text, std::string_view why) {
  return std::string(f.name) + ": \"" + std::string(text) + "\" " + std::string(why);
}

// Under Fits the text is turned back into single bytes and need not be printable; otherwise the
// shared reader judges it in refusing mode, and each of its faults becomes a complaint here.
std::optional<std::string> ApplyText(const rec::Field& f, std::string_view text, DeviceConfigBlock record,
                                     Acceptance acceptance) {
  if (acceptance == Acceptance::Fits) {
    // A restored text keeps its bytes; only the padding is dropped.
    const auto bytes = Utf8ToTextBytes(text);
    if (!bytes) return Complaint(f, text, "holds characters beyond U+00FF");
    const std::string_view kept = TrimmedRight(*bytes);
    // Measured after the conversion and without the padding, so a character such as U+00E9, two
    // bytes in UTF-8, counts as one against the width.
    if (kept.size() > f.width) return Complaint(f, text, "is longer than " + std::to_string(f.width) + " characters");
    record.SetText(f, kept);
    return std::nullopt;
  }
  const rec::TextReading reading = rec::ReadFieldText(f, text, rec::Leniency::Refuse);
  switch (reading.fault) {
    case rec::TextFault::None: break;
    case rec::TextFault::NotPrintable: return Complaint(f, text, "holds characters other than printable ASCII");
    case rec::TextFault::LeadingSpace: return Complaint(f, text, "must not start with a space (only spaces is fine)");
    case rec::TextFault::TooLong:
      return Complaint(f, text, "is longer than " + std::to_string(f.width) + " characters");
  }
  record.SetText(f, reading.bytes);
  return std::nullopt;
}

}  // namespace

// `record` is passed by value but stands for the caller's bytes: the setters write through it.
// Each case returns either a complaint or, after its one write, nullopt.
std::optional<std::string> ApplyFieldText(const rec::Field& f, std::string_view text, DeviceConfigBlock record,
                                          Acceptance acceptance) {
  using rec::Rule;
  const bool fits = acceptance == Acceptance::Fits;
  switch (f.rule) {
    // Leaves the switch for the refusal at the end.
    case Rule::ReadOnly: break;
    case Rule::Number: {
      const auto value = ParseDecimal(text);
      if (!value) return Complaint(f, text, "is not a decimal number");
      // Under Fits a one-byte field takes 0 to 255 whatever its range says, so 256 is refused; a
      // typed value must pass the field's own rule. The complaint names the limits that were
      // applied. Both limits must stay within 16 bits for the cast below.
      if (fits ? *value > WidthLimit(f) : !rec::AcceptsNumber(f, *value))
        return Complaint(f, text,
                         "is out of range " + (fits ? "0.." + std::to_string(WidthLimit(f))
                                                    : std::to_string(f.range.low) + ".." + std::to_string(f.range.high)));
      record.SetWord(f, static_cast<std::uint16_t>(*value));
      return std::nullopt;
    }
    case Rule::LocalAddress:
    case Rule::Mask:
    case Rule::Address: {
      const auto ip = ParseIpv4(text);
      if (!ip) return Complaint(f, text, "is not an IPv4 address (a.b.c.d)");
      if (!fits && !rec::AcceptsAddress(f, *ip))
        return Complaint(f, text, f.rule == Rule::Mask ? "must not be 0.0.0.0" : "must not start with 0");
      record.SetIp(f, *ip);
      return std::nullopt;
    }
    case Rule::Code: {
      const std::string folded = Folded(text);
      const auto number = ParseDecimal(text);
      for (const rec::Code& c : f.codes) {
        // An alias of 0 means the code has none; without that test, typing 0 would match every
        // such code. What gets stored is the code's own value: with value 2 and alias 5, typing 5
        // writes 2.
        if (Folded(c.name) == folded || (number && (*number == c.value || (c.alias && *number == c.alias)))) {
          record.SetByte(f, c.value);
          return std::nullopt;
        }
      }
      // A unit may hold a code the table does not know; its number restores it.
      if (fits && number && *number <= 0xFF) {
        record.SetByte(f, static_cast<std::uint8_t>(*number));
        return std::nullopt;
      }
      std::string allowed;
      std::vector<std::string_view> names;
      for (const rec::Code& c : f.codes) {
        allowed += (allowed.empty() ? "" : ", ") + std::string(c.name);
        names.push_back(c.name);
      }
      // The candidates are the code names alone, so the suggestion is something this case accepts.
      const auto close = ClosestName(text, names);
      return Complaint(f, text, "is not one of: " + allowed + (close ? " (did you mean " + std::string(*close) + "?)" : ""));
    }
    case Rule::Flag: {
      const std::string folded = Folded(text);
      // The words are compared after folding, and 0 and 1 are settled here under either
      // acceptance. Only then does Fits let another byte through: 7 is restored as 7 but refused
      // when typed.
      if (folded == "true" || folded == "on" || folded == "yes" || folded == "1") record.SetByte(f, 1);
      else if (folded == "false" || folded == "off" || folded == "no" || folded == "0") record.SetByte(f, 0);
      else if (const auto raw = ParseDecimal(text); fits && raw && *raw <= 0xFF)
        record.SetByte(f, static_cast<std::uint8_t>(*raw));  // a flag byte other than 0 or 1, as the unit held it
      else return Complaint(f, text, "is not true or false");
      return std::nullopt;
    }
    case Rule::HexByte: {
      // No split by acceptance: each value from 00 to FF is valid, and text of blanks alone writes
      // 0.
      const auto value = ParseHexByte(Trimmed(text));
      if (!value) return Complaint(f, text, "is not a byte in hexadecimal (00..FF)");
      record.SetByte(f, *value);
      return std::nullopt;
    }
    // Takes one part per round, up to the next space. "1B 02" runs out of spaces in the second
    // round and is refused there; "1B 02 03 04" leaves "04" over after the third and is refused
    // after the loop. The record is written only once all three bytes are known.
    case Rule::TriggerCode: {
      const auto refused = [&] { return Complaint(f, text, "is not three hexadecimal bytes (like \"1B 02 03\")"); };
      std::array<std::uint8_t, 3> code{};
      std::string_view rest = Trimmed(text);
      for (std::size_t i = 0; i < code.size(); ++i) {
        const std::size_t space = rest.find(' ');
        const std::string_view part = rest.substr(0, space);
        // ParseHexByte would read an empty part as 0, so empty text is caught here.
        const auto value = part.empty() ? std::nullopt : ParseHexByte(part);
        if (!value) return refused();
        code[i] = *value;
        rest = space == std::string_view::npos ? std::string_view{} : Trimmed(rest.substr(space + 1));
        if (i + 1 < code.size() && space == std::string_view::npos) return refused();
      }
      if (!rest.empty()) return refused();
      record.SetTriggerCode(code);
      return std::nullopt;
    }
    case Rule::Text:
    case Rule::Password:
      return ApplyText(f, text, record, acceptance);
  }
  // Reached for a read-only field.
  return Complaint(f, text, "cannot be written");
}

// A byte from 0x80 up becomes two: 0xE9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29). ASCII is
// copied.
std::string TextBytesToUtf8(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      text += c;
    } else {
      text += static_cast<char>(0xC0 | (b >> 6));
      text += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return text;
}

// Only the leads 0xC2 and 0xC3 can occur: 0xC0 and 0xC1 would be overlong forms of ASCII, and from
// 0xC4 on the character lies beyond U+00FF. 0xC3 0xA9 gives back 0xE9. A lead at the very end of
// the text is refused before its second byte is read.
std::optional<std::string> Utf8ToTextBytes(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      bytes += text[i];
      continue;
    }
    // Two-byte forms of U+0080..U+00FF only.
    if ((b != 0xC2 && b != 0xC3) || i + 1 >= text.size()) return std::nullopt;
    const auto next = static_cast<unsigned char>(text[++i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    bytes += static_cast<char>(((b & 0x1F) << 6) | (next & 0x3F));
  }
  return bytes;
}

// Describes what Acceptance::Pages takes; a restored value may go beyond it. Keep the words in
// step with the checks in ApplyFieldText.
std::string FieldForm(const rec::Field& f) {
  using rec::Rule;
  switch (f.rule) {
    case Rule::ReadOnly: return "read-only";
    case Rule::Number: return std::to_string(f.range.low) + ".." + std::to_string(f.range.high);
    case Rule::Code: {
      std::string form;
      for (const rec::Code& c : f.codes)
        form += (form.empty() ? "" : " | ") + std::string(c.name) + " (" + std::to_string(c.value) + ")";
      return form;
    }
    case Rule::Flag: return "true | false (or on | off, yes | no, 1 | 0)";
    case Rule::LocalAddress: return "a.b.c.d, first number not 0";
    case Rule::Mask: return "a.b.c.d, not 0.0.0.0";
    case Rule::Address: return "a.b.c.d";
    case Rule::HexByte: return "one byte in hexadecimal, 00..FF";
    case Rule::TriggerCode: return "three bytes in hexadecimal, like \"1B 02 03\"";
    case Rule::Text: return "up to " + std::to_string(f.width) + " printable ASCII characters";
    case Rule::Password:
      return "up to " + std::to_string(f.width) + " printable ASCII characters, not starting with a space";
  }
  return {};
}

namespace {

// What technicians call the fields they set most, beside their names.
struct Alias {
  std::string_view alias;
  // Points at the field object itself, not a copy; FieldAliases compares these addresses.
  const rec::Field* field;
};
constexpr Alias kAliases[] = {
    {"ip", &rec::kLocalIp},          {"ipAddress", &rec::kLocalIp},   {"mask", &rec::kSubnetMask},
    {"netmask", &rec::kSubnetMask},  {"gw", &rec::kGateway},          {"port", &rec::kLocalPort},
    {"server", &rec::kServerIp},     {"baud", &rec::kBaudCode},       {"data", &rec::kDataBits},
    {"stop", &rec::kStopBits},       {"flow", &rec::kFlowControl},    {"mode", &rec::kOpMode},
    {"dns", &rec::kDnsServerIp},     {"domain", &rec::kDomainName},   {"keepAlive", &rec::kKeepAliveInterval},
    {"peer", &rec::kRemotePeerIp},
};

}  // namespace

// Field names are tried before aliases, so a field's own name wins should an alias ever fold to
// the same text.
const rec::Field* FieldNamed(std::string_view name) {
  const std::string folded = Folded(name);
  for (const rec::Field* f : rec::kAllFields)
    if (Folded(f->name) == folded) return f;
  for (const Alias& a : kAliases)
    if (Folded(a.alias) == folded) return a.field;
  return nullptr;
}

// Finds aliases by address, so `field` must be one of the rec:: objects; a copy would seem to have
// none.
std::vector<std::string_view> FieldAliases(const rec::Field& field) {
  std::vector<std::string_view> aliases;
  for (const Alias& a : kAliases)
    if (a.field == &field) aliases.push_back(a.alias);
  return aliases;
}

// Names and aliases compete together, and the winner is mapped back to its field through
// FieldNamed. If "netmask" is closest, the result is the subnet mask field.
const rec::Field* ClosestField(std::string_view name) {
  std::vector<std::string_view> names;
  for (const rec::Field* f : rec::kAllFields) names.push_back(f->name);
  for (const Alias& a : kAliases) names.push_back(a.alias);
  const auto closest = ClosestName(name, names);
  // A name closest to a read-only field meant that one: `set` never takes it.
  const rec::Field* field = closest ? FieldNamed(*closest) : nullptr;
  return field && field->writable() ? field : nullptr;
}

std::string NoSuchField(std::string_view name) {
  std::string text = std::string(name) + ": no such field";
  // Suggests the field's own name even when an alias was the closest match.
  if (const rec::Field* close = ClosestField(name)) text += " (did you mean " + std::string(close->name) + "?)";
  return text + "; `ln48r fields` lists them all";
}
