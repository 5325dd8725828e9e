// The run of a test program, shared by every test main: unbuffered output,
// a start line, the running case's name kept for a crash report, and (under
// scripts/wine-exec) a state file that tells how far the program got.
#pragma once

namespace ln48r::test {

// First thing in main: makes stdout/stderr unbuffered (a pipe is otherwise
// fully buffered, and a dying process takes its lines with it), prints the
// start line, initialises GoogleTest and keeps to the cases of the files
// LN48R_TEST_FILES names, if set.
void BeginTestProgram(int& argc, char** argv);

// RUN_ALL_TESTS, with the program's state kept up to date.
int RunTestCases();

}  // namespace ln48r::test
