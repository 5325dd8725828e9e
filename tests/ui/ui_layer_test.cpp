// The Win32 layer: dialog dispatch and its exception
// boundary, colour reflection to CStaticEx, derived fonts, solid dialog
// backgrounds, message boxes, the string table and per-user profile values.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <vector>

#include "dialogs/colour_static.h"
#include "resources/resource.h"
#include "tests/support/trace_capture.h"
#include "tests/support/win/message_box_observer.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_layout.h"
#include "ui/dialog_template.h"
#include "ui/gdi.h"
#include "ui/handles.h"
#include "ui/message_box.h"
#include "ui/profile.h"
#include "ui/strings.h"

namespace {

using ln48r::test::MessageBoxObserver;
using ln48r::test::ObservedBox;

TEST(StringTable, HoldsTheTextsExactly) {
  struct Case {
    UINT id;
    const wchar_t* text;
  };
  const Case cases[] = {
      {IDS_PAGE_NETWORK, L"ネットワーク設定"},
      {IDS_SEARCHING, L"LN48R の検索中   "},
      {IDS_KEEPALIVE_NOTE, L"指定の時間データ転送がなければ \"keep -alive\"パケットが送信されます。"},
      {IDS_RESET_DONE, L"初期化（ファクトリーリセット）を行いました。\n［LN48Rの検索］を行ってください。"},
      {IDS_SELECTED_NO, L"選択 No. %u"},
  };
  // The whole text is compared, so the trailing blanks of the search text and the line break in
  // the reset text count too.
  for (const Case& c : cases) EXPECT_EQ(ui::LoadResString(c.id), c.text) << c.id;
  // An id without a string reads as empty text, not as an error.
  EXPECT_EQ(ui::LoadResString(999), L"");
}

// A type without an icon gets one from its buttons: MB_OK the exclamation mark, MB_YESNO the
// question mark. An icon given by the caller stands, as the last two cases show.
TEST(MessageBoxHelper, CaptionAndDefaultIcons) {
  struct Case {
    UINT type;
    int answer;
    UINT icon;
    std::vector<int> buttons;
  };
  const Case cases[] = {
      {MB_OK, IDOK, MB_ICONEXCLAMATION, {IDOK}},
      {MB_YESNO, IDNO, MB_ICONQUESTION, {IDYES, IDNO}},
      {MB_OK | MB_ICONASTERISK, IDOK, MB_ICONASTERISK, {IDOK}},
      {MB_YESNO | MB_ICONEXCLAMATION, IDYES, MB_ICONEXCLAMATION, {IDYES, IDNO}},
  };
  for (const Case& c : cases) {
    // Has to exist before the box opens, because ShowMessage returns only once the box is
    // answered. A new observer for each case lets the count below be exactly one.
    MessageBoxObserver observer(c.answer);
    EXPECT_EQ(ui::ShowMessage(L"text\nline", c.type), c.answer);
    ASSERT_EQ(observer.boxes().size(), 1u);
    const ObservedBox& box = observer.boxes()[0];
    // The caller passes no caption; the box takes the same program name that ProfileKeyPath puts
    // into the registry path.
    EXPECT_EQ(box.caption, L"ui_layer_test");
    EXPECT_EQ(box.text, L"text\nline");
    EXPECT_EQ(box.icon, c.icon) << c.type;
    EXPECT_EQ(box.buttons, c.buttons) << c.type;
  }
}

TEST(Profile, ValuesUnderTheProgramKey) {
  ui::SetRegistryRoot(L"");
  EXPECT_EQ(ui::ProfileGetInt(L"Value", 5), 5);
  EXPECT_FALSE(ui::ProfileSetInt(L"Value", 1));

  // A root of its own keeps the values of this test apart; the whole tree is deleted again at the
  // end.
  ui::SetRegistryRoot(L"LN48R Test Root");
  EXPECT_EQ(ui::ProfileKeyPath(), L"Software\\LN48R Test Root\\ui_layer_test\\Setting");
  EXPECT_EQ(ui::ProfileGetInt(L"PinMonitor", 0), 0);
  // A negative number shows that the sign survives being stored and read back.
  ASSERT_TRUE(ui::ProfileSetInt(L"PinMonitor", -1));
  EXPECT_EQ(ui::ProfileGetInt(L"PinMonitor", 0), -1);
  // The blanks at both ends must come back too, so nothing on the way may trim the text.
  ASSERT_TRUE(ui::ProfileSetString(L"SavePassword", L"  pw  "));
  EXPECT_EQ(ui::ProfileGetString(L"SavePassword"), L"  pw  ");
  EXPECT_EQ(ui::ProfileGetInt(L"SavePassword", 3), 3);  // not an integer value
  EXPECT_TRUE(ui::ProfileDeleteValue(L"SavePassword"));
  EXPECT_EQ(ui::ProfileGetString(L"SavePassword", L"gone"), L"gone");
  // The value is already gone here: deleting a missing value counts as success.
  EXPECT_TRUE(ui::ProfileDeleteValue(L"SavePassword"));
  ::RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\LN48R Test Root");
  ui::SetRegistryRoot(L"");
}

// A modeless page template with colour statics; the parent may answer the
// colouring itself.
class ColourHost : public ui::Dialog {
public:
  ColourHost() : ui::Dialog(IDD_SERIAL) {}
  CStaticEx label;
  HBRUSH parentBrush = nullptr;  // set: the parent answers with this brush

protected:
  BOOL OnInitDialog() override {
    // The control exists only once the dialog has been created, so this is the earliest place to
    // attach the label.
    label.Attach(hwnd(), IDC_SER_TIME_RANGE);
    return TRUE;
  }
  // Runs after the label has coloured the DC. With parentBrush set, only the brush and the
  // background mode are replaced, and the label's text colour stays; otherwise the base class
  // decides.
  HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control, HBRUSH brush) override {
    if (parentBrush && msg == WM_CTLCOLORSTATIC) {
      ::SetBkMode(dc, TRANSPARENT);
      return parentBrush;
    }
    return ui::Dialog::OnCtlColor(msg, dc, control, brush);
  }
};

// Holds a dialog page in a hidden parent window, plus a memory DC that stands in for the one a
// control would paint with. Members are destroyed in reverse order, so host_ goes before parent_,
// the window its page lives in.
class ColourStaticTest : public ::testing::Test {
protected:
  void SetUp() override {
    ui::InitCommonControlsForProgram();
    parent_.Reset(::CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 400, 400, nullptr, nullptr, nullptr, nullptr));
    ASSERT_NE(host_.CreateModeless(parent_.get()), nullptr);
    dcOwner_.Reset(::CreateCompatibleDC(nullptr));
    dc_ = dcOwner_.get();
  }
  // Sends the dialog the question a static asks before it paints. The call is synchronous, so the
  // brush is the return value and the colours can be read from dc_ straight afterwards, without
  // painting anything.
  HBRUSH Colour(int id) {
    return reinterpret_cast<HBRUSH>(::SendMessageW(host_.hwnd(), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc_),
                                                   reinterpret_cast<LPARAM>(host_.Item(id))));
  }
  ui::OwnedWindow parent_;  // the page template makes a child window
  ColourHost host_;
  ui::MemoryDc dcOwner_;
  HDC dc_ = nullptr;
};

TEST_F(ColourStaticTest, UnsetLooksLikeAPlainStatic) {
  const HBRUSH brush = Colour(IDC_SER_TIME_RANGE);
  EXPECT_EQ(brush, host_.label.BackgroundBrush());
  EXPECT_EQ(::GetTextColor(dc_), RGB(0, 0, 0));
  EXPECT_EQ(::GetBkColor(dc_), ::GetSysColor(COLOR_BTNFACE));
  LOGBRUSH lb{};
  // Reads the description behind the brush handle, so the colour itself is checked and not only
  // which handle came back.
  ASSERT_NE(::GetObjectW(brush, sizeof lb, &lb), 0);
  EXPECT_EQ(lb.lbColor, ::GetSysColor(COLOR_BTNFACE));
  // A static that did not ask for reflection gets the default colouring.
  EXPECT_NE(Colour(IDC_SER_SIZE_RANGE), host_.label.BackgroundBrush());
}

TEST_F(ColourStaticTest, NewBackColourMakesANewBrushAndDeletesTheOld) {
  // The text colour is set before the first call and must still apply after the background has
  // changed: the two are independent.
  host_.label.textColor = RGB(0xA7, 0x00, 0x2F);
  const HBRUSH first = Colour(IDC_SER_TIME_RANGE);
  host_.label.backColor = RGB(10, 20, 30);
  const HBRUSH second = Colour(IDC_SER_TIME_RANGE);
  // GetObjectType returns 0 for a handle that no longer names a GDI object, which is how the test
  // sees the release without using the old brush.
  EXPECT_EQ(::GetObjectType(first), 0u);  // deleted
  EXPECT_EQ(host_.label.BrushColor(), RGB(10, 20, 30));
  LOGBRUSH lb{};
  ASSERT_NE(::GetObjectW(second, sizeof lb, &lb), 0);
  EXPECT_EQ(lb.lbColor, RGB(10, 20, 30));
  EXPECT_EQ(::GetTextColor(dc_), RGB(0xA7, 0x00, 0x2F));
  EXPECT_EQ(Colour(IDC_SER_TIME_RANGE), second);  // same colour: brush kept
}

TEST_F(ColourStaticTest, ParentAdjustsTheAnswerAfterTheControl) {
  // The host keeps just the raw handle in parentBrush, so this owner has to live until the last
  // call to Colour.
  ui::Brush own = ui::MakeSolidBrush(RGB(104, 120, 92));
  host_.parentBrush = own.get();
  host_.label.textColor = RGB(223, 216, 242);
  EXPECT_EQ(Colour(IDC_SER_TIME_RANGE), own.get());
  EXPECT_EQ(::GetTextColor(dc_), RGB(223, 216, 242));  // the control's colour stands
  EXPECT_EQ(::GetBkMode(dc_), TRANSPARENT);
}

TEST_F(ColourStaticTest, ControlOwnsItsFont) {
  // Starts from the dialog's own font, so just the height and the weight differ from it.
  LOGFONTW desc = ui::WindowFontDesc(host_.hwnd());
  desc.lfHeight = ui::PointsToHeight(12.5, ui::WindowDpi(host_.hwnd()));
  desc.lfWeight = 600;
  // Hands the font over to the label, which from then on is responsible for deleting it.
  host_.label.SetFont(ui::MakeFont(desc));
  // Remembered before the second SetFont, since afterwards the label gives out the new handle
  // only.
  const HFONT font = host_.label.Font();
  EXPECT_EQ(reinterpret_cast<HFONT>(::SendMessageW(host_.label.hwnd(), WM_GETFONT, 0, 0)), font);
  // The description is the same but the font is a new object, so the label has to let go of the
  // first one.
  host_.label.SetFont(ui::MakeFont(desc));
  EXPECT_EQ(::GetObjectType(font), 0u);  // the first font was released
}

// A subclass installed after the colour static's own: it sees WM_NCDESTROY
// first and looks at the control's link once the rest has handled it.
struct DestroyWatch {
  bool seen = false;
  ui::ColorReflectTarget* linkAfter = nullptr;
};

LRESULT CALLBACK WatchDestroy(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR data) {
  if (msg != WM_NCDESTROY) return ::DefSubclassProc(hwnd, msg, wp, lp);
  // Calls the rest of the chain first: the label's own subclass procedure must have dealt with the
  // message before the link is looked up. WM_NCDESTROY is the last message a window gets, so the
  // handle can still be queried here.
  const LRESULT r = ::DefSubclassProc(hwnd, msg, wp, lp);
  auto* watch = reinterpret_cast<DestroyWatch*>(data);
  watch->seen = true;
  watch->linkAfter = ui::FindReflectTarget(hwnd);
  ::RemoveWindowSubclass(hwnd, &WatchDestroy, id);
  return r;
}

// The window goes while the label object lives on. The link from the handle to the object has to
// be gone by the end of WM_NCDESTROY, or a lookup would still find a target for a destroyed
// window.
TEST_F(ColourStaticTest, ControlDestroyedBeforeItsObjectTakesTheLinkWithIt) {
  const HWND control = host_.label.hwnd();
  ASSERT_EQ(ui::FindReflectTarget(control), &host_.label);
  DestroyWatch watch;
  // The subclass installed last is called first, which puts WatchDestroy in front of the label's
  // procedure. The watch lives on the stack, which is enough because DestroyWindow below returns
  // only after the messages are handled.
  ASSERT_TRUE(::SetWindowSubclass(control, &WatchDestroy, 1, reinterpret_cast<DWORD_PTR>(&watch)));
  ::DestroyWindow(control);
  EXPECT_TRUE(watch.seen);
  EXPECT_EQ(watch.linkAfter, nullptr);
}

// A modal dialog ends through its OnCancel handler.
class ClosingDialog : public ui::Dialog {
public:
  ClosingDialog() : ui::Dialog(IDD_PASSWORD) {}
  bool initialised = false;

protected:
  // Cancel is posted, not sent, so it waits in the queue until the modal loop runs and the dialog
  // has finished starting. Without it DoModal would wait for a user.
  BOOL OnInitDialog() override {
    initialised = true;
    ::PostMessageW(hwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return TRUE;
  }
};

TEST(DialogBase, ModalDialogDispatchesToItsObject) {
  ui::InitCommonControlsForProgram();
  ClosingDialog dialog;
  EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
  EXPECT_TRUE(dialog.initialised);
  // After the end the object no longer holds the handle of the destroyed window.
  EXPECT_EQ(dialog.hwnd(), nullptr);
}

// Records the clicks and timers the base hands to its handlers.
class RecordingDialog : public ui::Dialog {
public:
  RecordingDialog() : ui::Dialog(IDD_PASSWORD) {}
  std::vector<int> clicks;
  std::vector<UINT_PTR> timers;
  int oks = 0;

protected:
  bool OnButtonClicked(int id) override {
    clicks.push_back(id);
    return true;
  }
  bool OnTimer(UINT_PTR id) override {
    timers.push_back(id);
    return true;
  }
  // Counts and does not end the dialog, so the window is still there for the messages the test
  // sends after OK.
  void OnOK() override { ++oks; }
};

TEST(DialogBase, ClicksAndTimersReachTheirHandlers) {
  ui::InitCommonControlsForProgram();
  RecordingDialog dialog;
  const HWND window = dialog.CreateModeless(nullptr);
  ASSERT_NE(window, nullptr);
  // Builds the WM_COMMAND a control would send: id in the low word, notification code in the high
  // word, control handle in lParam. As it is sent and not posted, the handler has run on return
  // and no message loop is needed.
  const auto notify = [&](int id, int code) {
    ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(dialog.Item(id)));
  };
  notify(IDC_PASSWORD_SHOW, BN_CLICKED);
  notify(IDOK, BN_CLICKED);                // OnOK, not the click handler
  notify(IDC_PASSWORD_DELETE, BN_SETFOCUS);  // another notification is no click
  ::SendMessageW(window, WM_TIMER, 41, 0);
  EXPECT_EQ(dialog.clicks, std::vector<int>{IDC_PASSWORD_SHOW});
  EXPECT_EQ(dialog.oks, 1);
  EXPECT_EQ(dialog.timers, std::vector<UINT_PTR>{41});
}

TEST(DerivedFont, ChangesOnlyWhatTheLookSays) {
  ui::InitCommonControlsForProgram();
  RecordingDialog dialog;
  ASSERT_NE(dialog.CreateModeless(nullptr), nullptr);
  const LOGFONTW base = ui::WindowFontDesc(dialog.hwnd());
  // The upper four bits hold the font family, the lower ones the pitch. With 0x22 (swiss, variable
  // pitch) the mask leaves 0x20, and adding FIXED_PITCH gives 0x21.
  const BYTE family = base.lfPitchAndFamily & 0xF0;
  // The first look keeps the window's face and family but asks for fixed pitch, the second
  // replaces face, family and pitch, and the third keeps all of these and sets a width of its own.
  const struct {
    ui::FontLook look;
    const wchar_t* face;
    BYTE pitchAndFamily;
  } cases[] = {
      {{11, 600}, base.lfFaceName, static_cast<BYTE>(family | FIXED_PITCH)},
      {{10, 400, L"Consolas", ui::FontPitch::FixedModern}, L"Consolas", FIXED_PITCH | FF_MODERN},
      {{10.5, 600, nullptr, ui::FontPitch::Window, 8}, base.lfFaceName, base.lfPitchAndFamily},
  };
  for (const auto& c : cases) {
    for (UINT dpi : {96u, 144u, 192u}) {
      SCOPED_TRACE(testing::Message() << c.look.points << " pt at " << dpi << " dpi");
      // The DPI is passed in and not taken from the window, so one dialog serves for all three
      // scales.
      const ui::Font font = ui::DerivedFont(dialog.hwnd(), c.look, dpi);
      LOGFONTW got{};
      ASSERT_NE(::GetObjectW(font.get(), sizeof got, &got), 0);
      EXPECT_EQ(got.lfHeight, ui::PointsToHeight(c.look.points, dpi));
      // The width is given for 96 dpi and scaled like other lengths: 8 becomes 12 at 144 dpi.
      EXPECT_EQ(got.lfWidth, ui::ScaleToDpi(c.look.width, dpi));
      EXPECT_EQ(got.lfWeight, c.look.weight);
      // The character set is DEFAULT_CHARSET whatever the window's font says, whereas italic and
      // quality below are taken over from it.
      EXPECT_EQ(got.lfCharSet, DEFAULT_CHARSET);
      EXPECT_EQ(got.lfPitchAndFamily, c.pitchAndFamily);
      EXPECT_STREQ(got.lfFaceName, c.face);
      EXPECT_EQ(got.lfItalic, base.lfItalic);
      EXPECT_EQ(got.lfQuality, base.lfQuality);
    }
  }
}

TEST(DisplayScale, LengthsAndFontHeightsFollowTheDpi) {
  // Lengths scale by dpi / 96 and round to nearest: 65 at 144 dpi is 97.5 and gives 98. Heights
  // are points * dpi / 72, also rounded, and negative because GDI takes a negative height as the
  // character height without internal leading: 10 pt at 192 dpi is 26.67 and gives -27.
  const struct {
    UINT dpi;
    int padding18, padding65, width8;
    LONG height10, height10_5;
  } cases[] = {
      {96, 18, 65, 8, -13, -14},  // 100 %: the 96-dpi figures themselves
      {144, 27, 98, 12, -20, -21},
      {192, 36, 130, 16, -27, -28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    EXPECT_EQ(ui::ScaleToDpi(18, c.dpi), c.padding18);
    EXPECT_EQ(ui::ScaleToDpi(65, c.dpi), c.padding65);
    EXPECT_EQ(ui::ScaleToDpi(8, c.dpi), c.width8);
    EXPECT_EQ(ui::PointsToHeight(10, c.dpi), c.height10);
    EXPECT_EQ(ui::PointsToHeight(10.5, c.dpi), c.height10_5);
  }
}

TEST(SolidBackground, PaintsTheDialogAndUnderTheStaticTextsOnly) {
  ui::SolidBackground background;
  background.SetColor(RGB(64, 64, 64));
  const ui::MemoryDc memoryDc(::CreateCompatibleDC(nullptr));
  const HDC dc = memoryDc.get();
  // Plays the brush chosen so far. It must come back unchanged for a message the background
  // doesn't answer.
  const HBRUSH other = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
  const HBRUSH own = background.OnCtlColor(WM_CTLCOLORDLG, dc, other);
  LOGBRUSH lb{};
  ASSERT_NE(::GetObjectW(own, sizeof lb, &lb), 0);
  EXPECT_EQ(lb.lbColor, RGB(64, 64, 64));
  EXPECT_EQ(::GetBkMode(dc), OPAQUE);  // the dialog's own face needs no mode

  // The same brush as for the dialog, so a text lies on its background without a visible edge;
  // transparent mode keeps the text from filling its own box.
  EXPECT_EQ(background.OnCtlColor(WM_CTLCOLORSTATIC, dc, other), own);
  EXPECT_EQ(::GetBkMode(dc), TRANSPARENT);
  ::SetBkMode(dc, OPAQUE);
  // Edit fields keep their brush. The mode was put back to OPAQUE just before, so a change made by
  // this call would show in the next check.
  EXPECT_EQ(background.OnCtlColor(WM_CTLCOLOREDIT, dc, other), other);
  EXPECT_EQ(::GetBkMode(dc), OPAQUE);
}

// A dialog whose OK handler throws; it clicks OK itself once it is running
// when `clickAtStart` is set.
class ThrowingDialog : public ui::Dialog {
public:
  ThrowingDialog(std::function<void()> thrower, bool clickAtStart)
      : ui::Dialog(IDD_PASSWORD), thrower_(std::move(thrower)), clickAtStart_(clickAtStart) {}

protected:
  // The click is posted so that the exception comes out of a message handled by the running
  // dialog, not out of its creation.
  BOOL OnInitDialog() override {
    if (clickAtStart_) ::PostMessageW(hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    return TRUE;
  }
  void OnOK() override { thrower_(); }

private:
  std::function<void()> thrower_;
  bool clickAtStart_;
};

// Two kinds of exception are thrown, one derived from std::exception and an int that only a
// catch-all can take. Neither may travel on through the system's window code that called the
// dialog procedure.
TEST(DialogBase, HandlerExceptionEndsTheDialogNotTheProcess) {
  ui::InitCommonControlsForProgram();
  const struct {
    const char* name;
    std::function<void()> thrower;
    const wchar_t* traced;
  } cases[] = {{"allocation", [] { throw std::bad_alloc(); }, L"std::bad_alloc"},
               {"not a std::exception", [] { throw 7; }, L"unknown exception"}};
  const TraceCapture trace;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared once per case, so the count is 1 after the modal dialog and 2 after the modeless
    // one.
    TraceCapture::Clear();
    ThrowingDialog modal(c.thrower, true);
    // -1 tells the caller that the dialog failed; it can't be mistaken for a button such as IDOK
    // or IDCANCEL.
    EXPECT_EQ(modal.DoModal(nullptr), -1);
    EXPECT_EQ(modal.hwnd(), nullptr);
    EXPECT_EQ(TraceCapture::Count({L"failed", c.traced}), 1);

    // A modeless one is destroyed.
    ThrowingDialog modeless(c.thrower, false);
    const HWND window = modeless.CreateModeless(nullptr);
    ASSERT_NE(window, nullptr);
    ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // SendMessageW has returned normally, so the exception stopped inside the dialog, and the
    // window is already destroyed at this point.
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(modeless.hwnd(), nullptr);
    EXPECT_EQ(TraceCapture::Count({L"failed", c.traced}), 2);
  }
}

}  // namespace

// A dialog can make some of its controls later, from a second template: they
// must be the ones the dialog manager makes from it (class, text, styles,
// place, font) and follow the dialog's own in tab order, also after the
// dialog's DPI changed (0: no change).
class AddedControls : public testing::TestWithParam<UINT> {};

TEST_P(AddedControls, AreTheDialogManagersOwn) {
  ui::InitCommonControlsForProgram();
  const ui::OwnedWindow parentWindow(
      ::CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 600, 600, nullptr, nullptr, nullptr, nullptr));
  const HWND parent = parentWindow.get();
  ui::Dialog page(IDD_NETWORK);
  ui::Dialog reference(IDD_NETWORK_HIDDEN);  // the same template, made by the dialog manager
  ASSERT_NE(page.CreateModeless(parent), nullptr);
  ASSERT_NE(reference.CreateModeless(parent), nullptr);
  // Both dialogs change before the controls are added: the page has to make them for the new DPI
  // at once, while the reference rescales controls it already has.
  if (GetParam() != 0) {
    page.ChangeDpi(GetParam());
    reference.ChangeDpi(GetParam());
  }
  // Must be taken before the controls are added. Sibling order is tab order, so the new ones are
  // expected directly behind this window.
  const HWND lastOwn = ::GetWindow(::GetWindow(page.hwnd(), GW_CHILD), GW_HWNDLAST);
  ASSERT_TRUE(page.AddTemplateControls(IDD_NETWORK_HIDDEN));

  auto text = [](HWND w) {
    wchar_t buffer[128] = {};
    ::GetWindowTextW(w, buffer, 128);
    return std::wstring(buffer);
  };
  auto className = [](HWND w) {
    wchar_t buffer[64] = {};
    ::GetClassNameW(w, buffer, 64);
    return std::wstring(buffer);
  };
  auto fontDesc = [](HWND w) {
    LOGFONTW desc{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(w, WM_GETFONT, 0, 0)), sizeof desc, &desc);
    return desc;
  };
  int compared = 0;
  HWND made = ::GetWindow(lastOwn, GW_HWNDNEXT);
  // Walks both sibling chains in step, so a control that is missing, extra or out of order shows
  // up as a different id.
  for (HWND want = ::GetWindow(reference.hwnd(), GW_CHILD); want; want = ::GetWindow(want, GW_HWNDNEXT)) {
    ASSERT_NE(made, nullptr) << "control " << ::GetDlgCtrlID(want) << " missing";
    const int id = ::GetDlgCtrlID(want);
    EXPECT_EQ(::GetDlgCtrlID(made), id);
    EXPECT_EQ(className(made), className(want)) << id;
    EXPECT_EQ(text(made), text(want)) << id;
    EXPECT_EQ(::GetWindowLongW(made, GWL_STYLE), ::GetWindowLongW(want, GWL_STYLE)) << id;
    EXPECT_EQ(::GetWindowLongW(made, GWL_EXSTYLE), ::GetWindowLongW(want, GWL_EXSTYLE)) << id;
    const RECT got = ui::PlaceInParent(made), expected = ui::PlaceInParent(want);
    EXPECT_TRUE(::EqualRect(&got, &expected)) << id;
    // Compares what the fonts describe, since two dialogs may use different handles for equal
    // fonts.
    const LOGFONTW gotFont = fontDesc(made), expectedFont = fontDesc(want);
    EXPECT_EQ(gotFont.lfHeight, expectedFont.lfHeight) << id;
    EXPECT_STREQ(gotFont.lfFaceName, expectedFont.lfFaceName) << id;
    made = ::GetWindow(made, GW_HWNDNEXT);
    ++compared;
  }
  EXPECT_EQ(made, nullptr);  // nothing more was made
  // Keeps the test from passing on a reference without children, where the loop would compare
  // nothing.
  EXPECT_EQ(compared, 8);
  EXPECT_FALSE(page.AddTemplateControls(0x7FFF));  // no such template
}

// 0 leaves the dialogs at the DPI they were created with; 144 and 192 are 150 % and 200 %.
INSTANTIATE_TEST_SUITE_P(DialogBase, AddedControls, testing::Values(0u, 144u, 192u));

TEST(DialogTemplate, AShortenedTemplateReadsAsNone) {
  const HMODULE module = ui::Dialog::ResourceModule();
  const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(IDD_NETWORK_HIDDEN), RT_DIALOG);
  ASSERT_NE(found, nullptr);
  // The pointer leads into the loaded module itself, so there is nothing to free, and it stays
  // valid while the module is loaded.
  const auto* bytes = static_cast<const BYTE*>(::LockResource(::LoadResource(module, found)));
  const size_t size = ::SizeofResource(module, found);
  const auto whole = ui::ReadDialogTemplate(bytes, size);
  ASSERT_TRUE(whole.has_value());
  ASSERT_EQ(whole->size(), 8u);
  EXPECT_EQ(whole->front().id, static_cast<DWORD>(IDC_NET_UDP_MODE));
  // Window class names don't depend on case, so neither does the comparison.
  EXPECT_EQ(::lstrcmpiW(whole->front().className.c_str(), L"Button"), 0);
  EXPECT_EQ(::lstrcmpiW(whole->back().className.c_str(), L"Edit"), 0);
  // Every cut through the header or a control is refused, never read past.
  for (size_t cut = 0; cut + 8 < size; cut += 2) {
    // The copy holds exactly `cut` bytes, so a reader that goes too far leaves the buffer instead
    // of finding the rest of the resource. Cuts go up in steps of 2, the size of a template word.
    const std::vector<BYTE> part(bytes, bytes + cut);
    EXPECT_FALSE(ui::ReadDialogTemplate(part.data(), part.size()).has_value()) << cut;
  }
}
