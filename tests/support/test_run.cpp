#include "tests/support/test_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "diagnostics/debug_trace.h"
#include "tests/support/trace_capture.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace ln48r::test {

namespace {

// scripts/wine-exec names the file; it reads it once the program has ended:
// "started" (main reached), "running CASE", "exception CODE in CASE" or
// "finished". Written whole each time; nobody reads it meanwhile.
const char* StateFile() { return std::getenv("LN48R_TEST_STATE"); }

void WriteState(const char* text) {
  const char* path = StateFile();
  if (path == nullptr || *path == '\0') return;
  if (std::FILE* file = std::fopen(path, "w")) {
    std::fputs(text, file);
    std::fclose(file);
  }
}

// The case now running, in a fixed buffer: the crash handler must not
// allocate.
char g_case[512] = "(no case yet)";

class StateListener : public ::testing::EmptyTestEventListener {
  void OnTestStart(const ::testing::TestInfo& info) override {
    std::snprintf(g_case, sizeof(g_case), "%s.%s", info.test_suite_name(), info.name());
    char state[600];
    std::snprintf(state, sizeof(state), "running %s", g_case);
    WriteState(state);
  }
  void OnTestEnd(const ::testing::TestInfo&) override { std::snprintf(g_case, sizeof(g_case), "(between cases)"); }
};

#ifdef _WIN32
// A crash (an SEH exception nobody handles) is named with its code and the
// case that was running; Wine's own report and debugger follow.
LONG WINAPI ReportUnhandled(EXCEPTION_POINTERS* info) {
  const auto code = static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode);
  char line[700];
  const int length = std::snprintf(line, sizeof(line), "test program: unhandled exception 0x%08lX at %p while running %s\n",
                                   code, info->ExceptionRecord->ExceptionAddress, g_case);
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(length), &written, nullptr);
  char state[600];
  std::snprintf(state, sizeof(state), "exception 0x%08lX in %s", code, g_case);
  WriteState(state);
  return EXCEPTION_CONTINUE_SEARCH;
}
#endif

// A folder's test files share one program; each CTest test of it runs the
// cases of its own files only, named in LN48R_TEST_FILES (file names, comma
// separated; cmake/Testing.cmake sets it). A named file without a case is
// an error, so no test runs nothing.
void SelectCasesOfFiles() {
  const char* files = std::getenv("LN48R_TEST_FILES");
  if (files == nullptr || *files == '\0') return;
  if (GTEST_FLAG_GET(filter) != "*") {
    std::fprintf(stderr, "test program: LN48R_TEST_FILES (%s) and a GoogleTest filter together; give one\n", files);
    std::exit(2);
  }
  std::set<std::string> wanted;
  for (std::string rest = files; !rest.empty();) {
    const auto comma = rest.find(',');
    wanted.insert(rest.substr(0, comma));
    rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
  }
  std::set<std::string> found;
  std::string filter;
  const auto& unit = *::testing::UnitTest::GetInstance();
  for (int i = 0; i < unit.total_test_suite_count(); ++i) {
    const auto& suite = *unit.GetTestSuite(i);
    for (int j = 0; j < suite.total_test_count(); ++j) {
      const auto& info = *suite.GetTestInfo(j);
      std::string file = info.file();
      file = file.substr(file.find_last_of("/\\") + 1);
      if (wanted.count(file) == 0) continue;
      found.insert(file);
      filter += std::string(filter.empty() ? "" : ":") + info.test_suite_name() + "." + info.name();
    }
  }
  for (const auto& file : wanted) {
    if (found.count(file) == 0) {
      std::fprintf(stderr, "test program: LN48R_TEST_FILES names %s, which has no case in this program\n", file.c_str());
      std::exit(2);
    }
  }
  GTEST_FLAG_SET(filter, filter);
}

}  // namespace

void BeginTestProgram(int& argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::setvbuf(stderr, nullptr, _IONBF, 0);
#ifdef _WIN32
  ::SetUnhandledExceptionFilter(ReportUnhandled);
#endif
  std::printf("Running main() of %s\n", argc > 0 ? argv[0] : "a test program");
  WriteState("started");
  SetTraceOutput(&TraceCapture::Keep);
  ::testing::InitGoogleTest(&argc, argv);
  SelectCasesOfFiles();
  ::testing::UnitTest::GetInstance()->listeners().Append(new StateListener);  // GoogleTest owns its listeners
}

int RunTestCases() {
  const int result = RUN_ALL_TESTS();
  // Also after --gtest_list_tests, which runs no case and no listener.
  WriteState("finished");
  return result;
}

}  // namespace ln48r::test
