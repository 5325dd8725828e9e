// The firmware update command's test fixture: the real main window, a
// simulated unit and a chosen file in place of the open-file dialog.
#pragma once

#include <windows.h>

#include "tests/support/win/gui_driver.h"
#include "tests/support/win/main_window_fixture.h"
#include "resources/resource.h"
#include "tests/support/firmware_file.h"
#include "ui/strings.h"

using ln48r::test::BytesOf;
using ln48r::test::FirmwareFile;

class FirmwareCommandTest : public MainWindowFixture {
protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (host) host->chooseImage = [this] { return chosen; };
  }
  // What the user chooses in place of the open-file dialog.
  std::optional<std::wstring> chosen;

  // Runs the command on `path`, searching first unless the unit is listed
  // and selected already; returns the sim's log mark from before the run.
  std::size_t RunOn(const std::wstring& path) {
    if (window->SelectedPosition() != 0) {
      EXPECT_TRUE(SearchListsTheUnit());
    }
    boxes->Clear();
    const std::size_t mark = net.Mark();
    MarkFirmware();
    chosen = path;
    OnFirmwareUpdate(*host);
    return mark;
  }
  // The transfer ends on our side before the sim has read it all: note the
  // sim's stream count before, then wait for the stream after it.
  void MarkFirmware() { firmwareBefore = net.FirmwareStream(kUnitMac); }
  std::optional<ln48r::test::SimFirmware> ReceivedFirmware() const {
    return net.NextFirmware(kUnitMac, firmwareBefore);
  }
  // Read after a barrier: whatever the command sent is in the sim's log by then.
  bool SentFirmware(std::size_t mark) {
    EXPECT_TRUE(net.Barrier()) << net.LastError();
    return !net.Received("FIRM", mark).empty();
  }
  bool SearchedSince(std::size_t mark) {
    EXPECT_TRUE(net.Barrier()) << net.LastError();
    return !net.Received("FOND", mark).empty();
  }

  long long firmwareBefore = 0;
};
