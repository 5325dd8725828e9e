/*
 * Keeps integers and strings as registry values under one per-user key. The root is held in
 * process memory, and ProfileKeyPath joins it with the program's name each time, so a new root
 * takes effect at the next access. Each read, write or delete goes through OpenProgramKey; the two
 * setters create a missing key, while the getters and the delete only open it. A getter that fails
 * at any step returns the caller's default.
 */
#include "ui/profile.h"

#include <windows.h>

#include <vector>

#include "platform/handles.h"
#include "ui/handles.h"
#include "ui/message_box.h"

namespace ui {

using platform::RegKey;

namespace {

std::wstring& Root() {
  static std::wstring root;
  return root;
}

// The program's key, opened (or made, when `create`) for reading and
// writing; empty while no root is set or when it cannot be opened.
RegKey OpenProgramKey(bool create) {
  const std::wstring path = ProfileKeyPath();
  if (path.empty()) return RegKey();
  HKEY key = nullptr;
  const LSTATUS status =
      create ? ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                                 nullptr)
             : ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, &key);
  return RegKey(status == ERROR_SUCCESS ? key : nullptr);
}

}  // namespace

void SetRegistryRoot(const std::wstring& root) { Root() = root; }

std::wstring ProfileKeyPath() {
  if (Root().empty()) return {};
  return L"Software\\" + Root() + L"\\" + ProgramName() + L"\\Setting";
}

int ProfileGetInt(const std::wstring& name, int defaultValue) {
  const RegKey key = OpenProgramKey(false);
  if (!key) return defaultValue;
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof value;
  // On input size is the room in value, on output the bytes stored; a value of another type or
  // length yields the default.
  if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return defaultValue;
  return static_cast<int>(value);
}

bool ProfileSetInt(const std::wstring& name, int value) {
  const RegKey key = OpenProgramKey(true);
  if (!key) return false;
  // The cast keeps the bit pattern, so negatives survive the round trip: -1 is stored as
  // 0xFFFFFFFF and ProfileGetInt casts it back to -1.
  const DWORD data = static_cast<DWORD>(value);
  return ::RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) ==
         ERROR_SUCCESS;
}

std::wstring ProfileGetString(const std::wstring& name, const std::wstring& defaultValue) {
  const RegKey key = OpenProgramKey(false);
  if (!key) return defaultValue;
  DWORD type = 0;
  DWORD size = 0;
  if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
    return defaultValue;
  // One element more than the data needs leaves room for a terminator: 6 bytes of unterminated
  // "abc" give 4 elements. If the value outgrows this before the second query, that query fails
  // and the default is returned.
  std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
  DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
      ERROR_SUCCESS)
    return defaultValue;
  buffer.back() = L'\0';  // the stored value need not end with a zero
  return std::wstring(buffer.data());
}

bool ProfileSetString(const std::wstring& name, const std::wstring& value) {
  const RegKey key = OpenProgramKey(true);
  if (!key) return false;
  // REG_SZ sizes are in bytes and include the terminating zero: "on" takes (2 + 1) * 2 = 6.
  const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  return ::RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) ==
         ERROR_SUCCESS;
}

bool ProfileDeleteValue(const std::wstring& name) {
  const RegKey key = OpenProgramKey(false);
  if (!key) return !ProfileKeyPath().empty();
  const LSTATUS status = ::RegDeleteValueW(key.get(), name.c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace ui
