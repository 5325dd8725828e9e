// The MAC field's text rules, without a window.
#include "dialogs/mac_text.h"

#include <gtest/gtest.h>

using mac_text::Field;
using mac_text::MacBytes;

namespace {

// The field is taken by value, so the caller's copy stays as it was; each key works on the text
// and caret that the key before it left.
Field Type(Field field, std::wstring_view keys) {
  for (wchar_t c : keys) mac_text::TypeChar(field, c);
  return field;
}

// Without an end the selection is empty: At(L"12:34", 2) puts the caret before the colon, with
// start and end both 2.
Field At(std::wstring text, int start, int end = -1) { return {std::move(text), start, end < 0 ? start : end}; }

struct TypeCase {
  const char* name;
  const wchar_t* before;  // the field's text, selected from selStart to selEnd
  int selStart, selEnd;
  const wchar_t* keys;
  const wchar_t* text;
  // Compared with both start and end, so a selection must have collapsed to this position after
  // the last key.
  int caret;
};

class TypeTest : public testing::TestWithParam<TypeCase> {};

TEST_P(TypeTest, GivesTextAndCaret) {
  const TypeCase& c = GetParam();
  const Field after = Type(At(c.before, c.selStart, c.selEnd), c.keys);
  EXPECT_EQ(after.text, c.text);
  EXPECT_EQ(after.start, c.caret);
  EXPECT_EQ(after.end, c.caret);
}

// Positions count colons: in "12:34" the colon is at 2. At the end of the text Backspace shortens
// it, so three of them turn "12:34" into "12:3", "12:" and "12". Inside the text it writes 0
// instead, to keep the later digits in place: over the selection 1 to 5 of "12:34:56" the digits
// at 1, 3 and 4 become 0 and the colon stays, which gives "10:00:56".
INSTANTIATE_TEST_SUITE_P(
    Cases, TypeTest,
    testing::Values(
        TypeCase{"ColonsComeByThemselves", L"", 0, 0, L"0011AABBCCDD", L"00:11:AA:BB:CC:DD", 17},
        TypeCase{"LowerCaseBecomesUpper", L"", 0, 0, L"ab", L"AB", 2},
        TypeCase{"ColonOverwritesColon", L"12:34", 2, 2, L":", L"12:34", 3},
        TypeCase{"ColonAtDigitIgnored", L"12:34", 3, 3, L":", L"12:34", 3},
        TypeCase{"NonHexIgnored", L"12", 2, 2, L"G-z ", L"12", 2},
        TypeCase{"FullFieldIgnoresTyping", L"00:11:22:33:44:55", 17, 17, L"A:", L"00:11:22:33:44:55", 17},
        TypeCase{"TypingReplacesAtCaret", L"00:11:22", 0, 0, L"FF", L"FF:11:22", 2},
        TypeCase{"SelectionOnlyItsStartCounts", L"00:11:22", 0, 8, L"A", L"A0:11:22", 1},
        TypeCase{"BackspaceAtEndDeletesColonToo", L"12:34", 5, 5, L"\b\b\b", L"12", 2},
        TypeCase{"BackspaceInsideZeroesDigit", L"12:34", 1, 1, L"\b", L"02:34", 0},
        TypeCase{"BackspaceAfterColonMovesOnly", L"12:34", 3, 3, L"\b", L"12:34", 2},
        TypeCase{"BackspaceOverSelectionInside", L"12:34:56", 1, 5, L"\b", L"10:00:56", 1},
        TypeCase{"BackspaceOverSelectionToEnd", L"12:34:56", 4, 8, L"\b", L"12:3", 4},
        TypeCase{"BackspaceAtStartNothing", L"12", 0, 0, L"\b", L"12", 0}),
    [](const testing::TestParamInfo<TypeCase>& info) { return info.param.name; });

TEST(MacTextCut, NothingSelectedChangesNothing) {
  Field f = At(L"12:34", 2);
  EXPECT_FALSE(mac_text::Cut(f).setText);
  EXPECT_EQ(f.text, L"12:34");
}

TEST(MacTextCut, InsideZeroesDigitsKeepsColonsAndSelection) {
  Field f = At(L"12:34:56", 1, 4);
  const auto change = mac_text::Cut(f);
  // The end is exclusive: positions 1 and 3 become 0, the colon at 2 stays, and the 4 at position
  // 4 is not touched.
  EXPECT_EQ(f.text, L"10:04:56");
  EXPECT_EQ(change.selFrom, 1);
  EXPECT_EQ(change.selTo, 4);
}

TEST(MacTextCut, SelectionToEndIsRemoved) {
  // This selection reaches the end of the text, so nothing behind it has to keep its place and the
  // characters are removed, not zeroed.
  Field f = At(L"12:34:56", 3, 8);
  mac_text::Cut(f);
  EXPECT_EQ(f.text, L"12:");
}

TEST(MacTextPaste, OverFullSelectionWithColons) {
  Field f = At(L"AA:BB:CC:DD:EE:FF", 0, 17);
  mac_text::Paste(f, L"00:11:22:33:44:55");
  EXPECT_EQ(f.text, L"00:11:22:33:44:55");
  EXPECT_EQ(f.start, 0);
  EXPECT_EQ(f.end, 17);
}

TEST(MacTextPaste, DigitsOnColonPositionsAreSkipped) {
  Field f = At(L"AA:BB:CC:DD:EE:FF", 0, 17);
  mac_text::Paste(f, L"001122334455");
  // Each pasted character belongs to the position with its own offset. Offsets 2, 5, 8 and 11 fall
  // on colons, so those digits are lost: 00, then 12 from offsets 3 and 4, 33 from 6 and 7, 45
  // from 9 and 10.
  EXPECT_EQ(f.text, L"00:12:33:45:EE:FF");
}

TEST(MacTextPaste, JunkBecomesZeroAndLowerCaseUpper) {
  Field f = At(L"", 0);
  // The literal is split before the b, which would otherwise be read as one more digit of the hex
  // escape.
  mac_text::Paste(f, L"a?:\x3042\x00E9" L"b");
  // Offsets that fall on colon positions are skipped, the 'b' among them.
  EXPECT_EQ(f.text, L"A0:00:");
  // Without a selection the pasted range is left selected (from the start
  // to the limit - 1, ordered by the control).
  EXPECT_EQ(f.start, 0);
  EXPECT_EQ(f.end, 6);
}

TEST(MacTextPaste, FullFieldCaretAtStartSelectsAllThenWritesOverIt) {
  Field f = At(L"00:11:22:33:44:55", 0);
  // In a full field with the caret at the start, the first paste only selects everything, given as
  // 0 to -1 as for EM_SETSEL. The second paste finds that selection and writes over its first five
  // characters.
  const auto change = mac_text::Paste(f, L"FF:FF");
  EXPECT_EQ(f.text, L"00:11:22:33:44:55");
  EXPECT_EQ(change.selFrom, 0);
  EXPECT_EQ(change.selTo, -1);
  EXPECT_EQ(f.start, 0);
  EXPECT_EQ(f.end, 17);
  mac_text::Paste(f, L"FF:FF");
  EXPECT_EQ(f.text, L"FF:FF:22:33:44:55");
}

TEST(MacTextPaste, NeverGrowsBeyondTheMask) {
  Field f = At(L"12:34", 5);
  // Five characters are there and 24 are pasted, but only 12 more fit into the 17 of a complete
  // address.
  mac_text::Paste(f, L":56:78:9A:BC:DE:F0:12:34");
  EXPECT_EQ(f.text.size(), 17u);
  EXPECT_EQ(f.text, L"12:34:56:78:9A:BC");
}

TEST(MacTextPaste, EmptyClipboardTextWritesNothing) {
  // Positions 2 to 4 are selected, and pasting nothing does not delete them.
  Field f = At(L"12:34", 2, 4);
  mac_text::Paste(f, L"");
  EXPECT_EQ(f.text, L"12:34");
}

struct ReadCase {
  std::wstring_view text;
  MacBytes mac;
};

class ReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, Bytes) { EXPECT_EQ(mac_text::ReadMacAddress(GetParam().text), GetParam().mac); }

// Digits count by position: a lone "1" is the high half of the first byte, 0x10. Missing or
// non-hex characters read as 0, so "1x" is 0x10 too, and a seventh pair is ignored.
INSTANTIATE_TEST_SUITE_P(Cases, ReadTest,
                         testing::Values(ReadCase{L"00:11:AA:BB:CC:DD", {0x00, 0x11, 0xAA, 0xBB, 0xCC, 0xDD}},
                                         ReadCase{L"12:34", {0x12, 0x34, 0, 0, 0, 0}},
                                         ReadCase{L"ab:cd:ef:01:23:45", {0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45}},
                                         ReadCase{L"1", {0x10, 0, 0, 0, 0, 0}},
                                         ReadCase{L"", {0, 0, 0, 0, 0, 0}},
                                         ReadCase{L"zz:1x:FF:FF:FF:FF:99", {0x00, 0x10, 0xFF, 0xFF, 0xFF, 0xFF}}));

TEST(MacTextFormat, UpperCaseWithColons) {
  EXPECT_EQ(mac_text::FormatMacAddress({0x0a, 0xbc, 0, 0xff, 0x12, 0x9d}), L"0A:BC:00:FF:12:9D");
}

}  // namespace
