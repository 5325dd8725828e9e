// The MAC address field's text rules on whatever the control may hold and
// the clipboard may bring: the input is a starting text and selection, then
// a run of operations (typed characters, pastes, cuts, selections). After
// each one the selection lies within the text, the text never grows past the
// 17 characters of the mask (unless it was longer to begin with), and the
// six bytes read back from a formatted address are that address.
#include <algorithm>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "dialogs/mac_text.h"
#include "tests/fuzz/datagram_feed.h"

namespace {

std::wstring WideText(FuzzedDataProvider& in, std::size_t maxChars) {
  std::wstring text;
  const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, maxChars);
  for (std::size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
    // Mostly hex digits and colons, sometimes any UTF-16 unit.
    static constexpr wchar_t kCommon[] = L"0123456789ABCDEFabcdef::xyz \t-";
    text.push_back(in.ConsumeBool() ? kCommon[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kCommon) - 2)]
                                    : static_cast<wchar_t>(in.ConsumeIntegral<std::uint16_t>()));
  }
  return text;
}

void CheckSelection(const mac_text::Field& f) {
  FUZZ_CHECK(0 <= f.start && f.start <= f.end && f.end <= static_cast<int>(f.text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  mac_text::Field field;
  field.text = WideText(in, 24);
  const int length = static_cast<int>(field.text.size());
  field.start = in.ConsumeIntegralInRange(0, length);
  field.end = in.ConsumeIntegralInRange(field.start, length);
  const std::size_t limit = std::max<std::size_t>(field.text.size(), mac_text::kMaskLength);

  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
      case 0: mac_text::TypeChar(field, static_cast<wchar_t>(in.ConsumeIntegral<std::uint16_t>())); break;
      case 1: mac_text::Paste(field, WideText(in, 40)); break;
      case 2: mac_text::Cut(field); break;
      case 3: mac_text::ApplySelection(field, in.ConsumeIntegralInRange(-1, 30), in.ConsumeIntegralInRange(-1, 30)); break;
    }
    CheckSelection(field);
    FUZZ_CHECK(field.text.size() <= limit);
  }

  const mac_text::MacBytes read = mac_text::ReadMacAddress(field.text);
  const std::wstring formatted = mac_text::FormatMacAddress(read);
  FUZZ_CHECK(formatted.size() == mac_text::kMaskLength && mac_text::ReadMacAddress(formatted) == read);
  return 0;
}
