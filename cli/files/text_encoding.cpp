/*
 * Decides the encoding from the first bytes and gives back checked UTF-8. Utf8Text looks for
 * byte-order marks: UTF-16 goes through FromUtf16, which decodes code points and re-encodes them
 * with AppendUtf8, and text without a UTF-16 or UTF-32 mark must pass Utf8Sequence from start to
 * end. Zero characters are refused on both paths. Offsets in messages count from the file's first
 * byte, mark included.
 */
#include "cli/files/text_encoding.h"

#include <algorithm>
#include <cstdio>

namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> mark) {
  return bytes.size() >= mark.size() && std::equal(mark.begin(), mark.end(), bytes.begin());
}

// The caller must pass no surrogate and nothing past U+10FFFF, as neither is checked here. U+20AC
// takes the three-byte branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string At(std::size_t offset) { return " at byte " + std::to_string(offset); }

std::variant<Utf8, std::string> FromUtf16(std::span<const std::uint8_t> units, bool bigEndian, const char* name) {
  if (units.size() % 2 != 0) return std::string(name) + " with an odd number of bytes: cut short";
  Utf8 out;
  // Only a first guess: ASCII shrinks to half, while a two-byte unit can grow to three bytes of
  // UTF-8.
  out.text.reserve(units.size());
  const auto unit = [&](std::size_t i) -> char16_t {
    return bigEndian ? static_cast<char16_t>(units[i] << 8 | units[i + 1]) : static_cast<char16_t>(units[i + 1] << 8 | units[i]);
  };
  for (std::size_t i = 0; i < units.size(); i += 2) {
    const char16_t u = unit(i);
    char32_t c = u;
    if (u >= 0xD800 && u <= 0xDBFF) {
      // The length test comes first so that unit(i + 2) never reads past the end.
      if (i + 4 > units.size() || unit(i + 2) < 0xDC00 || unit(i + 2) > 0xDFFF)
        return std::string(name) + ": a lone surrogate" + At(i + 2);  // +2: the mark
      // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return std::string(name) + ": a lone surrogate" + At(i + 2);
    } else if (u == 0) {
      return std::string(name) + ": a zero character" + At(i + 2) + ", which no plan or backup holds";
    }
    AppendUtf8(out.text, c);
  }
  return out;
}

// The length of the UTF-8 sequence at `i`, or 0 when it is not one
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t Utf8Sequence(std::span<const std::uint8_t> b, std::size_t i) {
  const std::uint8_t lead = b[i];
  if (lead < 0x80) return 1;
  std::size_t length;
  char32_t low;
  // C0 and C1 could only start overlong forms, and F5 and above only values past U+10FFFF. `low`
  // is the smallest value that needs this length.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, low = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, low = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, low = 0x10000;
  else return 0;
  if (i + length > b.size()) return 0;
  // Keeps the lead byte's data bits: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
  char32_t c = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((b[i + k] & 0xC0) != 0x80) return 0;
    c = c << 6 | (b[i + k] & 0x3F);
  }
  // The lead byte alone does not settle these: E0 80 80 decodes to 0, below 0x800, and ED A0 80 to
  // the surrogate D800.
  if (c < low || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::variant<Utf8, std::string> Utf8Text(std::span<const std::uint8_t> bytes) {
  // UTF-32's marks begin like UTF-16's: asked first.
  if (StartsWith(bytes, {0xFF, 0xFE, 0x00, 0x00}) || StartsWith(bytes, {0x00, 0x00, 0xFE, 0xFF}))
    return std::string("the file is UTF-32; save it as UTF-8 or UTF-16");
  if (StartsWith(bytes, {0xFF, 0xFE})) return FromUtf16(bytes.subspan(2), false, "UTF-16 LE");
  if (StartsWith(bytes, {0xFE, 0xFF})) return FromUtf16(bytes.subspan(2), true, "UTF-16 BE");
  std::size_t start = StartsWith(bytes, {0xEF, 0xBB, 0xBF}) ? 3 : 0;
  for (std::size_t i = start; i < bytes.size();) {
    // A zero byte beside ASCII is UTF-16 that came without its mark.
    if (bytes[i] == 0)
      return "the file holds zero bytes" + At(i) + ": UTF-16 without a byte-order mark? save it as UTF-8";
    const std::size_t length = Utf8Sequence(bytes, i);
    if (length == 0) {
      char byte[5];
      std::snprintf(byte, sizeof byte, "0x%02X", bytes[i]);
      return "the file is not UTF-8 (byte " + std::string(byte) + At(i) +
             "; a Windows code page such as Windows-1252 or Shift_JIS?): save it as UTF-8";
    }
    i += length;
  }
  return Utf8{std::string(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end())};
}
