/*
 * Turns the text given for a record field into the bytes written, or into a complaint. A table
 * ties each writable field to a rule and, for coded fields, to its list of codes; FindWritable
 * picks the entry by field name and ApplyFieldText carries out its rule with the small parsers
 * above it. Parsing and range checks come before the write in each case, so refused text leaves
 * the record as it was. The tables are constant and nothing else is kept between calls.
 */
#include "cli/field_rules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>

namespace fields {
namespace {

constexpr CodeName kOpModes[] = {{rec::kModeTcpClient, "TCP Client"}, {rec::kModeMixed, "Mixed"},
                                 {rec::kModeTcpServer, "TCP Server"}};
// The value is the code stored in the record and the alias is the rate itself, so either number is
// accepted. The alias also catches spellings the name misses: "09600" is not the name "9600" but
// parses to 9600.
constexpr CodeName kBaudCodes[] = {
    {rec::BaudCodeForRate(1200), "1200", 1200},     {rec::BaudCodeForRate(2400), "2400", 2400},
    {rec::BaudCodeForRate(4800), "4800", 4800},     {rec::BaudCodeForRate(9600), "9600", 9600},
    {rec::BaudCodeForRate(19200), "19200", 19200},  {rec::BaudCodeForRate(38400), "38400", 38400},
    {rec::BaudCodeForRate(57600), "57600", 57600},  {rec::BaudCodeForRate(115200), "115200", 115200}};
constexpr CodeName kDataBits[] = {{7, "7"}, {8, "8"}};
constexpr CodeName kParities[] = {{0, "none"}, {1, "odd"}, {2, "even"}};
constexpr CodeName kStopBits[] = {{1, "1"}, {2, "2"}};
// Folding leaves the slash in place, so "xon/xoff" matches and "xonxoff" does not.
constexpr CodeName kFlowControls[] = {{0, "none"}, {1, "XON/XOFF"}, {2, "CTS/RTS"}, {3, "DSR/DTR"}};

// A field missing here cannot be found by FindWritable. An entry with Rule::Code needs its list of
// codes, as an empty one would refuse all input.
constexpr FieldRule kRules[] = {
    {&rec::kOpMode, Rule::Code, kOpModes},
    {&rec::kLocalIp, Rule::LocalAddress, {}},
    {&rec::kSubnetMask, Rule::Mask, {}},
    {&rec::kGateway, Rule::Address, {}},
    {&rec::kLocalPort, Rule::Port, {}},
    {&rec::kServerIp, Rule::Address, {}},
    {&rec::kServerPort, Rule::Port, {}},
    {&rec::kBaudCode, Rule::Code, kBaudCodes},
    {&rec::kDataBits, Rule::Code, kDataBits},
    {&rec::kParity, Rule::Code, kParities},
    {&rec::kStopBits, Rule::Code, kStopBits},
    {&rec::kFlowControl, Rule::Code, kFlowControls},
    {&rec::kRxChar, Rule::HexByte, {}},
    {&rec::kRxSize, Rule::RxSize, {}},
    {&rec::kRxTime, Rule::Number16, {}},
    {&rec::kDisconnectTime, Rule::Number16, {}},
    {&rec::kDebugModeOff, Rule::Flag, {}},
    {&rec::kDhcp, Rule::Flag, {}},
    {&rec::kUdpMode, Rule::Flag, {}},
    {&rec::kDnsConnect, Rule::Flag, {}},
    {&rec::kDnsServerIp, Rule::Address, {}},
    {&rec::kDomainName, Rule::DomainText, {}},
    {&rec::kSerialConfigMode, Rule::Flag, {}},
    {&rec::kTriggerCode, Rule::TriggerCode, {}},
    {&rec::kConnectPasswordEnabled, Rule::Flag, {}},
    {&rec::kConnectPassword, Rule::Password, {}},
    {&rec::kSearchPassword, Rule::Password, {}},
    {&rec::kKeepAliveInterval, Rule::Number16, {}},
    {&rec::kRemotePeerIp, Rule::Address, {}},
};

// Lower case without blanks, dashes and underscores: "TCP Server",
// "tcp-server" and "tcpserver" all match.
std::string Folded(std::string_view text) {
  // The cast to unsigned char matters where char is signed: std::tolower is undefined for negative
  // values other than EOF.
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '-' && c != '_') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Nine digits at most keep the value within 32 bits (999999999 fits), so overflow cannot arise.
// Signs and blanks are refused, and the check of the end pointer refuses "80x"; leading zeros
// pass, so "0080" is 80.
std::optional<std::uint32_t> ParseDecimal(std::string_view text) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Two digits reach at most FF, so the cast loses nothing. A "0x" prefix is not understood: "0x"
// stops at the x and is refused. Empty text gives 0, so a caller that needs a digit must test for
// that first.
std::optional<std::uint8_t> ParseHexByte(std::string_view text) {
  if (text.empty()) return 0;
  if (text.size() > 2) return std::nullopt;
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

// The back is trimmed in either case, the front only on request: " ab " becomes "ab" or " ab". The
// result points into the caller's text and must not outlive it.
std::string_view Trimmed(std::string_view text, bool front) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  while (front && !text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  return text;
}

// Bytes from 0x80 up fail whether char is signed (they are negative) or unsigned (they exceed
// 0x7E). Empty text passes.
bool Printable(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

// Callers pass the text as it was given, not the trimmed one, so stray blanks show between the
// quotes.
std::string Complaint(const FieldRule& rule, std::string_view text, std::string_view why) {
  return std::string(rule.field->name) + ": \"" + std::string(text) + "\" " + std::string(why);
}

std::optional<std::string> ApplyText(const FieldRule& rule, std::string_view text, DeviceConfigBlock record) {
  const rec::Field& f = *rule.field;
  // Tested before trimming, so a trailing tab is refused here rather than silently dropped.
  if (!Printable(text)) return Complaint(rule, text, "holds characters other than printable ASCII");
  const bool password = rule.rule == Rule::Password;
  const std::string_view kept = Trimmed(text, !password);
  // Leading blanks of a password were left in place above so that they can be refused instead of
  // changing the password unnoticed. A password of spaces only has been trimmed to nothing by now
  // and is written as empty text.
  if (password && !kept.empty() && kept.front() == ' ')
    return Complaint(rule, text, "must not start with a space (only spaces is fine)");
  // The trimmed length counts: in a field 8 wide, eight letters and two trailing blanks still fit.
  if (kept.size() > f.width)
    return Complaint(rule, text, "is longer than " + std::to_string(f.width) + " characters");
  record.SetText(f, kept);
  return std::nullopt;
}

}  // namespace

std::span<const FieldRule> WritableFields() { return kRules; }

// The name must match exactly, including case. A null result covers both unknown and read-only
// names; IsReadOnlyField tells them apart.
const FieldRule* FindWritable(std::string_view name) {
  for (const FieldRule& r : kRules)
    if (r.field->name == name) return &r;
  return nullptr;
}

bool IsReadOnlyField(std::string_view name) {
  return name == rec::kTag.name || name == rec::kMacAddress.name || name == rec::kFwMajor.name ||
         name == rec::kFwMinor.name || name == rec::kDeviceKind.name;
}

// The name points into the constant tables, so it stays valid. A field without codes gives nothing
// for any value.
std::optional<std::string_view> CodeNameOf(const FieldRule& rule, std::uint8_t value) {
  for (const CodeName& c : rule.codes)
    if (c.value == value) return c.name;
  return std::nullopt;
}

// Takes the first three numbers up to their dots and the fourth from all that is left. In
// "1.2.3.4.5" the fourth would be "4.5", which ParseDecimal refuses, as it does the empty part in
// "1..2.3". Leading zeros do not mean octal: "010" is 10.
std::optional<Ipv4> ParseIpv4(std::string_view text) {
  Ipv4 ip{};
  for (std::size_t i = 0; i < ip.size(); ++i) {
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

std::optional<std::string> ApplyFieldText(const FieldRule& rule, std::string_view text, DeviceConfigBlock record) {
  const rec::Field& f = *rule.field;
  switch (rule.rule) {
    case Rule::Port:
    case Rule::Number16:
    case Rule::RxSize: {
      const std::uint32_t low = rule.rule == Rule::Port ? 1 : 0;
      const std::uint32_t high = rule.rule == Rule::RxSize ? 255 : 65535;
      const auto value = ParseDecimal(text);
      if (!value) return Complaint(rule, text, "is not a decimal number");
      // Also makes the cast to 16 bits below lossless. For a port, 70000 ends here, while a
      // ten-digit number has already failed as not decimal.
      if (*value < low || *value > high)
        return Complaint(rule, text, "is out of range " + std::to_string(low) + ".." + std::to_string(high));
      record.SetWord(f, static_cast<std::uint16_t>(*value));
      return std::nullopt;
    }
    case Rule::LocalAddress:
    case Rule::Mask:
    case Rule::Address: {
      const auto ip = ParseIpv4(text);
      if (!ip) return Complaint(rule, text, "is not an IPv4 address (a.b.c.d)");
      if (rule.rule == Rule::LocalAddress && (*ip)[0] == 0)
        return Complaint(rule, text, "must not start with 0");
      if (rule.rule == Rule::Mask && *ip == Ipv4{}) return Complaint(rule, text, "must not be 0.0.0.0");
      record.SetIp(f, *ip);
      return std::nullopt;
    }
    case Rule::Code: {
      const std::string folded = Folded(text);
      const auto number = ParseDecimal(text);
      for (const CodeName& c : rule.codes) {
        // The alias is compared only when it is set. Otherwise "0" for the data bits would equal
        // the unset alias of the first entry and write 7.
        if (Folded(c.name) == folded || (number && (*number == c.value || (c.alias && *number == c.alias)))) {
          record.SetByte(f, static_cast<std::uint8_t>(c.value));
          return std::nullopt;
        }
      }
      std::string allowed;
      for (const CodeName& c : rule.codes)
        allowed += (allowed.empty() ? "" : ", ") + std::string(c.name);
      return Complaint(rule, text, "is not one of: " + allowed);
    }
    case Rule::Flag: {
      // Folding accepts "ON" and "True"; numbers are compared as text, so "01" is refused.
      const std::string folded = Folded(text);
      if (folded == "true" || folded == "on" || folded == "1") record.SetByte(f, 1);
      else if (folded == "false" || folded == "off" || folded == "0") record.SetByte(f, 0);
      else return Complaint(rule, text, "is not true or false");
      return std::nullopt;
    }
    case Rule::HexByte: {
      // Text of blanks only is trimmed to nothing and writes 0; " 0D " writes 13.
      const auto value = ParseHexByte(Trimmed(text, true));
      if (!value) return Complaint(rule, text, "is not a byte in hexadecimal (00..FF)");
      record.SetByte(f, *value);
      return std::nullopt;
    }
    case Rule::TriggerCode: {
      // The bytes are collected here first, so a bad third byte cannot leave half a code in the
      // record.
      std::array<std::uint8_t, 3> code{};
      std::string_view rest = Trimmed(text, true);
      for (std::size_t i = 0; i < code.size(); ++i) {
        const std::size_t space = rest.find(' ');
        const std::string_view part = rest.substr(0, space);
        // Empty text would otherwise pass as 0 through ParseHexByte.
        const auto value = part.empty() ? std::nullopt : ParseHexByte(part);
        if (!value) return Complaint(rule, text, "is not three hexadecimal bytes (like \"1B 02 03\")");
        code[i] = *value;
        // Trimming the rest allows several blanks between two bytes.
        rest = space == std::string_view::npos ? std::string_view{} : Trimmed(rest.substr(space + 1), true);
        // Too few bytes: "1B 02" is refused at its second part, where no separator follows.
        if (i + 1 < code.size() && space == std::string_view::npos)
          return Complaint(rule, text, "is not three hexadecimal bytes (like \"1B 02 03\")");
      }
      // Too many bytes: "1B 02 03 04" leaves "04" over.
      if (!rest.empty()) return Complaint(rule, text, "is not three hexadecimal bytes (like \"1B 02 03\")");
      record.SetTriggerCode(code);
      return std::nullopt;
    }
    case Rule::DomainText:
    case Rule::Password:
      return ApplyText(rule, text, record);
  }
  // Each case above returns, so only a rule value outside the enum's names gets here.
  return Complaint(rule, text, "cannot be written");
}

}  // namespace fields
