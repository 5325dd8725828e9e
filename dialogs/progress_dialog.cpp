#include "dialogs/progress_dialog.h"

#include <algorithm>
#include <cstdio>

#include "diagnostics/debug_trace.h"
#include "protocol/discovery.h"
#include "resources/resource.h"

RunnerTestHooks g_RunnerTestHooks;

namespace {

constexpr UINT_PTR kDotsTimer = 2222;
constexpr UINT kDotsPeriodMs = 750;
// After a report is shown, the next ones wait this long and only the latest
// is shown: a flood of reports costs the window 20 updates a second.
constexpr UINT_PTR kReportHoldTimer = 2223;
constexpr UINT kReportHoldMs = 50;
// Looks for the worker's end in case its message was refused.
constexpr UINT_PTR kEndWatchTimer = 2224;
constexpr UINT kEndWatchMs = 250;
constexpr int kDragExcludedBottom = 25;  // 96-dpi pixels where the close button sits

constexpr COLORREF kPinStatusBack = RGB(80, 96, 60);

struct TextLook {
  int id;
  ui::FontLook font;
  COLORREF color;
};

constexpr ui::FontPitch kConsolasPitch = ui::FontPitch::FixedModern;

// Each text control of the template, shown by a colour static; headline and
// dots share one look.
constexpr TextLook kTexts[] = {
    {IDC_PROCESS_HEADLINE, {12.5, 600}, RGB(135, 206, 235)},
    {IDC_PROCESS_DOTS, {12.5, 600}, RGB(204, 255, 255)},
    {IDC_PROCESS_NOTICE, {10, 400}, RGB(223, 216, 242)},
    {IDC_PROCESS_PERCENT, {11, 600, L"Consolas", kConsolasPitch}, RGB(255, 128, 255)},
    {IDC_PROCESS_BYTES, {10, 400, L"Consolas", kConsolasPitch}, RGB(255, 128, 255)},
    {IDC_PROCESS_TIME, {10, 400, L"Consolas", kConsolasPitch}, RGB(255, 128, 255)},
    {IDC_PROCESS_CTS, {13, 400, L"Consolas", kConsolasPitch}, RGB(204, 255, 255)},
    {IDC_PROCESS_DSR, {13, 400, L"Consolas", kConsolasPitch}, RGB(204, 255, 255)},
    {IDC_PROCESS_RI, {13, 400, L"Consolas", kConsolasPitch}, RGB(204, 255, 255)},
    {IDC_PROCESS_DCD, {13, 400, L"Consolas", kConsolasPitch}, RGB(204, 255, 255)},
};

std::wstring Format(const wchar_t* format, auto... args) {
  wchar_t buffer[64];
  std::swprintf(buffer, std::size(buffer), format, args...);
  return buffer;
}

std::wstring LineText(const wchar_t* label, char line) {
  return label + std::wstring(1, static_cast<wchar_t>(static_cast<unsigned char>(line)));
}

}  // namespace

DlgProcess::DlgProcess() : ui::Dialog(IDD_PROCESS) {}

DlgProcess::~DlgProcess() {
  // The worker reads params_ until it posts its end; never leave it behind.
  if (threadHandle_) {
    stop_.Request();
    ::WaitForSingleObject(threadHandle_.get(), INFINITE);
  }
}

std::wstring DlgProcess::ProgressPercentText(std::uint32_t sent, std::uint32_t total) {
  const std::uint64_t perMille = total ? std::uint64_t{sent} * 1000 / total : 0;
  return Format(L"%u.%u %%", static_cast<unsigned>(perMille / 10), static_cast<unsigned>(perMille % 10));
}

std::wstring DlgProcess::ProgressBytesText(std::uint32_t sent, std::uint32_t total) {
  return Format(L"(%u/%u\n)", sent, total);
}

std::wstring DlgProcess::DotsText(std::uint32_t tickCount) {
  static constexpr int kDots[8] = {0, 1, 2, 3, 4, 3, 2, 1};
  const int dots = kDots[tickCount % 8];
  return std::wstring(dots, L'\u30FB') + std::wstring(4 - dots, L'\u3000');
}

INT_PTR DlgProcess::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_SLR_THREAD_PROC_END:
      OnThreadProcEnd(wp, lp);
      return TRUE;
    case WM_SLR_PROGRESS:
      OnProgress(wp, lp);
      return TRUE;
    case WM_SLR_PIN_STATUS:
      OnPinStatus(wp, lp);
      return TRUE;
    case WM_NCHITTEST: {
      // Signed screen coordinates (a second monitor may lie left of or above the first).
      POINT point{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
      ::ScreenToClient(hwnd(), &point);
      RECT client{};
      ::GetClientRect(hwnd(), &client);
      if (point.y > client.bottom - Scale(kDragExcludedBottom)) return FALSE;
      ::SetWindowLongPtrW(hwnd(), DWLP_MSGRESULT, HTCAPTION);
      return TRUE;
    }
    default:
      return ui::Dialog::OnMessage(msg, wp, lp);
  }
}

BOOL DlgProcess::OnInitDialog() {
  SetUpDisplay();
  // Shown before the worker starts: the modal loop would show it only once
  // its queue is empty.
  ::ShowWindow(hwnd(), SW_SHOW);
  StartWorker();
  return TRUE;
}

void DlgProcess::SetUpDisplay() {
  tickCount_ = 0;
  if (processKind == ProcessKind::PinStatus) backColor_ = kPinStatusBack;
  background_.SetColor(backColor_);

  static_assert(std::size(kTexts) == kTextCount);
  for (std::size_t i = 0; i < statics_.size(); ++i) {
    const TextLook& look = kTexts[i];
    statics_[i].Attach(hwnd(), look.id);
    statics_[i].textColor = look.color;
  }
  CreateFonts();
  for (int id : {IDC_PROCESS_PERCENT, IDC_PROCESS_BYTES, IDC_PROCESS_TIME, IDC_PROCESS_CTS, IDC_PROCESS_DSR,
                 IDC_PROCESS_RI, IDC_PROCESS_DCD}) {
    ::SetDlgItemTextW(hwnd(), id, L"");
  }
  ::SetDlgItemTextW(hwnd(), IDC_PROCESS_HEADLINE, msg1Text.c_str());
  ::SetDlgItemTextW(hwnd(), IDC_PROCESS_DOTS, L"");
  ::SetDlgItemTextW(hwnd(), IDC_PROCESS_NOTICE, msg2Text.c_str());

  auto show = [this](int id, bool on) { ::ShowWindow(Item(id), on ? SW_SHOW : SW_HIDE); };
  for (int id : {IDOK, IDC_PROCESS_CTS, IDC_PROCESS_DSR, IDC_PROCESS_RI, IDC_PROCESS_DCD, IDC_PROCESS_TIME}) {
    show(id, false);
  }
  switch (processKind) {
    case ProcessKind::UpdateFirmware:
      show(IDC_PROCESS_PERCENT, true);
      show(IDC_PROCESS_BYTES, true);
      break;
    case ProcessKind::PinStatus:
      show(IDC_PROCESS_HEADLINE, true);
      for (int id : {IDC_PROCESS_DOTS, IDC_PROCESS_NOTICE, IDC_PROCESS_PERCENT, IDC_PROCESS_BYTES}) show(id, false);
      for (int id : {IDC_PROCESS_CTS, IDC_PROCESS_DSR, IDC_PROCESS_RI, IDC_PROCESS_DCD, IDC_PROCESS_TIME, IDOK}) {
        show(id, true);
      }
      break;
    default:
      show(IDC_PROCESS_PERCENT, false);
      show(IDC_PROCESS_BYTES, false);
      break;
  }
}

void DlgProcess::CreateFonts() {
  for (std::size_t i = 0; i < statics_.size(); ++i) statics_[i].SetFont(ui::DerivedFont(hwnd(), kTexts[i].font, Dpi()));
}

void DlgProcess::StartWorker() {
  reports_.emplace(hwnd(), g_RunnerTestHooks.post);
  params_ = RunnerParams{};
  params_.report = &*reports_;
  params_.stop = stop_.Token();
  switch (processKind) {
    case ProcessKind::Search:
      FormatSearchPassword(passwordText.c_str(), params_.payload);
      break;
    case ProcessKind::FactoryReset:
      std::copy(resetMac.begin(), resetMac.end(), params_.payload);
      break;
    case ProcessKind::UpdateFirmware:
      params_.imageData = imageData;
      params_.imageLength = imageLength;
      break;
    default:
      break;
  }
  if (processKind != ProcessKind::FactoryReset) params_.target = target;
  if (processKind != ProcessKind::PinStatus) ::SetTimer(hwnd(), kDotsTimer, kDotsPeriodMs, nullptr);

  procedure_ = g_RunnerTestHooks.procedure ? g_RunnerTestHooks.procedure : WorkerProcedureFor(processKind);
  if (procedure_ && !g_RunnerTestHooks.failThreadCreation) {
    threadHandle_.Reset(::CreateThread(nullptr, 0, &DlgProcess::ThreadStart, this, CREATE_SUSPENDED, nullptr));
  }
  ::SetTimer(hwnd(), kEndWatchTimer, kEndWatchMs, nullptr);
  if (!threadHandle_) {
    reports_->OnEnd(-1);
    return;
  }
  ::ResumeThread(threadHandle_.get());
}

DWORD WINAPI DlgProcess::ThreadStart(void* self) {
  auto* dialog = static_cast<DlgProcess*>(self);
  return dialog->procedure_(&dialog->params_);
}

void DlgProcess::OnThreadProcEnd(WPARAM wp, LPARAM lp) {
  DebugTrace(L"======= WM_SLR_THREAD_PROC_END  ( OnThreadProcEnd( %d, %d ) )=======\n", static_cast<int>(wp),
             static_cast<int>(lp));
  if (ended_) return;  // the pin monitor's stop button has closed the dialog already
  ended_ = true;
  result = ResultFromMessage(wp);
  // The worker has made its last use of params_; wait out its return so
  // no thread outlives the dialog object.
  if (threadHandle_) ::WaitForSingleObject(threadHandle_.get(), INFINITE);
  threadHandle_.Reset();
  EndDialog(IDOK);
}

// IDOK is the pin monitor's close button.
void DlgProcess::OnOK() { OnStopButton(); }

void DlgProcess::OnCancel() {
  DebugTrace(L"... DlgProcess::OnCancel() ...\n");
  // Escape and Alt+F4 close the monitor as its close button does.
  if (processKind == ProcessKind::PinStatus) OnStopButton();
  else stop_.Request();
}

void DlgProcess::OnStopButton() {
  stop_.Request();
  if (processKind != ProcessKind::PinStatus || ended_) return;
  if (threadHandle_) {
    DebugTrace(L" [PIN_STATUS Thread] ---> WaitForSingleObject() --->\n");
    const DWORD waited = ::WaitForSingleObject(threadHandle_.get(), INFINITE);
    DebugTrace(L" WaitForSingleObject() ---> %u\n", static_cast<unsigned>(waited));
    threadHandle_.Reset();
  }
  ended_ = true;
  EndDialog(IDOK);
}

bool DlgProcess::OnTimer(UINT_PTR id) {
  if (id == kReportHoldTimer) {
    OnHoldOver();
    return true;
  }
  if (id == kEndWatchTimer) {
    if (const auto end = reports_->End()) OnThreadProcEnd(static_cast<std::uint32_t>(*end), 0);
    return true;
  }
  if (id != kDotsTimer) return false;
  ++tickCount_;
  ::SetDlgItemTextW(hwnd(), IDC_PROCESS_DOTS, DotsText(tickCount_).c_str());
  return true;
}

void DlgProcess::OnProgress(WPARAM sent, LPARAM total) {
  // The latest progress; the message's own may be older.
  const auto latest = reports_->TakeProgress();
  ShowProgress(latest ? *latest : ProgressReport{static_cast<std::uint32_t>(sent), static_cast<std::uint32_t>(total)});
  HoldReports();
}

void DlgProcess::OnPinStatus(WPARAM states, LPARAM time) {
  const auto latest = reports_->TakeLineStatus();
  ShowLineStatus(latest ? *latest : LineStatusFromMessage(states, time));
  HoldReports();
}

void DlgProcess::HoldReports() { ::SetTimer(hwnd(), kReportHoldTimer, kReportHoldMs, nullptr); }

void DlgProcess::OnHoldOver() {
  if (const auto progress = reports_->TakeProgressOrRelease()) ShowProgress(*progress);
  if (const auto status = reports_->TakeLineStatusOrRelease()) ShowLineStatus(*status);
  if (!reports_->Held()) ::KillTimer(hwnd(), kReportHoldTimer);
}

void DlgProcess::ShowProgress(const ProgressReport& progress) {
  ::SetDlgItemTextW(hwnd(), IDC_PROCESS_BYTES, ProgressBytesText(progress.sent, progress.total).c_str());
  ::SetDlgItemTextW(hwnd(), IDC_PROCESS_PERCENT, ProgressPercentText(progress.sent, progress.total).c_str());
}

void DlgProcess::ShowLineStatus(const LineStatus& status) {
  ::SetDlgItemTextW(hwnd(), IDC_PROCESS_CTS, LineText(L" CTS: ", status.lines.cts).c_str());
  ::SetDlgItemTextW(hwnd(), IDC_PROCESS_DSR, LineText(L" DSR: ", status.lines.dsr).c_str());
  ::SetDlgItemTextW(hwnd(), IDC_PROCESS_RI, LineText(L" RI: ", status.lines.ri).c_str());
  ::SetDlgItemTextW(hwnd(), IDC_PROCESS_DCD, LineText(L" DCD: ", status.lines.dcd).c_str());
  const std::string clock = ClockText(status.time);  // the brackets are the dialog's own
  ::SetDlgItemTextW(hwnd(), IDC_PROCESS_TIME, (L"(" + std::wstring(clock.begin(), clock.end()) + L")").c_str());
}

HBRUSH DlgProcess::OnCtlColor(UINT msg, HDC dc, HWND control, HBRUSH brush) {
  (void)control;
  return background_.OnCtlColor(msg, dc, brush);
}
