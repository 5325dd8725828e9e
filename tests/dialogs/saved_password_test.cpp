/*
 * Checks how a password is turned into its stored text and back. A password goes through a
 * protector's protect function and then Base64; reading undoes both, and falls back to the stored
 * text itself when a step does not fit. Base64 is tested alone first, then the whole path with a
 * fake protector, and on Windows with the protector for user data.
 */
#include "dialogs/saved_password.h"

#include <gtest/gtest.h>

#include "tests/support/fake_protector.h"

namespace {

const PasswordProtector& kFake = ln48r::test::FakeProtector();

std::optional<Bytes> FailingProtect(const Bytes&) { return std::nullopt; }

}  // namespace

// The vectors cover both padding lengths and none. The last one reaches the end of the alphabet:
// FF FE 00 splits into the six-bit values 63, 63, 56 and 0, giving "//4A".
TEST(Base64, KnownVectorsBothWays) {
  const struct {
    Bytes plain;
    const wchar_t* encoded;
  } cases[] = {{{'f'}, L"Zg=="},
               {{'f', 'o'}, L"Zm8="},
               {{'f', 'o', 'o'}, L"Zm9v"},
               {{'f', 'o', 'o', 'b', 'a', 'r'}, L"Zm9vYmFy"},
               {{0xFF, 0xFE, 0x00}, L"//4A"}};
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeBase64(c.plain), c.encoded);
    EXPECT_EQ(DecodeBase64(c.encoded), c.plain) << c.encoded;
  }
}

// Empty text is refused too, so a decoded value is never empty here by accident.
TEST(Base64, GarbageIsRefused) {
  for (const wchar_t* text : {L"", L"abc", L"ab=c", L"a===", L"Zg==Zg==", L"Zm9v\n", L"Zm 9v", L"Zm9\u3042"}) {
    EXPECT_FALSE(DecodeBase64(text).has_value()) << text;
  }
}

TEST(SavedPassword, RoundTripThroughProtection) {
  for (const wchar_t* password : {L"abc", L"        ", L"pass word", L"\u00e9t\u00e9"}) {
    const auto stored = EncodeSavedPassword(password, kFake);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->find(password), std::wstring::npos) << "stored in the clear";
    EXPECT_EQ(DecodeSavedPassword(*stored, kFake), password);
  }
}

TEST(SavedPassword, PlainTextValuesAreStillRead) {
  // Not Base64, Base64 that does not unprotect, and Base64 of an odd length
  // of unprotected bytes: all are the password as written.
  const std::wstring oddLength = EncodeBase64(*kFake.protect({'x'}));
  // "abcd1234" is well-formed Base64 for six bytes, so it gets as far as unprotect before the
  // fallback.
  for (const std::wstring& stored : {std::wstring(L"secret!"), std::wstring(L"abcd1234"), oddLength, std::wstring()}) {
    EXPECT_EQ(DecodeSavedPassword(stored, kFake), stored);
  }
}

TEST(SavedPassword, NothingIsStoredWhenProtectionFails) {
  // Only protect fails; unprotect stays the working one.
  const PasswordProtector failing{FailingProtect, kFake.unprotect};
  EXPECT_FALSE(EncodeSavedPassword(L"abc", failing).has_value());
}

#ifdef _WIN32
TEST(SavedPassword, UserDataProtectionRoundTrip) {
  const auto stored = EncodeSavedPassword(L"unit-pw1", UserDataProtector());
  ASSERT_TRUE(stored.has_value());
  EXPECT_TRUE(DecodeBase64(*stored).has_value());
  EXPECT_EQ(stored->find(L"unit-pw1"), std::wstring::npos);
  EXPECT_EQ(DecodeSavedPassword(*stored, UserDataProtector()), L"unit-pw1");
  EXPECT_EQ(DecodeSavedPassword(L"abcd1234", UserDataProtector()), L"abcd1234");
}
#endif
