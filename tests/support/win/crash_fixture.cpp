// crash_fixture [--end-before-cases] [GoogleTest flags]
//
// A test program that goes wrong on purpose, for wine_exec_reports_test.sh:
// one case passes, one dies of an access violation, and --end-before-cases
// ends the program before any case runs. Not a test of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/test_run.h"

TEST(CrashFixture, Passes) { EXPECT_EQ(1 + 1, 2); }

TEST(CrashFixture, DiesOfAnAccessViolation) {
  ::RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
}

int main(int argc, char** argv) {
  ln48r::test::BeginTestProgram(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "--end-before-cases") == 0) return 4;
  return ln48r::test::RunTestCases();
}
