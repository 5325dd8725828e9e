// Regression: pasting over, or cutting, a selection that runs past the 17
// characters of the mask (the control's text may be longer when set from
// outside) read the mask beyond its end. Found by fuzz_mac_text.
#include <gtest/gtest.h>

#include "dialogs/mac_text.h"

namespace {

const std::wstring kLong = L"00:11:22:33:44:55xyzw";  // 21 characters

TEST(MacTextBeyondMask, PasteLaysTheMaskOnlyAndKeepsTheRest) {
  mac_text::Field field{kLong, 15, 21};
  mac_text::Paste(field, L"abcdef");
  EXPECT_EQ(field.text, L"00:11:22:33:44:ABxyzw");
}

TEST(MacTextBeyondMask, PasteWithCaretPastTheMaskChangesNothing) {
  mac_text::Field field{kLong, 19, 19};
  mac_text::Paste(field, L"ff");
  EXPECT_EQ(field.text, kLong);
}

TEST(MacTextBeyondMask, CutInsideClearsTheMaskPartOnly) {
  mac_text::Field field{kLong, 12, 19};
  mac_text::Cut(field);
  EXPECT_EQ(field.text, L"00:11:22:33:00:00xyzw");
  EXPECT_LE(field.start, field.end);
}

}  // namespace
