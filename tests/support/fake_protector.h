// A stand-in for the system's data protection, so saved-password code runs
// the same on every platform: "SEAL" and the inverted bytes. Anything
// without the marker "cannot be unprotected".
#pragma once

#include "dialogs/saved_password.h"

namespace ln48r::test {

const PasswordProtector& FakeProtector();

}  // namespace ln48r::test
