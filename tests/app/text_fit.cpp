/*
 * Finds texts that are too big for the controls showing them. CutTexts walks a window's visible
 * descendants and hands each to a Finder, which picks a check by window class, measures the text
 * in the control's own font and compares it with the room left after margins. Each text that does
 * not fit becomes one entry in findings, with a readable message and the number of pixels missing;
 * other kinds of control are passed over.
 */
#include "tests/app/text_fit.h"

#include <commctrl.h>

#include <sstream>

#include "ui/controls.h"
#include "ui/dpi.h"
#include "ui/gdi.h"
#include "ui/handles.h"
#include "ui/strings.h"

namespace ln48r::test {

namespace {

// What each kind of control keeps of its width for itself, in 96-dpi
// pixels: a push button's edge on each side, a check box's or radio
// button's box and the gap after it, a group box's caption indent on each
// side, a header's and a list cell's margin on each side. A tab sizes
// itself to its text; its row must fit the control.
constexpr int kPushButtonMargin = 3;
constexpr int kCheckBoxSpace = 16;
constexpr int kGroupCaptionIndent = 8;
constexpr int kHeaderMargin = 6;
constexpr int kCellMargin = 6;

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

// The extent of `text` drawn in `window`'s font with `format`, wrapped at
// `wrapWidth` when the format says DT_WORDBREAK. The height leaves out the
// last line's descent: what a control clips there is below the letters.
SIZE Extent(HWND window, HFONT font, const std::wstring& text, UINT format, int wrapWidth = 0) {
  const ui::WindowDc windowDc = ui::GetWindowDc(window);
  const HDC dc = windowDc.get().dc;
  RECT rect{0, 0, wrapWidth, 0};
  TEXTMETRICW metrics{};
  {
    // A control that was never given a font answers WM_GETFONT with null and is measured in
    // DEFAULT_GUI_FONT. The inner block puts the old font back before the device context is
    // released.
    const ui::SelectScope select(dc, font ? font : ::GetStockObject(DEFAULT_GUI_FONT));
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_CALCRECT);
    ::GetTextMetricsW(dc, &metrics);
  }
  return {rect.right - rect.left, rect.bottom - rect.top - metrics.tmDescent};
}

HFONT FontOf(HWND window) { return reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)); }

class Finder {
public:
  Finder(const std::string& windowName, UINT dpi) : windowName_(windowName), dpi_(dpi) {}

  void Control(HWND control) {
    const std::wstring kind = ClassOf(control);
    if (::lstrcmpiW(kind.c_str(), WC_STATICW) == 0) Static(control);
    else if (::lstrcmpiW(kind.c_str(), WC_BUTTONW) == 0) Button(control);
    else if (::lstrcmpiW(kind.c_str(), WC_TABCONTROLW) == 0) Tabs(control);
    else if (::lstrcmpiW(kind.c_str(), WC_LISTVIEWW) == 0) Columns(control);
  }

  std::vector<CutText> findings;

private:
  // Turns the 96-dpi margins above into pixels at the window's dpi: at 192 dpi the push button
  // margin of 3 becomes 6, so such a button loses 12 px of its width.
  int Scale(int length) const { return ui::ScaleToDpi(length, dpi_); }

  // With `pixels` left at 0 the shortfall is width less room: a text 120 px wide in 100 px is 20
  // short. Wrapped texts pass their own figure, as their height may be what is lacking.
  void Report(HWND control, const std::wstring& text, int width, int room, const std::string& more = {},
              int pixels = 0) {
    std::ostringstream out;
    out << windowName_ << ": control " << ::GetDlgCtrlID(control) << " (" << ui::ToUtf8(ClassOf(control)) << ") cuts \""
        << ui::ToUtf8(text) << "\": " << width << " px wide in " << room << " px" << more;
    findings.push_back({::GetDlgCtrlID(control), out.str(), pixels ? pixels : width - room});
  }

  // A single-line text needs its width; a wrapping one its lines' height as
  // well, none of them wider than the room.
  void Fit(HWND control, const std::wstring& text, UINT format, bool wraps, int room, int height) {
    if (text.empty()) return;
    const HFONT font = FontOf(control);
    const SIZE single = Extent(control, font, text, format | DT_SINGLELINE);
    // A text with a line break goes on even if it is narrow, because DT_SINGLELINE measures it as
    // one line and says nothing of the height its lines need.
    if (single.cx <= room && text.find(L'\n') == std::wstring::npos) return;
    if (!wraps) {
      Report(control, text, single.cx, room);
      return;
    }
    const SIZE wrapped = Extent(control, font, text, format | DT_WORDBREAK, room);
    if (wrapped.cx <= room && wrapped.cy <= height) return;
    std::ostringstream lines;
    lines << " (wrapped: " << wrapped.cx << " px wide, " << wrapped.cy << " px high in " << height << " px)";
    // The larger of the two overruns counts. A text that wraps to 90 by 40 px in a room of 100 by
    // 30 gives max(-10, 10) = 10.
    Report(control, text, single.cx, room, lines.str(), std::max(wrapped.cx - room, wrapped.cy - height));
  }

  void Static(HWND control) {
    const LONG style = ::GetWindowLongW(control, GWL_STYLE);
    const LONG type = style & SS_TYPEMASK;
    // The remaining static types, such as icons, bitmaps and frames, are not measured as text.
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE) return;
    RECT client{};
    ::GetClientRect(control, &client);
    // Without SS_NOPREFIX an ampersand marks the access key and takes no width; with it the
    // ampersand is drawn, so the measurement has to count it.
    const UINT format = DT_EXPANDTABS | ((style & SS_NOPREFIX) ? DT_NOPREFIX : 0);
    const bool wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
    Fit(control, ui::Window(control).Text(), format, wraps, client.right, client.bottom);
  }

  void Button(HWND control) {
    const LONG style = ::GetWindowLongW(control, GWL_STYLE);
    RECT client{};
    ::GetClientRect(control, &client);
    int room = client.right;
    // For a control 75 px wide at 96 dpi, a push button leaves 75 - 6 = 69 px for text, a check
    // box or radio button 75 - 16 = 59, and a group box 75 - 16 = 59. Other button types are not
    // checked.
    switch (style & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON: room -= 2 * Scale(kPushButtonMargin); break;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: room -= Scale(kCheckBoxSpace); break;
    case BS_GROUPBOX: room -= 2 * Scale(kGroupCaptionIndent); break;
    default: return;
    }
    Fit(control, ui::Window(control).Text(), 0, (style & BS_MULTILINE) != 0, room, client.bottom);
  }

  void Tabs(HWND control) {
    RECT client{};
    ::GetClientRect(control, &client);
    const int count = static_cast<int>(::SendMessageW(control, TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      wchar_t buffer[128] = {};
      TCITEMW item{};
      item.mask = TCIF_TEXT;
      item.pszText = buffer;
      item.cchTextMax = 128;
      ::SendMessageW(control, TCM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
      RECT rect{};
      ::SendMessageW(control, TCM_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&rect));
      const int width = Extent(control, FontOf(control), buffer, DT_SINGLELINE).cx;
      const int room = rect.right - rect.left;
      // Two separate faults are looked for: a tab narrower than its text, and a tab that holds its
      // text but ends beyond the control. A tab ending at 320 in a client width of 300 is reported
      // as 20 px short.
      if (width > room) Report(control, buffer, width, room);
      else if (rect.right > client.right) Report(control, buffer, rect.right, client.right, " (the tab row)");
    }
  }

  void Columns(HWND control) {
    const ui::ListView list(control);
    const HWND header = list.Header();
    // A list without a header window counts as having no columns, so it yields no findings.
    const int columns = header ? static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    for (int c = 0; c < columns; ++c) {
      wchar_t buffer[128] = {};
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT;
      column.pszText = buffer;
      column.cchTextMax = 128;
      ::SendMessageW(control, LVM_GETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
      const int width = list.ColumnWidth(c);
      // Titles are measured in the header's font, while cells below use the list's own
      // StringWidth. A 50 px title needs 50 + 12 = 62 px at 96 dpi.
      const int title = Extent(header, FontOf(header), buffer, DT_SINGLELINE).cx + 2 * Scale(kHeaderMargin);
      if (title > width) Report(control, buffer, title, width);
      for (int row = 0; row < list.Count(); ++row) {
        const std::wstring text = list.ItemText(row, c);
        const int needed = list.StringWidth(text) + 2 * Scale(kCellMargin);
        if (needed > width) Report(control, text, needed, width);
      }
    }
  }

  std::string windowName_;
  UINT dpi_;
};

// IsWindowVisible is also false for a child of a hidden parent, so controls on a tab page that is
// not in front are skipped; a caller has to show each page and check again. Returning TRUE keeps
// the enumeration going.
BOOL CALLBACK VisitChild(HWND child, LPARAM finder) {
  if (::IsWindowVisible(child)) reinterpret_cast<Finder*>(finder)->Control(child);
  return TRUE;
}

}  // namespace

// `dpi` must be the one the window is laid out for, since the margins are scaled by it. The local
// Finder can be passed by pointer because EnumChildWindows returns only after the last visit.
std::vector<CutText> CutTexts(HWND window, const std::string& windowName, UINT dpi) {
  Finder finder(windowName, dpi);
  ::EnumChildWindows(window, &VisitChild, reinterpret_cast<LPARAM>(&finder));
  return finder.findings;
}

}  // namespace ln48r::test
