// The schema upgrade, the notes row and the user's options row, run on an
// installed knowledge base through the real engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options/notes_store.h"
#include "app/options/options_row.h"
#include "app/options/schema_upgrade.h"
#include "app/search/saved_search_store.h"
#include "engine/dataset/table/table.h"
#include "engine/dataset/system/format_settings.h"
#include "rtl/base/exceptions.h"
#include "rtl/db/defs/index_defs.h"
#include "rtl/db/field/field.h"
#include "rtl/text/code_page.h"
#include "rtl/text/format_settings.h"
#include "support/program_folder.h"
#include "support/scripted_dialogs.h"

namespace app {
namespace {

// Gives a test an installed knowledge base with a query on it. Members are built in declaration
// order, so Folder must stay above KB, whose initialiser asks it for the base.
class KnowledgeBaseRows : public ::testing::Test {
protected:
  // The engine is shared by the tests of a suite. SavedSearchWidths is a suite of its own and runs
  // this pair again on the same pointer, which is why the teardown deletes and clears it.
  static void SetUpTestSuite() { Engine = new test::EngineScope; }
  static void TearDownTestSuite() {
    delete Engine;
    Engine = nullptr;
  }

  // Sorted by release like Successes(), so the same position in both lists means the same row of
  // the log.
  std::vector<std::u16string> Releases() {
    return KB.Column({u"SELECT * FROM DBUpdate ORDER BY DU_Release"}, u"DU_Release");
  }
  std::vector<std::u16string> Successes() {
    return KB.Column({u"SELECT * FROM DBUpdate ORDER BY DU_Release"}, u"DU_Success");
  }
  // Runs the due releases in the order given, as at a program start. The result of RunRelease is
  // ignored: a failed release does not keep the next one from running.
  void UpgradeFully() {
    TSchemaUpgrade upgrade(KB.Database, KB.Query);
    for (int release : upgrade.ReleasesToRun()) upgrade.RunRelease(release);
  }

  static test::EngineScope* Engine;
  ui::test::ScriptedDialogs Dialogs;
  test::ProgramFolder Folder;
  test::OpenKnowledgeBase KB{Folder.KnowledgeBase()};
  adl::TADLQuery Tmp{nullptr};
};

test::EngineScope* KnowledgeBaseRows::Engine = nullptr;

// A base without a log is due for 200 and 202. Once both are logged as successful, the same
// upgrade object has nothing left to run.
TEST_F(KnowledgeBaseRows, AnInstalledBaseRunsBothReleasesOnceAndLogsThem) {
  TSchemaUpgrade upgrade(KB.Database, KB.Query);
  ASSERT_EQ(upgrade.ReleasesToRun(), (std::vector<int>{200, 202}));
  EXPECT_TRUE(upgrade.RunRelease(200));
  EXPECT_TRUE(upgrade.RunRelease(202));
  EXPECT_EQ(Releases(), (std::vector<std::u16string>{u"200", u"202"}));
  EXPECT_EQ(Successes(), (std::vector<std::u16string>{u"True", u"True"}));
  EXPECT_EQ(KB.Column({u"SELECT * FROM Options"}, u"OP_OutlookMail"), (std::vector<std::u16string>{u"False"}));
  EXPECT_TRUE(KB.Database.TableExists(u"NOTIZ"));
  EXPECT_TRUE(upgrade.ReleasesToRun().empty());
  EXPECT_TRUE(Dialogs.Boxes.empty());
}

// Failed rows do not count: with 200 True and 202 False the highest success is 200, so 202 is due
// again. A success of 201, which is not one of the releases, gives an empty list and a box.
TEST_F(KnowledgeBaseRows, TheHighestSuccessfulReleaseDecidesWhatRuns) {
  struct Case {
    std::vector<std::u16string> Logged;  // rows of DBUpdate: release, success
    std::vector<int> ToRun;
    bool Box;
  };
  const Case cases[] = {
      {{u"200, True"}, {202}, false},
      {{u"202, True"}, {}, false},
      {{u"200, True", u"202, False"}, {202}, false},
      {{u"201, True"}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Logged.back()));
    TSchemaUpgrade upgrade(KB.Database, KB.Query);
    upgrade.ReleasesToRun();  // makes DBUpdate
    // Removes what the previous case logged; otherwise its releases would take part in the
    // decision.
    KB.Exec({u"DELETE FROM DBUpdate"});
    for (const std::u16string& row : c.Logged)
      KB.Exec({u"INSERT INTO DBUpdate (DU_Release, DU_Success) VALUES (" + row + u")"});
    // Drops boxes raised by the preparing call above, so that only the call under test is counted.
    Dialogs.Boxes.clear();
    EXPECT_EQ(upgrade.ReleasesToRun(), c.ToRun);
    ASSERT_EQ(Dialogs.Boxes.size(), c.Box ? 1u : 0u);
    if (c.Box) {
      EXPECT_NE(Dialogs.Boxes[0].Text.find(u"Error on checking DB-Update:\r\nFound: 201\r\nactual: 202"),
                std::u16string::npos);
    }
  }
}

// A throwing step does not leave RunRelease as an exception: it becomes a False row with the
// message in DU_Memo and one box.
TEST_F(KnowledgeBaseRows, AFailedReleaseRunsAgainAndEveryStepCanRepeat) {
  TSchemaUpgrade upgrade(KB.Database, KB.Query);
  // Fails 202 only, so 200 before it is logged as True and the next start has just one release to
  // repeat.
  upgrade.BeforeStep = [](int release) {
    if (release == 202) throw rtl::Exception(u"disk full");
  };
  for (int release : upgrade.ReleasesToRun()) upgrade.RunRelease(release);
  EXPECT_EQ(Successes(), (std::vector<std::u16string>{u"True", u"False"}));
  EXPECT_EQ(KB.Column({u"SELECT * FROM DBUpdate WHERE DU_Release = 202"}, u"DU_Memo"),
            (std::vector<std::u16string>{u"\r\n: disk full"}));
  ASSERT_EQ(Dialogs.Boxes.size(), 1u);

  // The next start: only 202 again, now successful; a second run of 200 on
  // the upgraded table and of 202 with Notiz present still succeed.
  upgrade.BeforeStep = nullptr;
  ASSERT_EQ(upgrade.ReleasesToRun(), std::vector<int>{202});
  EXPECT_TRUE(upgrade.RunRelease(202));
  // The failed run's row is replaced, not kept beside the new one.
  EXPECT_EQ(Successes(), (std::vector<std::u16string>{u"True", u"True"}));
  EXPECT_TRUE(upgrade.ReleasesToRun().empty());
  // With the log empty, RunRelease is called directly on a base that already has the changes of
  // both releases; the steps must cope with finding them in place.
  KB.Exec({u"DELETE FROM DBUpdate"});
  EXPECT_TRUE(upgrade.RunRelease(200));
  EXPECT_TRUE(upgrade.RunRelease(202));
  // Still the box of the failed run: the list was never cleared, so 1 means that the repeats
  // raised none.
  EXPECT_EQ(Dialogs.Boxes.size(), 1u);
}

// The search texts of saved searches: the full-text search window takes
// 200 characters for the source and 100 for the other texts; knowledge bases
// installed before held 80 in each.
class SavedSearchWidths : public KnowledgeBaseRows {
protected:
  // Widths() returns its sizes in this order, so two results can be compared position by position.
  static constexpr const char16_t* kTextColumns[] = {u"SE_KLName",    u"SE_KLInhalt", u"SE_KLQuelle", u"SE_KLAdresse",
                                                     u"SE_KLEMail",   u"SE_KLInet",   u"SE_DOName",   u"SE_DODesc"};
  // Builds a search whose KLQuelle has source characters and whose other search texts have text
  // characters. Different letters make a value stored in the wrong column show up in the
  // comparison. text must be at least 1, since text - 1 is unsigned and would wrap at 0.
  static TSavedSearch Filled(const std::u16string& name, std::size_t source, std::size_t text) {
    TSavedSearch s;
    s.Name = name;
    s.KLName = std::u16string(text, u'n');
    // The last character is a quote, within the same total length, so the value also tests quoting
    // in the statement.
    s.KLInhalt = std::u16string(text - 1, u'i') + u"'";
    s.KLQuelle = std::u16string(source, u'q');
    // A letter outside ASCII: the column width has to count characters, not UTF-8 bytes, for 100
    // of them to fit.
    s.Address = std::u16string(text, u'\u00e4');
    s.Mail = std::u16string(text, u'm');
    s.Web = std::u16string(text, u'w');
    s.DocName = std::u16string(text, u'd');
    s.DocDesc = std::u16string(text, u'x');
    s.Docs = 2;
    return s;
  }
  // A failed expectation is reported but does not stop the test; the key is returned as SaveSearch
  // left it.
  std::u16string Save(const TSavedSearch& search) {
    std::u16string key;
    EXPECT_EQ(SaveSearch(KB.Query, search, 46000, key), TSaveSearchResult::Inserted);
    return key;
  }
  TSavedSearch Load(const std::u16string& key) {
    TSavedSearch search;
    EXPECT_TRUE(LoadSavedSearch(KB.Query, key, search));
    return search;
  }
  // The table as knowledge bases were installed before: every search text
  // 80 characters wide.
  void NarrowToOldWidths() {
    // Grows to "[SE_KLName] WideString(80), [SE_KLInhalt] WideString(80), ..."; the comma is left
    // out only while the text is still empty. One statement then changes the columns together.
    std::u16string columns;
    for (const char16_t* column : kTextColumns)
      columns += std::u16string(columns.empty() ? u"" : u", ") + u"[" + column + u"] WideString(80)";
    KB.Exec({u"ALTER TABLE Searches MODIFY (" + columns + u")"});
  }
  std::vector<int> Widths() {
    // Field sizes come from the table's definition, so the query needs no matching row.
    OpenStatement(KB.Query, {u"SELECT * FROM Searches WHERE SE_KEY = ''"});
    std::vector<int> widths;
    for (const char16_t* column : kTextColumns) widths.push_back(KB.Query.FieldByName(column)->Size());
    KB.Query.Close();
    return widths;
  }
};

// Goes through three states of the table: as installed, narrowed to the old widths, and upgraded.
// The longest texts must fit in the first and last and be refused in the second.
TEST_F(SavedSearchWidths, AFreshOrUpgradedBaseKeepsTheWindowsLongestTexts) {
  const TSavedSearch longest = Filled(u"longest", 200, 100);
  EXPECT_EQ(Load(Save(longest)), longest);

  NarrowToOldWidths();
  // Exactly as wide as the old columns, so this row has to come back whole after the upgrade. The
  // row "longest" was in the table while it was narrowed, so only its name is compared later.
  const TSavedSearch old = Filled(u"old", 80, 80);
  const std::u16string oldKey = Save(old);
  std::u16string key;
  // Too wide for 80 characters: the save must throw instead of cutting the text. The list of names
  // below also shows that no row was left behind.
  EXPECT_THROW(SaveSearch(KB.Query, Filled(u"too long", 200, 100), 46000, key), rtl::Exception);

  // Upgraded at the start, and again at the next: rows and values stay.
  UpgradeFully();
  // Taken after the first upgrade so that the second can be shown to change nothing more.
  const std::vector<int> upgraded = Widths();
  UpgradeFully();
  EXPECT_EQ(Widths(), upgraded);
  EXPECT_EQ(Load(oldKey), old);
  EXPECT_EQ(KB.Column({u"SELECT * FROM Searches ORDER BY SE_Name"}, u"SE_Name"),
            (std::vector<std::u16string>{u"longest", u"old"}));
  TSavedSearch again = longest;
  again.Name = u"again";
  EXPECT_EQ(Load(Save(again)), again);
  EXPECT_TRUE(Dialogs.Boxes.empty());
  // The table keeps its keys.
  adl::TADLTable table(nullptr);
  table.SetDatabaseName("TESTKB");
  table.SetTableName(u"Searches");
  // Reads the index definitions without opening the table. Changing the columns must not have lost
  // the primary key or the index on SE_Name.
  table.IndexDefs().Update();
  ASSERT_NE(table.IndexDefs().Find(u"IDX_PRIMARY"), nullptr);
  ASSERT_NE(table.IndexDefs().Find(u"IDX_SE_Name"), nullptr);
  EXPECT_EQ(table.IndexDefs().Find(u"IDX_SE_Name")->Fields(), u"SE_Name");
}

// The upgrade is tried while the table is open exclusively elsewhere. It reports one box naming
// the table, and widths and rows stay as they were, so a later start can try again.
TEST_F(SavedSearchWidths, AFailedWideningLeavesTheTableAsItWas) {
  NarrowToOldWidths();
  const TSavedSearch old = Filled(u"old", 80, 80);
  const std::u16string oldKey = Save(old);
  {
    // Another user holds the table: the change cannot run now.
    adl::TADLTable held(nullptr);
    held.SetDatabaseName("TESTKB");
    held.SetTableName(u"Searches");
    held.SetExclusive(true);
    held.Open();
    UpgradeFully();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_NE(Dialogs.Boxes[0].Text.find(u"Searches"), std::u16string::npos);
  }
  // One 80 for each column in kTextColumns, that is, no column was widened on its own.
  EXPECT_EQ(Widths(), std::vector<int>(std::size(kTextColumns), 80));
  EXPECT_EQ(Load(oldKey), old);
  // The next start widens it.
  UpgradeFully();
  EXPECT_EQ(Load(Save(Filled(u"longest", 200, 100))), Filled(u"longest", 200, 100));
}

// Saving inserts the row when there is none and afterwards updates it, so two saves leave one row
// with the later text.
TEST_F(KnowledgeBaseRows, TheNoteKeepsOneRowAndItsText) {
  UpgradeFully();
  // Quotes, a line break and text that looks like a statement must be stored as plain characters.
  const std::u16string text = u"O'Brien's list\r\n'; DROP TABLE Notiz; --";
  // A preset value shows that reading an empty table leaves the caller's text alone instead of
  // clearing it.
  std::u16string memo = u"unchanged";
  ReadNotiz(KB.Query, memo, u"");
  EXPECT_EQ(memo, u"unchanged");
  SaveNotiz(KB.Query, text, u"");
  SaveNotiz(KB.Query, text + u"!", u"");
  EXPECT_EQ(KB.Column({u"SELECT * FROM Notiz"}, u"NT_Memo"), std::vector<std::u16string>{text + u"!"});
  ReadNotiz(KB.Query, memo, u"");
  EXPECT_EQ(memo, text + u"!");

  // A second row made by other means: the first by key is read and updated.
  KB.Exec({u"INSERT INTO Notiz (NT_KEY, NT_Memo) VALUES ('ZZ_9', 'other')"});
  SaveNotiz(KB.Query, u"first", u"");
  EXPECT_EQ(KB.Column({u"SELECT * FROM Notiz ORDER BY NT_KEY"}, u"NT_Memo"),
            (std::vector<std::u16string>{u"first", u"other"}));
  ReadNotiz(KB.Query, memo, u"");
  EXPECT_EQ(memo, u"first");
  EXPECT_TRUE(Dialogs.Boxes.empty());
}

// The row with OP_KEY '1' is the template. A first opening copies it under the user's name with
// the given language and version, and leaves KB.Query open on the new row for the caller to close.
TEST_F(KnowledgeBaseRows, ANewUserGetsACopyOfTheTemplate) {
  UpgradeFully();
  Tmp.SetDatabaseName("TESTKB");
  // A NULL integer in the template is written as 0, not left out.
  KB.Exec({u"UPDATE Options SET OP_WinLeft = NULL WHERE OP_KEY = '1'"});
  for (const std::u16string user : {u"anna", u"O'Neil"}) {
    SCOPED_TRACE(rtl::WideToUtf8(user));
    OpenUserOptionsRow(KB.Query, Tmp, user, LanguageCodeFor(u"English (United States)"), 202);
    ASSERT_FALSE(KB.Query.Eof());
    EXPECT_EQ(KB.Query.FieldByName(u"OP_Username")->AsString(), user);
    EXPECT_EQ(KB.Query.FieldByName(u"OP_Lang")->AsString(), u"EN");
    EXPECT_EQ(KB.Query.FieldByName(u"OP_DBVersion")->AsInteger(), 202);
    EXPECT_FALSE(KB.Query.FieldByName(u"OP_OutlookMail")->AsBoolean());
    EXPECT_EQ(KB.Query.FieldByName(u"OP_WinLeft")->AsInteger(), 0);
    EXPECT_EQ(KB.Query.FieldByName(u"OP_WinWidth")->AsInteger(), 1100);
    KB.Query.Close();
    // A known user is found, not copied again.
    OpenUserOptionsRow(KB.Query, Tmp, user, u"DE", 202);
    KB.Query.Close();
  }
  // The template and one row each for the two users; a copy made at the second opening would raise
  // the count.
  EXPECT_EQ(KB.Column({u"SELECT * FROM Options"}, u"OP_KEY").size(), 3u);
}

// The first save stores the normal bounds. The second, with Maximised set, must write the flag but
// not Height = 1, so 600 remains and the window can return to its old size.
TEST_F(KnowledgeBaseRows, SavingAMaximisedWindowKeepsTheStoredBounds) {
  UpgradeFully();
  Tmp.SetDatabaseName("TESTKB");
  const std::u16string user = u"O'Neil";
  OpenUserOptionsRow(KB.Query, Tmp, user, u"DE", 202);
  KB.Query.Close();
  TUserOptions options;
  options.Username = user;
  options.Lang = u"EN";
  options.OpenDialogPath = u"/home/o'neil/";
  options.Start = 2;
  options.Height = 600;
  options.Width = 800;
  options.Top = 10;
  options.Left = 20;
  SaveUserOptionsRow(KB.Query, options);
  options.Maximised = true;
  options.Height = 1;
  SaveUserOptionsRow(KB.Query, options);
  // The doubled quote is SQL for a single one, so this finds the row of O'Neil.
  const TSQLLines row{u"SELECT * FROM Options WHERE OP_Username = 'O''Neil'"};
  EXPECT_EQ(KB.Column(row, u"OP_WinMax"), std::vector<std::u16string>{u"True"});
  EXPECT_EQ(KB.Column(row, u"OP_WinHeight"), std::vector<std::u16string>{u"600"});
  EXPECT_EQ(KB.Column(row, u"OP_WinLeft"), std::vector<std::u16string>{u"20"});
  EXPECT_EQ(KB.Column(row, u"OP_OpenDialogPath"), std::vector<std::u16string>{u"/home/o'neil/"});
  EXPECT_EQ(KB.Column(row, u"OP_Lang"), std::vector<std::u16string>{u"EN"});
  // The template row is untouched.
  EXPECT_EQ(KB.Column({u"SELECT * FROM Options WHERE OP_KEY = '1'"}, u"OP_WinHeight"),
            std::vector<std::u16string>{u"760"});
}

// A name beginning with "deutsch" in either case gives DE. "Deutsc" is one letter short and gives
// EN, as do other names and the empty one. FormatSettingsFor likewise uses a decimal point for a
// code such as FR.
TEST(LanguageCode, FollowsTheInterfaceLanguagesName) {
  EXPECT_EQ(LanguageCodeFor(u"Deutsch (Deutschland)"), u"DE");
  EXPECT_EQ(LanguageCodeFor(u"deutsch"), u"DE");
  EXPECT_EQ(LanguageCodeFor(u"Deutsc"), u"EN");
  EXPECT_EQ(LanguageCodeFor(u"English"), u"EN");
  EXPECT_EQ(LanguageCodeFor(u""), u"EN");
  EXPECT_EQ(FormatSettingsFor(u"DE").ShortDateFormat, rtl::FormatSettings::German().ShortDateFormat);
  EXPECT_EQ(FormatSettingsFor(u"EN").DecimalSeparator, u'.');
  EXPECT_EQ(FormatSettingsFor(u"FR").DecimalSeparator, u'.');
}

}  // namespace
}  // namespace app
