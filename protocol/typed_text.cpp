/*
 * Turns typed text into field bytes in a fixed order: printable check, trimming, leading space,
 * length, then cut and replace. The order decides which fault is reported when several apply.
 */
#include "protocol/typed_text.h"

#include <algorithm>

#include "protocol/address_text.h"

namespace rec {

namespace {

// Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where it is
// unsigned they fail the second.
bool Printable(char c) { return c >= 0x20 && c <= 0x7E; }

}  // namespace

TextReading ReadFieldText(const Field& field, std::string_view text, Leniency leniency) {
  const bool refuse = leniency == Leniency::Refuse;
  if (refuse && !std::all_of(text.begin(), text.end(), Printable)) return {{}, TextFault::NotPrintable};
  const bool password = field.rule == Rule::Password;
  const std::string_view kept = password ? TrimmedRight(text) : Trimmed(text);
  if (password && !kept.empty() && kept.front() == ' ') return {{}, TextFault::LeadingSpace};
  // Measured after trimming, so dropped blanks do not count against the width.
  if (kept.size() > field.width && refuse) return {{}, TextFault::TooLong};
  // Under Refuse the cut and the replacement change nothing, as such text has already returned.
  std::string bytes(kept.substr(0, field.width));
  std::replace_if(bytes.begin(), bytes.end(), [](char c) { return !Printable(c); }, '?');
  return {bytes, TextFault::None};
}

}  // namespace rec
