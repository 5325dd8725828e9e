/*
 * Gives a command the selected unit, or asks the user to select one and returns null.
 */
#include "app/command_host.h"

#include "resources/resource.h"
#include "ui/message_box.h"
#include "ui/strings.h"

DeviceEntry* SelectedUnitOrWarn(CommandHost& host) {
  DeviceEntry* unit = host.SelectedUnit();
  if (!unit) ui::ShowMessage(ui::LoadResString(IDS_SELECT_UNIT), MB_OK | MB_ICONINFORMATION);
  return unit;
}
