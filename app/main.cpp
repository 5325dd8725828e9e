// Entry point of LN48R_ConfigTool.exe.
#include <windows.h>

#include <string>

#include "app/app.h"
#include "diagnostics/callback_barrier.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  return CallbackBarrier(
      "LN48R_ConfigTool",
      [] {
        LN48ConfigToolApp app;
        app.InitInstance();
        return 0;
      },
      [](const char* what) {
        // Said plainly: the trace reaches only a debugger.
        const std::string text = std::string("The program stopped after an internal error:\n") + what;
        ::MessageBoxA(nullptr, text.c_str(), "LN48R_ConfigTool", MB_OK | MB_ICONERROR);
        return 1;
      });
}
