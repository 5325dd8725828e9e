// DlgFactoryReset: asks for the MAC address of the unit to return to its
// factory settings. The creator sets targetMac (shown when the dialog
// opens); OK refuses an all-zero address and otherwise leaves the entered
// address in targetMac.
#pragma once

#include <array>
#include <cstdint>

#include "dialogs/mac_addr_edit.h"
#include "ui/dialog.h"
#include "ui/gdi.h"

class DlgFactoryReset : public ui::Dialog {
public:
  DlgFactoryReset();

  std::array<std::uint8_t, 6> targetMac{};

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnDpiChanged() override { CreateFonts(); }

private:
  void CreateFonts();
  CMACAddrEdit macField_;
  ui::Font fieldFont_;
};
