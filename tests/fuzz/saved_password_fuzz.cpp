// The saved search password as read back from the registry: any text must
// decode to a password without a crash. Byte 0 picks how the input becomes
// text (one character per byte, or per pair of bytes for any UTF-16 unit).
// Base64 that decodes must have the length its text promises and encode
// back to text that decodes to the same bytes; a text that is not a sealed
// password is the password itself; a password saved is read back unchanged.
#include <string>

#include "dialogs/saved_password.h"
#include "tests/fuzz/datagram_feed.h"
#include "tests/support/fake_protector.h"

namespace {

const PasswordProtector& kSeal = ln48r::test::FakeProtector();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::wstring text;
  if (data[0] & 1) {
    for (std::size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<wchar_t>(data[i] | data[i + 1] << 8));
  } else {
    for (std::size_t i = 1; i < size; ++i) text.push_back(static_cast<wchar_t>(data[i]));
  }

  if (const auto bytes = DecodeBase64(text)) {
    const std::size_t padding = text.ends_with(L"==") ? 2 : text.ends_with(L"=") ? 1 : 0;
    FUZZ_CHECK(bytes->size() == text.size() / 4 * 3 - padding);
    const std::wstring again = EncodeBase64(*bytes);
    FUZZ_CHECK(again.size() == text.size() && DecodeBase64(again) == bytes);
  }

  const std::wstring read = DecodeSavedPassword(text, kSeal);
  const auto sealed = DecodeBase64(text);
  if (!sealed || !kSeal.unprotect(*sealed) || kSeal.unprotect(*sealed)->size() % 2 != 0) FUZZ_CHECK(read == text);

  const auto saved = EncodeSavedPassword(text, kSeal);
  FUZZ_CHECK(saved && DecodeSavedPassword(*saved, kSeal) == text);
  return 0;
}
