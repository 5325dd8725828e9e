// Reads the controls of an extended dialog template (DIALOGEX resource), so
// that a dialog can make some of its controls later than the rest
// (Dialog::AddTemplateControls).
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace ui {

struct TemplateControl {
  DWORD exStyle = 0;
  DWORD style = 0;
  // Place and size in dialog units.
  short x = 0, y = 0, cx = 0, cy = 0;
  DWORD id = 0;
  std::wstring className;  // the predefined classes by name, as Windows spells them
  std::wstring text;
  const void* creationData = nullptr;  // the template's extra bytes, nullptr if none
};

// The controls of the template `bytes`, in template order; nothing when it
// is not a well-formed DIALOGEX template or names a control's title by
// number.
std::optional<std::vector<TemplateControl>> ReadDialogTemplate(const void* bytes, size_t size);

}  // namespace ui
