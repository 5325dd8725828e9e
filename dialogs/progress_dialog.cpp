#include "dialogs/progress_dialog.h"

#include <algorithm>
#include <cstdio>

#include <windowsx.h>

#include "diagnostics/debug_trace.h"
#include "protocol/discovery.h"
#include "resources/resource.h"

RunnerTestHooks g_RunnerTestHooks;

namespace {

constexpr UINT_PTR kDotsTimer = 2222;
constexpr UINT kDotsPeriodMs = 750;
constexpr int kDragExcludedBottom = 25;  // pixels where the close button sits

constexpr COLORREF kPinStatusBack = RGB(80, 96, 60);

struct TextLook {
  int id;
  bool consolas;
  double points;
  LONG weight;
  COLORREF color;
};

// Headline and dots share one look; the Consolas texts keep the 10-pt
// description's other fields.
constexpr TextLook kFonts[] = {
    {IDC_PROCESS_HEADLINE, false, 12.5, 600, RGB(135, 206, 235)},
    {IDC_PROCESS_DOTS, false, 12.5, 600, RGB(204, 255, 255)},
    {IDC_PROCESS_NOTICE, false, 10, 400, RGB(223, 216, 242)},
    {IDC_PROCESS_PERCENT, true, 11, 600, RGB(255, 128, 255)},
    {IDC_PROCESS_BYTES, true, 10, 400, RGB(255, 128, 255)},
    {IDC_PROCESS_TIME, true, 10, 400, RGB(255, 128, 255)},
    {IDC_PROCESS_CTS, true, 13, 400, RGB(204, 255, 255)},
    {IDC_PROCESS_DSR, true, 13, 400, RGB(204, 255, 255)},
    {IDC_PROCESS_RI, true, 13, 400, RGB(204, 255, 255)},
    {IDC_PROCESS_DCD, true, 13, 400, RGB(204, 255, 255)},
};

LOGFONTW FontFor(const LOGFONTW& dialogFont, const TextLook& look) {
  LOGFONTW desc = dialogFont;
  desc.lfHeight = ui::PointsToHeight(look.points);
  desc.lfWeight = look.weight;
  if (look.consolas) {
    desc.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    wcscpy_s(desc.lfFaceName, L"Consolas");
  } else {
    desc.lfItalic = FALSE;
    desc.lfPitchAndFamily = static_cast<BYTE>((desc.lfPitchAndFamily & 0xF0) | FIXED_PITCH);
    if (look.id == IDC_PROCESS_NOTICE) desc.lfCharSet = DEFAULT_CHARSET;
  }
  return desc;
}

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
    ::WaitForSingleObject(threadHandle_, INFINITE);
    ForgetThread();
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

CStaticEx& DlgProcess::StaticFor(int id) {
  const auto at = std::find(kStaticIds.begin(), kStaticIds.end(), id) - kStaticIds.begin();
  return statics_[static_cast<std::size_t>(at)];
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
    case WM_TIMER:
      OnTimerTick();
      return FALSE;  // default processing follows
    case WM_NCHITTEST: {
      POINT point{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ::ScreenToClient(hwnd(), &point);
      RECT client{};
      ::GetClientRect(hwnd(), &client);
      if (point.y > client.bottom - kDragExcludedBottom) return FALSE;
      ::SetWindowLongPtrW(hwnd(), DWLP_MSGRESULT, HTCAPTION);
      return TRUE;
    }
    default:
      return ui::Dialog::OnMessage(msg, wp, lp);
  }
}

BOOL DlgProcess::OnInitDialog() {
  SetUpDisplay();
  StartWorker();
  return TRUE;
}

void DlgProcess::SetUpDisplay() {
  tickCount_ = 0;
  if (processKind == ProcessKind::PinStatus) backColor_ = kPinStatusBack;
  backBrush_ = ui::MakeSolidBrush(backColor_);

  const LOGFONTW dialogFont = ui::WindowFontDesc(hwnd());
  for (const TextLook& look : kFonts) {
    CStaticEx& text = StaticFor(look.id);
    text.Attach(hwnd(), look.id);
    text.textColor = look.color;
    text.SetFont(ui::MakeFont(FontFor(dialogFont, look)));
  }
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

void DlgProcess::StartWorker() {
  reports_.emplace(hwnd());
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
  HANDLE thread = nullptr;
  if (procedure_ && !g_RunnerTestHooks.failThreadCreation) {
    thread = ::CreateThread(nullptr, 0, &DlgProcess::ThreadStart, this, CREATE_SUSPENDED, nullptr);
  }
  if (!thread) {
    reports_->OnEnd(-1);
    return;
  }
  threadHandle_ = thread;
  ::ResumeThread(thread);
}

DWORD WINAPI DlgProcess::ThreadStart(void* self) {
  auto* dialog = static_cast<DlgProcess*>(self);
  return dialog->procedure_(&dialog->params_);
}

void DlgProcess::ForgetThread() {
  if (threadHandle_) ::CloseHandle(threadHandle_);
  threadHandle_ = nullptr;
}

void DlgProcess::OnThreadProcEnd(WPARAM wp, LPARAM lp) {
  DebugTrace(L"======= WM_SLR_THREAD_PROC_END  ( OnThreadProcEnd( %d, %d ) )=======\n", static_cast<int>(wp),
             static_cast<int>(lp));
  if (ended_) return;  // the pin monitor's stop button has closed the dialog already
  ended_ = true;
  result = ResultFromMessage(wp);
  // The worker has made its last use of params_; wait out its return so
  // no thread outlives the dialog object.
  if (threadHandle_) ::WaitForSingleObject(threadHandle_, INFINITE);
  ForgetThread();
  EndDialog(IDOK);
}

bool DlgProcess::OnCommand(int id, int code, HWND control) {
  if (id == IDOK) {
    OnStopButton();
    return true;
  }
  return ui::Dialog::OnCommand(id, code, control);
}

void DlgProcess::OnOK() {
  DebugTrace(L"... DlgProcess::OnOK() ...\n");
  stop_.Request();
}

void DlgProcess::OnCancel() {
  DebugTrace(L"... DlgProcess::OnCancel() ...\n");
  stop_.Request();
}

void DlgProcess::OnStopButton() {
  stop_.Request();
  if (processKind != ProcessKind::PinStatus || ended_) return;
  if (threadHandle_) {
    DebugTrace(L" [PIN_STATUS Thread] ---> WaitForSingleObject() --->\n");
    const DWORD waited = ::WaitForSingleObject(threadHandle_, INFINITE);
    DebugTrace(L" WaitForSingleObject() ---> %u\n", static_cast<unsigned>(waited));
    ForgetThread();
  }
  ended_ = true;
  EndDialog(IDOK);
}

void DlgProcess::OnTimerTick() {
  ++tickCount_;
  ::SetDlgItemTextW(hwnd(), IDC_PROCESS_DOTS, DotsText(tickCount_).c_str());
}

void DlgProcess::OnProgress(WPARAM sent, LPARAM total) {
  const auto s = static_cast<std::uint32_t>(sent);
  const auto t = static_cast<std::uint32_t>(total);
  ::SetDlgItemTextW(hwnd(), IDC_PROCESS_BYTES, ProgressBytesText(s, t).c_str());
  ::SetDlgItemTextW(hwnd(), IDC_PROCESS_PERCENT, ProgressPercentText(s, t).c_str());
}

void DlgProcess::OnPinStatus(WPARAM states, LPARAM time) {
  const LineStatus status = LineStatusFromMessage(states, time);
  ::SetDlgItemTextW(hwnd(), IDC_PROCESS_CTS, LineText(L" CTS: ", status.lines.cts).c_str());
  ::SetDlgItemTextW(hwnd(), IDC_PROCESS_DSR, LineText(L" DSR: ", status.lines.dsr).c_str());
  ::SetDlgItemTextW(hwnd(), IDC_PROCESS_RI, LineText(L" RI: ", status.lines.ri).c_str());
  ::SetDlgItemTextW(hwnd(), IDC_PROCESS_DCD, LineText(L" DCD: ", status.lines.dcd).c_str());
  const std::string clock = ClockText(status.time);  // the brackets are the dialog's own
  ::SetDlgItemTextW(hwnd(), IDC_PROCESS_TIME, (L"(" + std::wstring(clock.begin(), clock.end()) + L")").c_str());
}

HBRUSH DlgProcess::OnCtlColor(UINT msg, HDC dc, HWND control, HBRUSH brush) {
  (void)control;
  if (msg == WM_CTLCOLORDLG) return backBrush_.get();
  if (msg == WM_CTLCOLORSTATIC) {
    ::SetBkMode(dc, TRANSPARENT);
    return backBrush_.get();
  }
  return brush;
}
