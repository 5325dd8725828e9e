/*
 * Applies typing, cut and paste to a text laid over a fixed mask, without touching a window. Each
 * of these operations first normalises the selection, then alters the Field and returns a Change
 * that tells the caller what to pass on; a default Change means nothing happened. Characters are
 * overwritten, not shifted: a digit removed before the text's end becomes 0, and the text shrinks
 * only at its end. ReadMacAddress depends on this, as it finds digits by position.
 */
#include "dialogs/mac_text.h"

#include <algorithm>

#include "protocol/address_text.h"
#include "protocol/hex_text.h"

namespace mac_text {

namespace {

bool IsDigitPosition(int i) { return i >= 0 && i < kMaskLength && kMask[i] == L'#'; }

wchar_t ToUpper(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c; }

bool IsAllowed(wchar_t c) { return kAllowedChars.find(c) != std::wstring_view::npos; }

// Replaces the character at i, or appends it when i is the text's end.
void PutAt(std::wstring& text, int i, wchar_t c) {
  if (i < static_cast<int>(text.size())) {
    text[i] = c;
  } else {
    text.push_back(c);
  }
}

Change CaretAt(Field& field, int pos) {
  field.start = field.end = pos;
  return {true, true, pos, pos};
}

// Keeps a selection that the control may hold in an inconsistent order or
// beyond the text within the rules the operations rely on.
void Normalise(Field& field) {
  const int length = static_cast<int>(field.text.size());
  field.start = std::clamp(field.start, 0, length);
  field.end = std::clamp(field.end, 0, length);
  if (field.end < field.start) std::swap(field.start, field.end);
}

}  // namespace

Change TypeChar(Field& field, wchar_t code) {
  Normalise(field);
  const wchar_t c = ToUpper(code);
  std::wstring& text = field.text;
  int start = field.start;
  const int end = field.end;
  const int length = static_cast<int>(text.size());

  // Without a selection, backspace takes the character before the caret. At the end "12:34"
  // becomes "12:3"; with the caret at 2 it becomes "10:34", caret 1. A colon inside the text stays
  // and the caret just steps over it.
  if (c == 8) {
    if (start == end && start > 0) --start;
    if (end == length) {
      text.erase(start, end - start);
    } else {
      for (int i = start; i < end; ++i) {
        if (IsDigitPosition(i)) text[i] = L'0';
      }
    }
    return CaretAt(field, start);
  }
  // A digit overwrites one position at the selection's start; the rest of a selection stays. At a
  // colon position the colon is put first: "12" and a typed "a" give "12:A", caret 4.
  if (IsAllowed(c)) {
    if (start >= kMaskLength) return {};
    if (!IsDigitPosition(start)) {
      PutAt(text, start, kMask[start]);
      ++start;
    }
    if (IsDigitPosition(start)) {
      PutAt(text, start, c);
      ++start;
    }
    return CaretAt(field, start);
  }
  if (start < kMaskLength && kMask[start] == c) {
    PutAt(text, start, c);
    return CaretAt(field, start + 1);
  }
  return {};
}

// A selection is filled up to its end at most. With a bare caret, the room is what the text leaves
// free in the mask: 5 characters and caret 3 give the limit 17 - 5 + 3 = 15, while in a full field
// the limit equals the caret and no character changes.
Change Paste(Field& field, std::wstring_view clip) {
  Normalise(field);
  const int start = field.start;
  const int end = field.end;
  const bool selected = start != end;
  // Nothing is laid beyond the mask, also when the text is longer than it.
  const int limit = std::min(selected ? end : kMaskLength - static_cast<int>(field.text.size()) + start, kMaskLength);
  const int clipLength = static_cast<int>(clip.size());

  // Mask and clip advance together, so the clip's character at a colon position is used up
  // whatever it is: "1g-2b" laid on an empty field gives "10:2B".
  for (int pos = start, j = 0; pos < limit && j < clipLength; ++pos, ++j) {
    wchar_t c = kMask[pos];
    if (c == L'#') {
      const wchar_t typed = ToUpper(clip[j]);
      c = IsAllowed(typed) ? typed : L'0';
    }
    PutAt(field.text, pos, c);
  }
  Change change{true, true, start, end};
  if (!selected) {
    change.selTo = limit - 1;
  }
  ApplySelection(field, change.selFrom, change.selTo);
  return change;
}

Change Cut(Field& field) {
  Normalise(field);
  if (field.start == field.end) return {};
  if (field.end == static_cast<int>(field.text.size())) {
    field.text.erase(field.start, field.end - field.start);
    field.end = field.start;
    return {true, true, field.start, field.start};
  }
  // Inside the text, cutting 1 to 4 of "12:34:56" leaves "10:04:56". The bound keeps the index
  // within kMask when the text is longer.
  for (int i = field.start; i < std::min(field.end, kMaskLength); ++i) {
    field.text[i] = IsDigitPosition(i) ? L'0' : kMask[i];
  }
  return {true, true, field.start, field.end};
}

void ApplySelection(Field& field, int from, int to) {
  const int length = static_cast<int>(field.text.size());
  if (from < 0) {
    field.start = field.end = std::clamp(field.start, 0, length);
    return;
  }
  // Resolved before the ends are ordered, since -1 would otherwise sort as the lower end.
  if (to < 0) to = length;
  from = std::min(from, length);
  to = std::min(to, length);
  field.start = std::min(from, to);
  field.end = std::max(from, to);
}

MacBytes ReadMacAddress(std::wstring_view text) {
  MacBytes mac{};
  std::size_t next = 0;
  bool firstDigit = true;
  int high = 0;
  for (int i = 0; i < kMaskLength; ++i) {
    if (!IsDigitPosition(i)) {
      firstDigit = true;
      high = 0;
      continue;
    }
    // A position beyond the text counts as 0, so the text "1" reads as 0x10 in the first byte. The
    // mask's twelve digit positions fill exactly six bytes.
    const int value = i < static_cast<int>(text.size()) ? std::max(HexDigit(text[i]), 0) : 0;
    if (firstDigit) {
      high = value * 16;
      firstDigit = false;
    } else {
      mac[next++] = static_cast<std::uint8_t>(high | value);
      firstDigit = true;
      high = 0;
    }
  }
  return mac;
}

std::wstring FormatMacAddress(const MacBytes& mac) {
  const std::string text = FormatMac(mac);
  return std::wstring(text.begin(), text.end());
}

}  // namespace mac_text
