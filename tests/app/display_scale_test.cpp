// Every window of the program at the display's DPI (LN48R_WINE_DPI of the
// run, set by scripts/wine-exec: 96, 144 and 192 dpi each have a CTest run):
// each static text, button, tab and list column shows its whole text; and a
// DPI change (a window moved to a monitor of another scale) lays the main
// window and an open dialog out again at the new scale.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app/app_state.h"
#include "app/main_window.h"
#include "diagnostics/error_information.h"
#include "dialogs/factory_reset_dialog.h"
#include "dialogs/password_dialog.h"
#include "dialogs/progress_dialog.h"
#include "tests/support/win/gui_driver.h"
#include "resources/resource.h"
#include "resources/tools_ids.h"
#include "tests/app/stand_in_workers.h"
#include "tests/support/win/page_host.h"
#include "tests/support/win/program_setup.h"
#include "tests/app/text_fit.h"
#include "ui/profile.h"
#include "ui/strings.h"

namespace {

using ln48r::test::CutTexts;

// The DPI the run asked Wine for.
UINT RunDpi() {
  const char* dpi = std::getenv("LN48R_WINE_DPI");
  return dpi && *dpi ? static_cast<UINT>(std::atoi(dpi)) : ui::kBaseDpi;
}

// Texts the dialog templates' own layout cannot hold whole; the test names
// them in its output and fails only when one is cut further than noted here:
// - the pin monitor's line states: a 13-point " CTS: 1" wraps to two lines
//   in a box whose bottom cuts 1 (100 %) to 3 (200 %) pixels off the
//   second line's letters;
// - the firmware progress's byte count "(sent/total\n)": its closing
//   bracket, on a line of its own, falls 3 (100 %) to 8 (200 %) pixels
//   below the box;
// - the main window's "ファームバージョン" label: at 200 % the text is 188
//   pixels wide in a label of 186, and its last character wraps to a
//   second line 16 to 18 pixels below the box, out of sight.
struct LayoutLimit {
  const char* window;
  int controlId;
  int pixels[3];  // the most it is cut at 100 %, 150 % and 200 %
};
// Measured with the IPA fonts of the test prefix; the pixels are how much
// higher the wrapped text is than its box.
constexpr LayoutLimit kLayoutLimits[] = {
    {"pin monitor", IDC_PROCESS_CTS, {1, 2, 3}},         {"pin monitor", IDC_PROCESS_DSR, {1, 2, 3}},
    {"pin monitor", IDC_PROCESS_RI, {1, 2, 3}},          {"pin monitor", IDC_PROCESS_DCD, {1, 2, 3}},
    {"firmware progress", IDC_PROCESS_BYTES, {3, 7, 8}}, {"main window", IDC_MAIN_VERSION_LABEL, {0, 0, 18}},
};

// The limit's figure for `dpi` (96, 144 or 192).
int LimitAt(const LayoutLimit& l, UINT dpi) { return l.pixels[dpi >= 192 ? 2 : dpi >= 144 ? 1 : 0]; }

// Fails on every cut text but the layout's own limits, which it prints and
// holds to their figures.
void ExpectWhole(const std::string& window, const std::vector<ln48r::test::CutText>& cuts, UINT dpi) {
  std::string unexpected;
  for (const auto& cut : cuts) {
    const auto limit = std::find_if(std::begin(kLayoutLimits), std::end(kLayoutLimits), [&](const LayoutLimit& l) {
      return window.starts_with(l.window) && cut.controlId == l.controlId;
    });
    if (limit == std::end(kLayoutLimits)) {
      unexpected += cut.message + "\n";
      continue;
    }
    std::printf("layout limit: %s (cut by %d px)\n", cut.message.c_str(), cut.pixels);
    EXPECT_LE(cut.pixels, LimitAt(*limit, dpi)) << "cut further than its layout limit: " << cut.message;
  }
  EXPECT_TRUE(unexpected.empty()) << unexpected;
}

// Stand-ins for the progress dialog's workers: each reports what its look
// shows, then waits for the stop request.
unsigned WaitForStop(RunnerParams* params) {
  gui::WaitUntil([params] { return params->stop.Requested(); });
  params->report->OnEnd(-1);
  return 0;
}
unsigned FirmwareWorker(RunnerParams* params) {
  params->report->OnProgress(524288, 524288);  // a 512 KiB image, sent
  return WaitForStop(params);
}
unsigned PinWorker(RunnerParams* params) {
  params->report->OnLineStatus({{'1', '0', '1', '0'}, {23, 59, 59, 990}});
  return WaitForStop(params);
}

LOGFONTW FontDesc(HWND control) {
  LOGFONTW desc{};
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), sizeof desc, &desc);
  return desc;
}

RECT WindowRect(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return rect;
}

::testing::AssertionResult SameRect(const RECT& got, const RECT& want) {
  if (::EqualRect(&got, &want)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << got.left << "," << got.top << ")-(" << got.right << "," << got.bottom
                                       << ") instead of (" << want.left << "," << want.top << ")-(" << want.right
                                       << "," << want.bottom << ")";
}

// The DPI a change moves a window of `dpi` to: twice as fine, or back to 96.
UINT OtherDpi(UINT dpi) { return dpi >= 192 ? ui::kBaseDpi : 192; }

// Delivers WM_DPICHANGED as the system does: the new DPI and the window's
// rectangle scaled to it, a little moved; returns that rectangle.
RECT DeliverDpiChange(HWND window, UINT from, UINT to) {
  const RECT before = WindowRect(window);
  const RECT suggested{before.left + 8, before.top + 8,
                       before.left + 8 + ::MulDiv(before.right - before.left, static_cast<int>(to), static_cast<int>(from)),
                       before.top + 8 + ::MulDiv(before.bottom - before.top, static_cast<int>(to), static_cast<int>(from))};
  ::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(to, to), reinterpret_cast<LPARAM>(&suggested));
  return suggested;
}

void Settle() {
  for (int i = 0; i < 5; ++i) ln48r::test::PumpMessages();
}

class DisplayScaleTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    ln48r::test::SetUpLikeTheProgram();
    ui::ProfileSetInt(kPinMonitorValue, 1);  // the pin monitor button shows too
  }
  void TearDown() override {
    g_ShowHiddenSettings = 0;
    g_MaskSetting = false;
    ClearDeviceTable();
  }

  // The main window after a search that listed three units; the hidden
  // settings shown when `hidden` (the user's gesture, with MaskSetting on).
  std::unique_ptr<LN48ConfigToolDlg> OpenMainWindow(bool hidden) {
    auto window = std::make_unique<LN48ConfigToolDlg>(L"LN48R_ConfigTool");
    EXPECT_NE(window->CreateModeless(nullptr), nullptr);
    SearchFindingThreeUnits(*window);
    EXPECT_EQ(ui::ListView(window->hwnd(), IDC_MAIN_UNIT_LIST).Count(), 3);
    g_MaskSetting = hidden;
    for (int i = 0; i < 6; ++i) ::SendMessageW(window->hwnd(), WM_RBUTTONDBLCLK, 0, 0);
    EXPECT_EQ(g_ShowHiddenSettings, hidden ? 1 : 0);
    return window;
  }

  // Runs the modal window of `run`; once `find` has found it and `ready`
  // holds for it, checks its texts and presses `closeId`.
  void CheckModal(const std::string& name, const std::function<void()>& run, const std::function<HWND(DWORD)>& find,
                  int closeId, const std::function<bool(HWND)>& ready = [](HWND) { return true; }) {
    gui::RunWithDriver(run, [&](DWORD ui) {
      const HWND window = find(ui);
      if (!window) {
        ADD_FAILURE() << name << " did not open";
        return;
      }
      EXPECT_TRUE(gui::WaitUntil([&] { return ready(window); })) << name << " did not show all it shows";
      EXPECT_EQ(ui::WindowDpi(window), RunDpi()) << name;
      ExpectWhole(name, CutTexts(window, name, RunDpi()), RunDpi());
      ::PostMessageW(window, WM_COMMAND, closeId, 0);
    });
  }
};

TEST_F(DisplayScaleTest, MainWindowShowsWholeTextsOnEveryPage) {
  const char* pages[] = {"network", "serial", "option"};
  for (bool hidden : {false, true}) {
    const auto window = OpenMainWindow(hidden);
    ASSERT_EQ(ui::WindowDpi(window->hwnd()), RunDpi()) << "the run's DPI did not reach the program";
    for (int page = 0; page < 3; ++page) {
      window->ShowPage(page);
      Settle();
      const std::string name = std::string("main window, ") + (hidden ? "hidden settings shown, " : "") + "page " +
                               pages[page];
      ExpectWhole(name, CutTexts(window->hwnd(), name, RunDpi()), RunDpi());
    }
  }
}

TEST_F(DisplayScaleTest, PasswordDialogShowsWholeTexts) {
  CheckModal(
      "password dialog",
      [] {
        DlgPassword dialog;
        dialog.DoModal(nullptr);
      },
      [](DWORD ui) { return gui::WaitForDialogWithItem(ui, IDC_PASSWORD_EDIT); }, IDCANCEL);
}

TEST_F(DisplayScaleTest, ProgressDialogShowsWholeTextsInEveryLook) {
  const struct {
    const char* name;
    ProcessRequest request;
    WorkerProcedure worker;
    UINT msg1, msg2;
    int shownItem;  // filled in once the worker's report has arrived
    int closeId;
  } looks[] = {
      {"search progress", request::Search{}, WaitForStop, IDS_SEARCHING, IDS_PLEASE_WAIT, IDC_PROCESS_HEADLINE,
       IDCANCEL},
      {"settings write progress", request::Write{}, WaitForStop, IDS_SETTINGS_WRITING, IDS_PLEASE_WAIT,
       IDC_PROCESS_HEADLINE, IDCANCEL},
      {"firmware progress", request::Firmware{}, FirmwareWorker, IDS_FIRMWARE_WRITING, IDS_FIRMWARE_NOTICE,
       IDC_PROCESS_BYTES, IDCANCEL},
      {"factory reset progress", request::Reset{}, WaitForStop, IDS_RESET_RUNNING, IDS_PLEASE_WAIT,
       IDC_PROCESS_HEADLINE, IDCANCEL},
      {"pin monitor", request::PinStatus{}, PinWorker, IDS_PIN_MONITOR, 0, IDC_PROCESS_TIME, IDOK},
  };
  for (const auto& look : looks) {
    SCOPED_TRACE(look.name);
    CheckModal(
        look.name, [&] { RunProgressDialog(look.request, look.worker, look.msg1, look.msg2); },
        [](DWORD ui) { return gui::WaitForDialogWithItem(ui, IDC_PROCESS_HEADLINE); }, look.closeId,
        [&](HWND window) { return !gui::ItemText(window, look.shownItem).empty(); });
  }
}

TEST_F(DisplayScaleTest, FactoryResetDialogShowsWholeTexts) {
  CheckModal(
      "factory reset dialog",
      [] {
        DlgFactoryReset dialog;
        dialog.targetMac = {0x02, 0x00, 0x5E, 0x10, 0x00, 0x01};
        dialog.DoModal(nullptr);
      },
      [](DWORD ui) { return gui::WaitForDialogWithItem(ui, IDC_RESET_MAC); }, IDCANCEL);
}

TEST_F(DisplayScaleTest, ErrorBoxShowsWholeTexts) {
  CheckModal(
      "error box", [] { ShowErrorInformation(ERROR_FILE_NOT_FOUND); },
      [](DWORD ui) { return gui::WaitForMessageBox(ui); }, IDOK);
}

TEST_F(DisplayScaleTest, MainWindowFollowsADpiChange) {
  const auto window = OpenMainWindow(true);
  const HWND main = window->hwnd();
  const UINT from = window->Dpi();
  const UINT to = OtherDpi(from);
  const ui::ListView list = ui::ListView(window->hwnd(), IDC_MAIN_UNIT_LIST);
  const RECT listBefore = ui::PlaceInParent(list.hwnd());
  const LONG labelHeight = FontDesc(::GetDlgItem(main, IDC_MAIN_SELECTION_LABEL)).lfHeight;

  const RECT suggested = DeliverDpiChange(main, from, to);
  Settle();

  EXPECT_EQ(window->Dpi(), to);
  EXPECT_TRUE(SameRect(WindowRect(main), suggested));
  const auto scaled = [&](LONG v) { return ::MulDiv(v, static_cast<int>(to), static_cast<int>(from)); };
  EXPECT_TRUE(SameRect(ui::PlaceInParent(list.hwnd()),
                       {scaled(listBefore.left), scaled(listBefore.top), scaled(listBefore.right), scaled(listBefore.bottom)}));
  // The fonts the window made itself, at the new scale; the template's font
  // scaled with the rest.
  EXPECT_EQ(FontDesc(list.hwnd()).lfHeight, ui::PointsToHeight(10, to));
  EXPECT_EQ(FontDesc(::GetDlgItem(main, IDC_MAIN_SEARCH)).lfHeight, ui::PointsToHeight(11, to));
  EXPECT_EQ(FontDesc(::GetDlgItem(main, IDC_MAIN_APPLY)).lfHeight, ui::PointsToHeight(11, to));
  EXPECT_EQ(FontDesc(::GetDlgItem(main, IDC_MAIN_VERSION)).lfHeight, ui::PointsToHeight(10, to));
  EXPECT_EQ(FontDesc(::GetDlgItem(main, IDC_MAIN_SELECTION_LABEL)).lfHeight, scaled(labelHeight));
  const HWND networkPage = gui::MainWindowPage(main, 0);
  ASSERT_NE(networkPage, nullptr);
  EXPECT_EQ(FontDesc(::GetDlgItem(networkPage, IDC_NET_LOCAL_PORT)).lfHeight, ui::PointsToHeight(10, to));
  // The columns' paddings follow the new scale: 18 and 65 pixels at 100 %
  // beside the titles' own widths.
  const int noPadding = to == 144 ? 27 : to == 192 ? 36 : 18;
  const int macPadding = to == 144 ? 98 : to == 192 ? 130 : 65;
  ASSERT_TRUE(to == 96 || to == 144 || to == 192) << to;
  EXPECT_EQ(list.ColumnWidth(0), list.StringWidth(L"No.") + noPadding);
  EXPECT_EQ(list.ColumnWidth(1), list.StringWidth(L"MAC Address") + macPadding);
  // And nothing is cut at the new scale, on any page.
  for (int page = 0; page < 3; ++page) {
    window->ShowPage(page);
    Settle();
    const std::string name = "main window after the DPI change, page " + std::to_string(page);
    ExpectWhole(name, CutTexts(main, name, to), to);
  }
}

TEST_F(DisplayScaleTest, OpenDialogFollowsADpiChange) {
  gui::RunWithDriver(
      [] {
        DlgPassword dialog;
        dialog.DoModal(nullptr);
      },
      [](DWORD ui) {
        const HWND window = gui::WaitForDialogWithItem(ui, IDC_PASSWORD_EDIT);
        if (!window) {
          ADD_FAILURE() << "the password dialog did not open";
          return;
        }
        const UINT from = ui::WindowDpi(window);
        const UINT to = OtherDpi(from);
        const RECT suggested = DeliverDpiChange(window, from, to);
        EXPECT_TRUE(SameRect(WindowRect(window), suggested));
        EXPECT_EQ(FontDesc(::GetDlgItem(window, IDOK)).lfHeight, ui::PointsToHeight(11, to));
        EXPECT_EQ(FontDesc(::GetDlgItem(window, IDC_PASSWORD_EDIT)).lfHeight, ui::PointsToHeight(11, to));
        const LOGFONTW prompt = FontDesc(::GetDlgItem(window, IDC_PASSWORD_PROMPT));
        EXPECT_EQ(prompt.lfHeight, ui::PointsToHeight(10.5, to));
        EXPECT_EQ(prompt.lfWidth, ui::ScaleToDpi(8, to));
        const std::string name = "password dialog after the DPI change";
        ExpectWhole(name, CutTexts(window, name, to), to);
        ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
      });
}

TEST_F(DisplayScaleTest, ProgressDialogKeepsItsCloseButtonStripOutOfTheDragArea) {
  // The strip along the bottom where the pin monitor's close button sits is
  // 25 pixels at 96 dpi: a click there is a click, above it a drag.
  gui::RunWithDriver([] { RunProgressDialog(request::PinStatus{}, PinWorker, IDS_PIN_MONITOR, 0); },
                     [](DWORD ui) {
                       const HWND window = gui::WaitForDialogWithItem(ui, IDC_PROCESS_CTS);
                       if (!window) {
                         ADD_FAILURE() << "the pin monitor did not open";
                         return;
                       }
                       RECT client{};
                       ::GetClientRect(window, &client);
                       const int strip = ui::ScaleToDpi(25, ui::WindowDpi(window));
                       const auto hit = [&](int y) {
                         POINT point{client.right / 2, y};
                         ::ClientToScreen(window, &point);
                         return ::SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
                       };
                       EXPECT_EQ(hit(client.bottom - strip - 1), HTCAPTION);
                       EXPECT_NE(hit(client.bottom - strip + 1), HTCAPTION);
                       ::PostMessageW(window, WM_COMMAND, IDOK, 0);
                     });
}

}  // namespace
