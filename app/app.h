// LN48ConfigToolApp: start-up, the single-instance rule, the main window's
// modal run and the clean-up after it.
#pragma once

#include <string>

class LN48ConfigToolApp {
public:
  // Performs the whole start-up, runs the main window and cleans up.
  // Always false: the program ends when it returns.
  bool InitInstance();

  // The main window's caption: "<program title>  Ver <product version>".
  std::wstring titleText;
};

// The "ProductVersion" text of the running program file; empty when the
// version resource or the value is missing.
std::wstring ProductVersionText();
// "%s  Ver %s" of the program title (string 108) and the product version.
std::wstring BuildTitleText();
