#include "dialogs/factory_reset_dialog.h"

#include <algorithm>

#include "dialogs/mac_text.h"
#include "resources/tools_ids.h"
#include "ui/controls.h"
#include "ui/message_box.h"

DlgFactoryReset::DlgFactoryReset() : ui::Dialog(IDD_FACTORY_RESET) {}

BOOL DlgFactoryReset::OnInitDialog() {
  ui::Static(hwnd(), IDC_RESET_ICON).SetIcon(::LoadIconW(nullptr, IDI_INFORMATION));

  HWND field = Item(IDC_RESET_MAC);
  macField_.Attach(field);
  CreateFonts();
  ui::Edit edit(field);
  edit.SetText(mac_text::FormatMacAddress(targetMac));
  // The dialog manager gives the default focus to the field, first in
  // the tab order, and selects its whole text: typing replaces the address.
  return TRUE;
}

void DlgFactoryReset::CreateFonts() {
  ui::Font font = ui::DerivedFont(hwnd(), {11, 600, nullptr, ui::FontPitch::FixedModern}, Dpi());
  ui::SetWindowFont(Item(IDC_RESET_MAC), font.get());
  fieldFont_ = std::move(font);  // released once the field holds the new one
}

void DlgFactoryReset::OnOK() {
  std::uint8_t mac[6] = {};
  macField_.GetMACAddress(mac);
  if (std::all_of(std::begin(mac), std::end(mac), [](std::uint8_t b) { return b == 0; })) {
    ui::ShowMessage(L"MACアドレスは正しくありません。", MB_OK);
    return;
  }
  std::copy(std::begin(mac), std::end(mac), targetMac.begin());
  EndDialog(IDOK);
}
