// The text rules of the MAC address field "##:##:##:##:##:##": typing,
// backspace, cut/clear and paste over the mask, and reading the six bytes
// back. Pure functions over the field's text and selection, so the edit
// control (mac_addr_edit.h) and the tests share one implementation.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/record_fields.h"

namespace mac_text {

// '#' marks a digit position; every other character belongs at its position.
inline constexpr std::wstring_view kMask = L"##:##:##:##:##:##";
inline constexpr int kMaskLength = 17;
// Accepted at digit positions.
inline constexpr std::wstring_view kAllowedChars = L"0123456789ABCDEF";

using MacBytes = MacAddress;

// The field as an edit control holds it: its text and its selection
// [start, end), start <= end <= text length (the caret is at start).
struct Field {
  std::wstring text;
  int start = 0;
  int end = 0;
};

// What an edit operation asks of the control afterwards.
struct Change {
  bool setText = false;   // replace the control's text with field.text
  bool setSel = false;    // select [selFrom, selTo] as EM_SETSEL takes it
  int selFrom = 0;
  int selTo = 0;
};

// A typed character (WM_CHAR code); 8 is backspace.
Change TypeChar(Field& field, wchar_t code);
// The clipboard's text laid over the mask from the selection's start.
Change Paste(Field& field, std::wstring_view clip);
// Cut and clear: never touches the clipboard.
Change Cut(Field& field);

// The selection an edit control makes of EM_SETSEL(from, to) over a text of
// `length` characters: -1 as `to` means the end, -1 as `from` removes the
// selection, the ends are ordered and kept within the text.
void ApplySelection(Field& field, int from, int to);

// The six bytes of a field text; missing or non-hex digits read as 0.
MacBytes ReadMacAddress(std::wstring_view text);
// FormatMac's text ("0A:BC:00:FF:12:9D") for the control.
std::wstring FormatMacAddress(const MacBytes& mac);

}  // namespace mac_text
