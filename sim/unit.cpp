/*
 * Plays the device's side of the datagram protocol, answering four request tags from a byte record
 * built out of a unit's definition. FactoryRecord fills that record at construction and again on a
 * reset; a settings write alters it in place, and search and write replies send a copy. Handle
 * returns the reply and reports further work through `effect`. The definition stays as given, so a
 * reset can rebuild from it.
 */
#include "sim/unit.h"

#include <algorithm>
#include <cstring>
#include <cstdlib>

namespace sim {

namespace {

// Each pair is a start and an end one past the last byte, so {90, 154} fills 90..153.
constexpr std::pair<std::size_t, std::size_t> kUninterpreted[] = {{90, 154}, {163, 173}, {187, 191}};

bool TagIs(std::span<const std::uint8_t> d, const char (&tag)[5]) {
  return d.size() >= 4 && std::memcmp(d.data(), tag, 4) == 0;
}

// The MAC follows the tag, at bytes 4..9, so ten bytes are the least that can hold it.
bool CarriesMac(std::span<const std::uint8_t> d, const MacAddress& mac) {
  return d.size() >= 10 && std::equal(mac.begin(), mac.end(), d.begin() + 4);
}

// Writes a field from its text, by the field's kind. Bad text leaves the
// default (the units file was checked for field names only).
void ApplyField(DeviceConfigBlock& block, const rec::Field& f, const std::string& text) {
  // Base 0 reads "0x1F" as 31 and "010" as 8.
  const long number = std::strtol(text.c_str(), nullptr, 0);
  switch (f.kind) {
    case rec::FieldKind::Ipv4:
      if (const auto ip = ParseIpv4(text)) block.SetIp(f, *ip);
      break;
    case rec::FieldKind::Word: block.SetWord(f, static_cast<std::uint16_t>(number)); break;
    case rec::FieldKind::Text: block.SetText(f, text); break;
    case rec::FieldKind::Mac:
      if (const auto mac = ParseMac(text)) std::copy(mac->begin(), mac->end(), block.data() + f.offset);
      break;
    case rec::FieldKind::Bytes:  // triggerCode: three numbers separated by spaces
    {
      // strtol moves p past each number, so the next call goes on from there: "1 2 3" gives {1, 2,
      // 3}. When the text runs out, p stays put and the remaining codes are 0.
      char* p = const_cast<char*>(text.c_str());
      std::array<std::uint8_t, 3> code{};
      for (auto& b : code) b = static_cast<std::uint8_t>(std::strtol(p, &p, 0));
      block.SetTriggerCode(code);
      break;
    }
    default: block.SetByte(f, static_cast<std::uint8_t>(number)); break;  // codes, flags, tag letters
  }
}

}  // namespace

// def.recordLength must be at least rec::kRecordSize, as the fixed offsets below are written
// without a look at the length; ParseUnit sees to that.
Bytes FactoryRecord(const UnitDefinition& def) {
  Bytes r(static_cast<std::size_t>(def.recordLength), 0);
  for (const auto& [from, to] : kUninterpreted)
    for (std::size_t i = from; i < to; ++i) r[i] = PatternByte(i);
  for (std::size_t i = rec::kRecordSize; i < r.size(); ++i) r[i] = PatternByte(i);

  DeviceConfigBlock b(r.data());
  std::memcpy(r.data(), "IAMI", 4);
  std::copy(def.mac.begin(), def.mac.end(), r.begin() + rec::kMacAddress.offset);
  b.SetByte(rec::kOpMode, rec::kModeTcpServer);
  b.SetIp(rec::kLocalIp, def.ip);
  b.SetIp(rec::kSubnetMask, {255, 255, 255, 0});
  b.SetIp(rec::kGateway, {def.ip[0], def.ip[1], def.ip[2], 1});
  b.SetWord(rec::kLocalPort, 10001);
  b.SetIp(rec::kServerIp, {def.ip[0], def.ip[1], def.ip[2], 1});
  b.SetWord(rec::kServerPort, 10001);
  b.SetByte(rec::kBaudCode, rec::BaudCodeForRate(9600));
  b.SetByte(rec::kDataBits, 8);
  b.SetByte(rec::kParity, 0);
  b.SetByte(rec::kStopBits, 1);
  b.SetByte(rec::kFlowControl, 0);
  b.SetByte(rec::kRxChar, 0x0D);
  b.SetWord(rec::kRxSize, 0);
  b.SetWord(rec::kRxTime, 10);
  b.SetWord(rec::kDisconnectTime, 0);
  b.SetFlag(rec::kDebugModeOff, false);  // debug mode off (byte 1)
  b.SetByte(rec::kFwMajor, static_cast<std::uint8_t>(def.fwMajor));
  b.SetByte(rec::kFwMinor, static_cast<std::uint8_t>(def.fwMinor));
  b.SetByte(rec::kDeviceKind, static_cast<std::uint8_t>(def.deviceKind));
  b.SetText(rec::kDomainName, "");
  b.SetTriggerCode({0x2B, 0x2B, 0x2B});
  b.SetText(rec::kConnectPassword, "");
  b.SetText(rec::kSearchPassword, def.password);
  b.SetWord(rec::kKeepAliveInterval, 60);
  // Applied last so that the definition's own values replace the defaults above. FindField's
  // result is used unchecked: ReadFields has already refused unknown names.
  for (const auto& [name, value] : def.fields) ApplyField(b, *rec::FindField(name), value);
  return r;
}

// record_ is built from definition_, since def has been moved from by then; this needs definition_
// declared before record_ in the class.
Unit::Unit(UnitDefinition def) : definition_(std::move(def)), record_(FactoryRecord(definition_)) {}

Ipv4 Unit::ip() const {
  Ipv4 ip;
  std::copy_n(record_.begin() + rec::kLocalIp.offset, 4, ip.begin());
  return ip;
}

Bytes Unit::RecordReply(const char (&tag)[5]) const {
  Bytes reply = record_;
  std::memcpy(reply.data(), tag, 4);
  return reply;
}

Bytes Unit::Handle(std::span<const std::uint8_t> d, RequestEffect& effect) {
  effect = RequestEffect::None;
  if (TagIs(d, "FOND")) {
    // The unit answers when the 8 password bytes equal its searchPassword
    // field exactly; a unit whose password is blank answers eight spaces.
    if (d.size() < 12 || !std::equal(d.begin() + 4, d.begin() + 12, record_.begin() + rec::kSearchPassword.offset))
      return {};
    return RecordReply("IAMI");
  }
  if (TagIs(d, "SETS")) {
    // The length check keeps d[i] in the loop below inside the datagram; the MAC check leaves the
    // write to the unit it names.
    if (d.size() < rec::kRecordSize || !CarriesMac(d, definition_.mac)) return {};
    // A unit that keeps its settings still answers, with what it holds.
    if (definition_.keepSettings) return RecordReply("SETI");
    // Bytes 10..190 as sent, except the fields a unit never lets a host write.
    for (std::size_t i = 10; i < rec::kRecordSize; ++i) {
      if (i == rec::kFwMajor.offset || i == rec::kFwMinor.offset || i == rec::kDeviceKind.offset) continue;
      record_[i] = d[i];
    }
    effect = RequestEffect::RecordChanged;
    return RecordReply("SETI");
  }
  if (TagIs(d, "REST")) {
    if (!CarriesMac(d, definition_.mac)) return {};
    // Undoes earlier settings writes, so the address ip() returns may change here too.
    record_ = FactoryRecord(definition_);
    effect = RequestEffect::RecordChanged;
    Bytes reply(10);
    std::memcpy(reply.data(), "REOK", 4);
    std::copy(definition_.mac.begin(), definition_.mac.end(), reply.begin() + 4);
    return reply;
  }
  if (TagIs(d, "FIRM")) {
    if (d.size() < rec::kRecordSize || !CarriesMac(d, definition_.mac)) return {};
    // Goes on to the empty return at the end: the announcement gets no datagram back, only the
    // effect.
    effect = RequestEffect::FirmwareAnnounced;
  }
  return {};
}

}  // namespace sim
