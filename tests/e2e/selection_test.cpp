// Selection and change tracking in the main window: switching units with
// and without unsaved edits, the reselection after No, and closing with
// unsaved edits.
#include "tests/support/win/main_window_session.h"

using namespace e2e;

TEST_F(MainWindowTest, SwitchingUnitsAsksOnlyWithUnsavedEditsAndNoReselectsThePreviousRow) {
  ASSERT_TRUE(netA.SetUnits({{.mac = "02:48:52:00:00:01", .ip = netA.UnitIp(0), .fwMajor = 1, .fwMinor = 4},
                             {.mac = "02:48:52:00:00:02", .ip = netA.UnitIp(1), .fwMajor = 1, .fwMinor = 10}}))
      << netA.LastError();
  ASSERT_TRUE(netB.SetUnits({})) << netB.LastError();
  RunMainWindow([&](const MainWindowView& view) {
    ASSERT_TRUE(view.Search(L""));
    ASSERT_EQ(view.RowCount(), 2);

    // No edit: the switch happens at once, without a question.
    view.ClickRow(1);
    EXPECT_TRUE(gui::WaitUntil([&] { return view.dialog->SelectedPosition() == 1; }));
    ASSERT_TRUE(gui::Flush());
    EXPECT_EQ(gui::FindMessageBox(view.ui), nullptr);
    EXPECT_EQ(gui::ItemText(view.window, IDC_MAIN_SELECTION_LABEL), L"選択 No. 2");

    // An edit, then another row, answered No: the question names both
    // rows, the previous row is selected again and the edit stays.
    gui::TypeText(view.Page(0), IDC_NET_LOCAL_PORT, L"0");
    view.ClickRow(0);
    EXPECT_EQ(view.AnswerBox(IDNO),
              L"（No.2）の情報は変更されていますが、［設定］が行われずに（No.1）が選択されました。\n"
              L"（No.2）への変更内容は反映されませんが、よろしいですか？");
    EXPECT_TRUE(gui::WaitUntil([&] { return view.SelectedRow() == 1; }));
    EXPECT_EQ(view.dialog->SelectedPosition(), 1);
    EXPECT_EQ(gui::ItemText(view.Page(0), IDC_NET_LOCAL_PORT), L"0");
    EXPECT_EQ(gui::ItemText(view.window, IDC_MAIN_SELECTION_LABEL), L"選択 No. 2");
    ASSERT_TRUE(gui::Flush());
    EXPECT_EQ(gui::FindMessageBox(view.ui), nullptr) << "the reselection asks nothing";

    // Yes drops the edit and shows the other unit.
    view.ClickRow(0);
    view.AnswerBox(IDYES);
    EXPECT_TRUE(gui::WaitUntil([&] { return view.dialog->SelectedPosition() == 0; }));
    EXPECT_NE(gui::ItemText(view.Page(0), IDC_NET_LOCAL_PORT), L"0");
  });
}

TEST_F(MainWindowTest, ClosingWithUnsavedEditsAsks) {
  ASSERT_TRUE(netA.SetUnits({{.mac = "02:48:52:00:00:01", .ip = netA.UnitIp(0)}})) << netA.LastError();
  ASSERT_TRUE(netB.SetUnits({})) << netB.LastError();
  RunMainWindow([&](const MainWindowView& view) {
    ASSERT_TRUE(view.Search(L""));
    ASSERT_EQ(view.RowCount(), 1);
    gui::TypeText(view.Page(2), IDC_OPT_DISCONNECT, L"123");
    gui::Click(view.window, IDOK);  // "終了"
    EXPECT_EQ(view.AnswerBox(IDNO),
              L"情報は変更されています。このまま終了すると変更内容は反映されません。\n"
              L"（LN48Rに反映させるためには、終了の前に［設定］を行ってください）\n\n．．．終了しますか？");
    ASSERT_TRUE(gui::Flush());
    EXPECT_TRUE(::IsWindow(view.window));
    ::PostMessageW(view.window, WM_CLOSE, 0, 0);
    view.AnswerBox(IDYES);
    EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(view.window); }));
  });
}

// Escape on the main window and a new search drop unsaved edits as 終了 and
// switching units do: they ask first, and No keeps the edits.
TEST_F(MainWindowTest, EscapeAndANewSearchWithUnsavedEditsAsk) {
  ASSERT_TRUE(netA.SetUnits({{.mac = "02:48:52:00:00:01", .ip = netA.UnitIp(0)}})) << netA.LastError();
  ASSERT_TRUE(netB.SetUnits({})) << netB.LastError();
  RunMainWindow([&](const MainWindowView& view) {
    ASSERT_TRUE(view.Search(L""));
    ASSERT_EQ(view.RowCount(), 1);
    gui::TypeText(view.Page(2), IDC_OPT_DISCONNECT, L"123");

    gui::Click(view.window, IDC_MAIN_SEARCH);
    EXPECT_EQ(view.AnswerBox(IDNO),
              L"（No.1）の情報は変更されていますが、［設定］が行われていません。\n"
              L"検索を行うと（No.1）への変更内容は反映されませんが、よろしいですか？");
    ASSERT_TRUE(gui::Flush());
    EXPECT_EQ(gui::FindDialogWithItem(view.ui, IDC_PASSWORD_EDIT), nullptr) << "No still searched";
    EXPECT_EQ(view.RowCount(), 1);
    EXPECT_EQ(gui::ItemText(view.Page(2), IDC_OPT_DISCONNECT), L"123");

    gui::PressKey(::GetDlgItem(view.window, IDC_MAIN_UNIT_LIST), VK_ESCAPE);
    EXPECT_EQ(view.AnswerBox(IDNO),
              L"情報は変更されています。このまま終了すると変更内容は反映されません。\n"
              L"（LN48Rに反映させるためには、終了の前に［設定］を行ってください）\n\n．．．終了しますか？");
    ASSERT_TRUE(gui::Flush());
    EXPECT_TRUE(::IsWindow(view.window));
    gui::PressKey(::GetDlgItem(view.window, IDC_MAIN_UNIT_LIST), VK_ESCAPE);
    view.AnswerBox(IDYES);
    EXPECT_TRUE(gui::WaitUntil([&] { return !::IsWindow(view.window); }));
  });
}
