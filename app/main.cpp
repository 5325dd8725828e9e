// Entry point of LN48R_ConfigTool.exe.
#include <windows.h>

#include "app/app.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  LN48ConfigToolApp app;
  app.InitInstance();
  return 0;
}
