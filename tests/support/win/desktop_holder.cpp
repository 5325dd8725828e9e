// desktop_holder READY KEEP
//
// Brings up the desktop of a Wine prefix before a test program runs, then
// stays one of the desktop's users until the file KEEP is gone, so the
// desktop cannot close under the program (scripts/wine-exec).
//
// Wine starts a desktop (explorer /desktop) on a process's first window but
// gives it only ~10 s; on a busy machine that is too short, the window is
// not made, and the explorer that comes up late keeps the prefix's server
// running. Here the explorer is started directly and given a generous bound;
// only once it serves the desktop does this process ask for the desktop
// window, so Wine never starts a desktop of its own for it.
//
// When the desktop is there, READY is written (complete under a temporary
// name, then renamed) and the exit code is 0; otherwise nothing is written,
// the step that failed is said on stderr and the exit code is 1.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/handles.h"

namespace {

constexpr DWORD kDesktopBoundMs = 120'000;
constexpr ULONGLONG kHoldBoundMs = 30ULL * 60 * 1000;  // a caller that never removes KEEP
constexpr DWORD kPollMs = 100;

// Starts the desktop's explorer and waits until it serves messages, which it
// does only after it has made the desktop window. An explorer that finds a
// desktop already served ends at once; that too ends the wait, and the
// check of the desktop's owner decides.
bool StartDesktop() {
  wchar_t system[MAX_PATH] = {};
  if (::GetSystemDirectoryW(system, MAX_PATH) == 0) {
    std::fprintf(stderr, "desktop_holder: GetSystemDirectoryW failed (error %lu)\n", ::GetLastError());
    return false;
  }
  const std::wstring program = std::wstring(system) + L"\\explorer.exe";
  std::wstring command = L"\"" + program + L"\" /desktop";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info)) {
    std::fprintf(stderr, "desktop_holder: CreateProcessW(%ls) failed (error %lu)\n", command.c_str(), ::GetLastError());
    return false;
  }
  const platform::KernelHandle process(info.hProcess);
  const platform::KernelHandle thread(info.hThread);
  const DWORD idle = ::WaitForInputIdle(process.get(), kDesktopBoundMs);
  if (idle == WAIT_TIMEOUT) {
    std::fprintf(stderr, "desktop_holder: %ls not ready within %lu s\n", command.c_str(), kDesktopBoundMs / 1000);
    return false;
  }
  if (idle == WAIT_FAILED) {
    // Expected when another explorer serves the desktop already; said in
    // case the desktop then turns out not to be served.
    const DWORD error = ::GetLastError();
    DWORD code = 0;
    ::GetExitCodeProcess(process.get(), &code);
    std::fprintf(stderr, "desktop_holder: note: WaitForInputIdle(explorer) failed (error %lu); explorer %s %lu\n", error,
                 code == STILL_ACTIVE ? "still running, status" : "ended with exit code", code);
  }
  return true;
}

// The desktop window belongs to the explorer that serves it. One that Wine
// made by itself after its own wait ran out belongs to no thread, and
// windows cannot be made on it.
bool DesktopIsServed() {
  DWORD owner = 0;
  const HWND desktop = ::GetDesktopWindow();
  const DWORD thread = ::GetWindowThreadProcessId(desktop, &owner);
  if (thread != 0 && owner != ::GetCurrentProcessId()) return true;
  std::fprintf(stderr,
               "desktop_holder: the desktop window %p is not served by an explorer (thread %lu, process %lu, "
               "this process %lu, error %lu)\n",
               static_cast<void*>(desktop), thread, owner, ::GetCurrentProcessId(), ::GetLastError());
  return false;
}

bool WriteReady(const std::wstring& path) {
  const std::wstring partial = path + L".partial";
  {
    const platform::FileHandle file(
        ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      std::fprintf(stderr, "desktop_holder: CreateFileW(%ls) failed (error %lu)\n", partial.c_str(), ::GetLastError());
      return false;
    }
    const char text[] = "desktop ready\n";
    DWORD written = 0;
    if (!::WriteFile(file.get(), text, sizeof(text) - 1, &written, nullptr) || written != sizeof(text) - 1) {
      std::fprintf(stderr, "desktop_holder: WriteFile(%ls) failed (error %lu, %lu bytes written)\n", partial.c_str(),
                   ::GetLastError(), written);
      return false;
    }
  }
  if (!::MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    std::fprintf(stderr, "desktop_holder: MoveFileExW(%ls, %ls) failed (error %lu)\n", partial.c_str(), path.c_str(),
                 ::GetLastError());
    return false;
  }
  return true;
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  if (argc != 3) {
    std::fprintf(stderr, "usage: desktop_holder READY KEEP\n");
    return 2;
  }
  const std::wstring ready = argv[1];
  const std::wstring keep = argv[2];
  if (!StartDesktop() || !DesktopIsServed()) {
    std::fprintf(stderr, "desktop_holder: the prefix has no working desktop\n");
    return 1;
  }
  if (!WriteReady(ready)) return 1;
  const ULONGLONG start = ::GetTickCount64();
  while (Exists(keep) && ::GetTickCount64() - start < kHoldBoundMs) ::Sleep(kPollMs);
  return 0;
}
