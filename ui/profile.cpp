#include "ui/profile.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "ui/message_box.h"

namespace ui {

namespace {

std::wstring& Root() {
  static std::wstring root;
  return root;
}

// Owns an open registry key.
class Key {
public:
  explicit Key(bool create) {
    const std::wstring path = ProfileKeyPath();
    if (path.empty()) return;
    if (create) {
      ::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_, nullptr);
    } else {
      ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, &key_);
    }
  }
  ~Key() {
    if (key_) ::RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY get() const { return key_; }

private:
  HKEY key_ = nullptr;
};

}  // namespace

void SetRegistryRoot(const std::wstring& root) { Root() = root; }

std::wstring ProfileKeyPath() {
  if (Root().empty()) return {};
  return L"Software\\" + Root() + L"\\" + ProgramName() + L"\\Setting";
}

int ProfileGetInt(const std::wstring& name, int defaultValue) {
  Key key(false);
  if (!key.get()) return defaultValue;
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof value;
  if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value)
    return defaultValue;
  return static_cast<int>(value);
}

bool ProfileSetInt(const std::wstring& name, int value) {
  Key key(true);
  if (!key.get()) return false;
  const DWORD data = static_cast<DWORD>(value);
  return ::RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) ==
         ERROR_SUCCESS;
}

std::wstring ProfileGetString(const std::wstring& name, const std::wstring& defaultValue) {
  Key key(false);
  if (!key.get()) return defaultValue;
  DWORD type = 0;
  DWORD size = 0;
  if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
    return defaultValue;
  std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
  DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  if (::RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &bytes) !=
      ERROR_SUCCESS)
    return defaultValue;
  buffer.back() = L'\0';  // the stored value need not end with a zero
  return std::wstring(buffer.data());
}

bool ProfileSetString(const std::wstring& name, const std::wstring& value) {
  Key key(true);
  if (!key.get()) return false;
  const DWORD bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
  return ::RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) ==
         ERROR_SUCCESS;
}

bool ProfileDeleteValue(const std::wstring& name) {
  Key key(false);
  if (!key.get()) return !ProfileKeyPath().empty();
  const LSTATUS status = ::RegDeleteValueW(key.get(), name.c_str());
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace ui
