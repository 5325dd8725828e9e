// CMACAddrEdit: an edit control that holds a MAC address in the form
// "##:##:##:##:##:##". It takes typing, backspace, delete, cut and paste
// into its own hands (rules in mac_text.h) so that digits land only on
// digit positions, the colons stay in place and letters are upper case.
#pragma once

#include <windows.h>

#include <cstdint>

#include "dialogs/mac_text.h"

class CMACAddrEdit {
public:
  CMACAddrEdit() = default;
  ~CMACAddrEdit() { Detach(); }
  CMACAddrEdit(const CMACAddrEdit&) = delete;
  CMACAddrEdit& operator=(const CMACAddrEdit&) = delete;

  // Takes over an existing edit control (e.g. a dialog item).
  bool Attach(HWND edit);
  void Detach();
  HWND hwnd() const { return hwnd_; }

  // The six bytes of the field's text; always succeeds (missing or foreign
  // digits read as 0).
  bool GetMACAddress(std::uint8_t mac[6]) const;

private:
  static LRESULT CALLBACK SubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR self);
  LRESULT WindowProc(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT Default(UINT msg, WPARAM wp, LPARAM lp);

  mac_text::Field ReadField() const;
  void Apply(const mac_text::Field& field, const mac_text::Change& change);
  void OnPaste();
  void OnKeyDown(WPARAM key, LPARAM lp);

  HWND hwnd_ = nullptr;
  bool ctrlDown_ = false;
};
