// The desktop tool journals its settings write silently, into the journal
// ln48r reads: the same folder, the passwords sealed for the user, and
// `ln48r.exe history` lists the change. Runs under Wine inside scripts/lan.
#include <windows.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "app/commands.h"
#include "app/firmware_command.h"
#include "journal/change_record.h"
#include "platform/handles.h"
#include "resources/resource.h"
#include "tests/support/firmware_file.h"
#include "tests/support/record_bytes.h"
#include "tests/support/win/gui_driver.h"
#include "tests/support/win/main_window_fixture.h"

namespace {

using ln48r::test::Bytes;
using ln48r::test::WritableBytes;
namespace fs = std::filesystem;

// What `command` printed on its standard output, run to its end (at most
// 120 s); its exit status in `status`.
std::string RunAndRead(const std::wstring& command, const fs::path& outFile, DWORD& status) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  {
    const platform::FileHandle out(::CreateFileW(outFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!out) {
      ADD_FAILURE() << "cannot make " << outFile.string() << " (GetLastError " << ::GetLastError() << ")";
      return {};
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out.get();
    startup.hStdError = out.get();
    startup.hStdInput = nullptr;
    PROCESS_INFORMATION info{};
    std::wstring line = command;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
      ADD_FAILURE() << "CreateProcessW failed (GetLastError " << ::GetLastError() << ")";
      return {};
    }
    const platform::KernelHandle process(info.hProcess), thread(info.hThread);
    EXPECT_EQ(::WaitForSingleObject(process.get(), 120000), WAIT_OBJECT_0) << "ln48r.exe did not end within 120 s";
    ::GetExitCodeProcess(process.get(), &status);
  }
  std::ifstream in(outFile, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class ChangeJournalTest : public MainWindowFixture {
protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    local = fs::path(temp) / ("ln48r-journal-" + std::to_string(::GetCurrentProcessId()));
    fs::remove_all(local);
    fs::create_directories(local);
    // The profile folder of this test alone; ln48r.exe started below has it too.
    ASSERT_EQ(_wputenv_s(L"LOCALAPPDATA", local.c_str()), 0);
    ASSERT_TRUE(::SetEnvironmentVariableW(L"LOCALAPPDATA", local.c_str()));
    MainWindowFixture::SetUp();
  }
  void TearDown() override {
    MainWindowFixture::TearDown();
    std::error_code ignored;
    fs::remove_all(local, ignored);
  }
  fs::path local;
};

// Types `port` on the network page of the window's selected unit.
void TypePort(const LN48ConfigToolDlg& window, const wchar_t* port) {
  const HWND page = gui::MainWindowPage(window.hwnd(), 0);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(::SetDlgItemTextW(page, IDC_NET_LOCAL_PORT, port));
}

TEST_F(ChangeJournalTest, TheDesktopsWriteIsJournaledSealedAndListedByLn48r) {
  ASSERT_TRUE(SearchListsTheUnit());
  const Bytes before = net.Record(kUnitMac);
  boxes->Clear();
  TypePort(*window, L"4321");
  OnApplySettings(*window);
  ASSERT_EQ(boxes->boxes().size(), 1u) << "the write's one box, as without a journal";

  const std::optional<ChangeJournal> journal = OpenJournal();
  ASSERT_TRUE(journal);
  EXPECT_EQ(journal->folder(), local / L"LN48R" / L"journal");
  std::size_t unreadable = 0;
  const std::vector<JournalEvent> events = journal->Read(unreadable);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].tool, "LN48R_ConfigTool");
  EXPECT_EQ(events[0].action, "write");
  EXPECT_EQ(events[0].phase, "intent");
  // Before: the unit's record as it was; after: its answer, the new port.
  EXPECT_EQ(WritableBytes(events[0].before), WritableBytes(before));
  EXPECT_EQ(events[1].result, "done");
  const Bytes after = net.Record(kUnitMac);
  EXPECT_EQ(after[rec::kLocalPort.offset] * 256 + after[rec::kLocalPort.offset + 1], 4321);
  EXPECT_EQ(WritableBytes(events[1].after), WritableBytes(after));
  EXPECT_NE(WritableBytes(events[1].after), WritableBytes(events[0].before));
  EXPECT_FALSE(events[0].secretsLost);

  // On disk the search password ("pw", blank padded) is sealed, not in the clear.
  std::ifstream file(journal->folder() / L"journal.jsonl", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), {}};
  EXPECT_EQ(text.find("7077202020202020"), std::string::npos) << text;
  EXPECT_NE(text.find("\"sealed\""), std::string::npos);

  DWORD status = 1;
  std::wstring ln48r = std::wstring(L"Z:") + LN48R_CLI_EXE;
  for (wchar_t& c : ln48r)
    if (c == L'/') c = L'\\';
  const std::string out = RunAndRead(L"\"" + ln48r + L"\" history --json", local / L"history.json", status);
  ASSERT_EQ(status, 0u) << out;
  const nlohmann::json listed = nlohmann::json::parse(out, nullptr, false);
  ASSERT_TRUE(listed.is_object()) << out;
  ASSERT_EQ(listed["events"].size(), 2u) << out;
  EXPECT_EQ(listed["events"][0]["tool"], "LN48R_ConfigTool");
  EXPECT_EQ(listed["events"][0]["mac"], "02:00:00:00:00:01");
  EXPECT_FALSE(listed["events"][0]["before"].contains("searchPassword")) << "a password without --show-passwords";
}

// A unit that answers the write with its old record: the outcome is
// "kept", naming the field, and the record after is the one it holds.
TEST_F(ChangeJournalTest, AWriteTheUnitKeptIsJournaledKept) {
  ln48r::test::SimUnit unit = Unit();
  unit.keepSettings = true;
  ASSERT_TRUE(net.SetUnits({unit})) << net.LastError();
  ASSERT_TRUE(SearchListsTheUnit());
  const Bytes before = net.Record(kUnitMac);
  TypePort(*window, L"4321");
  OnApplySettings(*window);

  const std::optional<ChangeJournal> journal = OpenJournal();
  ASSERT_TRUE(journal);
  std::size_t unreadable = 0;
  const std::vector<JournalEvent> events = journal->Read(unreadable);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].result, "kept");
  EXPECT_NE(events[1].detail.find("localPort: 4321 -> 10001"), std::string::npos) << events[1].detail;
  EXPECT_EQ(WritableBytes(events[1].after), WritableBytes(before));
  EXPECT_EQ(WritableBytes(events[0].before), WritableBytes(before));
}

// A factory reset and a firmware transfer are journaled too: the intent
// before anything is sent, then the outcome.
TEST_F(ChangeJournalTest, AResetAndAFirmwareTransferAreJournaled) {
  ASSERT_TRUE(SearchListsTheUnit());
  const std::wstring image = WriteFile(L"ln48R_journal.bin", ln48r::test::FirmwareFile(6000));
  host->chooseImage = [&] { return image; };
  OnFirmwareUpdate(*host);
  ASSERT_EQ(window->SelectedPosition(), 0) << "the search after the update lists the unit again";
  gui::RunWithDriver([&] { ::SendMessageW(window->hwnd(), WM_SYSCOMMAND, IDM_FACTORY_RESET, 0); },
                     [&](DWORD ui) {
                       const HWND dialog = gui::WaitForDialogWithItem(ui, IDC_RESET_MAC);
                       if (!dialog) {
                         ADD_FAILURE() << "the factory reset dialog did not open";
                         return;
                       }
                       gui::Click(dialog, IDOK);
                     });

  const std::optional<ChangeJournal> journal = OpenJournal();
  ASSERT_TRUE(journal);
  std::size_t unreadable = 0;
  const std::vector<JournalEvent> events = journal->Read(unreadable);
  ASSERT_EQ(events.size(), 4u);
  const struct {
    const char* action;
    const char* phase;
    const char* result;
  } expected[] = {{"firmware", "intent", ""}, {"firmware", "outcome", "done"},
                  {"reset", "intent", ""},    {"reset", "outcome", "done"}};
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].action, expected[i].action);
    EXPECT_EQ(events[i].phase, expected[i].phase);
    EXPECT_EQ(events[i].result, expected[i].result);
    EXPECT_EQ(events[i].mac, "02:00:00:00:00:01");
  }
  EXPECT_EQ(events[0].id, events[1].id);
  EXPECT_EQ(events[2].id, events[3].id);
  ASSERT_TRUE(events[0].firmware);
  EXPECT_EQ(events[0].firmware->size, 6004u);
}

}  // namespace
