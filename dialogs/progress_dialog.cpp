#include "dialogs/progress_dialog.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>

#include "diagnostics/debug_trace.h"
#include "dialogs/colour_static.h"
#include "dialogs/report_messages.h"
#include "dialogs/worker_thread.h"
#include "protocol/discovery.h"
#include "protocol/runner.h"
#include "resources/resource.h"
#include "ui/dialog.h"
#include "ui/gdi.h"
#include "ui/strings.h"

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

// A visitor made of one lambda per request type.
template <typename... Lambdas>
struct PerRequest : Lambdas... {
  using Lambdas::operator()...;
};

class DlgProcess : public ui::Dialog {
public:
  DlgProcess(const ProcessRequest& request, const ProcessTexts& texts, const WorkerLaunch& launch);

  std::int32_t Result() const { return result; }

protected:
  INT_PTR OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;
  BOOL OnInitDialog() override;
  bool OnTimer(UINT_PTR id) override;
  void OnOK() override;
  void OnCancel() override;
  HBRUSH OnCtlColor(UINT msg, HDC dc, HWND control, HBRUSH brush) override;
  void OnDpiChanged() override { CreateFonts(); }

private:
  void SetUpDisplay();
  void CreateFonts();
  void StartWorker();
  void OnThreadProcEnd(WPARAM wp, LPARAM lp);
  void OnStopButton();
  void OnProgress(WPARAM sent, LPARAM total);
  void OnPinStatus(WPARAM states, LPARAM time);
  void ShowProgress(const ProgressReport& progress);
  void ShowLineStatus(const LineStatus& status);
  // Holds the reports for a spell after one was shown (PostedReports).
  void HoldReports();
  void OnHoldOver();

  // The request, as the runner keeps it.
  ProcessKind processKind = ProcessKind::Search;
  std::string passwordText;  // Search
  MacAddress resetMac{};     // FactoryReset
  DeviceEntry* target = nullptr;
  const std::uint8_t* imageData = nullptr;  // UpdateFirmware, owned by the command
  std::int32_t imageLength = 0;
  std::wstring msg1Text;  // headline
  std::wstring msg2Text;  // notice
  // The notice while a firmware transfer waits for the unit's confirmation.
  std::wstring awaitingText_ = ui::LoadResString(IDS_FIRMWARE_AWAITING);
  // The worker's result code; 0 until its end message arrives.
  std::int32_t result = kResultOk;

  COLORREF backColor_ = RGB(64, 64, 64);
  ui::SolidBackground background_;
  std::uint32_t tickCount_ = 0;
  bool ended_ = false;

  // One colour static per text control of the template, in the order of
  // the table of their looks.
  static constexpr std::size_t kTextCount = 10;
  std::array<CStaticEx, kTextCount> statics_;

  WorkerLaunch launch_;
  RunnerParams params{};
  std::optional<PostedReports> reports_;  // to this window, once it exists
  // The running worker; last, so that it ends before what
  // it reads goes.
  WorkerThread workerThread_;
};

}  // namespace

DlgProcess::DlgProcess(const ProcessRequest& request, const ProcessTexts& texts, const WorkerLaunch& launch)
    : ui::Dialog(IDD_PROCESS), msg1Text(texts.headline), msg2Text(texts.notice), launch_(launch) {
  // The request's kind and inputs, and the worker's copy of them in params
  // (fields a kind does not use stay zero).
  std::visit(PerRequest{
                 [this](const request::Search& r) {
                   processKind = ProcessKind::Search;
                   passwordText = r.password;
                   FormatSearchPassword(passwordText.c_str(), params.payload);
                   params.tally = r.tally;
                 },
                 [this](const request::Write& r) {
                   processKind = ProcessKind::WriteSettings;
                   params.target = target = r.target;
                 },
                 [this](const request::Firmware& r) {
                   processKind = ProcessKind::UpdateFirmware;
                   params.target = target = r.target;
                   params.imageData = imageData = r.image.data();
                   params.imageLength = imageLength = static_cast<std::int32_t>(r.image.size());
                 },
                 [this](const request::PinStatus& r) {
                   processKind = ProcessKind::PinStatus;
                   params.target = target = r.target;
                 },
                 [this](const request::Reset& r) {
                   processKind = ProcessKind::FactoryReset;
                   resetMac = r.mac;
                   std::copy(resetMac.begin(), resetMac.end(), params.payload);
                 },
             },
             request);
}

ProcessOutcome RunProcess(HWND owner, const ProcessRequest& request, const ProcessTexts& texts,
                          const WorkerLaunch& launch) {
  DlgProcess dialog(request, texts, launch);
  ProcessOutcome outcome;
  outcome.ended = dialog.DoModal(owner);
  outcome.result = dialog.Result();
  return outcome;
}

std::wstring ProgressPercentText(std::uint32_t sent, std::uint32_t total, bool confirmed) {
  std::uint64_t perMille = total ? std::uint64_t{sent} * 1000 / total : 0;
  if (!confirmed) perMille = std::min<std::uint64_t>(perMille, 999);
  return Format(L"%u.%u %%", static_cast<unsigned>(perMille / 10), static_cast<unsigned>(perMille % 10));
}

std::wstring ProgressBytesText(std::uint32_t sent, std::uint32_t total) {
  return Format(L"(%u/%u\n)", sent, total);
}

std::wstring DotsText(std::uint32_t tickCount) {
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
  ui::Window(hwnd()).Show(true);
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
    SetItemText(id, L"");
  }
  SetItemText(IDC_PROCESS_HEADLINE, msg1Text);
  SetItemText(IDC_PROCESS_DOTS, L"");
  SetItemText(IDC_PROCESS_NOTICE, msg2Text);

  for (int id : {IDOK, IDC_PROCESS_CTS, IDC_PROCESS_DSR, IDC_PROCESS_RI, IDC_PROCESS_DCD, IDC_PROCESS_TIME}) {
    ShowItem(id, false);
  }
  switch (processKind) {
    case ProcessKind::UpdateFirmware:
      ShowItem(IDC_PROCESS_PERCENT, true);
      ShowItem(IDC_PROCESS_BYTES, true);
      break;
    case ProcessKind::PinStatus:
      ShowItem(IDC_PROCESS_HEADLINE, true);
      for (int id : {IDC_PROCESS_DOTS, IDC_PROCESS_NOTICE, IDC_PROCESS_PERCENT, IDC_PROCESS_BYTES}) ShowItem(id, false);
      for (int id : {IDC_PROCESS_CTS, IDC_PROCESS_DSR, IDC_PROCESS_RI, IDC_PROCESS_DCD, IDC_PROCESS_TIME, IDOK}) {
        ShowItem(id, true);
      }
      break;
    default:
      ShowItem(IDC_PROCESS_PERCENT, false);
      ShowItem(IDC_PROCESS_BYTES, false);
      break;
  }
}

void DlgProcess::CreateFonts() {
  for (std::size_t i = 0; i < statics_.size(); ++i) statics_[i].SetFont(ui::DerivedFont(hwnd(), kTexts[i].font, Dpi()));
}

void DlgProcess::StartWorker() {
  reports_.emplace(hwnd(), launch_.post);
  params.report = &*reports_;
  params.stop = workerThread_.Token();
  if (processKind != ProcessKind::PinStatus) ::SetTimer(hwnd(), kDotsTimer, kDotsPeriodMs, nullptr);

  ::SetTimer(hwnd(), kEndWatchTimer, kEndWatchMs, nullptr);
  const WorkerProcedure procedure = launch_.procedure ? launch_.procedure : WorkerProcedureFor(processKind);
  if (!workerThread_.Start(procedure, params, launch_)) reports_->OnEnd(kResultNoReply);
}

void DlgProcess::OnThreadProcEnd(WPARAM wp, LPARAM lp) {
  DebugTrace(L"======= WM_SLR_THREAD_PROC_END  ( OnThreadProcEnd( %d, %d ) )=======\n", static_cast<int>(wp),
             static_cast<int>(lp));
  if (ended_) return;  // the pin monitor's stop button has closed the dialog already
  ended_ = true;
  result = ResultFromMessage(wp);
  // The worker has made its last use of params; wait out its return so
  // no thread outlives the dialog object.
  workerThread_.Join();
  EndDialog(IDOK);
}

void DlgProcess::OnOK() { OnStopButton(); }

void DlgProcess::OnCancel() {
  DebugTrace(L"... DlgProcess::OnCancel() ...\n");
  // Escape and Alt+F4 close the monitor as its close button does.
  if (processKind == ProcessKind::PinStatus) OnStopButton();
  else workerThread_.RequestStop();
}

void DlgProcess::OnStopButton() {
  workerThread_.RequestStop();
  if (processKind != ProcessKind::PinStatus || ended_) return;
  if (workerThread_.Running()) {
    DebugTrace(L" [PIN_STATUS Thread] ---> WaitForSingleObject() --->\n");
    const DWORD waited = workerThread_.Join();
    DebugTrace(L" WaitForSingleObject() ---> %u\n", static_cast<unsigned>(waited));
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
  SetItemText(IDC_PROCESS_DOTS, DotsText(tickCount_));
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
  SetItemText(IDC_PROCESS_BYTES, ProgressBytesText(progress.sent, progress.total));
  SetItemText(IDC_PROCESS_PERCENT, ProgressPercentText(progress.sent, progress.total, progress.confirmed));
  // Everything handed over, nothing confirmed yet: the wait is the unit's.
  const bool awaiting = progress.sent == progress.total && !progress.confirmed;
  SetItemText(IDC_PROCESS_NOTICE, awaiting ? awaitingText_ : msg2Text);
}

void DlgProcess::ShowLineStatus(const LineStatus& status) {
  SetItemText(IDC_PROCESS_CTS, LineText(L" CTS: ", status.lines.cts));
  SetItemText(IDC_PROCESS_DSR, LineText(L" DSR: ", status.lines.dsr));
  SetItemText(IDC_PROCESS_RI, LineText(L" RI: ", status.lines.ri));
  SetItemText(IDC_PROCESS_DCD, LineText(L" DCD: ", status.lines.dcd));
  const std::string clock = ClockText(status.time);  // the brackets are the dialog's own
  SetItemText(IDC_PROCESS_TIME, (L"(" + std::wstring(clock.begin(), clock.end()) + L")"));
}

HBRUSH DlgProcess::OnCtlColor(UINT msg, HDC dc, HWND control, HBRUSH brush) {
  (void)control;
  return background_.OnCtlColor(msg, dc, brush);
}
