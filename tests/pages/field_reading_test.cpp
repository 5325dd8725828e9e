// How the pages read their fields: decimal and hexadecimal numbers, the
// password and domain texts.
#include <gtest/gtest.h>

#include "pages/field_reading.h"

namespace {

// Numbers follow the C rules for a base taken from the prefix. "0100" is octal 64, and "08080" is
// 0 because 8 is no octal digit and reading stops there. Text after the digits is dropped, a value
// too large stays at 0xFFFFFFFF, and a minus wraps round: -5 gives 2^32 - 5.
TEST(FieldReading, DecimalField) {
  struct Case {
    const wchar_t* text;
    std::uint32_t value;
  };
  const Case cases[] = {
      {L"8080", 8080},        {L"  8080  ", 8080},    {L"0100", 64},          {L"08080", 0},
      {L"0x1F90", 8080},      {L"0X1f90", 8080},      {L"12ab", 12},          {L"", 0},
      {L"abc", 0},            {L"0", 0},              {L"4294967295", 0xFFFFFFFFu},
      {L"4294967296", 0xFFFFFFFFu}, {L"99999999999999999999", 0xFFFFFFFFu},
      {L"-1", 0xFFFFFFFFu},   {L"-5", 0xFFFFFFFBu},   {L"+7", 7},             {L"0x", 0},
      {L"\t65535\r\n", 65535},
  };
  for (const Case& c : cases) EXPECT_EQ(fields::ReadDecimalField(c.text), c.value) << c.text;
}

// Digits are always hexadecimal and take no prefix, so the x of "0x1" is refused. Leading zeros do
// not count against the size, while "100" is 256 and no longer fits a byte. An empty field is a
// valid 0.
TEST(FieldReading, HexField) {
  struct Case {
    const wchar_t* text;
    fields::HexField result;
    std::uint8_t value;
  };
  const Case cases[] = {
      {L"a", fields::HexField::Ok, 0x0A},         {L"0f", fields::HexField::Ok, 0x0F},
      {L" 7e ", fields::HexField::Ok, 0x7E},      {L"", fields::HexField::Ok, 0x00},
      {L"FF", fields::HexField::Ok, 0xFF},        {L"000FF", fields::HexField::Ok, 0xFF},
      {L"G1", fields::HexField::NotHex, 0},       {L"1 2", fields::HexField::NotHex, 0},
      {L"0x1", fields::HexField::NotHex, 0},      {L"100", fields::HexField::OutOfRange, 0},
      {L"FFFFFFFFFFFF", fields::HexField::OutOfRange, 0},
  };
  for (const Case& c : cases) {
    // No case yields 0x55, so finding it afterwards shows that a refused text left the caller's
    // value alone.
    std::uint8_t value = 0x55;
    EXPECT_EQ(fields::ReadHexField(c.text, value), c.result) << c.text;
    EXPECT_EQ(value, c.result == fields::HexField::Ok ? c.value : 0x55) << c.text;
  }
}

// Trailing spaces go and the text is cut to 8 characters. A space in front of other characters is
// refused with nullopt, which differs from the empty text of an all-space field. A tab is no space
// here: like each character outside printable ASCII it becomes one question mark.
TEST(FieldReading, PasswordField) {
  struct Case {
    const wchar_t* text;
    std::optional<std::string> stored;  // the record pads it with spaces
  };
  const Case cases[] = {
      {L"", ""},           {L" ", ""},       {L"        ", ""},       {L"ab  ", "ab"},
      {L"abcdefghij", "abcdefgh"}, {L" ab", std::nullopt}, {L"\tab", "?ab"}, {L"パス", "??"},
  };
  for (const rec::Field* field : {&rec::kSearchPassword, &rec::kConnectPassword})
    for (const Case& c : cases) EXPECT_EQ(fields::ReadTextField(*field, c.text), c.stored) << c.text;
}

// Unlike a password, a domain name may be typed with spaces in front: they are trimmed, not
// refused. The cut comes at 32 characters.
TEST(FieldReading, DomainField) {
  EXPECT_EQ(fields::ReadTextField(rec::kDomainName, L"  abc  "), "abc");
  EXPECT_EQ(fields::ReadTextField(rec::kDomainName, std::wstring(40, L'x')), std::string(32, 'x'));
  EXPECT_EQ(fields::ReadTextField(rec::kDomainName, L""), "");
  EXPECT_EQ(fields::ReadTextField(rec::kDomainName, L" a\u00E9\u3042b "), "a??b");
}

TEST(FieldReading, DisplayTexts) {
  EXPECT_EQ(fields::HexByteText(0x0A), L"0A");
  EXPECT_EQ(fields::HexByteText(0xFF), L"FF");
  EXPECT_EQ(fields::DecimalText(65535), L"65535");
  // The leading space stays: trimming belongs to reading a field, not to showing one.
  EXPECT_EQ(fields::FromAscii(" x"), L" x");
}

}  // namespace
