// The one escaping rule for text from outside that ln48r prints.
#include <gtest/gtest.h>

#include "cli/terminal/terminal_text.h"

TEST(TerminalText, ControlsAreEscapedAndTheRestKept) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"LN48R_v2.0.bin", "LN48R_v2.0.bin"},
      {"ln48R_1.5\x1b]0;HACKED\x07\x1b[2J.bin", "ln48R_1.5\\x1B]0;HACKED\\x07\\x1B[2J.bin"},
      {"tab\tline\nreturn\r", "tab\\x09line\\x0Areturn\\x0D"},
      {"del\x7f", "del\\x7F"},
      {"nul" + std::string(1, '\0'), "nul\\x00"},
      {"\x9b" "2J", "\\x9B2J"},               // CSI as one byte (not UTF-8)
      {"\xc2\x9b" "2J", "\\xC2\\x9B2J"},      // CSI as UTF-8 (U+009B)
      {"\xc2\x85", "\\xC2\\x85"},             // NEL
      {"\xc2" "A", "\\xC2A"},                 // a lead byte with no follower
      {"\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},  // no-break space, e-acute
      {"\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5\xe6\x9c\xac"},  // Japanese stays
      {"\xe6\x97", "\\xE6\\x97"},             // cut short
      {"\xc0\x9b", "\\xC0\\x9B"},             // overlong
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},    // a surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(EscapeControls(c.text), c.shown) << c.shown;
}
