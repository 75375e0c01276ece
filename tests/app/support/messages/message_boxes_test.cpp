#include "app/support/messages/message_boxes.h"

#include <gtest/gtest.h>

#include "support/scripted_dialogs.h"
#include "ui/application/application.h"

namespace {

using namespace app::support;

// Gives the application another title for one test.
class TitleScope {
public:
  explicit TitleScope(std::u16string title) : FSaved(ui::Application()->Title()) {
    ui::Application()->SetTitle(std::move(title));
  }
  ~TitleScope() { ui::Application()->SetTitle(FSaved); }

private:
  std::u16string FSaved;
};

TEST(MessageBoxes, TheCaptionIsTheProductTitleFoundInTheApplicationTitle) {
  const struct {
    std::u16string Title;
    std::u16string Caption;
  } kCases[] = {
      {u"TalvoWQ", u"Talvo Wayquill"},
      {u"xTALVOWQ-portable", u"Talvo Wayquill"},
      {u"Foo", u"foo"},
      {u"", u""},
  };
  for (const auto& c : kCases) {
    TitleScope title(c.Title);
    EXPECT_EQ(GetAppTitle(), c.Caption);
  }
}

TEST(MessageBoxes, EachBoxShowsItsKindButtonsAndCaption) {
  ui::test::ScriptedDialogs dialogs;
  TitleScope title(u"TalvoWQ");
  MsgInfo(u"info", 0);
  MsgError(u"", 0);
  MsgErrorFunc(u"actFTSStartExecute", u"MsgErrorStartSearch\r\ndisk full", 0);
  MsgErrorFunc(u"", u"alone", 0);
  ASSERT_EQ(dialogs.Boxes.size(), 4u);
  EXPECT_EQ(dialogs.Boxes[0].Kind, ui::mtInformation);
  EXPECT_EQ(dialogs.Boxes[0].Buttons, ui::TMsgDlgButtons(ui::mbOK));
  EXPECT_EQ(dialogs.Boxes[0].Caption, u"Talvo Wayquill");
  EXPECT_EQ(dialogs.Boxes[1].Kind, ui::mtError);
  EXPECT_EQ(dialogs.Boxes[1].Text, u"");
  EXPECT_EQ(dialogs.Boxes[2].Text, u"Funktion: actFTSStartExecute\r\nMsgErrorStartSearch\r\ndisk full");
  EXPECT_EQ(dialogs.Boxes[2].Kind, ui::mtError);
  EXPECT_EQ(dialogs.Boxes[3].Text, u"alone");
}

TEST(MessageBoxes, AnEmptyTitleLeavesTheKindsDefaultCaption) {
  ui::test::ScriptedDialogs dialogs;
  TitleScope title(u"");
  MsgError(u"x", 0);
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Caption, ui::DefaultCaption(ui::mtError));
}

TEST(MessageBoxes, QuestionsOfferYesNoAndCancelOnlyWhenAsked) {
  ui::test::ScriptedDialogs dialogs;
  dialogs.BoxAnswers = {ui::mrNo, ui::mrYes, ui::mrCancel};
  EXPECT_EQ(MsgQuestion(u"q1", false, 0), 7);
  EXPECT_EQ(MsgQuestion(u"q2", false, 0), 6);
  EXPECT_EQ(MsgQuestion(u"q3", true, 0), 2);
  ASSERT_EQ(dialogs.Boxes.size(), 3u);
  EXPECT_EQ(dialogs.Boxes[0].Kind, ui::mtConfirmation);
  EXPECT_EQ(dialogs.Boxes[0].Buttons, ui::TMsgDlgButtons(ui::mbYes | ui::mbNo));
  EXPECT_EQ(dialogs.Boxes[2].Buttons, ui::TMsgDlgButtons(ui::mbYes | ui::mbNo | ui::mbCancel));
}

}  // namespace
