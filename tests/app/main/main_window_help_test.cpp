// The main window's help commands: the quick-start guide in the user's
// language or else the English one, the eBook, the maker's web page, the
// support mail on both routes and the about box; what the shell was asked
// to open is recorded, and what it refuses shows the general error box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/about/about_wqt_form.h"
#include "list_window_fixture.h"
#include "support/recording_shell.h"
#include "rtl/text/code_page.h"
#include "ui/controls/status_bar.h"

namespace app {
namespace {

class HelpCommandsTest : public test::ListWindowTest {
protected:
  std::string DocFolder() { return rtl::WideToUtf8(Window->Options().sPathDoc); }
  void Write(const std::string& path) { std::ofstream(path) << "%PDF-1.4\n"; }

  ui::test::RecordingShell Shell;
};

TEST_F(HelpCommandsTest, TheQuickStartGuideInTheUsersLanguageElseInEnglish) {
  struct Case {
    std::vector<const char*> Files;
    const char16_t* Lang;
    const char* Opened;  // nullptr: the error box
  };
  const Case cases[] = {
      {{"TalvoWQ_QuickStart_DE.pdf", "TalvoWQ_QuickStart_EN.pdf"}, u"DE", "TalvoWQ_QuickStart_DE.pdf"},
      {{"TalvoWQ_QuickStart_EN.pdf"}, u"DE", "TalvoWQ_QuickStart_EN.pdf"},
      {{"TalvoWQ_QuickStart_EN.pdf"}, u"FR", "TalvoWQ_QuickStart_EN.pdf"},
      {{}, u"DE", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Files.size());
    std::filesystem::remove_all(DocFolder());
    std::filesystem::create_directories(DocFolder());
    for (const char* file : c.Files) Write(DocFolder() + file);
    Window->ChangeOptions().sLang = c.Lang;
    Shell.Opened.clear();
    Dialogs->Boxes.clear();
    Action(u"actHelp").Execute();
    if (c.Opened == nullptr) {
      EXPECT_TRUE(Shell.Opened.empty());
      EXPECT_EQ(Texts(), std::vector<std::u16string>{Lang(u"MsgErrorGeneral")});
    } else {
      ASSERT_EQ(Shell.Opened.size(), 1u);
      EXPECT_TRUE(Shell.Opened[0].ends_with(std::string("/Doc/") + c.Opened)) << Shell.Opened[0];
      EXPECT_TRUE(Dialogs->Boxes.empty());
    }
  }
}

TEST_F(HelpCommandsTest, EBookAndWebPageOpenOnlyWhatTheShellAllows) {
  const std::string book = DocFolder() + "book.pdf";
  Write(book);
  // The command is enabled by a non-blank path when the options are read.
  EXPECT_FALSE(Action(u"actEBK").Enabled());
  Window->ChangeOptions().sEBK1 = rtl::Utf8ToWide(book);
  Window->actEBKExecute(nullptr);
  EXPECT_EQ(Shell.Opened, std::vector<std::string>{"file://" + book});
  // A relative path names no file the program knows.
  Window->ChangeOptions().sEBK1 = u"book.pdf";
  Window->actEBKExecute(nullptr);
  EXPECT_EQ(Shell.Opened.size(), 1u);
  EXPECT_EQ(Texts(), std::vector<std::u16string>{Lang(u"MsgErrorGeneral")});
  Shell.Opened.clear();
  for (const char16_t* lang : {u"DE", u"EN", u"FR"}) {
    Window->ChangeOptions().sLang = lang;
    Window->sStatusBar1->OnClick(Window->sStatusBar1);
  }
  EXPECT_EQ(Shell.Opened, (std::vector<std::string>{"https://www.example.com/de/", "https://www.example.com/",
                                                    "https://www.example.com/"}));
}

TEST_F(HelpCommandsTest, SupportMailGoesToTheSupportAddressOnBothRoutes) {
  for (bool outlook : {true, false}) {
    Window->ChangeOptions().bOLM = outlook;
    Action(u"actSendSupportMail").Execute();
  }
  EXPECT_EQ(Shell.Opened, (std::vector<std::string>{"mailto:support@example.com", "mailto:support@example.com"}));
  EXPECT_TRUE(Dialogs->Boxes.empty());
}

TEST_F(HelpCommandsTest, TheAboutBoxIsShownModallyAndFreed) {
  std::u16string history;
  ui::test::WhenModal([&](QWidget*) {
    ASSERT_NE(fAboutWQT, nullptr);
    history = fAboutWQT->sHistory;
    fAboutWQT->actAboutClose->Execute();
  });
  Action(u"actAbout").Execute();
  EXPECT_EQ(fAboutWQT, nullptr);
  EXPECT_EQ(history, Window->Options().sPathDoc + u"history_talvo_wq_en.pdf");
}

}  // namespace
}  // namespace app
