// The firmware update command with the real main window against a simulated
// unit: what the unit receives, what the user is shown, and the search that
// follows.
#include "app/firmware_command.h"

#include <windows.h>

#include "gui_driver.h"
#include "main_window_fixture.h"
#include "resources/resource.h"
#include "ui/strings.h"

namespace {

// The chooser hook is a plain function pointer and cannot capture anything, so the path travels
// through this global. Set it before running the command.
std::wstring g_chosen;
std::optional<std::wstring> Chosen(HWND) { return g_chosen; }

class FirmwareCommandTest : public MainWindowFixture {
protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    g_FirmwareFileChooser = &Chosen;
  }
  void TearDown() override {
    g_FirmwareFileChooser = nullptr;
    MainWindowFixture::TearDown();
  }

  // Runs the command on `path` after a search; the log mark before it.
  std::size_t RunOn(const std::wstring& path) {
    EXPECT_TRUE(SearchListsTheUnit());
    // The boxes are cleared and the mark is taken after the search, so what a test counts
    // afterwards comes from the firmware command alone.
    boxes->Clear();
    const std::size_t mark = net.Mark();
    g_chosen = path;
    RunFirmwareUpdate(*window);
    return mark;
  }
  // Either trace counts as sent: a FIRM message logged after the mark, or image data held for the
  // unit. The second is not limited by the mark.
  bool SentFirmware(std::size_t mark) const {
    return !net.Received("FIRM", mark).empty() || net.Firmware(kUnitMac).has_value();
  }
  bool SearchedSince(std::size_t mark) const { return !net.Received("FOND", mark).empty(); }
  // An empty vector may still hold its memory after clear(); capacity 0 shows that the buffer
  // itself was given back.
  void ExpectImageFreed() const {
    EXPECT_TRUE(window->firmwareImage.empty());
    EXPECT_EQ(window->firmwareImage.capacity(), 0u);
  }
};

std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST_F(FirmwareCommandTest, UpdateSendsThePayloadShowsProgressAndSearchesWithThePassword) {
  const std::vector<std::uint8_t> file = FirmwareFile(12000);
  const std::wstring path = WriteFile(L"ln48R_update.bin", file);
  // The steps of RunOn written out, because here the command has to run under a driver that
  // watches the progress dialog.
  ASSERT_TRUE(SearchListsTheUnit());
  boxes->Clear();
  const std::size_t mark = net.Mark();
  g_chosen = path;

  std::wstring percent, bytes, headline;
  gui::RunWithDriver([&] { RunFirmwareUpdate(*window); },
                     [&](DWORD ui) {
                       const HWND dialog = gui::WaitForDialogWithItem(ui, IDC_PROCESS_PERCENT);
                       if (!dialog) return;
                       headline = gui::ItemText(dialog, IDC_PROCESS_HEADLINE);
                       // Waits for the final percentage before copying the texts, since the dialog
                       // and its controls are gone once the command has finished.
                       gui::WaitUntil([&] { return gui::ItemText(dialog, IDC_PROCESS_PERCENT) == L"100.0 %"; }, 30000);
                       percent = gui::ItemText(dialog, IDC_PROCESS_PERCENT);
                       bytes = gui::ItemText(dialog, IDC_PROCESS_BYTES);
                     });

  const auto received = net.Firmware(kUnitMac);
  ASSERT_TRUE(received.has_value());
  EXPECT_TRUE(received->complete);
  EXPECT_EQ(received->declaredLength, 12000u);
  // The first four bytes are the file's marker and are not transferred: the unit gets 12000 bytes
  // and the file is four longer.
  EXPECT_EQ(received->payload, std::vector<std::uint8_t>(file.begin() + 4, file.end()));
  EXPECT_EQ(headline, ui::LoadResString(IDS_FIRMWARE_WRITING));
  EXPECT_EQ(percent, L"100.0 %");
  EXPECT_EQ(bytes, L"(12000/12000\n)");

  // Box 0 is the confirmation, accepted here by the observer's default answer, and box 1 is the
  // result.
  ASSERT_EQ(boxes->boxes().size(), 2u);
  EXPECT_EQ(boxes->boxes()[0].icon, static_cast<UINT>(MB_ICONQUESTION));
  EXPECT_NE(boxes->boxes()[0].text.find(L"MACアドレス [02:00:00:00:00:01]"), std::wstring::npos);
  EXPECT_EQ(boxes->boxes()[1].text, ui::LoadResString(IDS_FIRMWARE_DONE));
  EXPECT_EQ(boxes->boxes()[1].icon, static_cast<UINT>(MB_ICONINFORMATION));

  // The search that follows asked for no password and sent the previous one.
  const auto fond = net.Received("FOND", mark);
  ASSERT_FALSE(fond.empty());
  // The password follows the four letters of FOND in bytes 4 to 11, filled up with blanks: "pw"
  // and six spaces make eight.
  EXPECT_EQ(std::string(fond.back().bytes.begin() + 4, fond.back().bytes.begin() + 12), "pw      ");
  EXPECT_EQ(window->UnitList().Count(), 1);
  ExpectImageFreed();
}

TEST_F(FirmwareCommandTest, WrongFilesAreRefusedAndNothingIsSent) {
  // Four ways to miss the check: the marker S334 with nothing after it, the marker in lower case,
  // no bytes at all, and a different start.
  const struct {
    const wchar_t* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {{L"ln48R_four.bin", Bytes("S334")},
               {L"ln48R_lower.bin", Bytes("s334firmware")},
               {L"ln48R_empty.bin", {}},
               {L"ln48R_other.bin", Bytes("MZ\x90\x00 not firmware")}};
  for (const auto& c : cases) {
    // The names are plain ASCII, so narrowing them character by character loses nothing; the trace
    // tells which case failed.
    SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
    const std::size_t mark = RunOn(WriteFile(c.name, c.bytes));
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, ui::LoadResString(IDS_FIRMWARE_BAD_FILE));
    EXPECT_EQ(boxes->boxes()[0].icon, static_cast<UINT>(MB_ICONERROR));
    EXPECT_FALSE(SentFirmware(mark));
    EXPECT_FALSE(SearchedSince(mark));
    ExpectImageFreed();
  }
}

TEST_F(FirmwareCommandTest, FiveByteImageSendsOneByte) {
  // The smallest image that is accepted: four marker bytes and one byte of payload. With the
  // four-byte file refused above, this pins the limit from both sides.
  RunOn(WriteFile(L"ln48R_five.bin", Bytes("S334\x7f")));
  const auto received = net.Firmware(kUnitMac);
  ASSERT_TRUE(received.has_value());
  EXPECT_EQ(received->payload, std::vector<std::uint8_t>{0x7f});
}

TEST_F(FirmwareCommandTest, MissingFileShowsCauseTwoAndSendsNothing) {
  wchar_t folder[MAX_PATH] = {};
  ::GetTempPathW(MAX_PATH, folder);
  const std::wstring path = std::wstring(folder) + L"ln48R_missing.bin";
  const std::size_t mark = RunOn(path);
  const std::vector<std::wstring> expected = {
      L"File " + path + L" not found! \n",
      L"",  // the error information box, checked below
      L" IDS_FILE_LOAD_ERROR  " + path + L"\n\n\n  (m_cause=2)"};
  const auto& seen = boxes->boxes();
  // The order matters: first the warning that names the path, then the system's error text, last
  // the load error with its cause. The 2 in the second box is ERROR_FILE_NOT_FOUND.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].text, expected[0]);
  EXPECT_EQ(seen[0].icon, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(seen[1].caption, L"ErrorInfomation");
  EXPECT_NE(seen[1].text.find(L"Win32 ErrorCode : 2"), std::wstring::npos);
  EXPECT_EQ(seen[2].text, expected[2]);
  EXPECT_EQ(seen[2].icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_FALSE(SentFirmware(mark));
  EXPECT_FALSE(SearchedSince(mark));
}

TEST_F(FirmwareCommandTest, FileThatCannotBeReadCompletelyIsNeverSent) {
  // A valid image whose middle is locked by another handle: the start with
  // its marker reads, the locked part does not.
  const std::wstring path = WriteFile(L"ln48R_locked.bin", FirmwareFile(200000));
  // Opened with read and write sharing, so the command can still open the file and fails only when
  // its reading reaches the locked range.
  HANDLE other = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  OVERLAPPED at{};
  // The lock covers bytes 150000 to 150999, well behind the marker and before the end, so the
  // failure comes after a good start.
  at.Offset = 150000;
  ASSERT_TRUE(::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1000, 0, &at));

  // Runs while the lock is held; unlocking first would let the whole file be read.
  const std::size_t mark = RunOn(path);
  ::UnlockFileEx(other, 0, 1000, 0, &at);
  ::CloseHandle(other);

  ASSERT_EQ(boxes->boxes().size(), 1u) << "only the read error is shown";
  EXPECT_EQ(boxes->boxes()[0].caption, L"ErrorInfomation");
  // 33 is ERROR_LOCK_VIOLATION, which Windows reports for a read that touches a range locked
  // through another handle.
  EXPECT_NE(boxes->boxes()[0].text.find(L"Win32 ErrorCode : 33"), std::wstring::npos) << boxes->boxes()[0].text;
  EXPECT_FALSE(SentFirmware(mark));
  EXPECT_FALSE(SearchedSince(mark));
  ExpectImageFreed();
}

TEST_F(FirmwareCommandTest, NoAtTheConfirmationFreesTheImageAndDoesNotSearch) {
  // Set before RunOn, which clears the recorded boxes on its way; the answer has to outlast that
  // Clear for the confirmation to get No.
  boxes->SetAnswer(IDNO);
  const std::size_t mark = RunOn(WriteFile(L"ln48R_no.bin", FirmwareFile(100)));
  ASSERT_EQ(boxes->boxes().size(), 1u);
  EXPECT_EQ(boxes->boxes()[0].icon, static_cast<UINT>(MB_ICONQUESTION));
  EXPECT_FALSE(SentFirmware(mark));
  EXPECT_FALSE(SearchedSince(mark));
  // The unit is still listed from the search before the command, as declining starts no new one.
  EXPECT_EQ(window->UnitList().Count(), 1);
  ExpectImageFreed();
}

TEST_F(FirmwareCommandTest, StopMidTransferShows154TheNoUnitLookThenSearches) {
  const std::wstring path = WriteFile(L"ln48R_stop.bin", FirmwareFile(60000));
  ASSERT_TRUE(SearchListsTheUnit());
  boxes->Clear();
  const std::size_t mark = net.Mark();
  g_chosen = path;

  bool stopped = false, noUnitLook = false;
  gui::RunWithDriver([&] { RunFirmwareUpdate(*window); },
                     [&](DWORD ui) {
                       const HWND dialog = gui::WaitForDialogWithItem(ui, IDC_PROCESS_PERCENT);
                       if (!dialog) return;
                       // Stop (Esc) once the first block has gone.
                       gui::WaitUntil([&] {
                         // Before the first block the text is either still empty or "0.0 %";
                         // stopping on one of these would not test a transfer under way.
                         const std::wstring p = gui::ItemText(dialog, IDC_PROCESS_PERCENT);
                         return !p.empty() && p != L"0.0 %";
                       }, 30000);
                       ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                       stopped = gui::WaitUntil([&] { return !::IsWindow(dialog); }, 30000);
                       // The disabled list is a passing state: the search that follows enables it
                       // again, as the last checks show. It therefore has to be caught here, while
                       // the command is still running.
                       noUnitLook = gui::WaitUntil([&] { return !ListEnabled(); }, 30000);
                     });

  EXPECT_TRUE(stopped);
  EXPECT_TRUE(noUnitLook);
  const auto received = net.Firmware(kUnitMac);
  ASSERT_TRUE(received.has_value());
  // The unit did get part of the image, so the stop came in the middle and not before the
  // transfer.
  EXPECT_FALSE(received->complete);
  ASSERT_EQ(boxes->boxes().size(), 2u);
  EXPECT_EQ(boxes->boxes()[1].text, ui::LoadResString(IDS_FIRMWARE_STOPPED));
  EXPECT_EQ(boxes->boxes()[1].icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_TRUE(SearchedSince(mark));
  EXPECT_EQ(window->UnitList().Count(), 1);
  EXPECT_TRUE(ListEnabled());
  ExpectImageFreed();
}

TEST_F(FirmwareCommandTest, UnitVanishingDuringTransferShows133AndTheWindowStaysUsable) {
  ln48r::test::SimUnit unit = Unit();
  unit.tcp = "reset";
  // Far below the 40000 bytes of payload, so the connection breaks during the transfer and not at
  // its end.
  unit.tcpResetAfter = 6000;
  ASSERT_TRUE(net.SetUnits({unit})) << net.LastError();
  const std::size_t mark = RunOn(WriteFile(L"ln48R_reset.bin", FirmwareFile(40000)));
  ASSERT_EQ(boxes->boxes().size(), 2u);
  EXPECT_EQ(boxes->boxes()[1].text, ui::LoadResString(IDS_FIRMWARE_PROBLEM));
  EXPECT_EQ(boxes->boxes()[1].icon, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_TRUE(SearchedSince(mark));
  // The simulated unit breaks only the transfer and still answers the search, so it is listed
  // again.
  EXPECT_EQ(window->UnitList().Count(), 1);
  EXPECT_TRUE(ListEnabled());
  ExpectImageFreed();
}

TEST_F(FirmwareCommandTest, NoSelectedUnitShows120) {
  // RunOn is not used because its search would list a unit. The chosen file is a valid one, so the
  // missing selection is the sole reason to stop.
  g_chosen = WriteFile(L"ln48R_nounit.bin", FirmwareFile(10));
  RunFirmwareUpdate(*window);
  ASSERT_EQ(boxes->boxes().size(), 1u);
  EXPECT_EQ(boxes->boxes()[0].text, ui::LoadResString(IDS_SELECT_UNIT));
  EXPECT_EQ(boxes->boxes()[0].icon, static_cast<UINT>(MB_ICONINFORMATION));
}

}  // namespace
