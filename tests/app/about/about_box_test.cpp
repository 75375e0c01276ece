// The about box over a program folder of its own: its texts, the history
// document in the user's language or the English one, the pictures shown
// only when their files are there, the translators' panel and the Esc key
// that closes that panel before the box.
#include "app/about/about_wqt_form.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/options/product_title.h"
#include "app/support/common/system_info.h"
#include "app/support/language/language_file.h"
#include "rtl/collections/string_list.h"
#include "rtl/text/code_page.h"
#include "support/form_driver.h"
#include "support/scripted_dialogs.h"
#include "support/recording_shell.h"
#include "support/temp_dir.h"
#include "ui/application/application.h"
#include "ui/controls/buttons.h"
#include "ui/controls/containers.h"
#include "ui/controls/edits.h"
#include "ui/controls/image_view.h"
#include "ui/controls/labels.h"
#include "ui/controls/list_view.h"

namespace app {
namespace {

// Gives each test an empty program folder in a temporary directory, while the language file comes
// from the test data, so the box finds only the documents and pictures a test put there. Shell and
// Dialogs record what the box opened and said. The box is created from Options, so a test changes
// them before it calls Make.
class AboutBoxTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::u16string path = rtl::Utf8ToWide(Dir.Path()) + u"/";
    // Both paths end in a slash.
    Options.sPath = path;
    Options.sPathDoc = path + u"Doc/";
    Options.sLang = u"DE";
    Options.sLangFile = rtl::Utf8ToWide(ADL_DATA_DIR) + u"/Lang/TalvoWQ_DE.lng";
    Options.bLang = true;
    std::filesystem::create_directories(Dir.Path() + "/Doc");
  }
  void TearDown() override {
    // A test may have closed the box already, and the pointer alone cannot tell, so the
    // application is asked before the delete.
    if (Box != nullptr && ui::Application()->IsFormAlive(Box)) delete Box;
  }
  void Write(const std::string& name) { std::ofstream(Dir.Path() + "/" + name) << "%PDF-1.4\n"; }
  // Box holds only the latest form, and TearDown deletes no other: a test that makes a second box
  // deletes the first itself.
  TfAboutWQT& Make(bool skinned = false) {
    Box = ui::Application()->CreateForm<TfAboutWQT>(Options, skinned);
    return *Box;
  }
  // Expected texts are looked up in the same language file the box is given, so the tests do not
  // repeat translations.
  std::u16string Text(const char16_t* id) { return support::GetLangMessage(id, Options.sLangFile, false); }

  TempDir Dir;
  TrcOptions Options;
  ui::test::RecordingShell Shell;
  ui::test::ScriptedDialogs Dialogs;
  TfAboutWQT* Box = nullptr;
};

TEST_F(AboutBoxTest, TextsComeFromTheProgramAndItsLanguageFile) {
  TfAboutWQT& box = Make();
  EXPECT_EQ(box.Caption(), ProductTitleFor(u"DE"));
  // Only the start is compared: 8 units for "Version ", then the version and 2 for the line break.
  EXPECT_EQ(box.slblVersionLizenz->Caption().substr(0, 8 + support::cf_GetFileVersion().size() + 2),
            u"Version " + support::cf_GetFileVersion() + u"\r\n");
  EXPECT_NE(box.slblVersionLizenz->Caption().find(Text(u"MsgAboutLiz")), std::u16string::npos);
  EXPECT_EQ(box.slblProgname->Caption(), Text(u"MsgAboutCaption1") + u"\r\n" + Text(u"MsgAboutCaption2") +
                                             u"\r\n" + Text(u"MsgAboutCaption3") + u"\r\n" +
                                             Text(u"MsgAboutCaption4"));
  EXPECT_EQ(box.sgbThanks->Caption(), Text(u"MsgAboutThanks"));
  EXPECT_EQ(box.slvCompo->ColumnCaption(0), Text(u"MsgAboutCompo1"));
  EXPECT_EQ(box.slvCompo->ColumnCaption(1), Text(u"MsgAboutCompo2"));
  EXPECT_EQ(box.slvCompo->ColumnWidth(0), 230);
  EXPECT_EQ(box.slvCompo->ItemCount(), 8);
  EXPECT_EQ(box.sbbtnHistory->Caption(), u"Komplette Programm-Historie anzeigen");
  EXPECT_FALSE(box.slblHint2->Visible());
  // A double click opens the row's address.
  box.slvCompo->SetSelected(2, true);
  // The handler is called without a sender, so the row has to be selected first.
  box.slvCompoDblClick(nullptr);
  // Comparing the whole list also shows that nothing else was opened.
  EXPECT_EQ(Shell.Opened, std::vector<std::string>{rtl::WideToUtf8(box.slvCompo->SubItem(2, 0))});
  EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(AboutBoxTest, TheHistoryInTheUsersLanguageElseInEnglish) {
  struct Case {
    std::vector<std::string> Files;
    const char16_t* Lang;
    const char* Opened;  // nullptr: the error box
  };
  // The rows cover both documents present, where the user's language wins, two ways of falling
  // back to English, and an empty folder.
  const Case cases[] = {
      {{"history_talvo_wq_DE.pdf", "history_talvo_wq_en.pdf"}, u"DE", "history_talvo_wq_DE.pdf"},
      {{"history_talvo_wq_en.pdf"}, u"DE", "history_talvo_wq_en.pdf"},
      {{"history_talvo_wq_en.pdf"}, u"FR", "history_talvo_wq_en.pdf"},
      {{}, u"DE", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Files.size());
    // Emptied for each row, or a document written for an earlier row would still be found.
    std::filesystem::remove_all(Dir.Path() + "/Doc");
    std::filesystem::create_directories(Dir.Path() + "/Doc");
    for (const std::string& file : c.Files) Write("Doc/" + file);
    // Only the language code changes. The language file stays the German one, so the error text is
    // looked up there in each row.
    Options.sLang = c.Lang;
    // The recorders belong to the fixture and outlast a row, so they are cleared before the next
    // box is made.
    Shell.Opened.clear();
    Dialogs.Boxes.clear();
    TfAboutWQT& box = Make();
    box.sbbtnHistoryClick(nullptr);
    if (c.Opened == nullptr) {
      EXPECT_TRUE(Shell.Opened.empty());
      // Ends the test here if the count is wrong, because the first entry is read next.
      ASSERT_EQ(Dialogs.Boxes.size(), 1u);
      // Said in the box's language, naming the file it looked for.
      const std::u16string& text = Dialogs.Boxes[0].Text;
      EXPECT_TRUE(text.starts_with(support::GetLangMessage(u"MsgErrorHistory", Options.sLangFile, false)));
      EXPECT_TRUE(text.ends_with(u"/Doc/history_talvo_wq_en.pdf")) << rtl::WideToUtf8(text);
    } else {
      ASSERT_EQ(Shell.Opened.size(), 1u);
      // Only the end is compared, since the temporary folder in front differs.
      EXPECT_TRUE(Shell.Opened[0].ends_with(std::string("/Doc/") + c.Opened)) << Shell.Opened[0];
      EXPECT_TRUE(Dialogs.Boxes.empty());
    }
    delete Box;
    // Cleared so that TearDown has no deleted form to ask about.
    Box = nullptr;
  }
}

TEST_F(AboutBoxTest, APictureShowsOnlyWhenItsFileIsThere) {
  TfAboutWQT& bare = Make();
  EXPECT_FALSE(bare.ievAbout->Visible());
  EXPECT_FALSE(bare.ievAbout2->Visible());
  // From here on the reference bare is no longer valid; the second box is made after the files are
  // in place.
  delete Box;
  // The pictures the build draws for the program folder.
  for (const char* name : {"/TalvoWQ.ico", "/Talvo_3_1.png"})
    std::filesystem::copy_file(std::string(ADL_DOC_FOLDER) + name, Dir.Path() + name);
  TfAboutWQT& shown = Make();
  EXPECT_TRUE(shown.ievAbout->Visible());
  EXPECT_TRUE(shown.ievAbout->HasPicture());
  EXPECT_TRUE(shown.ievAbout2->Visible());
  EXPECT_TRUE(shown.ievAbout2->HasPicture());
  ui::test::ShowActive(shown);
  // The grabbed picture is loaded again, which fails if none was written.
  EXPECT_FALSE(QImage(ui::test::Grab(shown, QStringLiteral("about_box_DE.png"))).isNull());
}

TEST_F(AboutBoxTest, EscClosesTheTranslatorsPanelBeforeTheBox) {
  TfAboutWQT& box = Make();
  const rtl::TStrings& lines = box.smemTranslations->Lines();
  ASSERT_GE(lines.Count(), 5);
  EXPECT_EQ(lines.Strings(0), u"Deutsch (Original)");
  EXPECT_EQ(lines.Strings(3), Text(u"MsgAboutTrans1"));
  EXPECT_EQ(box.swlblTrans->Caption(), Text(u"MsgAboutTransLink"));
  ui::test::ShowActive(box);
  box.swlblTrans->OnClick(box.swlblTrans);
  EXPECT_TRUE(box.spnTrans->Visible());
  // The first Esc must hide the panel and leave the box open; only the second one reaches the box.
  QTest::keyClick(box.Window(), Qt::Key_Escape);
  EXPECT_FALSE(box.spnTrans->Visible());
  EXPECT_TRUE(box.Visible());
  QTest::keyClick(box.Window(), Qt::Key_Escape);
  // Closing may destroy the form or only hide it. IsFormAlive is asked first, so Visible is not
  // called on a form that is gone.
  EXPECT_FALSE(ui::Application()->IsFormAlive(Box) && box.Visible());
}

TEST_F(AboutBoxTest, WithoutALanguageListNoTranslatorsLink) {
  Options.bLang = false;
  TfAboutWQT& box = Make();
  EXPECT_FALSE(box.swlblTrans->Visible());
  // The list itself must stay empty, not just the link to it hidden.
  EXPECT_EQ(box.smemTranslations->Lines().Count(), 0);
}

}  // namespace
}  // namespace app
