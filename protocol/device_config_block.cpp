/*
 * Reads and writes record fields in place, so a setter changes the caller's bytes at once.
 * Position, and width for text, come from the field passed in; nothing here checks them against
 * the record's length, so the caller must supply a record that covers the field.
 */
#include "protocol/device_config_block.h"

#include <algorithm>

bool DeviceConfigBlock::Flag(const rec::Field& f) const {
  const bool set = bytes_[f.offset] != 0;
  // For an inverted field a stored 0 means on; otherwise every nonzero byte does.
  return f.kind == rec::FieldKind::InvertedFlag ? !set : set;
}

void DeviceConfigBlock::SetFlag(const rec::Field& f, bool on) {
  // Turned round before storing, so that Flag reads back the value given: on is stored as 0 in an
  // inverted field.
  if (f.kind == rec::FieldKind::InvertedFlag) on = !on;
  bytes_[f.offset] = on ? 1 : 0;
}

std::uint16_t DeviceConfigBlock::Word(const rec::Field& f) const {
  // The high byte comes first, whatever the host's byte order: 0x01 0xF4 reads as 1 * 256 + 244 =
  // 500.
  return static_cast<std::uint16_t>(bytes_[f.offset] * 256 + bytes_[f.offset + 1]);
}

void DeviceConfigBlock::SetWord(const rec::Field& f, std::uint16_t v) {
  bytes_[f.offset] = static_cast<std::uint8_t>(v / 256);
  bytes_[f.offset + 1] = static_cast<std::uint8_t>(v % 256);
}

Ipv4 DeviceConfigBlock::Ip(const rec::Field& f) const {
  Ipv4 ip;
  std::copy_n(bytes_ + f.offset, 4, ip.begin());
  return ip;
}

void DeviceConfigBlock::SetIp(const rec::Field& f, const Ipv4& ip) {
  std::copy(ip.begin(), ip.end(), bytes_ + f.offset);
}

std::string DeviceConfigBlock::RawText(const rec::Field& f) const {
  // Passing the width keeps zero bytes inside the text instead of ending at the first one.
  return std::string(reinterpret_cast<const char*>(bytes_ + f.offset), f.width);
}

std::string DeviceConfigBlock::PrintableText(const rec::Field& f) const { return PrintableAscii(RawText(f)); }

std::string PrintableAscii(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = ' ';
  return text;
}

void DeviceConfigBlock::SetText(const rec::Field& f, std::string_view text) {
  // Runs over the whole width so nothing of a longer earlier text remains: "AB" in a field of 8 is
  // followed by six spaces, with no terminating zero.
  for (std::size_t i = 0; i < f.width; ++i)
    bytes_[f.offset + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
}

MacAddress DeviceConfigBlock::Mac() const {
  MacAddress mac;
  std::copy_n(bytes_ + rec::kMacAddress.offset, 6, mac.begin());
  return mac;
}

std::array<std::uint8_t, 3> DeviceConfigBlock::TriggerCode() const {
  std::array<std::uint8_t, 3> code;
  std::copy_n(bytes_ + rec::kTriggerCode.offset, 3, code.begin());
  return code;
}

void DeviceConfigBlock::SetTriggerCode(const std::array<std::uint8_t, 3>& code) {
  std::copy(code.begin(), code.end(), bytes_ + rec::kTriggerCode.offset);
}

std::string OtherKindText(std::uint8_t kind) {
  return "kind " + std::to_string(kind) + ", not an LN48R (kind 2 or 3)";
}
