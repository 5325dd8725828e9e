// A search that fails after an earlier interface had found units (a later
// interface that cannot be bound, say): nothing of it is listed, so no
// command may act on a unit, neither a found one nor the old selection.
#include <windows.h>

#include <functional>
#include <optional>

#include "app/commands.h"
#include "dialogs/worker_launch.h"
#include "tests/support/win/main_window_fixture.h"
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

class SearchFailureTest : public MainWindowFixture {
protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    if (!host) return;
    host->launch = WorkerLaunch{.procedure = &OneUnitThenResult};
    host->chooseImage = [] { return std::nullopt; };
  }

  void Search(std::int32_t result) {
    g_scanResult = result;
    SearchWith(*host, "        ");
  }
};

TEST_F(SearchFailureTest, FailedSearchLeavesNoUnitToActOn) {
  Search(kResultOk);
  ASSERT_EQ(ui::ListView(window->hwnd(), IDC_MAIN_UNIT_LIST).Count(), 1);
  ASSERT_EQ(window->SelectedPosition(), 0);
  boxes->Clear();

  Search(kResultBind);
  EXPECT_TRUE(boxes->boxes().empty()) << "a failed search is silent";
  EXPECT_EQ(ui::ListView(window->hwnd(), IDC_MAIN_UNIT_LIST).Count(), 0);
  EXPECT_FALSE(ListEnabled());
  EXPECT_EQ(window->SelectedPosition(), -1);
  EXPECT_EQ(g_DeviceTable.Count(), 0);

  const struct {
    const char* name;
    std::function<void()> run;
  } commands[] = {{"pin monitor", [&] { OnPinMonitor(*host); }},
                  {"firmware update", [&] { OnFirmwareUpdate(*host); }},
                  {"apply settings", [&] { OnApplySettings(*host); }}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command.name);
    boxes->Clear();
    command.run();
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, L"検索結果の中から設定するデバイスを選択してください。");
  }
}

}  // namespace
