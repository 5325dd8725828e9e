// The firmware update command sending images to a simulated unit: what the
// unit receives, what the user is shown, and the search that follows.
#include "tests/app/firmware_fixture.h"

namespace {

// Runs OnFirmwareUpdate on the file path put in `chosen` and compares what the simulated unit
// received with the file, the progress texts and the message boxes. The tests list a unit first,
// since the update goes to the selected one, and take marks before the run so that earlier traffic
// is not counted. While the command runs, a driver callback reads the dialogs or stops the
// transfer; texts must be copied there, because the dialog is gone afterwards. Box 0 is the
// question and box 1 the outcome, which ends with this text when the transfer was cut short or
// never confirmed.
const std::wstring kSendAgain =
    L"LN48R にはファームの一部だけが書き込まれている可能性があります。\n使用する前に、ファームをもう一度書き込んでください。";

TEST_F(FirmwareCommandTest, UpdateSendsThePayloadShowsProgressAndSearchesWithThePassword) {
  // The size counts the payload only. The file has four bytes in front of it, so it is 12004 bytes
  // long, while the unit must be told 12000 and receive the file from offset 4.
  const std::vector<std::uint8_t> file = FirmwareFile(12000);
  const std::wstring path = WriteFile(L"ln48R_update.bin", file);
  ASSERT_TRUE(SearchListsTheUnit());
  boxes->Clear();
  const std::size_t mark = net.Mark();
  MarkFirmware();
  chosen = path;

  std::wstring percent, bytes, headline;
  gui::RunWithDriver([&] { OnFirmwareUpdate(*host); },
                     [&](DWORD ui) {
                       const HWND dialog = gui::WaitForDialogWithItem(ui, IDC_PROCESS_BYTES);
                       if (!dialog) {
                         ADD_FAILURE() << "the firmware progress dialog did not open";
                         return;
                       }
                       headline = gui::ItemText(dialog, IDC_PROCESS_HEADLINE);
                       // The result of this wait is not used: after a timeout the percentage read
                       // below differs from 100.0 % and the expectation fails.
                       gui::WaitUntil([&] { return gui::ItemText(dialog, IDC_PROCESS_PERCENT) == L"100.0 %"; });
                       gui::Flush();  // the rest of the report's texts
                       percent = gui::ItemText(dialog, IDC_PROCESS_PERCENT);
                       bytes = gui::ItemText(dialog, IDC_PROCESS_BYTES);
                     });

  const auto received = ReceivedFirmware();
  ASSERT_TRUE(received.has_value()) << net.LastError();
  EXPECT_TRUE(received->complete);
  EXPECT_EQ(received->declaredLength, 12000u);
  EXPECT_EQ(received->payload, std::vector<std::uint8_t>(file.begin() + 4, file.end()));
  EXPECT_EQ(headline, L"ファームの書き込み中");
  EXPECT_EQ(percent, L"100.0 %");
  // The newline before the closing bracket is part of the dialog's text.
  EXPECT_EQ(bytes, L"(12000/12000\n)");

  ASSERT_EQ(boxes->boxes().size(), 2u);
  EXPECT_EQ(boxes->boxes()[0].icon, static_cast<UINT>(MB_ICONQUESTION));
  EXPECT_NE(boxes->boxes()[0].text.find(L"MACアドレス [02:00:00:00:00:01]"), std::wstring::npos);
  EXPECT_EQ(boxes->boxes()[1].text, L"ファームのアップデートが完了しました。");
  EXPECT_EQ(boxes->boxes()[1].icon, static_cast<UINT>(MB_ICONINFORMATION));

  // The search that follows asked for no password and sent the previous one.
  const auto fond = net.Received("FOND", mark);
  ASSERT_FALSE(fond.empty());
  // The password follows the four-byte tag in a field of eight bytes, filled up with spaces: "pw"
  // and six spaces in bytes 4 to 11. The last FOND is taken because it belongs to the search after
  // the update.
  EXPECT_EQ(std::string(fond.back().bytes.begin() + 4, fond.back().bytes.begin() + 12), "pw      ");
  EXPECT_EQ(ui::ListView(window->hwnd(), IDC_MAIN_UNIT_LIST).Count(), 1);
}

TEST_F(FirmwareCommandTest, FiveByteImageSendsOneByte) {
  // Five bytes less the four in front leave a payload of one, 0x7f.
  RunOn(WriteFile(L"ln48R_five.bin", BytesOf("S334\x7f")));
  const auto received = ReceivedFirmware();
  ASSERT_TRUE(received.has_value()) << net.LastError();
  EXPECT_EQ(received->payload, std::vector<std::uint8_t>{0x7f});
}

TEST_F(FirmwareCommandTest, StopMidTransferShows154TheNoUnitLookThenSearches) {
  // The payload is larger than in the other tests, to leave time for a stop between the first
  // block and the last.
  const std::wstring path = WriteFile(L"ln48R_stop.bin", FirmwareFile(60000));
  ASSERT_TRUE(SearchListsTheUnit());
  boxes->Clear();
  const std::size_t mark = net.Mark();
  MarkFirmware();
  chosen = path;

  bool progressShown = false, stopped = false, noUnitLook = false;
  gui::RunWithDriver([&] { OnFirmwareUpdate(*host); },
                     [&](DWORD ui) {
                       const HWND dialog = gui::WaitForDialogWithItem(ui, IDC_PROCESS_BYTES);
                       if (!dialog) {
                         ADD_FAILURE() << "the firmware progress dialog did not open";
                         return;
                       }
                       // Stop (Esc) once the first block has gone and before the last.
                       progressShown = gui::WaitUntil([&] {
                         const std::wstring p = gui::ItemText(dialog, IDC_PROCESS_PERCENT);
                         return !p.empty() && p != L"0.0 %" && p != L"100.0 %";
                       }, 30000);
                       ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
                       stopped = gui::WaitUntil([&] { return !::IsWindow(dialog); }, 30000);
                       // The list is disabled only until the following search finds the unit
                       // again, so this has to be caught from the driver while the command still
                       // runs. After it returns, the list is expected to be enabled.
                       noUnitLook = gui::WaitUntil([&] { return !ListEnabled(); }, 30000);
                     });

  EXPECT_TRUE(progressShown) << "no block's progress was shown before the stop";
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(noUnitLook);
  const auto received = ReceivedFirmware();
  ASSERT_TRUE(received.has_value()) << net.LastError();
  // The connection ended before the declared length had arrived, so the unit holds only part of
  // the payload.
  EXPECT_FALSE(received->complete);
  ASSERT_EQ(boxes->boxes().size(), 2u);
  EXPECT_EQ(boxes->boxes()[1].text, L"ファームウェアの書き込みを中断しました。\n\n" + kSendAgain);
  EXPECT_EQ(boxes->boxes()[1].icon, static_cast<UINT>(MB_ICONERROR));
  EXPECT_TRUE(SearchedSince(mark));
  EXPECT_EQ(ui::ListView(window->hwnd(), IDC_MAIN_UNIT_LIST).Count(), 1);
  EXPECT_TRUE(ListEnabled());
}

TEST_F(FirmwareCommandTest, UnitVanishingDuringTransferShows133AndTheWindowStaysUsable) {
  ln48r::test::SimUnit unit = Unit();
  unit.tcp = "reset";
  // The limit of 6000 lies well inside the 40000 bytes of payload, so the connection breaks during
  // the transfer and not after it.
  unit.tcpResetAfter = 6000;
  ASSERT_TRUE(net.SetUnits({unit})) << net.LastError();
  // RunOn returns its network mark, with which SearchedSince tells the search after the failure
  // from earlier ones.
  const std::size_t mark = RunOn(WriteFile(L"ln48R_reset.bin", FirmwareFile(40000)));
  ASSERT_EQ(boxes->boxes().size(), 2u);
  EXPECT_EQ(boxes->boxes()[1].text, L"ファームのアップデート中に問題が発生しました。\n\n" + kSendAgain);
  EXPECT_EQ(boxes->boxes()[1].icon, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_TRUE(SearchedSince(mark));
  EXPECT_EQ(ui::ListView(window->hwnd(), IDC_MAIN_UNIT_LIST).Count(), 1);
  EXPECT_TRUE(ListEnabled());
}

// A unit that stops reading near the end: every byte is handed to the
// system, but the unit never confirms. The bar stays below 100 % and the
// dialog says it waits for the unit; the failure asks to send again.
TEST_F(FirmwareCommandTest, AUnitThatNeverConfirmsIsAwaitedBelow100PercentAndTheFailureAsksToSendAgain) {
  ln48r::test::SimUnit unit = Unit();
  unit.tcp = "stall";
  // The unit stops after 4 + 20480 = 20484 bytes, while the payload is 8 * 5120 = 40960. The
  // remainder must fit in the system's socket buffers for the sender to count it as handed over.
  unit.tcpResetAfter = 4 + 4 * 5120;
  ASSERT_TRUE(net.SetUnits({unit})) << net.LastError();
  const std::wstring path = WriteFile(L"ln48R_stall.bin", FirmwareFile(8 * 5120));
  ASSERT_TRUE(SearchListsTheUnit());
  boxes->Clear();
  chosen = path;

  bool allHanded = false;
  std::wstring percent, notice;
  gui::RunWithDriver([&] { OnFirmwareUpdate(*host); },
                     [&](DWORD ui) {
                       const HWND dialog = gui::WaitForDialogWithItem(ui, IDC_PROCESS_BYTES);
                       if (!dialog) {
                         ADD_FAILURE() << "the firmware progress dialog did not open";
                         return;
                       }
                       // Waits on the byte count because the percentage never reaches 100.0 %
                       // here: that value is kept for a confirmed transfer.
                       allHanded = gui::WaitUntil(
                           [&] { return gui::ItemText(dialog, IDC_PROCESS_BYTES) == L"(40960/40960\n)"; }, 30000);
                       gui::Flush();  // the rest of that report's texts
                       percent = gui::ItemText(dialog, IDC_PROCESS_PERCENT);
                       notice = gui::ItemText(dialog, IDC_PROCESS_NOTICE);
                     });

  // If the count was never reached, the two texts come from some earlier moment and comparing them
  // would mislead.
  ASSERT_TRUE(allHanded);
  EXPECT_EQ(percent, L"99.9 %");
  EXPECT_EQ(notice, L"LN48R がファームの受信を確認するのを待っています...");
  ASSERT_EQ(boxes->boxes().size(), 2u);
  EXPECT_EQ(boxes->boxes()[1].text, L"ファームのアップデート中に問題が発生しました。\n\n" + kSendAgain);
}

// Answers the password dialog of a search with `typed`, or cancels it when
// `typed` is null; `asked` tells whether the dialog came.
std::function<void(DWORD)> AnswerPassword(bool& asked, const wchar_t* typed) {
  // `asked` is captured by reference and must outlive the returned function. `typed` is copied as
  // a pointer, so its characters must stay valid until the driver has run.
  return [&asked, typed](DWORD ui) {
    const HWND dialog = gui::WaitForDialogWithItem(ui, IDC_PASSWORD_EDIT);
    // Set before the early return, so a dialog that never came leaves false. No failure is
    // recorded here; the caller decides whether being asked was right.
    asked = dialog != nullptr;
    if (!dialog) return;
    if (typed) gui::TypeText(dialog, IDC_PASSWORD_EDIT, typed);
    gui::Click(dialog, typed ? IDOK : IDCANCEL);
  };
}

TEST_F(FirmwareCommandTest, ASearchAfterAnUpdateWhoseSearchHadToAskAsksAgain) {
  const std::wstring path = WriteFile(L"ln48R_asked.bin", FirmwareFile(100));
  ASSERT_TRUE(SearchListsTheUnit());
  // A cancelled search forgets the password and leaves the unit listed.
  bool asked = false;
  gui::RunWithDriver([&] { OnSearch(*window); }, AnswerPassword(asked, nullptr));
  ASSERT_TRUE(asked);
  // The update needs a selected unit, so the cancelled search must have left row 0 selected.
  ASSERT_EQ(window->SelectedPosition(), 0);

  // The update's search has no password to reuse: it asks.
  const std::size_t mark = net.Mark();
  chosen = path;
  // Cleared before each run, or the true from the previous dialog would hide one that did not
  // come.
  asked = false;
  // The driver waits for the password field, so it leaves the progress dialog alone and answers
  // only the search that follows the transfer.
  gui::RunWithDriver([&] { OnFirmwareUpdate(*host); }, AnswerPassword(asked, L"pw"));
  ASSERT_TRUE(asked);
  ASSERT_TRUE(SentFirmware(mark));
  ASSERT_EQ(window->SelectedPosition(), 0);

  // The search button asks as always.
  asked = false;
  // The update's search was given "pw" just before, yet a search started by the user must not
  // reuse it silently.
  gui::RunWithDriver([&] { OnSearch(*window); }, AnswerPassword(asked, nullptr));
  EXPECT_TRUE(asked);
}

}  // namespace
