// The 191-byte configuration record a unit sends and takes back: typed,
// non-owning access to its named fields (listed in protocol/record_fields.h).
// Bytes without a name are never touched, so they travel back to the unit
// exactly as received.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/address_text.h"
#include "protocol/record_fields.h"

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
  // The text as a person is shown it: every byte outside 0x20..0x7E as a
  // space (padding included). The record itself is left as the unit sent it.
  std::string PrintableText(const rec::Field& f) const;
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

// The text with every byte outside 0x20..0x7E as a space.
std::string PrintableAscii(std::string text);

// A unit this tool handles reports deviceKind 2 or 3; anything else is the
// older LN46 model.
constexpr bool IsLN48Kind(std::uint8_t kind) { return kind == 2 || kind == 3; }
// "kind 1, not an LN48R (kind 2 or 3)": why a device of another kind is left out.
std::string OtherKindText(std::uint8_t kind);
