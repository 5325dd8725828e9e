// The record's field decoding on any 191 bytes a unit may send: every named
// field reads with its encoding, writing back what was read changes no byte,
// loading a text field leaves only printable bytes in that field and touches
// nothing else, and writing a text changes that field only. The input's
// first 191 bytes are the record; the rest is a text to write and a name to
// look up.
#include <algorithm>
#include <string>
#include <vector>

#include "protocol/device_config_block.h"
#include "tests/fuzz/datagram_feed.h"

namespace {

// Bytes outside [offset, offset + width) must be the same in both.
bool SameOutside(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, const rec::Field& f) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if ((i < f.offset || i >= f.offset + f.width) && a[i] != b[i]) return false;
  return true;
}

void CheckField(std::vector<std::uint8_t>& bytes, const rec::Field& f, std::string_view text) {
  DeviceConfigBlock block(bytes.data());
  const std::vector<std::uint8_t> before = bytes;
  const std::uint8_t* p = before.data() + f.offset;
  switch (f.kind) {
    case rec::FieldKind::Word:
      FUZZ_CHECK(block.Word(f) == p[0] * 256 + p[1]);
      block.SetWord(f, block.Word(f));
      break;
    case rec::FieldKind::Ipv4: {
      const Ipv4 ip = block.Ip(f);
      FUZZ_CHECK(std::equal(ip.begin(), ip.end(), p));
      FUZZ_CHECK(FormatIpv4(ip).size() <= 15);
      block.SetIp(f, ip);
      break;
    }
    case rec::FieldKind::Flag:
    case rec::FieldKind::InvertedFlag: {
      const bool on = block.Flag(f);
      FUZZ_CHECK(on == ((p[0] != 0) != (f.kind == rec::FieldKind::InvertedFlag)));
      block.SetFlag(f, on);  // written as 0 or 1: the same byte only when it was 0 or 1
      FUZZ_CHECK(block.Flag(f) == on && bytes[f.offset] <= 1);
      FUZZ_CHECK(SameOutside(before, bytes, f));
      bytes = before;
      return;
    }
    case rec::FieldKind::Mac: {
      const MacAddress mac = block.Mac();
      FUZZ_CHECK(std::equal(mac.begin(), mac.end(), p) && FormatMac(mac).size() == 17);
      break;
    }
    case rec::FieldKind::Bytes:
      block.SetTriggerCode(block.TriggerCode());
      break;
    case rec::FieldKind::Code: {
      const rec::Code* code = rec::FindCode(f, p[0]);
      FUZZ_CHECK(!code || (code->value == p[0] && code >= f.codes.data() && code < f.codes.data() + f.codes.size()));
      break;
    }
    case rec::FieldKind::Tag:
      FUZZ_CHECK(block.RawText(f) == std::string(reinterpret_cast<const char*>(p), 4));
      break;
    case rec::FieldKind::Text: {
      const std::string shown = block.PrintableText(f);
      FUZZ_CHECK(shown.size() == f.width && bytes == before);
      for (std::size_t i = 0; i < f.width; ++i) {
        const std::uint8_t was = p[i];
        const bool printable = was >= 0x20 && was <= 0x7E;
        FUZZ_CHECK(static_cast<std::uint8_t>(shown[i]) == (printable ? was : ' '));
      }
      block.SetText(f, text);
      for (std::size_t i = 0; i < f.width; ++i)
        FUZZ_CHECK(bytes[f.offset + i] == (i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' '));
      FUZZ_CHECK(SameOutside(before, bytes, f));
      bytes = before;
      return;
    }
  }
  FUZZ_CHECK(bytes == before);  // reading and writing back the same value is no change
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < rec::kRecordSize) return 0;
  std::vector<std::uint8_t> bytes(data, data + rec::kRecordSize);
  const std::string_view rest(reinterpret_cast<const char*>(data) + rec::kRecordSize, size - rec::kRecordSize);
  for (const rec::Field* f : rec::kAllFields) {
    FUZZ_CHECK(f->offset + f->width <= rec::kRecordSize);
    FUZZ_CHECK(rec::FindField(f->name) == f);
    CheckField(bytes, *f, rest);
  }
  const rec::Field* found = rec::FindField(rest);
  FUZZ_CHECK(!found || found->name == rest);
  return 0;
}
