// A DLL that start_failure_fixture needs and wine_exec_reports_test.sh
// leaves out, so that the program cannot start.
__declspec(dllexport) int AbsentDllValue(void) { return 1; }
