// The real main window as the host of a command a test runs, except for
// what the test stands in for: the image the user chooses and how the
// progress dialog's worker starts. Everything else is the window's own.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/command_host.h"
#include "app/main_window.h"
#include "dialogs/worker_launch.h"

class TestCommandHost final : public CommandHost {
public:
  explicit TestCommandHost(LN48ConfigToolDlg& window, WorkerLaunch launch = {}) : launch(launch), window_(window) {}

  HWND Owner() const override { return window_.Owner(); }
  DeviceEntry* SelectedUnit() override { return window_.SelectedUnit(); }
  bool StorePages(DeviceEntry& unit) override { return window_.StorePages(unit); }
  void ShowUnit(DeviceEntry& unit) override { window_.ShowUnit(unit); }
  void ShowNoUnit(bool disableFirmware) override { window_.ShowNoUnit(disableFirmware); }
  bool MayDropEdits() override { return window_.MayDropEdits(); }
  void ClearUnitList() override { window_.ClearUnitList(); }
  bool ListFoundUnits() override { return window_.ListFoundUnits(); }
  void DropFoundUnits() override { window_.DropFoundUnits(); }
  const std::string& LastSearchPassword() const override { return window_.LastSearchPassword(); }
  void RememberSearchPassword(const std::string& password) override { window_.RememberSearchPassword(password); }
  void ForgetSearchPassword() override { window_.ForgetSearchPassword(); }

  ProcessOutcome RunProgress(const ProcessRequest& request, const ProcessTexts& texts) override {
    return RunProcess(Owner(), request, texts, launch);
  }
  // The stand-in's choice when one is set; otherwise the open-file dialog.
  std::optional<std::wstring> ChooseFirmwareImage() override {
    return chooseImage ? chooseImage() : window_.ChooseFirmwareImage();
  }

  // How the progress dialog's worker starts (the defaults: the real one).
  WorkerLaunch launch;
  // In place of the open-file dialog when set.
  std::function<std::optional<std::wstring>()> chooseImage;

private:
  LN48ConfigToolDlg& window_;
};
