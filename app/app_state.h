// Process-wide switches read at start-up.
#pragma once

// True when the registry value MaskSetting is greater than 0: the hidden
// settings of the pages can then be revealed.
extern bool g_MaskSetting;

// Registry values (section Setting) read at start-up; the program never
// writes them.
inline constexpr wchar_t kPinMonitorValue[] = L"PinMonitor";
inline constexpr wchar_t kMaskSettingValue[] = L"MaskSetting";
