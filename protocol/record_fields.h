// Every named field of the 191-byte configuration record in one table: where
// it sits, how its bytes encode it, which values may be written there and,
// for coded fields, each code with its names. The settings pages, `ln48r`
// and its JSON backups all take their rules from here, so a new field is its
// line in kFieldTable (and a constant if the code names it), and a new code
// is one line.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

#include "platform/ipv4.h"

using MacAddress = std::array<std::uint8_t, 6>; // first byte first

namespace rec {

constexpr std::size_t kRecordSize = 191;

// How a field's bytes encode its value.
enum class FieldKind : std::uint8_t {
  Tag,          // 4 ASCII letters
  Mac,          // 6 bytes
  Code,         // 8-bit code or number
  Flag,         // 0 = off, anything else on; written as 0 or 1
  InvertedFlag, // 0 = on (debugModeOff)
  Word,         // 16-bit big-endian
  Ipv4,         // 4 bytes, dotted order
  Text,         // fixed width, space padded, printable ASCII
  Bytes,        // raw bytes (triggerCode)
};

// Which values a writer may put into a field.
enum class Rule : std::uint8_t {
  ReadOnly,     // shown, never written
  Number,       // a number within [low, high]
  Code,         // one of the field's codes
  Flag,         // on or off, written as 1 or 0
  LocalAddress, // IPv4 whose first number is not 0
  Mask,         // IPv4 other than 0.0.0.0
  Address,      // any IPv4
  HexByte,      // one byte, shown as two hexadecimal digits
  TriggerCode,  // three bytes, shown as hexadecimal digits
  Text,         // printable ASCII within the width, blanks at both ends dropped
  Password,     // printable ASCII within the width, trailing blanks dropped, no leading space
};

// One value of a coded field.
struct Code {
  std::uint8_t value;        // the byte written
  std::string_view name;     // what `ln48r` shows and JSON carries
  std::string_view listText; // what the settings page's list shows (empty: no list)
  std::uint32_t alias = 0;   // another number that stands for it (a baud rate), 0 = none
};

struct Range {
  std::uint32_t low = 0, high = 0;
};

struct Field {
  std::string_view name;
  std::uint16_t offset;
  std::uint8_t width;
  FieldKind kind;
  Rule rule = Rule::ReadOnly;
  Range range = {};                  // Rule::Number
  std::span<const Code> codes = {};  // Rule::Code, in the pages' list order

  constexpr bool writable() const { return rule != Rule::ReadOnly; }
};

// Operation modes (opMode).
constexpr std::uint8_t kModeTcpClient = 0;
constexpr std::uint8_t kModeMixed = 1;
constexpr std::uint8_t kModeTcpServer = 2;

// A baud rate's code is 256 - 115200 / rate.
constexpr std::uint8_t BaudCodeForRate(std::uint32_t rate) { return static_cast<std::uint8_t>(256 - 115200 / rate); }

namespace detail {
constexpr std::uint32_t DecimalValue(std::string_view digits) {
  std::uint32_t value = 0;
  for (char c : digits) value = value * 10 + static_cast<std::uint32_t>(c - '0');
  return value;
}
// A baud rate, named and listed by its decimal text.
constexpr Code Baud(std::string_view rate) {
  return {BaudCodeForRate(DecimalValue(rate)), rate, rate, DecimalValue(rate)};
}
}  // namespace detail

// The codes of the coded fields, in the pages' list order.
inline constexpr Code kOpModeCodes[] = {
    {kModeTcpClient, "TCP Client", ""}, {kModeMixed, "Mixed", ""}, {kModeTcpServer, "TCP Server", ""}};
inline constexpr Code kBaudCodes[] = {
    detail::Baud("1200"),  detail::Baud("2400"),  detail::Baud("4800"),  detail::Baud("9600"),
    detail::Baud("19200"), detail::Baud("38400"), detail::Baud("57600"), detail::Baud("115200")};
inline constexpr Code kDataBitsCodes[] = {{7, "7", "7"}, {8, "8", "8"}};
inline constexpr Code kParityCodes[] = {{0, "none", "none"}, {1, "odd", "ODD"}, {2, "even", "EVEN"}};
inline constexpr Code kStopBitsCodes[] = {{1, "1", "1"}, {2, "2", "2"}};
inline constexpr Code kFlowControlCodes[] = {
    {0, "none", "none"}, {1, "XON/XOFF", "XON / XOFF"}, {2, "CTS/RTS", "CTS / RTS"}, {3, "DSR/DTR", "DSR / DTR"}};

inline constexpr Range kPorts{1, 0xFFFF};
inline constexpr Range kAnyWord{0, 0xFFFF};

// Every named field, in record order: the one list of them. The constants
// below are looked up here by name when the program is compiled, so no
// field can be named in the code without being in this list.
inline constexpr Field kFieldTable[] = {
    {"tag", 0, 4, FieldKind::Tag},
    {"macAddress", 4, 6, FieldKind::Mac},
    {"opMode", 10, 1, FieldKind::Code, Rule::Code, {}, kOpModeCodes},
    {"localIp", 11, 4, FieldKind::Ipv4, Rule::LocalAddress},
    {"subnetMask", 15, 4, FieldKind::Ipv4, Rule::Mask},
    {"gateway", 19, 4, FieldKind::Ipv4, Rule::Address},
    {"localPort", 23, 2, FieldKind::Word, Rule::Number, kPorts},
    {"serverIp", 25, 4, FieldKind::Ipv4, Rule::Address},
    {"serverPort", 29, 2, FieldKind::Word, Rule::Number, kPorts},
    {"baudCode", 31, 1, FieldKind::Code, Rule::Code, {}, kBaudCodes},
    {"dataBits", 32, 1, FieldKind::Code, Rule::Code, {}, kDataBitsCodes},
    {"parity", 33, 1, FieldKind::Code, Rule::Code, {}, kParityCodes},
    {"stopBits", 34, 1, FieldKind::Code, Rule::Code, {}, kStopBitsCodes},
    {"flowControl", 35, 1, FieldKind::Code, Rule::Code, {}, kFlowControlCodes},
    {"rxChar", 36, 1, FieldKind::Code, Rule::HexByte},
    {"rxSize", 37, 2, FieldKind::Word, Rule::Number, {0, 0xFF}},  // high byte always 0
    {"rxTime", 39, 2, FieldKind::Word, Rule::Number, kAnyWord},
    {"disconnectTime", 41, 2, FieldKind::Word, Rule::Number, kAnyWord},
    {"debugModeOff", 43, 1, FieldKind::InvertedFlag, Rule::Flag},
    {"fwMajor", 44, 1, FieldKind::Code},
    {"fwMinor", 45, 1, FieldKind::Code},
    {"dhcp", 46, 1, FieldKind::Flag, Rule::Flag},
    {"udpMode", 47, 1, FieldKind::Flag, Rule::Flag},
    {"deviceKind", 48, 1, FieldKind::Code},
    {"dnsConnect", 49, 1, FieldKind::Flag, Rule::Flag},
    {"dnsServerIp", 50, 4, FieldKind::Ipv4, Rule::Address},
    {"domainName", 54, 32, FieldKind::Text, Rule::Text},
    {"serialConfigMode", 86, 1, FieldKind::Flag, Rule::Flag},
    {"triggerCode", 87, 3, FieldKind::Bytes, Rule::TriggerCode},
    {"connectPasswordEnabled", 154, 1, FieldKind::Flag, Rule::Flag},
    {"connectPassword", 155, 8, FieldKind::Text, Rule::Password},
    {"searchPassword", 173, 8, FieldKind::Text, Rule::Password},
    {"keepAliveInterval", 181, 2, FieldKind::Word, Rule::Number, kAnyWord},
    {"remotePeerIp", 183, 4, FieldKind::Ipv4, Rule::Address},
};

namespace detail {
consteval const Field& Named(std::string_view name) {
  for (const Field& field : kFieldTable)
    if (field.name == name) return field;
  throw "no field of this name in kFieldTable";  // evaluated, it stops the compilation
}
}  // namespace detail

// The named fields.
inline constexpr const Field& kTag = detail::Named("tag");
inline constexpr const Field& kMacAddress = detail::Named("macAddress");
inline constexpr const Field& kOpMode = detail::Named("opMode");
inline constexpr const Field& kLocalIp = detail::Named("localIp");
inline constexpr const Field& kSubnetMask = detail::Named("subnetMask");
inline constexpr const Field& kGateway = detail::Named("gateway");
inline constexpr const Field& kLocalPort = detail::Named("localPort");
inline constexpr const Field& kServerIp = detail::Named("serverIp");
inline constexpr const Field& kServerPort = detail::Named("serverPort");
inline constexpr const Field& kBaudCode = detail::Named("baudCode");
inline constexpr const Field& kDataBits = detail::Named("dataBits");
inline constexpr const Field& kParity = detail::Named("parity");
inline constexpr const Field& kStopBits = detail::Named("stopBits");
inline constexpr const Field& kFlowControl = detail::Named("flowControl");
inline constexpr const Field& kRxChar = detail::Named("rxChar");
inline constexpr const Field& kRxSize = detail::Named("rxSize");
inline constexpr const Field& kRxTime = detail::Named("rxTime");
inline constexpr const Field& kDisconnectTime = detail::Named("disconnectTime");
inline constexpr const Field& kDebugModeOff = detail::Named("debugModeOff");
inline constexpr const Field& kFwMajor = detail::Named("fwMajor");
inline constexpr const Field& kFwMinor = detail::Named("fwMinor");
inline constexpr const Field& kDhcp = detail::Named("dhcp");
inline constexpr const Field& kUdpMode = detail::Named("udpMode");
inline constexpr const Field& kDeviceKind = detail::Named("deviceKind");
inline constexpr const Field& kDnsConnect = detail::Named("dnsConnect");
inline constexpr const Field& kDnsServerIp = detail::Named("dnsServerIp");
inline constexpr const Field& kDomainName = detail::Named("domainName");
inline constexpr const Field& kSerialConfigMode = detail::Named("serialConfigMode");
inline constexpr const Field& kTriggerCode = detail::Named("triggerCode");
inline constexpr const Field& kConnectPasswordEnabled = detail::Named("connectPasswordEnabled");
inline constexpr const Field& kConnectPassword = detail::Named("connectPassword");
inline constexpr const Field& kSearchPassword = detail::Named("searchPassword");
inline constexpr const Field& kKeepAliveInterval = detail::Named("keepAliveInterval");
inline constexpr const Field& kRemotePeerIp = detail::Named("remotePeerIp");

// Every named field, in record order.
inline constexpr auto kAllFields = [] {
  std::array<const Field*, std::size(kFieldTable)> all{};
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = &kFieldTable[i];
  return all;
}();

// Looks a field up by its name; nullptr when there is none.
const Field* FindField(std::string_view name);
// The field's code with this value; nullptr when the value has none.
const Code* FindCode(const Field& field, std::uint8_t value);

// Whether a page or `ln48r` may write the value into the field: a number
// into a Rule::Number field, an address into an address field.
bool AcceptsNumber(const Field& field, std::uint32_t value);
bool AcceptsAddress(const Field& field, const Ipv4& ip);

}  // namespace rec
