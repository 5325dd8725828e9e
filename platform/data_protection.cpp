/*
 * Seals and opens bytes with the Windows data protection API and offers both directions as one
 * PasswordProtector.
 */
#include "platform/data_protection.h"

#ifdef _WIN32
#include <windows.h>
#include <wincrypt.h>

#include "platform/handles.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

DATA_BLOB InputBlob(const Bytes& bytes) {
  // The blob borrows the vector's memory, so the vector must outlive the call. The cast is needed
  // because DATA_BLOB has no const pointer; the input is only read.
  return DATA_BLOB{static_cast<DWORD>(bytes.size()), const_cast<BYTE*>(bytes.data())};
}

// The output's memory is wiped and freed however the copy ends.
std::optional<Bytes> Protect(const Bytes& plain) {
  DATA_BLOB in = InputBlob(plain);
  DATA_BLOB out{};
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return std::nullopt;
  }
  const platform::LocalMemory owned(out.pbData);
  return Bytes(out.pbData, out.pbData + out.cbData);
}

// Gives nothing when the bytes were altered or were sealed under another user's account.
std::optional<Bytes> Unprotect(const Bytes& sealed) {
  DATA_BLOB in = InputBlob(sealed);
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return std::nullopt;
  }
  const platform::LocalMemory owned(out.pbData);
  return Bytes(out.pbData, out.pbData + out.cbData);
}

}  // namespace

const PasswordProtector& UserDataProtector() {
  static const PasswordProtector protector{Protect, Unprotect};
  return protector;
}
#endif
