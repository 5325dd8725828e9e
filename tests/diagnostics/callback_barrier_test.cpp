// The barrier at the program's system callbacks: what escapes is traced and
// turned into the caller's defined failure; what does not escape passes.
#include "diagnostics/callback_barrier.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "tests/support/trace_capture.h"

namespace {

// Runs bodies that return or throw through CallbackBarrier and checks the result, the failure
// handler and the trace. A returning body must leave the handler uncalled and the trace empty. A
// throwing one must give one trace line, and the handler's value becomes the result. The handler
// may take the error text or no argument.
TEST(CallbackBarrier, PassesTheBodysResultWhenNothingEscapes) {
  const TraceCapture trace;
  bool failed = false;
  EXPECT_EQ(CallbackBarrier("callback", [] { return 42; }, [&] { failed = true; return -1; }), 42);
  EXPECT_FALSE(failed);
  EXPECT_TRUE(TraceCapture::Lines().empty());
}

TEST(CallbackBarrier, TracesWhatEscapesAndGivesTheFailure) {
  const struct {
    const char* name;
    void (*thrower)();
    const char* what;
  } cases[] = {{"std::exception", [] { throw std::runtime_error("disk on fire"); }, "disk on fire"},
               {"allocation", [] { throw std::bad_alloc(); }, nullptr},
               {"not a std::exception", [] { throw 7; }, "unknown exception"}};
  const TraceCapture trace;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Lines gather across the loop, and each case expects exactly one.
    TraceCapture::Clear();
    std::string seen;
    const int r = CallbackBarrier(
        "the test's callback",
        [&] {
          c.thrower();
          return 0;
        },
        [&](const char* what) {
          seen = what;
          return 5;
        });
    EXPECT_EQ(r, 5);
    // The text of bad_alloc differs between standard libraries, so that case has no fixed text; it
    // must still be non-empty and match the trace.
    if (c.what) {
      EXPECT_EQ(seen, c.what);
    }
    EXPECT_FALSE(seen.empty());
    const std::wstring traced(seen.begin(), seen.end());
    ASSERT_EQ(TraceCapture::Lines().size(), 1u);
    EXPECT_EQ(TraceCapture::Lines()[0], L"the test's callback failed (" + traced + L")\n");
  }
}

TEST(CallbackBarrier, AFailureWithoutTheTextAndWithoutAValue) {
  const TraceCapture trace;
  int failures = 0;
  CallbackBarrier("void callback", [] { throw std::logic_error("no"); }, [&] { ++failures; });
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(TraceCapture::Count({L"void callback failed (no)"}), 1);
}

}  // namespace
