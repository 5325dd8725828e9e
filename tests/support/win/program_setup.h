// The process-wide set-up the program makes before its first window
// (app/app.cpp), for test suites that run its windows in their own process:
// common controls, sockets and the registry root its settings live under.
#pragma once

namespace ln48r::test {

void SetUpLikeTheProgram();

}  // namespace ln48r::test
