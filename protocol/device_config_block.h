// The 191-byte configuration record a unit sends and takes back: typed,
// non-owning access to its named fields. Bytes without a name are never
// touched, so they travel back to the unit exactly as received.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

using Ipv4 = std::array<std::uint8_t, 4>;       // dotted order: first number first
using MacAddress = std::array<std::uint8_t, 6>; // first byte first

namespace rec {

constexpr std::size_t kRecordSize = 191;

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

struct Field {
  std::string_view name;
  std::uint16_t offset;
  std::uint8_t width;
  FieldKind kind;
};

// Offsets of the named fields.
inline constexpr Field kTag{"tag", 0, 4, FieldKind::Tag};
inline constexpr Field kMacAddress{"macAddress", 4, 6, FieldKind::Mac};
inline constexpr Field kOpMode{"opMode", 10, 1, FieldKind::Code};
inline constexpr Field kLocalIp{"localIp", 11, 4, FieldKind::Ipv4};
inline constexpr Field kSubnetMask{"subnetMask", 15, 4, FieldKind::Ipv4};
inline constexpr Field kGateway{"gateway", 19, 4, FieldKind::Ipv4};
inline constexpr Field kLocalPort{"localPort", 23, 2, FieldKind::Word};
inline constexpr Field kServerIp{"serverIp", 25, 4, FieldKind::Ipv4};
inline constexpr Field kServerPort{"serverPort", 29, 2, FieldKind::Word};
inline constexpr Field kBaudCode{"baudCode", 31, 1, FieldKind::Code};
inline constexpr Field kDataBits{"dataBits", 32, 1, FieldKind::Code};
inline constexpr Field kParity{"parity", 33, 1, FieldKind::Code};
inline constexpr Field kStopBits{"stopBits", 34, 1, FieldKind::Code};
inline constexpr Field kFlowControl{"flowControl", 35, 1, FieldKind::Code};
inline constexpr Field kRxChar{"rxChar", 36, 1, FieldKind::Code};
inline constexpr Field kRxSize{"rxSize", 37, 2, FieldKind::Word};
inline constexpr Field kRxTime{"rxTime", 39, 2, FieldKind::Word};
inline constexpr Field kDisconnectTime{"disconnectTime", 41, 2, FieldKind::Word};
inline constexpr Field kDebugModeOff{"debugModeOff", 43, 1, FieldKind::InvertedFlag};
inline constexpr Field kFwMajor{"fwMajor", 44, 1, FieldKind::Code};
inline constexpr Field kFwMinor{"fwMinor", 45, 1, FieldKind::Code};
inline constexpr Field kDhcp{"dhcp", 46, 1, FieldKind::Flag};
inline constexpr Field kUdpMode{"udpMode", 47, 1, FieldKind::Flag};
inline constexpr Field kDeviceKind{"deviceKind", 48, 1, FieldKind::Code};
inline constexpr Field kDnsConnect{"dnsConnect", 49, 1, FieldKind::Flag};
inline constexpr Field kDnsServerIp{"dnsServerIp", 50, 4, FieldKind::Ipv4};
inline constexpr Field kDomainName{"domainName", 54, 32, FieldKind::Text};
inline constexpr Field kSerialConfigMode{"serialConfigMode", 86, 1, FieldKind::Flag};
inline constexpr Field kTriggerCode{"triggerCode", 87, 3, FieldKind::Bytes};
inline constexpr Field kConnectPasswordEnabled{"connectPasswordEnabled", 154, 1, FieldKind::Flag};
inline constexpr Field kConnectPassword{"connectPassword", 155, 8, FieldKind::Text};
inline constexpr Field kSearchPassword{"searchPassword", 173, 8, FieldKind::Text};
inline constexpr Field kKeepAliveInterval{"keepAliveInterval", 181, 2, FieldKind::Word};
inline constexpr Field kRemotePeerIp{"remotePeerIp", 183, 4, FieldKind::Ipv4};

// Every named field, in record order.
inline constexpr std::array kAllFields{
    kTag, kMacAddress, kOpMode, kLocalIp, kSubnetMask, kGateway, kLocalPort, kServerIp,
    kServerPort, kBaudCode, kDataBits, kParity, kStopBits, kFlowControl, kRxChar, kRxSize,
    kRxTime, kDisconnectTime, kDebugModeOff, kFwMajor, kFwMinor, kDhcp, kUdpMode, kDeviceKind,
    kDnsConnect, kDnsServerIp, kDomainName, kSerialConfigMode, kTriggerCode,
    kConnectPasswordEnabled, kConnectPassword, kSearchPassword, kKeepAliveInterval,
    kRemotePeerIp};

// Looks a field up by its name; nullptr when there is none.
const Field* FindField(std::string_view name);

// Operation modes (opMode).
constexpr std::uint8_t kModeTcpClient = 0;
constexpr std::uint8_t kModeMixed = 1;
constexpr std::uint8_t kModeTcpServer = 2;

// Baud rates offered, in list order; the code is 256 - 115200 / rate.
inline constexpr std::array<std::uint32_t, 8> kBaudRates{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr std::uint8_t BaudCodeForRate(std::uint32_t rate) { return static_cast<std::uint8_t>(256 - 115200 / rate); }
// List position of a baud code, or -1 when the code is not one of the eight.
int BaudIndexForCode(std::uint8_t code);

}  // namespace rec

// View over a stored record (at least 191 bytes). It never owns the bytes.
class DeviceConfigBlock {
public:
  explicit DeviceConfigBlock(std::uint8_t* bytes) : bytes_(bytes) {}

  std::uint8_t* data() const { return bytes_; }

  // Encodings.
  std::uint8_t Byte(const rec::Field& f) const { return bytes_[f.offset]; }
  void SetByte(const rec::Field& f, std::uint8_t v) { bytes_[f.offset] = v; }
  bool Flag(const rec::Field& f) const;  // honours InvertedFlag
  void SetFlag(const rec::Field& f, bool on);
  std::uint16_t Word(const rec::Field& f) const;
  void SetWord(const rec::Field& f, std::uint16_t v);
  Ipv4 Ip(const rec::Field& f) const;
  void SetIp(const rec::Field& f, const Ipv4& ip);
  // Text as stored (all `width` bytes, padding included).
  std::string RawText(const rec::Field& f) const;
  // Replaces, in the record itself, every byte outside 0x20..0x7E by a space,
  // then returns the text (padding included).
  std::string LoadText(const rec::Field& f);
  // Writes the text padded with spaces to the field width (longer text is cut).
  void SetText(const rec::Field& f, std::string_view text);

  MacAddress Mac() const;
  std::array<std::uint8_t, 3> TriggerCode() const;
  void SetTriggerCode(const std::array<std::uint8_t, 3>& code);

  // Named fields most callers use.
  std::uint8_t opMode() const { return Byte(rec::kOpMode); }
  std::uint8_t fwMajor() const { return Byte(rec::kFwMajor); }
  std::uint8_t fwMinor() const { return Byte(rec::kFwMinor); }
  std::uint8_t deviceKind() const { return Byte(rec::kDeviceKind); }
  Ipv4 localIp() const { return Ip(rec::kLocalIp); }

private:
  std::uint8_t* bytes_;
};

// A unit this tool handles reports deviceKind 2 or 3; anything else is the
// older LN46 model.
constexpr bool IsLN48Kind(std::uint8_t kind) { return kind == 2 || kind == 3; }

// "%u.%u.%u.%u"
std::string FormatIpv4(const Ipv4& ip);
// "%02X:%02X:%02X:%02X:%02X:%02X"
std::string FormatMac(const MacAddress& mac);
