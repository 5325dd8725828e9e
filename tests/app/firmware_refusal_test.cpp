// The firmware update command refusing files: nothing is sent and no
// search follows.
#include "tests/app/firmware_fixture.h"

namespace {

TEST_F(FirmwareCommandTest, WrongFilesAreRefusedAndNothingIsSent) {
  const struct {
    const wchar_t* name;
    std::vector<std::uint8_t> bytes;
  } cases[] = {{L"ln48R_four.bin", BytesOf("S334")},
               {L"ln48R_lower.bin", BytesOf("s334firmware")},
               {L"ln48R_empty.bin", {}},
               {L"ln48R_other.bin", BytesOf("MZ\x90\x00 not firmware")}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
    const std::size_t mark = RunOn(WriteFile(c.name, c.bytes));
    ASSERT_EQ(boxes->boxes().size(), 1u);
    EXPECT_EQ(boxes->boxes()[0].text, L"選択したファイルは、正しいファームデーターではありません。");
    EXPECT_EQ(boxes->boxes()[0].icon, static_cast<UINT>(MB_ICONERROR));
    EXPECT_FALSE(SentFirmware(mark));
    EXPECT_FALSE(SearchedSince(mark));
  }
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

TEST_F(FirmwareCommandTest, FileThatCannotBeReadCompletelyEndsTheCommand) {
  // A kernel attribute file: its size says 4096 bytes, far fewer can be
  // read. The read error is shown and the command ends there: no image
  // check, nothing sent, no search. Any Linux has one of these; the test
  // command names a skip at its end should none be there.
  std::wstring path;
  for (const wchar_t* candidate : {L"Z:\\sys\\devices\\system\\cpu\\online", L"Z:\\sys\\kernel\\uevent_seqnum",
                                   L"Z:\\sys\\class\\net\\lo\\address", L"Z:\\sys\\power\\state"})
    if (path.empty() && ::GetFileAttributesW(candidate) != INVALID_FILE_ATTRIBUTES) path = candidate;
  if (path.empty()) GTEST_SKIP() << "no sysfs file to read";

  const std::size_t mark = RunOn(path);

  ASSERT_EQ(boxes->boxes().size(), 1u) << "only the read error is shown";
  EXPECT_EQ(boxes->boxes()[0].caption, L"ErrorInfomation");
  EXPECT_NE(boxes->boxes()[0].text.find(L"Win32 ErrorCode : 38"), std::wstring::npos) << boxes->boxes()[0].text;
  EXPECT_FALSE(SentFirmware(mark));
  EXPECT_FALSE(SearchedSince(mark));
}

TEST_F(FirmwareCommandTest, NoAtTheConfirmationFreesTheImageAndDoesNotSearch) {
  boxes->SetAnswer(IDNO);
  const std::size_t mark = RunOn(WriteFile(L"ln48R_no.bin", FirmwareFile(100)));
  ASSERT_EQ(boxes->boxes().size(), 1u);
  EXPECT_EQ(boxes->boxes()[0].icon, static_cast<UINT>(MB_ICONQUESTION));
  EXPECT_FALSE(SentFirmware(mark));
  EXPECT_FALSE(SearchedSince(mark));
  EXPECT_EQ(ui::ListView(window->hwnd(), IDC_MAIN_UNIT_LIST).Count(), 1);
}

TEST_F(FirmwareCommandTest, NoSelectedUnitShows120) {
  chosen = WriteFile(L"ln48R_nounit.bin", FirmwareFile(10));
  OnFirmwareUpdate(*host);
  ASSERT_EQ(boxes->boxes().size(), 1u);
  EXPECT_EQ(boxes->boxes()[0].text, L"検索結果の中から設定するデバイスを選択してください。");
  EXPECT_EQ(boxes->boxes()[0].icon, static_cast<UINT>(MB_ICONINFORMATION));
}

}  // namespace
