// The MAC field's text rules, without a window.
#include "dialogs/mac_text.h"

#include <gtest/gtest.h>

#include <ostream>

using mac_text::Field;
using mac_text::MacBytes;

namespace {

Field Type(Field field, std::wstring_view keys) {
  for (wchar_t c : keys) mac_text::TypeChar(field, c);
  return field;
}

Field At(std::wstring text, int start, int end = -1) { return {std::move(text), start, end < 0 ? start : end}; }

struct TypeCase {
  const char* name;
  const wchar_t* before;  // the field's text, selected from selStart to selEnd
  int selStart, selEnd;
  const wchar_t* keys;
  const wchar_t* text;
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

// Cut and paste over the mask: the field before, the operation, and the
// field and the control's request after it.
enum class Op { Cut, Paste };

struct EditCase {
  const char* name;
  const wchar_t* before;  // the field's text, selected from selStart to selEnd
  int selStart, selEnd;
  Op op;
  const wchar_t* clip;  // the clipboard's text (Paste)
  const wchar_t* text;  // the field's text and selection afterwards
  int start, end;
  mac_text::Change asked;  // what the control is asked to do
};

void PrintTo(const EditCase& c, std::ostream* out) { *out << c.name; }

class CutPasteTest : public testing::TestWithParam<EditCase> {};

TEST_P(CutPasteTest, GivesTextSelectionAndRequest) {
  const EditCase& c = GetParam();
  Field field = At(c.before, c.selStart, c.selEnd);
  const mac_text::Change asked = c.op == Op::Cut ? mac_text::Cut(field) : mac_text::Paste(field, c.clip);
  EXPECT_EQ(field.text, c.text);
  EXPECT_EQ(field.start, c.start);
  EXPECT_EQ(field.end, c.end);
  EXPECT_EQ(asked.setText, c.asked.setText);
  EXPECT_EQ(asked.setSel, c.asked.setSel);
  EXPECT_EQ(asked.selFrom, c.asked.selFrom);
  EXPECT_EQ(asked.selTo, c.asked.selTo);
}

// Longer than the mask, as text set from outside may be.
constexpr wchar_t kLong[] = L"00:11:22:33:44:55xyzw";

INSTANTIATE_TEST_SUITE_P(
    Cases, CutPasteTest,
    testing::Values(
        EditCase{"CutNothingSelectedChangesNothing", L"12:34", 2, 2, Op::Cut, L"", L"12:34", 2, 2, {}},
        EditCase{"CutInsideZeroesDigitsKeepsColonsAndSelection", L"12:34:56", 1, 4, Op::Cut, L"", L"10:04:56", 1, 4,
                 {true, true, 1, 4}},
        EditCase{"CutSelectionToEndIsRemoved", L"12:34:56", 3, 8, Op::Cut, L"", L"12:", 3, 3, {true, true, 3, 3}},
        EditCase{"PasteOverFullSelectionWithColons", L"AA:BB:CC:DD:EE:FF", 0, 17, Op::Paste, L"00:11:22:33:44:55",
                 L"00:11:22:33:44:55", 0, 17, {true, true, 0, 17}},
        EditCase{"PasteDigitsOnColonPositionsAreSkipped", L"AA:BB:CC:DD:EE:FF", 0, 17, Op::Paste, L"001122334455",
                 L"00:12:33:45:EE:FF", 0, 17, {true, true, 0, 17}},
        // Offsets that fall on colon positions are skipped, the 'b' among
        // them. Without a selection the pasted range is left selected (from
        // the start to the limit - 1, ordered by the control).
        EditCase{"PasteJunkBecomesZeroAndLowerCaseUpper", L"", 0, 0, Op::Paste, L"a?:\x3042\x00E9" L"b", L"A0:00:", 0, 6,
                 {true, true, 0, 16}},
        // A full field with the caret at the start: the first paste selects
        // it all, the next writes over it.
        EditCase{"PasteFullFieldCaretAtStartSelectsAll", L"00:11:22:33:44:55", 0, 0, Op::Paste, L"FF:FF",
                 L"00:11:22:33:44:55", 0, 17, {true, true, 0, -1}},
        EditCase{"PasteFullFieldSelectedWritesOverIt", L"00:11:22:33:44:55", 0, 17, Op::Paste, L"FF:FF",
                 L"FF:FF:22:33:44:55", 0, 17, {true, true, 0, 17}},
        EditCase{"PasteNeverGrowsBeyondTheMask", L"12:34", 5, 5, Op::Paste, L":56:78:9A:BC:DE:F0:12:34",
                 L"12:34:56:78:9A:BC", 5, 16, {true, true, 5, 16}},
        EditCase{"PasteEmptyClipboardTextWritesNothing", L"12:34", 2, 4, Op::Paste, L"", L"12:34", 2, 4,
                 {true, true, 2, 4}},
        // A selection running past the mask once read the mask beyond its
        // end (found by fuzz_mac_text): only the mask's part changes.
        EditCase{"BeyondMaskPasteLaysTheMaskOnlyAndKeepsTheRest", kLong, 15, 21, Op::Paste, L"abcdef",
                 L"00:11:22:33:44:ABxyzw", 15, 21, {true, true, 15, 21}},
        EditCase{"BeyondMaskPasteWithCaretPastTheMaskChangesNothing", kLong, 19, 19, Op::Paste, L"ff", kLong, 14, 19,
                 {true, true, 19, 14}},
        EditCase{"BeyondMaskCutInsideClearsTheMaskPartOnly", kLong, 12, 19, Op::Cut, L"", L"00:11:22:33:00:00xyzw", 12,
                 19, {true, true, 12, 19}}),
    [](const testing::TestParamInfo<EditCase>& info) { return info.param.name; });

struct ReadCase {
  std::wstring_view text;
  MacBytes mac;
};

class ReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadTest, Bytes) { EXPECT_EQ(mac_text::ReadMacAddress(GetParam().text), GetParam().mac); }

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
