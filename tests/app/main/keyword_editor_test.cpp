// The keyword editor opened from the main window's keyword list, offscreen
// over the list fixture's knowledge base: new and renamed keywords, the
// refused blank name, a failed insert, the save question of navigation and
// Cancel, and names that must reach the table exactly as typed.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "app/data/data_module.h"
#include "app/forms/keyword_form.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/table/table.h"
#include "list_window_fixture.h"
#include "rtl/db/dataset/data_set.h"
#include "rtl/text/code_page.h"
#include "ui/actions/action.h"
#include "ui/controls/edits.h"
#include "ui/controls/labels.h"

namespace app {
namespace {

class KeywordEditorTest : public test::ListWindowTest {
protected:
  void SetUp() override {
    ListWindowTest::SetUp();
    Window->Lists().actViewSearchwordsExecute(nullptr);
  }
  // Runs `whileOpen` in the editor that `open` shows, then closes it
  // without further questions.
  void InEditor(const std::function<void()>& open, const std::function<void(TfSU&)>& whileOpen) {
    bool ran = false;
    ui::test::WhenModal([&](QWidget*) {
      ran = true;
      TfSU& d = *fSU;
      d.Window()->activateWindow();
      ASSERT_TRUE(QTest::qWaitFor([&] { return !d.bTmpStart; }));
      whileOpen(d);
      d.bChanged = false;
      d.Close();
    });
    open();
    EXPECT_TRUE(ran);
    EXPECT_EQ(fSU, nullptr);
  }
  std::vector<std::u16string> KeywordNames(const std::u16string& key) {
    return Column({u"SELECT * FROM Suchbegriffe WHERE SU_KEY = " + QuotedStr(key)}, u"SU_Name");
  }
  std::vector<std::u16string> AllKeys() { return Column({u"SELECT * FROM Suchbegriffe ORDER BY SU_KEY"}, u"SU_KEY"); }
  // Moves the keyword list to the row of `key`.
  void SelectKeyword(const std::u16string& key) {
    rtl::TDataSet& list = *Window->ndbgSU->DataSet();
    for (list.First(); !list.Eof(); list.Next())
      if (list.FieldByName(u"SU_KEY")->AsString() == key) return;
    FAIL() << "no keyword " << rtl::WideToUtf8(key);
  }
};

// A new keyword is stored as typed; saving again renames that same keyword;
// the list shows it once the dialog has closed.
TEST_F(KeywordEditorTest, NewKeywordIsStoredAndASecondSaveRenamesIt) {
  const std::size_t before = AllKeys().size();
  std::u16string key;
  InEditor([&] { Window->actNewExecute(nullptr); },
           [&](TfSU& d) {
             EXPECT_EQ(d.slblMFRecordNo->Caption(), u"0");
             EXPECT_EQ(d.slblTitleMFWQT->Caption(), Lang(u"MsgAppSU"));
             d.sedtSUName->SetCaption(u"  Quitte  ");
             EXPECT_TRUE(d.bChanged);
             d.actMFOK->Execute();
             key = d.sTmpKey;
             EXPECT_FALSE(d.bChanged);
             d.sedtSUName->SetCaption(u"Quince");
             d.actMFOK->Execute();
             EXPECT_EQ(d.sTmpKey, key);
#ifdef ADL_TEST_ARTIFACTS
             ui::test::Grab(d, QStringLiteral("keyword_editor.png"));
#endif
           });
  EXPECT_EQ(key.rfind(u"SU_", 0), 0u);
  EXPECT_EQ(AllKeys().size(), before + 1);
  EXPECT_EQ(KeywordNames(key), std::vector<std::u16string>{u"Quince"});
  EXPECT_TRUE(Texts().empty());
  // Saved with the refresh box unchecked: the list was re-run afterwards.
  bool listed = false;
  rtl::TDataSet& list = *Window->ndbgSU->DataSet();
  for (list.First(); !list.Eof(); list.Next()) listed |= list.FieldByName(u"SU_KEY")->AsString() == key;
  EXPECT_TRUE(listed);
}

// Renaming changes what every entry naming the keyword shows; a blank name
// is refused without writing.
TEST_F(KeywordEditorTest, RenameReachesEveryEntryAndABlankNameIsRefused) {
  SelectKeyword(u"SU_2");
  InEditor([&] { Window->actOpenExecute(nullptr); },
           [&](TfSU& d) {
             EXPECT_EQ(d.sTmpKey, u"SU_2");
             EXPECT_EQ(d.sedtSUName->Caption(), u"birne");
             EXPECT_FALSE(d.bChanged);
             d.sedtSUName->SetCaption(u"   ");
             d.actMFOK->Execute();
             ASSERT_EQ(Texts().size(), 1u);
             EXPECT_EQ(Texts()[0], Lang(u"MsgNameRequired"));
             EXPECT_EQ(KeywordNames(u"SU_2"), std::vector<std::u16string>{u"birne"});
             EXPECT_TRUE(d.bChanged);
             d.sedtSUName->SetCaption(u"Pear");
             d.actMFOK->Execute();
           });
  EXPECT_EQ(Column({u"SELECT k.KL_KEY, s.SU_Name FROM Knowledge k ",
                    u"INNER JOIN Suchbegriffe s ON s.SU_KEY IN (k.SU_KEY1, k.SU_KEY2, k.SU_KEY3) ",
                    u"WHERE s.SU_Name = 'Pear' ORDER BY k.KL_KEY"},
                   u"KL_KEY"),
            (std::vector<std::u16string>{u"KL_1", u"KL_2", u"KL_6"}));
}

// A failed insert reports the statement and gives the new key back, so the
// next save inserts instead of updating a keyword that does not exist.
TEST_F(KeywordEditorTest, FailedInsertGivesTheKeyBack) {
  Data->adldbWQT->LockParams().SetRetryCount(2);
  adl::TADLDatabase other(nullptr);
  other.SetDatabaseName("HOLDSU");
  other.SetDatabaseFileName(Folder->KnowledgeBase());
  other.Open();
  adl::TADLTable held(nullptr);
  held.SetDatabaseName("HOLDSU");
  held.SetTableName(u"Suchbegriffe");
  held.SetExclusive(true);
  const std::size_t before = AllKeys().size();
  // The entry list keeps the keywords' table open.
  Data->qryKL->Close();
  InEditor([&] { Window->actNewExecute(nullptr); },
           [&](TfSU& d) {
             held.Open();
             d.sedtSUName->SetCaption(u"Mango");
             d.actMFOK->Execute();
             held.Close();
             EXPECT_TRUE(d.sTmpKey.empty());
             EXPECT_TRUE(d.bChanged);
             ASSERT_EQ(Texts().size(), 1u);
             EXPECT_EQ(Texts()[0].rfind(u"Funktion: _Save\r\n" + Lang(u"MsgErrorSaveSU") + u"\r\n", 0), 0u);
             EXPECT_NE(Texts()[0].find(u"INSERT INTO Suchbegriffe"), std::u16string::npos);
             d.actMFOK->Execute();
             EXPECT_FALSE(d.sTmpKey.empty());
           });
  EXPECT_EQ(AllKeys().size(), before + 1);
  EXPECT_EQ(Column({u"SELECT * FROM Suchbegriffe WHERE SU_Name = 'Mango'"}, u"SU_Name").size(), 1u);
}

// With unsaved changes, moving to another keyword asks first: No drops the
// change, Yes saves it; Cancel asks too, and its Cancel keeps the dialog.
TEST_F(KeywordEditorTest, NavigationAndCancelAskBeforeDroppingChanges) {
  Window->ndbgSU->DataSet()->First();
  const std::u16string first = Window->ndbgSU->DataSet()->FieldByName(u"SU_KEY")->AsString();
  const std::u16string firstName = KeywordNames(first).at(0);
  std::u16string second;
  InEditor([&] { Window->actOpenExecute(nullptr); },
           [&](TfSU& d) {
             EXPECT_EQ(d.sTmpKey, first);
             d.sedtSUName->SetCaption(u"dropped");
             Dialogs->BoxAnswers = {ui::mrNo};
             d.actMFNext->Execute();
             ASSERT_EQ(Texts(), std::vector<std::u16string>{Lang(u"MsgWQSaveChanges")});
             second = d.sTmpKey;
             EXPECT_NE(second, first);
             EXPECT_EQ(d.sedtSUName->Caption(), KeywordNames(second).at(0));
             EXPECT_FALSE(d.bChanged);

             d.sedtSUName->SetCaption(u"kept");
             Dialogs->BoxAnswers = {ui::mrYes};
             d.actMFFirst->Execute();
             EXPECT_EQ(d.sTmpKey, first);
             EXPECT_EQ(KeywordNames(second), std::vector<std::u16string>{u"kept"});

             d.sedtSUName->SetCaption(u"unsaved");
             Dialogs->BoxAnswers = {ui::mrCancel};
             d.actMFCancel->Execute();
             EXPECT_TRUE(d.Visible());
             EXPECT_EQ(Texts().size(), 3u);
           });
  EXPECT_EQ(KeywordNames(first), std::vector<std::u16string>{firstName});
}

// Names the SQL text must carry as values, never as statement.
TEST_F(KeywordEditorTest, HostileNamesAreStoredExactly) {
  const std::vector<std::u16string> names = {
      u"o'Brien", u"'; DELETE FROM Knowledge; --", u"a\"b\\c", u":param ?", u"100 % _x_", u"\u00e4\u20ac\U0001D11E",
      u"''", u"/* */"};
  std::vector<std::u16string> keys;
  InEditor([&] { Window->actNewExecute(nullptr); },
           [&](TfSU& d) {
             for (const std::u16string& name : names) {
               d.actMFNew->Execute();
               d.sedtSUName->SetCaption(name);
               d.actMFOK->Execute();
               keys.push_back(d.sTmpKey);
             }
           });
  EXPECT_TRUE(Texts().empty());
  for (std::size_t i = 0; i < names.size(); ++i)
    EXPECT_EQ(KeywordNames(keys[i]), std::vector<std::u16string>{names[i]}) << rtl::WideToUtf8(names[i]);
  EXPECT_EQ(Column({u"SELECT * FROM Knowledge"}, u"KL_KEY").size(), test::ListFixtureEntriesByName().size());
}

}  // namespace
}  // namespace app
