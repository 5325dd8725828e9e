// Test helper: a small top-level window with a tab control that owns the
// three settings pages the way the main window does, and lets the network
// page reach the option page.
#pragma once

#include <windows.h>

#include "pages/network_page.h"
#include "pages/option_page.h"
#include "pages/serial_page.h"
#include "ui/handles.h"

namespace ln48r::test {

class PageHost : public PageOwner {
public:
  PageHost();

  DlgOption* OptionPage() override { return &option; }

  HWND hwnd() const { return window_.get(); }
  // Shows page 0 (network), 1 (serial) or 2 (option) and hides the others.
  void ShowPage(int index);
  // Sets g_ShowHiddenSettings and applies it on the three pages.
  void SetHiddenShown(bool shown);
  // What the main window does to show a unit: enable, then load, each page.
  void ShowUnit(DeviceEntry& entry);
  // Stores network, serial, option in turn; stops at the first refusal.
  bool StoreAll(DeviceEntry& entry, bool showMessages);

  DlgNetwork network{this};
  DlgSerial serial;
  DlgOption option;

private:
  ui::OwnedWindow window_;  // destroyed before the pages' objects, as the main window's is
  HWND tab_ = nullptr;
};

// Processes the messages waiting for this thread.
void PumpMessages();
// Repaints a window with everything in it and lets the painting finish
// (for a screen capture).
void RepaintAndSettle(HWND window);

}  // namespace ln48r::test
