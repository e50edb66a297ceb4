// The editor services of the main window: the autocorrect and completion lists of the program
// folder, switched and reloaded by the settings.
#include <regex>

#include "app_fixture.h"
#include "platform/input_simulation.h"

namespace {

TEST_F(AppTest, AutocorrectFollowsTheSettingAndItsListFile) {
  Create();
  main->Show();
  Ed()->Lines()->SetText("");
  SimulateTyping(Ed(), "незнаю ");
  EXPECT_EQ(Ed()->Lines()->Get(0), W1251("не знаю"));  // trailing blanks are trimmed
  WriteIni("[General]\nMyPath=" + program.string() + "\n[Orfo]\nAutoReplace=0\n");
  main->ReStyle();
  SimulateTyping(Ed(), "незнаю ");
  EXPECT_EQ(Ed()->Lines()->Get(0), W1251("не знаю незнаю"));
}

TEST_F(AppTest, CtrlJOpensTheInsertListAndTheChosenItemReplacesTheWord) {
  WriteFile(program / "insert.lst", "<table></table>\r\n<td></td>\r\n<b></b>\r\n");
  Create();
  main->Show();
  // '<' ends the word before the caret, so the list opens on a blank with every entry.
  Ed()->Lines()->SetText("x ");
  Ed()->SetCaretXY(BufferCoord(3, 1));
  SimulateKeyStroke(Ed(), 'J', {ssCtrl});
  ASSERT_TRUE(main->Inns->Form()->Visible());
  EXPECT_EQ(main->Inns->Form()->VisibleList()->Count(), 3);
  EXPECT_EQ(main->Inns->Title(), W1251("Список вставки"));
  SimulateKeyStroke(Ed(), VK_DOWN);
  SimulateKeyStroke(Ed(), VK_RETURN);
  EXPECT_EQ(Ed()->Lines()->Get(0), "x <td></td>");
  EXPECT_EQ(main->SrcURIOpener1->URIHighlighter(), main->SrcURISrc1);
  EXPECT_EQ(main->SrcURIOpener1->Editor(), nullptr);
}

// What the program ships in its lists works as the editor reads it: every autocorrect item
// corrects the word typed, and every insertion item is reached by typing the start of its tag
// (after "<", which ends the word Ctrl+J completes) or entity, and gives a well-formed one.
TEST_F(AppTest, EveryShippedListItemWorks) {
  Create();
  main->Show();
  TStringList words, items;
  words.LoadFromFile((program / "autoreplace.lst").string());
  items.LoadFromFile((program / "insert.lst").string());
  ASSERT_GT(words.Count(), 0);
  ASSERT_GT(items.Count(), 0);
  for (int i = 0; i < words.Count(); ++i) {
    const AnsiString item = words.Get(i);
    const size_t sep = item.rfind('=');
    ASSERT_NE(sep, AnsiString::npos) << AnsiToUtf8(item);
    Ed()->Lines()->SetText("");
    Ed()->SetCaretXY(BufferCoord(1, 1));
    SimulateTyping(Ed(), AnsiToUtf8(item.substr(0, sep)) + " ");
    EXPECT_EQ(AnsiToUtf8(Ed()->Lines()->Get(0)), AnsiToUtf8(item.substr(sep + 1))) << AnsiToUtf8(item);
  }
  const std::regex wellFormed(R"(<([a-z][a-z0-9]*)( [a-z]+="")*>(</\1>)?|&[a-z]+;)");
  for (int i = 0; i < items.Count(); ++i) {
    const AnsiString item = items.Get(i);
    const AnsiString before = item.rfind('&', 0) == 0 ? "" : "<";
    const AnsiString word = item.substr(0, item.find_first_of("()[]. ,<>"));
    bool reached = false;
    for (size_t n = 1; n <= word.size() && !reached; ++n) {
      Ed()->Lines()->SetText("");
      Ed()->SetCaretXY(BufferCoord(1, 1));
      SimulateTyping(Ed(), before + word.substr(0, n));
      SimulateKeyStroke(Ed(), 'J', {ssCtrl});
      TSrcBaseCompletionProposalForm* list = main->Inns->Form();
      reached = list->Visible() && list->SelectedIndex() < list->VisibleList()->Count() &&
                list->VisibleList()->Get(list->SelectedIndex()) == item;
      SimulateKeyStroke(Ed(), reached ? VK_RETURN : VK_ESCAPE);
    }
    EXPECT_TRUE(reached) << item;
    if (!reached) continue;
    const AnsiString line = Ed()->Lines()->Get(0);
    EXPECT_EQ(line, before + item);
    EXPECT_TRUE(std::regex_match(line, wellFormed)) << line;
  }
}

TEST_F(AppTest, MissingOrBadListFilesAreReportedOrHarmless) {
  for (const char* list : {"autoreplace.lst", "insert.lst"}) {
    fs::rename(program / list, program / "kept");
    Create();
    const TDialogRequest* e = dialogs.Last(dkMessageBox);
    ASSERT_NE(e, nullptr);
    EXPECT_NE(e->Text.find(list), AnsiString::npos);
    // The remaining start-up steps are skipped, and the window still opens, untitled.
    EXPECT_EQ(main->DocumentName(), W1251("Новый"));
    main->Show();
    EXPECT_TRUE(main->Visible());
    Destroy();
    fs::rename(program / "kept", program / list);
  }

  std::string binary;
  for (int i = 0; i < 2048; ++i) binary += static_cast<char>(i * 31);
  for (const std::string& list : {std::string(), binary, std::string(1 << 20, 'x') + "=y"}) {
    WriteFile(program / "autoreplace.lst", list);
    WriteFile(program / "insert.lst", list);
    dialogs.asked.clear();
    Create();
    EXPECT_EQ(dialogs.Count(dkMessageBox), 0);
    EXPECT_EQ(main->DocumentName(), UntitledName());
    Destroy();
  }
}

}  // namespace
