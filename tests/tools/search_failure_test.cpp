// A search that fails after an earlier interface had found units (a later
// interface that cannot be bound, say): nothing of it is listed, so no
// command may act on a unit, neither a found one nor the old selection.
#include <windows.h>

#include <functional>

#include "app/firmware_command.h"
#include "app/pin_monitor_command.h"
#include "dialogs/progress_dialog.h"
#include "main_window_fixture.h"
#include "protocol/result_codes.h"
#include "resources/resource.h"
#include "tests/support/sample_record.h"
#include "ui/strings.h"

namespace {

std::int32_t g_scanResult = kResultOk;

// Stands in for every runner's worker: records one unit, as a scan does
// before it reaches the interface that fails, and ends with g_scanResult.
unsigned OneUnitThenResult(RunnerParams* params) {
  ClearDeviceTable();
  const DeviceEntry sample = ln48r::test::MakeSampleEntry();
  g_DeviceTable.Add(sample.RecordBytes(), sample.hostIp);
  params->report->OnEnd(g_scanResult);
  return 0;
}

std::optional<std::wstring> NoFileChosen(HWND) { return std::nullopt; }

class SearchFailureTest : public MainWindowFixture {
protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    g_RunnerTestHooks.procedure = &OneUnitThenResult;
    g_FirmwareFileChooser = &NoFileChosen;
  }
  void TearDown() override {
    g_FirmwareFileChooser = nullptr;
    g_RunnerTestHooks = RunnerTestHooks{};
    MainWindowFixture::TearDown();
  }

  void Search(std::int32_t result) {
    g_scanResult = result;
    window->SearchWith("        ");
  }
};

TEST_F(SearchFailureTest, FailedSearchLeavesNoUnitToActOn) {
  Search(kResultOk);
  ASSERT_EQ(window->UnitList().Count(), 1);
  ASSERT_EQ(window->SelectedPosition(), 0);
  boxes->Clear();

  Search(kResultBind);
  EXPECT_TRUE(boxes->boxes().empty()) << "a failed search is silent";
  EXPECT_EQ(window->UnitList().Count(), 0);
  EXPECT_FALSE(ListEnabled());
  EXPECT_EQ(window->SelectedPosition(), -1);
  EXPECT_EQ(g_DeviceTable.Count(), 0);

  const struct {
    const char* name;
    std::function<void()> run;
  } commands[] = {{"pin monitor", [&] { RunPinMonitor(*window); }},
                  {"firmware update", [&] { RunFirmwareUpdate(*window); }},
                  {"apply settings", [&] { window->OnApplySettings(); }}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command.name);
    boxes->Clear();
    command.run();
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, L"検索結果の中から設定するデバイスを選択してください。");
  }
}

}  // namespace
