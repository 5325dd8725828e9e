#include "tests/support/win/program_setup.h"

#include "platform/net.h"
#include "ui/controls.h"
#include "ui/profile.h"

namespace ln48r::test {

void SetUpLikeTheProgram() {
  ui::InitCommonControlsForProgram();
  platform::StartSockets();
  ui::SetRegistryRoot(L"Velitra Systems");
}

}  // namespace ln48r::test
