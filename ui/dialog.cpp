/*
 * Drives a dialog window from creation to destruction. WM_INITDIALOG brings the object's pointer
 * to the shared procedure, which stores it on the window and finds the object there for later
 * messages. The layout is opened before OnInitDialog runs, so handlers work with controls already
 * in their scaled places. Colouring messages first go to the object linked to the control through
 * a window property, then to the dialog. WM_NCDESTROY cuts the tie between window and object.
 */
#include "ui/dialog.h"

#include <commctrl.h>

#include <exception>

#include "diagnostics/debug_trace.h"
#include "ui/controls.h"
#include "ui/dialog_template.h"
#include "ui/gdi.h"

namespace ui {

namespace {

constexpr wchar_t kReflectProp[] = L"ln48r.ui.reflect";

// Subclass of a reflecting control (id = its object): a control destroyed
// before its object takes the link with it, as a window must shed its
// properties before it is gone.
LRESULT CALLBACK ReflectingControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR) {
  if (msg == WM_NCDESTROY) {
    // Another object may have attached to this control later and replaced the property, so only a
    // link that is still this one's is removed.
    if (::GetPropW(hwnd, kReflectProp) == reinterpret_cast<HANDLE>(id)) ::RemovePropW(hwnd, kReflectProp);
    ::RemoveWindowSubclass(hwnd, &ReflectingControlProc, id);
  }
  return ::DefSubclassProc(hwnd, msg, wp, lp);
}

}  // namespace

Dialog::~Dialog() {
  // A modal window is gone before DoModal returns, so only a modeless one is destroyed here. With
  // the pointer cleared first, OnDestroy does not run on this path.
  if (hwnd_ && !modal_) {
    // The procedure must not reach this half-destroyed object any more.
    ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd_);
  }
}

HINSTANCE Dialog::ResourceModule() { return ::GetModuleHandleW(nullptr); }

INT_PTR Dialog::DoModal(HWND owner) {
  // Set before the window exists, because OnInitDialog may already call EndDialog, which checks
  // it.
  modal_ = true;
  const INT_PTR r = ::DialogBoxParamW(ResourceModule(), MAKEINTRESOURCEW(templateId_), owner,
                                      &Dialog::DialogProc, reinterpret_cast<LPARAM>(this));
  modal_ = false;
  return r;
}

HWND Dialog::CreateModeless(HWND parent) {
  modal_ = false;
  return ::CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(templateId_), parent,
                              &Dialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

bool Dialog::AddTemplateControls(UINT templateId) {
  const HINSTANCE module = ResourceModule();
  const HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(templateId), RT_DIALOG);
  const HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
  const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
  // The creation data of the controls points into the resource, which stays in memory as long as
  // its module is loaded.
  const auto controls = bytes ? ReadDialogTemplate(bytes, ::SizeofResource(module, found)) : std::nullopt;
  if (!hwnd_ || !controls) return false;
  const HFONT font = reinterpret_cast<HFONT>(::SendMessageW(hwnd_, WM_GETFONT, 0, 0));
  for (const TemplateControl& c : *controls) {
    // Place and size each in pixels, as the dialog manager converts them (a
    // right edge converted on its own may land a pixel off).
    RECT place{c.x, c.y, c.cx, c.cy};
    ::MapDialogRect(hwnd_, &place);
    DWORD style = c.style | WS_CHILD;
    DWORD exStyle = c.exStyle | WS_EX_NOPARENTNOTIFY;
    // As the dialog manager makes a template's controls: a border is drawn
    // sunken.
    if (style & WS_BORDER) {
      style &= ~WS_BORDER;
      exStyle |= WS_EX_CLIENTEDGE;
    }
    const HWND control = ::CreateWindowExW(exStyle, c.className.c_str(), c.text.c_str(), style, place.left, place.top,
                                           place.right, place.bottom, hwnd_,
                                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(c.id)), module,
                                           const_cast<void*>(c.creationData));
    if (!control) return false;
    if (font) SetWindowFont(control, font, false);
    // Comes after the font is set: PlaceAdded reads the place the control has now and, after a DPI
    // change, gives it the rescaled font, which the opening font would otherwise replace.
    layout_.PlaceAdded(control);
  }
  return true;
}

void Dialog::EnableItem(int id, bool on) const { Window(hwnd_, id).Enable(on); }
bool Dialog::IsItemEnabled(int id) const { return Window(hwnd_, id).IsEnabled(); }
void Dialog::ShowItem(int id, bool on) const { Window(hwnd_, id).Show(on); }
void Dialog::SetItemText(int id, const std::wstring& text) const { Window(hwnd_, id).SetText(text); }
std::wstring Dialog::ItemText(int id) const { return Window(hwnd_, id).Text(); }

void Dialog::EndDialog(INT_PTR result) {
  // Does nothing for a modeless dialog, so the default OnOK and OnCancel leave a tab page open.
  if (hwnd_ && modal_) ::EndDialog(hwnd_, result);
}

INT_PTR CALLBACK Dialog::DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Dialog* self = nullptr;
  if (msg == WM_INITDIALOG) {
    self = reinterpret_cast<Dialog*>(lp);
    self->hwnd_ = hwnd;
    self->dpi_ = WindowDpi(hwnd);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  } else {
    self = reinterpret_cast<Dialog*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  // Messages such as WM_SETFONT arrive before WM_INITDIALOG has stored the pointer; FALSE leaves
  // them to the default handling.
  if (!self) return FALSE;
  // No exception may unwind through the system's frames above us: a failed
  // handler (an allocation, say) ends its dialog here instead.
  INT_PTR r = FALSE;
  try {
    if (msg == WM_INITDIALOG) self->layout_.Open(hwnd, self->dpi_);
    r = self->OnMessage(msg, wp, lp);
  } catch (const std::exception& e) {
    self->EndAfterFailure(msg, e.what());
  } catch (...) {
    self->EndAfterFailure(msg, "unknown exception");
  }
  // Runs after the handler, which may still need hwnd_, and even if that handler threw. The object
  // can then open a new window.
  if (msg == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    self->layout_.Forget();
  }
  return r;
}

void Dialog::EndAfterFailure(UINT msg, const char* what) {
  DebugTrace(L"ui::Dialog: handler of message 0x%04X failed (%S); the dialog ends\n", msg, what);
  // A window on its way out is ending already.
  if (msg == WM_DESTROY || msg == WM_NCDESTROY) return;
  // -1 is also what DialogBoxParamW returns on failure, so callers test one value. DestroyWindow
  // sends WM_DESTROY and WM_NCDESTROY through DialogProc before it returns, so hwnd_ is null
  // afterwards.
  if (modal_) {
    ::EndDialog(hwnd_, -1);
  } else {
    ::DestroyWindow(hwnd_);
  }
}

bool Dialog::OnCommand(int id, int code, HWND control) {
  (void)control;
  if (id == IDOK) {
    OnOK();
    return true;
  }
  if (id == IDCANCEL) {
    OnCancel();
    return true;
  }
  // BN_CLICKED is 0, the code a menu command carries too, so menu ids also reach OnButtonClicked;
  // an accelerator's code is 1 and does not.
  return code == BN_CLICKED && OnButtonClicked(id);
}

INT_PTR Dialog::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
  case WM_INITDIALOG:
    return OnInitDialog();
  case WM_COMMAND:
    return OnCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp)) ? TRUE : FALSE;
  case WM_NOTIFY: {
    LRESULT result = 0;
    // The procedure's own return value only says whether the message was handled; the answer for
    // the control has to go through DWLP_MSGRESULT.
    if (!OnNotify(*reinterpret_cast<const NMHDR*>(lp), result)) return FALSE;
    ::SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
    return TRUE;
  }
  case WM_CTLCOLORSTATIC:
  case WM_CTLCOLORBTN:
  case WM_CTLCOLOREDIT:
  case WM_CTLCOLORLISTBOX:
  case WM_CTLCOLORSCROLLBAR:
  case WM_CTLCOLORDLG: {
    const HDC dc = reinterpret_cast<HDC>(wp);
    const HWND control = reinterpret_cast<HWND>(lp);
    HBRUSH brush = nullptr;
    // For WM_CTLCOLORDLG the handle is the dialog itself, not a control. The brush is returned
    // directly, as the system takes it from the return value for these messages.
    if (msg != WM_CTLCOLORDLG) {
      if (ColorReflectTarget* target = FindReflectTarget(control)) brush = target->OnReflectedCtlColor(dc);
    }
    return reinterpret_cast<INT_PTR>(OnCtlColor(msg, dc, control, brush));
  }
  case WM_TIMER:
    return OnTimer(wp) ? TRUE : FALSE;
  case WM_DPICHANGED: {
    // Controls and fonts are rescaled first, so the resize below finds them at the new DPI.
    // OnDpiChanged therefore runs while the window still has its old size.
    ChangeDpi(HIWORD(wp));  // the same for x and y
    const RECT& r = *reinterpret_cast<const RECT*>(lp);
    ::SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
  }
  case WM_DESTROY:
    OnDestroy();
    return FALSE;
  default:
    return FALSE;
  }
}

void Dialog::ChangeDpi(UINT dpi) {
  if (!hwnd_ || dpi == 0 || dpi == dpi_) return;
  // Rescale needs the old DPI, and OnDpiChanged reads the new one through Dpi(), so dpi_ changes
  // between the two.
  layout_.Rescale(hwnd_, dpi_, dpi);
  dpi_ = dpi;
  OnDpiChanged();
  ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// FindReflectTarget reads the property; the subclass is there only to remove it when the control
// dies first.
void ColorReflectTarget::AttachReflection(HWND control) {
  if (!control) return;
  ::SetPropW(control, kReflectProp, static_cast<HANDLE>(this));
  ::SetWindowSubclass(control, &ReflectingControlProc, reinterpret_cast<UINT_PTR>(this), 0);
}

void ColorReflectTarget::DetachReflection(HWND control) {
  if (!control || !::IsWindow(control)) return;
  ::RemoveWindowSubclass(control, &ReflectingControlProc, reinterpret_cast<UINT_PTR>(this));
  // Only this object's link: a gone control's handle may name another window.
  if (::GetPropW(control, kReflectProp) == static_cast<HANDLE>(this)) ::RemovePropW(control, kReflectProp);
}

ColorReflectTarget* FindReflectTarget(HWND control) {
  if (!control) return nullptr;
  return static_cast<ColorReflectTarget*>(::GetPropW(control, kReflectProp));
}

}  // namespace ui
