// Dialog base: one object per dialog window, built from a dialog template,
// modal (DoModal) or modeless (CreateModeless, e.g. a tab page). The shared
// dialog procedure finds the object through GWLP_USERDATA and hands every
// message to the virtual OnMessage, whose default splits the common ones
// into the virtual handlers below.
#pragma once

#include <windows.h>

#include <string>

#include "ui/dialog_layout.h"
#include "ui/dpi.h"

namespace ui {

class Dialog {
public:
  explicit Dialog(UINT templateId) : templateId_(templateId) {}
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Runs the dialog modally; returns the EndDialog result, or -1 when the
  // window could not be created or a handler failed with an exception.
  INT_PTR DoModal(HWND owner);
  // Creates the dialog as a modeless window (a child when the template says
  // WS_CHILD). Returns the window or nullptr. The object destroys the window
  // when it is destroyed itself.
  HWND CreateModeless(HWND parent);
  // Ends a modal dialog with the given result.
  void EndDialog(INT_PTR result);

  HWND hwnd() const { return hwnd_; }
  UINT templateId() const { return templateId_; }
  HWND Item(int id) const { return ::GetDlgItem(hwnd_, id); }

  // The dialog's items by id: the one set of enable/show/text helpers.
  void EnableItem(int id, bool on) const;
  bool IsItemEnabled(int id) const;
  void ShowItem(int id, bool on) const;
  void SetItemText(int id, const std::wstring& text) const;
  std::wstring ItemText(int id) const;

  // The DPI the dialog is laid out for: its window's when it opened, then
  // the one each DPI change brought.
  UINT Dpi() const { return dpi_; }
  // `length` pixels at 96 dpi, at the dialog's DPI.
  int Scale(int length) const { return ScaleToDpi(length, dpi_); }
  // Makes the controls of the dialog template `templateId`, a second
  // template of this window with the same font, as if they had ended its
  // own: the same places, font and tab order, at the dialog's DPI. A dialog
  // can so leave controls that start hidden until after its first frame.
  // False if the template cannot be read or a control not made (those
  // before it stay).
  bool AddTemplateControls(UINT templateId);
  // Lays the dialog out again for `dpi` (see DialogLayout), then calls
  // OnDpiChanged. WM_DPICHANGED calls it (and then takes the suggested
  // rectangle); a dialog calls it for the child dialogs it holds.
  void ChangeDpi(UINT dpi);

  // Module whose resources hold the templates, strings and icons (default:
  // the program file).
  static HINSTANCE ResourceModule();

protected:
  // Every message of the window. Return the dialog procedure's result:
  // nonzero when handled (or the brush of a colouring message). The default
  // dispatches to the handlers below and returns FALSE for the rest.
  virtual INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp);

  // WM_INITDIALOG; return TRUE to let the system set the focus.
  virtual BOOL OnInitDialog() { return TRUE; }
  // WM_COMMAND. The default ends a modal dialog on IDOK / IDCANCEL through
  // OnOK / OnCancel and hands any other click to OnButtonClicked. Return
  // true when handled.
  virtual bool OnCommand(int id, int code, HWND control);
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // BN_CLICKED of a control other than IDOK / IDCANCEL. Return true when
  // handled.
  virtual bool OnButtonClicked(int id) {
    (void)id;
    return false;
  }
  // WM_TIMER of a timer set without a procedure. Return true when handled.
  virtual bool OnTimer(UINT_PTR id) {
    (void)id;
    return false;
  }
  // WM_NOTIFY; the result goes to DWLP_MSGRESULT when handled.
  virtual bool OnNotify(const NMHDR& header, LRESULT& result) {
    (void)header; (void)result;
    return false;
  }
  // WM_CTLCOLOR*: `brush` is the answer of the child that asked for the
  // message to be reflected to it (nullptr when none did). Return the brush
  // to answer with, or nullptr for the default colouring.
  virtual HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control, HBRUSH brush) {
    (void)msg; (void)dc; (void)control;
    return brush;
  }
  // WM_DESTROY, before the window is gone.
  virtual void OnDestroy() {}
  // After ChangeDpi has laid the template out again: re-make at Dpi() the
  // fonts the dialog made itself, and whatever else it sized.
  virtual void OnDpiChanged() {}

private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  // A handler threw: trace it and end the dialog (a modal one with -1).
  void EndAfterFailure(UINT msg, const char* what);

  UINT templateId_;
  HWND hwnd_ = nullptr;
  bool modal_ = false;
  UINT dpi_ = kBaseDpi;
  DialogLayout layout_;
};

// Base of a child control object that wants the control colouring messages
// its parent dialog receives for it (reflection). The parent dialog asks it
// first; the dialog's own OnCtlColor may then change the answer.
class ColorReflectTarget {
public:
  virtual HBRUSH OnReflectedCtlColor(HDC dc) = 0;

protected:
  ~ColorReflectTarget() = default;
  // Registers / unregisters this object for the control window.
  void AttachReflection(HWND control);
  void DetachReflection(HWND control);
};

// The object registered for a control, or nullptr.
ColorReflectTarget* FindReflectTarget(HWND control);

}  // namespace ui
