// A program that Windows cannot start when absent_dll.dll is not beside it
// (wine_exec_reports_test.sh): its imports fail before main.
#include <stdio.h>

__declspec(dllimport) int AbsentDllValue(void);

int main(void) {
  printf("started\n");
  return AbsentDllValue() - 1;
}
