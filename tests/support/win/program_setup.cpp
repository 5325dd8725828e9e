#include "tests/support/win/program_setup.h"

#include "tests/support/start_sockets.h"  // winsock2.h before windows.h

#include <windows.h>

#include <gtest/gtest.h>

#include "ui/controls.h"
#include "ui/profile.h"

namespace ln48r::test {

void SetUpLikeTheProgram() {
  if (!ui::InitCommonControlsForProgram()) {
    ADD_FAILURE() << "InitCommonControlsEx failed (GetLastError " << ::GetLastError() << ")";
  }
  // Every case of such a suite needs sockets: a failed start fails them all,
  // with its reason, rather than leaving each to time out.
  if (!StartSocketsOrSay()) ADD_FAILURE() << "the socket library did not start (WSAStartup)";
  ui::SetRegistryRoot(L"Velitra Systems");
}

}  // namespace ln48r::test
