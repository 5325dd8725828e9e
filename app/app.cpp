/*
 * Takes the program from start-up to exit inside InitInstance: common controls, Winsock, title,
 * single-instance check, modal main window, clean-up. The registry root is set before the first
 * profile value is read, and the title is built before the instance check because a second start
 * looks for the first window by that exact caption.
 */
#include "app/app.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <vector>

#include "app/app_state.h"
#include "app/main_window.h"
#include "protocol/device_table.h"
#include "resources/resource.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "ui/profile.h"
#include "ui/strings.h"

bool g_MaskSetting = false;

namespace {

constexpr wchar_t kRegistryRoot[] = L"Velitra Systems";

}  // namespace

std::wstring ProductVersionText() {
  wchar_t path[MAX_PATH] = {};
  if (!::GetModuleFileNameW(nullptr, path, MAX_PATH)) return {};
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(path, &ignored);
  if (size == 0) return {};
  std::vector<std::uint8_t> info(size);
  if (!::GetFileVersionInfoW(path, 0, size, info.data())) return {};

  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translation = nullptr;
  UINT length = 0;
  // Only the first language and code page pair is used. The pointer leads into `info`, so that
  // buffer must stay alive.
  if (!::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length) ||
      length < sizeof(Translation)) {
    return {};
  }
  wchar_t query[64];
  // Language 0x0411 with code page 0x04B0 gives the block name "041104b0"; the padding to eight
  // digits is part of the key.
  std::swprintf(query, std::size(query), L"\\StringFileInfo\\%08x\\%ls",
                (static_cast<unsigned>(translation->language) << 16) | translation->codePage, L"ProductVersion");
  wchar_t* value = nullptr;
  if (!::VerQueryValueW(info.data(), query, reinterpret_cast<void**>(&value), &length) || !value) return {};
  return std::wstring(value);
}

std::wstring BuildTitleText() {
  return ui::LoadResString(IDS_PROGRAM_TITLE) + L"  Ver " + ProductVersionText();
}

bool LN48ConfigToolApp::InitInstance() {
  ui::InitCommonControlsForProgram();

  WSADATA wsa{};
  if (::WSAStartup(MAKEWORD(1, 1), &wsa) != 0 || wsa.wVersion != MAKEWORD(1, 1)) {
    ui::ShowMessage(ui::LoadResString(IDS_WINSOCK_FAILED), MB_OK | MB_ICONWARNING);
    return false;
  }
  ui::SetRegistryRoot(kRegistryRoot);
  titleText = BuildTitleText();

  // A non-zero PinMonitor value skips the check, so several copies may run side by side.
  if (ui::ProfileGetInt(kPinMonitorValue, 0) == 0) {
    // The mutex only marks a running instance; it stays open for the whole
    // life of the process, so its handle is deliberately never closed.
    const HANDLE instanceMarker = ::CreateMutexW(nullptr, TRUE, ui::ProgramName().c_str());
    // CreateMutexW returns a handle for an existing name too; only the last error, read before
    // another call changes it, tells a second start.
    if (instanceMarker && ::GetLastError() == ERROR_ALREADY_EXISTS) {
      if (const HWND first = ::FindWindowW(nullptr, titleText.c_str())) ::SetForegroundWindow(first);
      return false;
    }
  }
  g_MaskSetting = ui::ProfileGetInt(kMaskSettingValue, 0) > 0;

  {
    // The block destroys the window before the device table is cleared and Winsock is closed.
    LN48ConfigToolDlg mainWindow(titleText);
    mainWindow.DoModal(nullptr);
  }
  ClearDeviceTable();
  ::WSACleanup();
  return false;
}
