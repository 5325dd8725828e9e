// The pin monitor under a flood of line reports (Windows build, run under
// Wine inside scripts/lan by bench/pin-flood): the real progress dialog and
// pin status exchange against a simulated unit that sends "SCPS" datagrams as fast as
// the sim can. Prints how long the monitor took to show and to show the
// states, how many messages its thread retrieved per second under the flood
// (all of them and the runner's reports), and how long Escape took to close it.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "dialogs/progress_dialog.h"
#include "dialogs/worker_launch.h"
#include "protocol/pin_status.h"
#include "tests/support/win/gui_driver.h"
#include "resources/resource.h"
#include "tests/support/sim_lan.h"
#include "tests/support/start_sockets.h"
#include "ui/controls.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr char kMac[] = "02:00:00:00:B5:01";
constexpr auto kFloodLength = 25s;
constexpr auto kSample = 3s;

std::atomic<long> g_messages{0};
std::atomic<long> g_reports{0};
std::atomic<Clock::rep> g_workerEnd{0};

// The watch's worker procedure with the time of its end report noted: the
// close is that plus what the window system takes to hide the dialog.
unsigned TimedPinStatusProc(RunnerParams* params) {
  const std::int32_t result = PinStatus_LN48(*params->target, *params->report, params->stop);
  ::Sleep(500);  // as PinStatusProc
  g_workerEnd = Clock::now().time_since_epoch().count();
  params->report->OnEnd(result);
  return 0;
}

LRESULT CALLBACK CountRetrieved(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && wp == PM_REMOVE) {
    ++g_messages;
    const UINT msg = reinterpret_cast<const MSG*>(lp)->message;
    if (msg >= WM_SLR_THREAD_PROC_END && msg <= WM_SLR_PIN_STATUS) ++g_reports;
  }
  return ::CallNextHookEx(nullptr, code, wp, lp);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int wmain() {
  ln48r::test::SimNetwork net('A');
  if (!net.Available()) {
    std::fprintf(stderr, "pin_flood_bench: run inside scripts/lan\n");
    return 2;
  }
  if (!ln48r::test::StartSocketsOrSay()) return 2;
  ui::InitCommonControlsForProgram();
  if (!net.SetUnits({{.mac = kMac, .ip = net.UnitIp(0)}})) {
    std::fprintf(stderr, "pin_flood_bench: the sim took no unit: %s\n", net.LastError().c_str());
    return 1;
  }
  DeviceEntry entry;
  entry.TakeRecord(net.Record(kMac), net.HostIp());

  const HHOOK hook = ::SetWindowsHookExW(WH_GETMESSAGE, CountRetrieved, nullptr, ::GetCurrentThreadId());
  if (!net.FloodLineStatus(kMac, "1010", kFloodLength)) {
    std::fprintf(stderr, "pin_flood_bench: no flood: %s\n", net.LastError().c_str());
    return 1;
  }
  const WorkerLaunch launch{.procedure = TimedPinStatusProc};

  const Clock::time_point opened = Clock::now();
  Clock::time_point shown{}, states{}, escaped{}, closed{};
  long messages = 0, reports = 0;
  ProcessOutcome outcome;
  gui::RunWithDriver([&] { outcome = RunProcess(nullptr, request::PinStatus{&entry}, {L"pin flood", L""}, launch); },
                     [&](DWORD ui) {
                       const HWND window = gui::WaitForDialogWithItem(ui, IDC_PROCESS_CTS, 120000);
                       if (!window) return;
                       shown = Clock::now();
                       if (gui::WaitUntil([&] { return gui::ItemText(window, IDC_PROCESS_CTS) == L" CTS: 1"; }, 60000))
                         states = Clock::now();
                       const long m0 = g_messages, r0 = g_reports;
                       std::this_thread::sleep_for(kSample);
                       messages = g_messages - m0;
                       reports = g_reports - r0;
                       escaped = Clock::now();
                       gui::PressKey(window, VK_ESCAPE);
                       if (gui::WaitUntil([&] { return !::IsWindow(window); }, 120000)) closed = Clock::now();
                     });
  const Clock::time_point ended = Clock::now();
  ::UnhookWindowsHookEx(hook);
  net.SetUnits({});  // ends the flood

  const double sample = Seconds(kSample);
  std::printf("flood of line reports for %.0f s from the sim\n", Seconds(kFloodLength));
  if (shown == Clock::time_point{}) {
    std::printf("monitor shown: not within 120 s\n");
  } else {
    std::printf("monitor shown after: %.3f s\n", Seconds(shown - opened));
    std::printf("states shown after: %s%.3f s\n", states == Clock::time_point{} ? "not within 60 s, " : "",
                Seconds((states == Clock::time_point{} ? shown : states) - opened));
    std::printf("UI thread messages retrieved: %.0f /s, of them runner reports: %.0f /s (over %.0f s)\n",
                messages / sample, reports / sample, sample);
    const Clock::time_point workerEnd{Clock::duration(g_workerEnd.load())};
    std::printf("Escape to the worker's end report: %.3f s\n", Seconds(workerEnd - escaped));
    std::printf("Escape to closed: %s%.3f s (flood %s at Escape)\n", closed == Clock::time_point{} ? "not within 120 s, " : "",
                Seconds((closed == Clock::time_point{} ? ended : closed) - escaped),
                escaped - opened < kFloodLength ? "still running" : "already over");
  }
  std::printf("result: %d\n", static_cast<int>(outcome.result));
  return 0;
}
