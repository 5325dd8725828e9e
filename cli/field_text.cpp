/*
 * Checks text for a record field and writes it, guided by what the rec::Field itself carries: its
 * rule, range, codes and width. ApplyFieldText branches on the rule, has the helpers parse the
 * text, leaves limits on numbers and addresses to rec::AcceptsNumber and rec::AcceptsAddress, and
 * calls a setter once the checks of that branch have passed. Refusals come back as text naming the
 * field, success as an empty optional. No state is kept between calls.
 */
#include "cli/field_text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace {

// Lower case without blanks, dashes and underscores: "TCP Server",
// "tcp-server" and "tcpserver" all match.
std::string Folded(std::string_view text) {
  // Blanks, dashes and underscores vanish wherever they stand, but other signs stay and must
  // match.
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '-' && c != '_') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The length limit rules out overflow before parsing starts. std::from_chars skips no blanks and
// takes no plus sign, and text left over after the digits is refused.
std::optional<std::uint32_t> ParseDecimal(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Empty text counts as 0 here, which suits a single byte field but not the parts of a trigger
// code.
std::optional<std::uint8_t> ParseHexByte(std::string_view text) {
  if (text.empty()) return 0;
  if (text.size() > 2) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

// Strict dotted IPv4 text.
std::optional<Ipv4> ParseIpv4(std::string_view text) {
  Ipv4 ip{};
  for (std::size_t i = 0; i < ip.size(); ++i) {
    // The last number has no dot to end it, so it takes the whole rest; a fifth number then shows
    // up as a dot inside it and fails to parse. At most three characters are allowed for each
    // number.
    const bool last = i + 1 == ip.size();
    const std::size_t dot = last ? text.size() : text.find('.');
    if (dot == std::string_view::npos || dot > 3) return std::nullopt;
    const auto value = ParseDecimal(text.substr(0, dot));
    if (!value || *value > 255) return std::nullopt;
    ip[i] = static_cast<std::uint8_t>(*value);
    text.remove_prefix(last ? dot : dot + 1);
  }
  return ip;
}

// Returns a part of the caller's text without copying; text of blanks only becomes empty.
std::string_view Trimmed(std::string_view text, bool front) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  while (front && !text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  return text;
}

bool Printable(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

std::string Complaint(const rec::Field& f, std::string_view text, std::string_view why) {
  return std::string(f.name) + ": \"" + std::string(text) + "\" " + std::string(why);
}

std::optional<std::string> ApplyText(const rec::Field& f, std::string_view text, DeviceConfigBlock record) {
  if (!Printable(text)) return Complaint(f, text, "holds characters other than printable ASCII");
  const bool password = f.rule == rec::Rule::Password;
  // A password keeps its leading blanks at this point so that the next check can see and refuse
  // them; other text loses them.
  const std::string_view kept = Trimmed(text, !password);
  if (password && !kept.empty() && kept.front() == ' ')
    return Complaint(f, text, "must not start with a space (only spaces is fine)");
  // Text may fill the field's width completely; blanks trimmed off do not count.
  if (kept.size() > f.width)
    return Complaint(f, text, "is longer than " + std::to_string(f.width) + " characters");
  record.SetText(f, kept);
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ApplyFieldText(const rec::Field& f, std::string_view text, DeviceConfigBlock record) {
  using rec::Rule;
  switch (f.rule) {
    // Leaves the switch for the complaint at the end, so a read-only field is refused whatever the
    // text.
    case Rule::ReadOnly: break;
    case Rule::Number: {
      const auto value = ParseDecimal(text);
      if (!value) return Complaint(f, text, "is not a decimal number");
      // The cast below keeps the number whole only as long as the field's range ends at 65535 or
      // lower.
      if (!rec::AcceptsNumber(f, *value))
        return Complaint(f, text,
                         "is out of range " + std::to_string(f.range.low) + ".." + std::to_string(f.range.high));
      record.SetWord(f, static_cast<std::uint16_t>(*value));
      return std::nullopt;
    }
    case Rule::LocalAddress:
    case Rule::Mask:
    case Rule::Address: {
      const auto ip = ParseIpv4(text);
      if (!ip) return Complaint(f, text, "is not an IPv4 address (a.b.c.d)");
      // The wording follows from the rule alone, so a further ground for refusal in AcceptsAddress
      // would need its own words here.
      if (!rec::AcceptsAddress(f, *ip))
        return Complaint(f, text, f.rule == Rule::Mask ? "must not be 0.0.0.0" : "must not start with 0");
      record.SetIp(f, *ip);
      return std::nullopt;
    }
    case Rule::Code: {
      const std::string folded = Folded(text);
      const auto number = ParseDecimal(text);
      for (const rec::Code& c : f.codes) {
        // Name, stored value or alias may match, and the first entry that does wins. An alias of 0
        // means none and must not match the number 0.
        if (Folded(c.name) == folded || (number && (*number == c.value || (c.alias && *number == c.alias)))) {
          record.SetByte(f, c.value);
          return std::nullopt;
        }
      }
      // Built only after no code matched, in the order of the field's list, with commas between
      // the names.
      std::string allowed;
      for (const rec::Code& c : f.codes) allowed += (allowed.empty() ? "" : ", ") + std::string(c.name);
      return Complaint(f, text, "is not one of: " + allowed);
    }
    case Rule::Flag: {
      const std::string folded = Folded(text);
      if (folded == "true" || folded == "on" || folded == "1") record.SetByte(f, 1);
      else if (folded == "false" || folded == "off" || folded == "0") record.SetByte(f, 0);
      else return Complaint(f, text, "is not true or false");
      return std::nullopt;
    }
    case Rule::HexByte: {
      // Blanks around the digits are allowed, and nothing but blanks writes 0.
      const auto value = ParseHexByte(Trimmed(text, true));
      if (!value) return Complaint(f, text, "is not a byte in hexadecimal (00..FF)");
      record.SetByte(f, *value);
      return std::nullopt;
    }
    case Rule::TriggerCode: {
      const auto refused = [&] { return Complaint(f, text, "is not three hexadecimal bytes (like \"1B 02 03\")"); };
      // Written to the record only once all three bytes are known to be good.
      std::array<std::uint8_t, 3> code{};
      std::string_view rest = Trimmed(text, true);
      for (std::size_t i = 0; i < code.size(); ++i) {
        const std::size_t space = rest.find(' ');
        const std::string_view part = rest.substr(0, space);
        // Guards against ParseHexByte reading empty text as a zero byte.
        const auto value = part.empty() ? std::nullopt : ParseHexByte(part);
        if (!value) return refused();
        code[i] = *value;
        rest = space == std::string_view::npos ? std::string_view{} : Trimmed(rest.substr(space + 1), true);
        // Fewer than three bytes end here, as in "1B 02", where the second part has no blank after
        // it.
        if (i + 1 < code.size() && space == std::string_view::npos) return refused();
      }
      // A fourth part, as in "1B 02 03 04", is still in the rest after the loop.
      if (!rest.empty()) return refused();
      record.SetTriggerCode(code);
      return std::nullopt;
    }
    case Rule::Text:
    case Rule::Password:
      return ApplyText(f, text, record);
  }
  // Reached by read-only fields and by a rule value that no case names.
  return Complaint(f, text, "cannot be written");
}
