// The main window as it first appears: the serial and option pages are made
// after the first frame, so the window must be whole without them (first
// page, list, tabs, fonts), a tab chosen before they exist must show a whole
// page, and they must come without any action. No network is needed.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "app/main_window.h"
#include "resources/resource.h"
#include "tests/support/win/program_setup.h"
#include "ui/dpi.h"

namespace {

class FirstFrameTest : public testing::Test {
protected:
  static void SetUpTestSuite() { ln48r::test::SetUpLikeTheProgram(); }
  void SetUp() override {
    window = std::make_unique<LN48ConfigToolDlg>(L"LN48R_ConfigTool test");
    ASSERT_NE(window->CreateModeless(nullptr), nullptr);
  }

  HWND Tabs() const { return ::GetDlgItem(window->hwnd(), IDC_MAIN_TABS); }
  // The page windows made so far.
  std::vector<HWND> MadePages() const {
    std::vector<HWND> pages;
    for (HWND page = nullptr; (page = ::FindWindowExW(Tabs(), page, WC_DIALOG, nullptr));) pages.push_back(page);
    return pages;
  }
  HWND VisiblePage() const {
    for (HWND page : MadePages())
      if (::IsWindowVisible(page)) return page;
    return nullptr;
  }
  // Shows tab `tab` as a click on it does.
  void ChooseTab(int tab) const {
    ::SendMessageW(Tabs(), TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
    NMHDR header{Tabs(), IDC_MAIN_TABS, static_cast<UINT>(TCN_SELCHANGE)};
    ::SendMessageW(window->hwnd(), WM_NOTIFY, IDC_MAIN_TABS, reinterpret_cast<LPARAM>(&header));
  }

  std::unique_ptr<LN48ConfigToolDlg> window;
};

LOGFONTW FontOf(HWND control) {
  LOGFONTW desc{};
  ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)), sizeof desc, &desc);
  return desc;
}

// Checked at once after the window opened, before any message ran.
TEST_F(FirstFrameTest, TheWindowIsWholeWhenItFirstShows) {
  ASSERT_TRUE(::IsWindowVisible(window->hwnd()));
  EXPECT_EQ(::SendMessageW(Tabs(), TCM_GETITEMCOUNT, 0, 0), 3);
  EXPECT_EQ(::SendMessageW(Tabs(), TCM_GETCURSEL, 0, 0), 0);

  const HWND page = VisiblePage();
  ASSERT_NE(page, nullptr);
  EXPECT_NE(::GetDlgItem(page, IDC_NET_LOCAL_IP), nullptr);
  const LOGFONTW field = FontOf(::GetDlgItem(page, IDC_NET_LOCAL_PORT));
  EXPECT_EQ(field.lfHeight, ui::PointsToHeight(10, window->Dpi()));
  EXPECT_EQ(field.lfWeight, 600);
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(page, IDC_NET_LOCAL_PORT)));  // no unit yet

  const HWND list = ui::ListView(window->hwnd(), IDC_MAIN_UNIT_LIST).hwnd();
  const HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
  EXPECT_EQ(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 2);
  for (int column : {0, 1}) EXPECT_GT(::SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0), 0);
  EXPECT_EQ(FontOf(list).lfHeight, ui::PointsToHeight(10, window->Dpi()));
  EXPECT_EQ(FontOf(::GetDlgItem(window->hwnd(), IDC_MAIN_SEARCH)).lfWeight, 600);
}

TEST_F(FirstFrameTest, ATabChosenBeforeTheRestIsMadeShowsAWholePage) {
  ASSERT_EQ(MadePages().size(), 1u);  // before the first frame's paint
  ChooseTab(1);
  const HWND serial = VisiblePage();
  ASSERT_NE(serial, nullptr);
  const HWND baud = ::GetDlgItem(serial, IDC_SER_BAUD);
  ASSERT_NE(baud, nullptr);
  EXPECT_GT(::SendMessageW(baud, CB_GETCOUNT, 0, 0), 0);
  EXPECT_FALSE(::IsWindowEnabled(baud));  // the no-unit state, as the first page
  EXPECT_EQ(MadePages().size(), 3u);

  ChooseTab(2);
  const HWND option = VisiblePage();
  ASSERT_NE(option, nullptr);
  EXPECT_NE(::GetDlgItem(option, IDC_OPT_SEARCH_PW), nullptr);
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(option, IDC_OPT_SEARCH_PW)));
}

// Runs this thread's messages until `done` holds (at most 60 s).
void PumpUntil(const std::function<bool()>& done) {
  const DWORD start = ::GetTickCount();
  while (!done() && ::GetTickCount() - start < 60000) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
}

TEST_F(FirstFrameTest, TheOtherPagesComeWithoutAnyAction) {
  PumpUntil([&] { return MadePages().size() == 3; });
  ASSERT_EQ(MadePages().size(), 3u);
  int visible = 0;
  for (HWND page : MadePages()) visible += ::IsWindowVisible(page) ? 1 : 0;
  EXPECT_EQ(visible, 1);
  EXPECT_NE(::GetDlgItem(VisiblePage(), IDC_NET_LOCAL_IP), nullptr);  // the first page still in front
}

}  // namespace
