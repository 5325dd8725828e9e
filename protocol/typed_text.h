// How a typed text becomes the bytes of a text field (the domain name, the
// search and connection passwords): one reading for the settings pages and
// ln48r, each with its own leniency.
#pragma once

#include <string>
#include <string_view>

#include "protocol/record_fields.h"

namespace rec {

enum class Leniency {
  // The settings pages: a text too long is cut to the field's width, and a
  // character outside printable ASCII becomes '?'.
  CutAndReplace,
  // ln48r: such a text is refused.
  Refuse,
};

enum class TextFault {
  None,
  NotPrintable,  // a character outside printable ASCII (Refuse only)
  TooLong,       // longer than the field (Refuse only)
  LeadingSpace,  // a password that starts with a space
};

struct TextReading {
  std::string bytes;  // without padding: the record pads a text with spaces
  TextFault fault = TextFault::None;
};

// Reads `text`, one byte per character (a character that needs more than a
// byte arrives as bytes outside printable ASCII), for the Text or Password
// field `field`: blanks at both ends are dropped, a password's at its end
// only, and a password that then starts with a space is refused under
// either leniency ("only spaces" is an empty password). Under Refuse, a
// character outside printable ASCII anywhere in `text` is refused, blanks
// around it included.
TextReading ReadFieldText(const Field& field, std::string_view text, Leniency leniency);

}  // namespace rec
