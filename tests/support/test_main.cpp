// The main of the test programs that need no set-up of their own.
#include "tests/support/test_run.h"

int main(int argc, char** argv) {
  ln48r::test::BeginTestProgram(argc, argv);
  return ln48r::test::RunTestCases();
}
