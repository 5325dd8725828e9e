// The program's per-user values: HKEY_CURRENT_USER\Software\<root>\<program
// name>\Setting. Until SetRegistryRoot has been called, reads give their
// defaults and writes do nothing (they return false).
#pragma once

#include <string>

namespace ui {

void SetRegistryRoot(const std::wstring& root);
// "Software\<root>\<program name>\Setting", or empty while no root is set.
std::wstring ProfileKeyPath();

int ProfileGetInt(const std::wstring& name, int defaultValue);
bool ProfileSetInt(const std::wstring& name, int value);
std::wstring ProfileGetString(const std::wstring& name, const std::wstring& defaultValue = {});
bool ProfileSetString(const std::wstring& name, const std::wstring& value);
// True when the value is gone afterwards (also when it was never there).
bool ProfileDeleteValue(const std::wstring& name);

}  // namespace ui
