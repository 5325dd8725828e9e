// LN48R_ConfigTool.exe itself, started as a user starts it: the single
// instance rule, the PinMonitor and MaskSetting switches from the registry
// and the saved search password across two starts. Runs inside a private
// LAN like every run of the program. LN48R_PROGRAM (a Linux path) names
// another copy to start, e.g. the one unpacked from the release archive.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/saved_password.h"
#include "platform/handles.h"
#include "tests/support/win/gui_driver.h"
#include "resources/resource.h"
#include "ui/handles.h"
#include "version.h"

namespace {

// Per-user key shared with the program under test. The tests delete and rewrite it, so settings
// the current user had there are lost.
constexpr wchar_t kSettingKey[] = L"Software\\Velitra Systems\\LN48R_ConfigTool\\Setting";

// Under Wine, drive Z: is the Linux root, so /opt/a/b.exe becomes Z:\opt\a\b.exe. A variable that
// is set but empty counts as not set, and the built-in path is used.
std::wstring ExePath() {
  const wchar_t* chosen = ::_wgetenv(L"LN48R_PROGRAM");
  std::wstring path = std::wstring(L"Z:") + (chosen && *chosen ? chosen : LN48R_PROGRAM_PATH);
  for (auto& c : path) {
    if (c == L'/') c = L'\\';
  }
  return path;
}

// Started from its own folder, as Explorer starts it.
std::wstring ExeFolder() {
  const std::wstring path = ExePath();
  return path.substr(0, path.rfind(L'\\'));
}

// Must run before the Program that is to see the value is constructed. ASSERT_EQ leaves only this
// function, so after a failure the calling test goes on without the setting.
void SetSetting(const wchar_t* name, DWORD value) {
  HKEY created = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, kSettingKey, 0, nullptr, 0, KEY_WRITE, nullptr, &created, nullptr),
            ERROR_SUCCESS);
  // Takes over the raw handle, so the key is closed on return.
  const platform::RegKey key(created);
  ::RegSetValueExW(key.get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

std::wstring StringSetting(const wchar_t* name) {
  wchar_t buffer[1024] = {};
  // Offers 2046 of the 2048 bytes; the last character stays zero and ends the string whatever is
  // read.
  DWORD size = sizeof buffer - sizeof(wchar_t);
  if (::RegGetValueW(HKEY_CURRENT_USER, kSettingKey, name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) {
    return L"<none>";
  }
  return buffer;
}

// One running copy of the program.
class Program {
public:
  // A failed start does not throw: info_ stays zeroed and Started() tells, so tests check that or
  // wait for a window.
  Program() {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // CreateProcessW may write into its command line, which is why this is a modifiable string.
    // The quotes keep a path with spaces together as the program name.
    std::wstring command = L"\"" + ExePath() + L"\"";
    const std::wstring folder = ExeFolder();
    started_ = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                                &info_);
    process_.Reset(info_.hProcess);
    thread_.Reset(info_.hThread);
  }
  // Ends a copy that a failed check left running, which would otherwise count as the first
  // instance for the next test. It asks the windows to close and, after 15 seconds, terminates the
  // process. The handles are still open here, because members are destroyed after this body.
  ~Program() {
    if (!started_) return;
    if (::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
      for (HWND window : TopLevel()) ::PostMessageW(window, WM_CLOSE, 0, 0);
      if (::WaitForSingleObject(info_.hProcess, 15000) == WAIT_TIMEOUT) ::TerminateProcess(info_.hProcess, 1);
    }
  }
  // A copy would own the same process and close its handles a second time.
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return started_ != FALSE; }
  // Its visible top-level dialog windows.
  std::vector<HWND> TopLevel() const {
    // The callback is a plain function pointer and cannot capture, so its input and results travel
    // through the LPARAM.
    struct Search {
      DWORD process;
      std::vector<HWND> found;
    } search{info_.dwProcessId, {}};
    ::EnumWindows(
        [](HWND window, LPARAM p) -> BOOL {
          auto* s = reinterpret_cast<Search*>(p);
          DWORD process = 0;
          ::GetWindowThreadProcessId(window, &process);
          if (process == s->process && ::IsWindowVisible(window)) s->found.push_back(window);
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  // Polls until a visible window of this process has a direct child with the id, and returns null
  // on timeout. GetDlgItem does not look into nested dialogs; controls on the pages need
  // FindDescendant.
  HWND WaitForWindowWithItem(int id, int timeoutMs = 60000) const {
    HWND found = nullptr;
    gui::WaitUntil(
        [&] {
          for (HWND window : TopLevel()) {
            if (::GetDlgItem(window, id)) found = window;
          }
          return found != nullptr;
        },
        timeoutMs);
    return found;
  }
  HWND WaitForMainWindow() const { return WaitForWindowWithItem(IDC_MAIN_UNIT_LIST); }
  // Waits for the process to end; its exit code, or -1 on timeout.
  long WaitForExit(int timeoutMs = 30000) const {
    // The process is only waited for, not stopped; a copy still running after the timeout is left
    // to the destructor.
    if (::WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    ::GetExitCodeProcess(info_.hProcess, &code);
    return static_cast<long>(code);
  }

private:
  PROCESS_INFORMATION info_{};
  // These own the handles; info_ keeps the plain values for the calls above and must not be used
  // to close them.
  platform::KernelHandle process_, thread_;  // info_'s handles
  BOOL started_ = FALSE;
};

// A control of the main window or its pages, found by id and class.
HWND FindDescendant(HWND root, int id, const wchar_t* className) {
  // EnumChildWindows also visits children of children, so this reaches into the pages. The class
  // is compared without regard to case, and a window with the right id but another class is passed
  // over.
  struct Search {
    int id;
    const wchar_t* cls;
    HWND found;
  } search{id, className, nullptr};
  ::EnumChildWindows(
      root,
      [](HWND window, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        wchar_t cls[32] = {};
        ::GetClassNameW(window, cls, 32);
        if (::GetDlgCtrlID(window) == s->id && ::lstrcmpiW(cls, s->cls) == 0) {
          s->found = window;
          // Stops at the first match.
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class ProgramTest : public ::testing::Test {
protected:
  // Each test starts with no saved settings, whatever the one before it wrote.
  void SetUp() override {
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kSettingKey);
  }
};

}  // namespace

TEST_F(ProgramTest, OpensItsWindowWithTheVersionAndClosesCleanly) {
  Program program;
  ASSERT_TRUE(program.Started());
  const HWND window = program.WaitForMainWindow();
  ASSERT_NE(window, nullptr);
  const std::wstring title = gui::Text(window);
  EXPECT_TRUE(title.ends_with(L"  Ver " LN48R_VERSION_RESOURCE_TEXT)) << title.size();
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  // Zero also rules out a timeout, which would give -1.
  EXPECT_EQ(program.WaitForExit(), 0);
}

TEST_F(ProgramTest, SecondStartBringsTheFirstWindowToTheFront) {
  Program first;
  ASSERT_TRUE(first.Started());
  const HWND window = first.WaitForMainWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(gui::Text(window).rfind(L"ペルモラ LN48R Configuration Tool  Ver ", 0), 0u) << gui::Text(window).size();

  // Something else in front, then the second start.
  ui::OwnedWindow other(::CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                          nullptr, nullptr, nullptr));
  ::SetForegroundWindow(other.get());
  Program second;
  ASSERT_TRUE(second.Started());
  // The second copy has to end by itself with code 0; nothing here closes it.
  EXPECT_EQ(second.WaitForExit(), 0);
  EXPECT_TRUE(second.TopLevel().empty());
  // The popup was put in front so that this shows the second start at work, not a window that had
  // stayed in front.
  EXPECT_TRUE(gui::WaitUntil([&] { return ::GetForegroundWindow() == window; }));
  other.Reset();
  EXPECT_FALSE(gui::IsShown(window, IDC_MAIN_PIN_MONITOR));
}

TEST_F(ProgramTest, PinMonitorLetsSeveralCopiesRun) {
  // Stored as 0xFFFFFFFF, since a REG_DWORD has no sign. It is set before both starts, so neither
  // copy falls under the single instance rule.
  SetSetting(L"PinMonitor", static_cast<DWORD>(-1));
  Program first;
  Program second;
  const HWND a = first.WaitForMainWindow();
  const HWND b = second.WaitForMainWindow();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_TRUE(gui::IsShown(a, IDC_MAIN_PIN_MONITOR));
  EXPECT_TRUE(gui::IsShown(b, IDC_MAIN_PIN_MONITOR));
}

// With the mask at 1 the sixth double click reveals the settings and the fifth does not. Mask 0
// never does within six, and -1 does not even after eight, so a non-zero value alone is not
// enough.
TEST_F(ProgramTest, RightDoubleClicksRevealHiddenSettingsOnlyWithMaskSetting) {
  const struct {
    int mask;
    int clicks;
    bool revealed;
  } cases[] = {{1, 5, false}, {1, 6, true}, {0, 6, false}, {-1, 8, false}};
  for (const auto& c : cases) {
    SetSetting(L"MaskSetting", static_cast<DWORD>(c.mask));
    // Lives for one pass: its destructor ends the copy before the next pass changes the setting
    // and starts another.
    Program program;
    const HWND window = program.WaitForMainWindow();
    ASSERT_NE(window, nullptr);
    // The hidden settings' controls come right after the window's first frame.
    HWND udpMode = nullptr;
    ASSERT_TRUE(gui::WaitUntil([&] {
      // Searched by class as well, because the control sits on a page below the main window.
      udpMode = FindDescendant(window, IDC_NET_UDP_MODE, L"Button");
      return udpMode != nullptr;
    }));
    EXPECT_FALSE(::IsWindowVisible(udpMode));
    // Sent, not posted: each click has been handled when the call returns,
    // so what shows afterwards is the whole answer.
    const auto send = [&](UINT message, WPARAM w) {
      // Zero means failure or timeout, so a program that hangs fails the test after 30 seconds
      // instead of blocking it.
      return ::SendMessageTimeoutW(window, message, w, MAKELPARAM(4, 4), SMTO_NORMAL, 30000, nullptr) != 0;
    };
    for (int i = 0; i < c.clicks; ++i) {
      // One double click in the order Windows delivers it: down, up, double click, up. The chain
      // stops at the first message that is not handled.
      ASSERT_TRUE(send(WM_RBUTTONDOWN, MK_RBUTTON) && send(WM_RBUTTONUP, 0) && send(WM_RBUTTONDBLCLK, MK_RBUTTON) &&
                  send(WM_RBUTTONUP, 0));
    }
    EXPECT_EQ(::IsWindowVisible(udpMode) != FALSE, c.revealed) << "MaskSetting " << c.mask << ", clicks " << c.clicks;
  }
}

TEST_F(ProgramTest, SavedSearchPasswordIsProtectedAndComesBackAtTheNextStart) {
  {
    Program program;
    const HWND window = program.WaitForMainWindow();
    ASSERT_NE(window, nullptr);
    gui::Click(window, IDC_MAIN_SEARCH);
    const HWND asking = program.WaitForWindowWithItem(IDC_PASSWORD_EDIT);
    ASSERT_NE(asking, nullptr);
    gui::TypeText(asking, IDC_PASSWORD_EDIT, L"pw-SAVED");
    gui::Click(asking, IDC_PASSWORD_SAVE);
    gui::Click(asking, IDOK);
    // Stop the search at once and close.
    const HWND progress = program.WaitForWindowWithItem(IDC_PROCESS_HEADLINE);
    ASSERT_NE(progress, nullptr);
    ::PostMessageW(progress, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(gui::WaitUntil([&] { return !::IsWindow(progress); }));
    // The stopped search found nothing and says so.
    const HWND box = program.WaitForWindowWithItem(0xFFFF);
    ASSERT_NE(box, nullptr);
    gui::Answer(box, IDOK);
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    // The first copy must be gone before the registry is read, and before the second start, which
    // would otherwise only bring the old window forward.
    EXPECT_EQ(program.WaitForExit(), 0);
  }
  const std::wstring stored = StringSetting(L"SavePassword");
  EXPECT_EQ(stored.find(L"pw-SAVED"), std::wstring::npos) << "stored in the clear";
  EXPECT_TRUE(DecodeBase64(stored).has_value());
  // The test's own process undoes the protection, so the stored value is not tied to the process
  // that wrote it.
  EXPECT_EQ(DecodeSavedPassword(stored, UserDataProtector()), L"pw-SAVED");

  Program again;
  const HWND window = again.WaitForMainWindow();
  ASSERT_NE(window, nullptr);
  gui::Click(window, IDC_MAIN_SEARCH);
  const HWND asking = again.WaitForWindowWithItem(IDC_PASSWORD_EDIT);
  ASSERT_NE(asking, nullptr);
  EXPECT_EQ(gui::ItemText(asking, IDC_PASSWORD_EDIT), L"pw-SAVED");
  EXPECT_EQ(::SendDlgItemMessageW(asking, IDC_PASSWORD_SAVE, BM_GETCHECK, 0, 0), BST_CHECKED);
  // Cancel ends the dialog without another search; the destructor of again then closes the
  // program.
  gui::Click(asking, IDCANCEL);
  EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(asking); }));
}
