// The progress dialog with fake workers: what it shows, how a stop request
// and the worker's end close it, and the result it hands back.
#include "dialogs/progress_dialog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <tuple>

#include "dialogs/report_messages.h"
#include "dialogs/worker_launch.h"
#include "tests/support/win/gui_driver.h"
#include "resources/resource.h"
#include "tests/support/trace_capture.h"
#include "ui/controls.h"
#include "ui/handles.h"

namespace {

// Reports one firmware progress, waits for its stop request, ends with 6
// once the request has come (7 when it never does).
unsigned ProgressThenStopWorker(RunnerParams* params) {
  params->report->OnProgress(2560, 12000);
  const bool stopped = gui::WaitUntil([params] { return params->stop.Requested(); });
  params->report->OnEnd(stopped ? 6 : 7);
  return 0;
}

// Reports one line status (9:03:07.04), then ends like the pin status exchange: on
// the stop request, half a second later, with -1.
unsigned PinWorker(RunnerParams* params) {
  params->report->OnLineStatus({{'1', '0', '1', '0'}, {9, 3, 7, 45}});
  gui::WaitUntil([params] { return params->stop.Requested(); });
  ::Sleep(500);
  params->report->OnEnd(-1);
  return 0;
}

unsigned EndAtOnceWorker(RunnerParams* params) {
  params->report->OnEnd(-1);
  return 0;
}

HANDLE NoThread(LPTHREAD_START_ROUTINE, void*) { return nullptr; }

// `procedure` in place of every kind's worker; a thread that cannot be made
// when `fail`; `post` in place of PostMessageW.
WorkerLaunch Hooks(WorkerProcedure procedure, bool fail = false, PostedReports::PostFunction post = nullptr) {
  return {.procedure = procedure, .createSuspended = fail ? &NoThread : nullptr, .post = post};
}

// A flood of reports: how many of the dialog's report messages were posted
// and not yet retrieved by its thread, at worst.
constexpr std::uint32_t kFloodReports = 20000;
DWORD g_uiThread = 0;
std::atomic<bool> g_shownAtWorkerStart{false};
std::atomic<long> g_posted{0}, g_retrieved{0}, g_mostInFlight{0};

bool IsReport(UINT msg) { return msg == WM_SLR_PROGRESS || msg == WM_SLR_PIN_STATUS; }

BOOL WINAPI CountingPost(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  if (!::PostMessageW(window, msg, wp, lp)) return FALSE;
  if (IsReport(msg)) {
    const long inFlight = ++g_posted - g_retrieved;
    long most = g_mostInFlight;
    while (inFlight > most && !g_mostInFlight.compare_exchange_weak(most, inFlight)) {
    }
  }
  return TRUE;
}

LRESULT CALLBACK CountRetrieved(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && wp == PM_REMOVE && IsReport(reinterpret_cast<const MSG*>(lp)->message)) ++g_retrieved;
  return ::CallNextHookEx(nullptr, code, wp, lp);
}

// Looks whether its dialog is on screen, reports as fast as it can (both
// kinds, the values growing), then ends like the pin status exchange on its stop.
unsigned FloodWorker(RunnerParams* params) {
  g_shownAtWorkerStart = gui::FindDialogWithItem(g_uiThread, IDC_PROCESS_HEADLINE) != nullptr;
  for (std::uint32_t i = 1; i <= kFloodReports; ++i) {
    params->report->OnProgress(i, kFloodReports);
    const char last = i == kFloodReports ? '1' : '0';
    params->report->OnLineStatus({{last, last, '0', last}, {9, 3, 7, 450}});
  }
  gui::WaitUntil([params] { return params->stop.Requested(); });
  params->report->OnEnd(-1);
  return 0;
}

// Every post refused, as by a full queue.
BOOL WINAPI RefusingPost(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

unsigned EndWithSixWorker(RunnerParams* params) {
  params->report->OnProgress(1, 2);
  params->report->OnEnd(6);
  return 0;
}

class ProgressDialogTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ui::InitCommonControlsForProgram(); }
};

}  // namespace

TEST(ProgressTexts, PercentAndBytes) {
  const struct {
    std::uint32_t sent, total;
    const wchar_t* percent;
  } cases[] = {{2560, 12000, L"21.3 %"}, {12000, 12000, L"100.0 %"}, {0, 7, L"0.0 %"},
               {0xFFFFFFFFu, 0xFFFFFFFFu, L"100.0 %"}, {0x80000000u, 0xFFFFFFFFu, L"50.0 %"}};
  for (const auto& c : cases) EXPECT_EQ(ProgressPercentText(c.sent, c.total), c.percent);
  EXPECT_EQ(ProgressBytesText(2560, 12000), L"(2560/12000\n)");
  // Until the unit has confirmed, every byte handed over is not 100 %.
  EXPECT_EQ(ProgressPercentText(12000, 12000, false), L"99.9 %");
  EXPECT_EQ(ProgressPercentText(2560, 12000, false), L"21.3 %");
}

// The transfer reports what it handed over, then what the unit took: only
// the unit's taking all of it confirms, and stays confirmed.
TEST(ReportMessages, OnlyTheUnitTakingEveryByteConfirmsTheProgress) {
  PostedReports reports(nullptr, [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return TRUE; });
  const auto next = [&] {
    const std::optional<ProgressReport> p = reports.TakeProgressOrRelease();
    return p ? std::make_tuple(p->sent, p->total, p->confirmed) : std::make_tuple(0u, 0u, false);
  };
  reports.OnProgress(12000, 12000);
  EXPECT_EQ(next(), std::make_tuple(12000u, 12000u, false));
  reports.OnTaken(5120);
  EXPECT_EQ(next(), std::make_tuple(5120u, 12000u, false));
  reports.OnTaken(12000);
  EXPECT_EQ(next(), std::make_tuple(12000u, 12000u, true));
  reports.OnProgress(12000, 12000);
  EXPECT_EQ(next(), std::make_tuple(12000u, 12000u, true));
}

TEST(ReportMessages, ALineStatusTravelsPackedToTheHundredth) {
  EXPECT_EQ(PackTimeOfDay({13, 5, 42, 987}), 0x0D052A62u);
  EXPECT_EQ(PackTimeOfDay({23, 59, 59, 999}), 0x173B3B63u);
  EXPECT_EQ(PackTimeOfDay({0, 0, 0, 9}), 0u);
  // A line character with its top bit set stays in its own byte.
  const LineStates lines{'\xFF', '0', ' ', '1'};
  EXPECT_EQ(PackLineStates(lines), 0xFFu | '0' << 8 | ' ' << 16 | '1' << 24);

  const LineStatus back = LineStatusFromMessage(PackLineStates(lines), PackTimeOfDay({13, 5, 42, 987}));
  EXPECT_EQ(back.lines, lines);
  EXPECT_EQ(ClockText(back.time), "13:05:42.980");
  EXPECT_EQ(ResultFromMessage(static_cast<std::uint32_t>(-1)), -1);
}

TEST(ProgressTexts, DotsGrowToFourAndShrink) {
  const wchar_t* expected[] = {L"\u3000\u3000\u3000\u3000", L"\u30FB\u3000\u3000\u3000", L"\u30FB\u30FB\u3000\u3000",
                               L"\u30FB\u30FB\u30FB\u3000", L"\u30FB\u30FB\u30FB\u30FB", L"\u30FB\u30FB\u30FB\u3000",
                               L"\u30FB\u30FB\u3000\u3000", L"\u30FB\u3000\u3000\u3000", L"\u3000\u3000\u3000\u3000"};
  for (std::uint32_t tick = 0; tick < std::size(expected); ++tick) {
    EXPECT_EQ(DotsText(tick), expected[tick]) << tick;
  }
}

TEST_F(ProgressDialogTest, StopRequestWaitsForTheWorkerAndHandsBackItsResult) {
  const WorkerLaunch hooks = Hooks(ProgressThenStopWorker);
  ProcessOutcome outcome;
  gui::RunWithDriver([&] { outcome = RunProcess(nullptr, request::Firmware{}, {L"headline", L"notice"}, hooks); },
                     [&](DWORD ui) {
                       const HWND window = gui::WaitForDialogWithItem(ui, IDC_PROCESS_PERCENT);
                       ASSERT_NE(window, nullptr);
                       EXPECT_TRUE(gui::WaitUntil([&] { return gui::ItemText(window, IDC_PROCESS_PERCENT) == L"21.3 %"; }));
                       ASSERT_TRUE(gui::Flush());  // the rest of the report's texts
                       EXPECT_EQ(gui::ItemText(window, IDC_PROCESS_BYTES), L"(2560/12000\n)");
                       EXPECT_EQ(gui::ItemText(window, IDC_PROCESS_HEADLINE), L"headline");
                       EXPECT_EQ(gui::ItemText(window, IDC_PROCESS_NOTICE), L"notice");
                       EXPECT_TRUE(gui::IsShown(window, IDC_PROCESS_PERCENT));
                       EXPECT_FALSE(gui::IsShown(window, IDOK));
                       EXPECT_FALSE(gui::IsShown(window, IDC_PROCESS_CTS));
                       // The dots move while the worker runs.
                       EXPECT_TRUE(gui::WaitUntil([&] { return !gui::ItemText(window, IDC_PROCESS_DOTS).empty(); }));
                       // Escape only asks the worker to stop; the worker's end closes.
                       ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
                       EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(window); }));
                     });
  EXPECT_EQ(outcome.ended, IDOK);
  EXPECT_EQ(outcome.result, 6);  // the worker saw the stop request before its end
}

TEST_F(ProgressDialogTest, PinMonitorShowsLinesAndItsCloseButtonNeverReportsAnError) {
  const WorkerLaunch hooks = Hooks(PinWorker);
  ProcessOutcome outcome;
  gui::RunWithDriver([&] { outcome = RunProcess(nullptr, request::PinStatus{}, {}, hooks); },
                     [&](DWORD ui) {
                       const HWND window = gui::WaitForDialogWithItem(ui, IDC_PROCESS_CTS);
                       ASSERT_NE(window, nullptr);
                       EXPECT_TRUE(gui::WaitUntil([&] { return gui::ItemText(window, IDC_PROCESS_CTS) == L" CTS: 1"; }));
                       ASSERT_TRUE(gui::Flush());  // the rest of the report's texts
                       EXPECT_EQ(gui::ItemText(window, IDC_PROCESS_DSR), L" DSR: 0");
                       EXPECT_EQ(gui::ItemText(window, IDC_PROCESS_RI), L" RI: 1");
                       EXPECT_EQ(gui::ItemText(window, IDC_PROCESS_DCD), L" DCD: 0");
                       EXPECT_EQ(gui::ItemText(window, IDC_PROCESS_TIME), L"(9:03:07.040)");
                       EXPECT_TRUE(gui::IsShown(window, IDOK));
                       EXPECT_FALSE(gui::IsShown(window, IDC_PROCESS_DOTS));
                       EXPECT_FALSE(gui::IsShown(window, IDC_PROCESS_PERCENT));
                       gui::Click(window, IDOK);
                       EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(window); }));
                     });
  EXPECT_EQ(outcome.ended, IDOK);
  EXPECT_EQ(outcome.result, 0);
}

TEST_F(ProgressDialogTest, WorkerThatCannotStartGivesMinusOne) {
  const WorkerLaunch hooks = Hooks(EndAtOnceWorker, /*fail=*/true);
  const ProcessOutcome outcome = RunProcess(nullptr, request::Write{}, {}, hooks);
  EXPECT_EQ(outcome.ended, IDOK);
  EXPECT_EQ(outcome.result, -1);
}

// A worker that throws, before or after its end: the barrier at the thread's
// entry traces it and the dialog ends as on a failed exchange.
TEST_F(ProgressDialogTest, AWorkerThatThrowsReportsFailure) {
  const struct {
    const char* name;
    WorkerProcedure worker;
    std::int32_t result;
    const wchar_t* traced;
  } cases[] = {
      {"at once",
       [](RunnerParams*) -> unsigned { throw std::runtime_error("worker broke"); }, -1, L"worker broke"},
      {"after its end",
       [](RunnerParams* params) -> unsigned {
         params->report->OnEnd(6);
         throw 7;
       },
       6, L"unknown exception"},
  };
  const TraceCapture trace;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TraceCapture::Clear();
    const WorkerLaunch hooks = Hooks(c.worker);
    const ProcessOutcome outcome = RunProcess(nullptr, request::Write{}, {}, hooks);
    EXPECT_EQ(outcome.ended, IDOK);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(TraceCapture::Count({L"worker thread failed", c.traced}), 1);
  }
}

TEST_F(ProgressDialogTest, SearchHandsThePaddedPasswordToTheWorker) {
  static std::uint8_t seen[8];
  const WorkerLaunch hooks = Hooks([](RunnerParams* params) -> unsigned {
    std::copy(std::begin(params->payload), std::end(params->payload), seen);
    params->report->OnEnd(0);
    return 0;
  });
  const ProcessOutcome outcome = RunProcess(nullptr, request::Search{"abc"}, {}, hooks);
  EXPECT_EQ(outcome.ended, IDOK);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(std::string(seen, seen + 8), "abc     ");
}

TEST_F(ProgressDialogTest, AFloodOfReportsKeepsOneOfEachKindInFlightAndShowsTheLatest) {
  const struct {
    const char* name;
    ProcessRequest request;
    int item;
    const wchar_t* last;
  } cases[] = {{"firmware", request::Firmware{}, IDC_PROCESS_BYTES, L"(20000/20000\n)"},
               {"pin status", request::PinStatus{}, IDC_PROCESS_DCD, L" DCD: 1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WorkerLaunch hooks = Hooks(FloodWorker, false, CountingPost);
    g_uiThread = ::GetCurrentThreadId();
    g_shownAtWorkerStart = false;
    g_posted = g_retrieved = g_mostInFlight = 0;
    ui::Hook hook(::SetWindowsHookExW(WH_GETMESSAGE, CountRetrieved, nullptr, g_uiThread));
    ASSERT_TRUE(hook);
    ProcessOutcome outcome;
    gui::RunWithDriver([&] { outcome = RunProcess(nullptr, c.request, {}, hooks); },
                       [&](DWORD ui) {
                         const HWND window = gui::WaitForDialogWithItem(ui, c.item);
                         ASSERT_NE(window, nullptr);
                         EXPECT_TRUE(gui::WaitUntil([&] { return gui::ItemText(window, c.item) == c.last; }));
                         ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
                         EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(window); }));
                       });
    hook.Reset();
    EXPECT_TRUE(g_shownAtWorkerStart) << "the dialog was not on screen when its worker started";
    EXPECT_EQ(outcome.ended, IDOK);
    // A progress and a line status at most; one message per report would
    // leave thousands queued.
    EXPECT_LE(g_mostInFlight.load(), 2);
    EXPECT_GE(g_posted.load(), 2);
  }
}

TEST_F(ProgressDialogTest, TheEndArrivesWhenEveryPostIsRefused) {
  const WorkerLaunch hooks = Hooks(EndWithSixWorker, false, RefusingPost);
  const ProcessOutcome outcome = RunProcess(nullptr, request::Write{}, {}, hooks);
  EXPECT_EQ(outcome.ended, IDOK);
  EXPECT_EQ(outcome.result, 6);
}

TEST_F(ProgressDialogTest, EscapeAndAltF4CloseThePinMonitorAsItsButtonDoes) {
  const struct {
    const char* name;
    UINT msg;
    WPARAM wp;
  } closes[] = {{"Escape", WM_KEYDOWN, VK_ESCAPE}, {"Alt+F4", WM_SYSCOMMAND, SC_CLOSE}, {"close button", BM_CLICK, 0}};
  for (const auto& c : closes) {
    SCOPED_TRACE(c.name);
    const WorkerLaunch hooks = Hooks(PinWorker);
    ProcessOutcome outcome;
    gui::RunWithDriver([&] { outcome = RunProcess(nullptr, request::PinStatus{}, {}, hooks); },
                       [&](DWORD ui) {
                         const HWND window = gui::WaitForDialogWithItem(ui, IDC_PROCESS_CTS);
                         ASSERT_NE(window, nullptr);
                         EXPECT_TRUE(gui::WaitUntil([&] { return gui::ItemText(window, IDC_PROCESS_CTS) == L" CTS: 1"; }));
                         if (c.msg == WM_KEYDOWN) gui::PressKey(window, c.wp);
                         else if (c.msg == BM_CLICK) gui::Click(window, IDOK);
                         else ::PostMessageW(window, c.msg, c.wp, 0);
                         EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(window); }));
                       });
    EXPECT_EQ(outcome.ended, IDOK);
    EXPECT_EQ(outcome.result, 0);  // the worker's -1 is not taken: no error for a close
  }
}
