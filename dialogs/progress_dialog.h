// DlgProcess: the modal progress dialog under which one exchange runs on a
// worker thread. The command sets the kind, its inputs and the texts, runs
// the dialog modally, and reads `result` once DoModal returns.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "dialogs/colour_static.h"
#include "dialogs/report_messages.h"
#include "protocol/runner.h"
#include "ui/dialog.h"
#include "ui/gdi.h"
#include "ui/handles.h"

// For tests: a procedure every runner starts in place of its kind's, and a
// switch that makes the worker thread fail to start. Set them only while no
// runner is open.
struct RunnerTestHooks {
  WorkerProcedure procedure = nullptr;
  bool failThreadCreation = false;
  PostedReports::PostFunction post = nullptr;  // in place of PostMessageW for the worker's reports
};
extern RunnerTestHooks g_RunnerTestHooks;

class DlgProcess : public ui::Dialog {
public:
  DlgProcess();
  ~DlgProcess() override;

  // Inputs, set by the command before DoModal.
  ProcessKind processKind = ProcessKind::Search;
  std::string passwordText;               // Search
  std::array<std::uint8_t, 6> resetMac{};  // FactoryReset
  DeviceEntry* target = nullptr;
  const std::uint8_t* imageData = nullptr;  // UpdateFirmware, owned by the command
  std::int32_t imageLength = 0;
  std::wstring msg1Text;  // headline
  std::wstring msg2Text;  // notice

  // The worker's result code; 0 until its end message arrives.
  std::int32_t result = 0;

  // Texts shown for a firmware progress and a line status report.
  static std::wstring ProgressPercentText(std::uint32_t sent, std::uint32_t total);
  static std::wstring ProgressBytesText(std::uint32_t sent, std::uint32_t total);
  static std::wstring DotsText(std::uint32_t tickCount);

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
  static DWORD WINAPI ThreadStart(void* self);

  COLORREF backColor_ = RGB(64, 64, 64);
  ui::SolidBackground background_;
  std::uint32_t tickCount_ = 0;
  bool ended_ = false;

  // One colour static per text control of the template, in the order of
  // the table of their looks.
  static constexpr std::size_t kTextCount = 10;
  std::array<CStaticEx, kTextCount> statics_;

  RunnerParams params_{};
  WorkerProcedure procedure_ = nullptr;
  std::optional<PostedReports> reports_;  // to this window, once it exists
  StopSource stop_;
  ui::KernelHandle threadHandle_;
};
