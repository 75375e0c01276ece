// The start's schema check with its upgrade dialog, on an installed
// knowledge base through the real engine; the dialog's timer is driven by
// the test.
#include "app/options/schema_update_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options/product_title.h"
#include "app/options/schema_upgrade.h"
#include "app/support/language/language_file.h"
#include "rtl/base/exceptions.h"
#include "rtl/text/code_page.h"
#include "support/program_folder.h"
#include "support/scripted_dialogs.h"
#include "support/update_dialog_driver.h"
#include "ui/application/application.h"

namespace app {
namespace {

class SchemaCheck : public test::EngineSuite {
protected:
  std::u16string LangFile(std::u16string_view language) const {
    return Folder.Path() + u"/Lang/TalvoWQ_" + std::u16string(language) + u".lng";
  }
  // The log as "release success" rows.
  std::vector<std::u16string> Log() {
    std::vector<std::u16string> rows;
    const auto releases = KB.Column({u"SELECT * FROM DBUpdate ORDER BY DU_Release"}, u"DU_Release");
    const auto successes = KB.Column({u"SELECT * FROM DBUpdate ORDER BY DU_Release"}, u"DU_Success");
    for (size_t i = 0; i < releases.size(); ++i) rows.push_back(releases[i] + u" " + successes[i]);
    return rows;
  }
  void Check(TSchemaUpgrade& upgrade, std::u16string_view language = u"EN") {
    CheckDBVersion(upgrade, LangFile(language), std::u16string(language));
  }

  ui::test::ScriptedDialogs Dialogs;
  test::ProgramFolder Folder;
  test::OpenKnowledgeBase KB{Folder.KnowledgeBase()};
  test::UpdateDialogDriver Driver;
};

// An installed knowledge base has no log yet: both releases run in one
// dialog that arms its timer, runs the work at the first event, closes at
// the second, translated and titled in the user's language.
TEST_F(SchemaCheck, AnInstalledBaseRunsBothReleasesInTheDialog) {
  for (std::u16string_view language : {u"DE", u"EN"}) {
    SCOPED_TRACE(rtl::WideToUtf8(language));
    KB.Exec({u"DROP TABLE DBUpdate"});
    if (language == u"EN") KB.Exec({u"DROP TABLE Notiz"});
    Driver.Runs.clear();
    TSchemaUpgrade upgrade(KB.Database, KB.Query);
    Check(upgrade, language);
    ASSERT_EQ(Driver.Runs.size(), 1u);
    const test::UpdateDialogDriver::TRun& run = Driver.Runs[0];
    EXPECT_EQ(run.Intervals, (std::vector<int>{500, 2000}));
    EXPECT_TRUE(run.ClosedByItself);
    EXPECT_EQ(run.AllPercent, u"100%");
    EXPECT_EQ(run.Caption, ProductTitleFor(language));
    const std::u16string title = support::GetLangMessage(u"MsgAppUpd", LangFile(language), false);
    EXPECT_FALSE(title.empty());
    EXPECT_EQ(run.Labels[0], title);
    for (const std::u16string& caption : run.Labels) EXPECT_NE(caption.substr(0, 1), u"_") << rtl::WideToUtf8(caption);
    EXPECT_EQ(Log(), (std::vector<std::u16string>{u"200 True", u"202 True"}));
    EXPECT_TRUE(KB.Database.TableExists(u"Notiz"));
    EXPECT_EQ(fUpdateWQT, nullptr);
  }
  EXPECT_TRUE(Dialogs.Boxes.empty());
}

// What the log says decides what runs; a log the program cannot place gives
// the three-line error and no dialog.
TEST_F(SchemaCheck, TheLogDecidesWhatRuns) {
  struct Case {
    const char* Name;
    std::vector<std::u16string> Logged;  // "release, success" rows before the check
    size_t Dialogs;
    std::vector<std::u16string> LogAfter;
    std::u16string Box;
  };
  const Case cases[] = {
      {"nothing logged", {}, 1, {u"200 True", u"202 True"}, u""},
      {"200 logged", {u"200, True"}, 1, {u"200 True", u"202 True"}, u""},
      {"202 failed before", {u"200, True", u"202, False"}, 1, {u"200 True", u"202 True"}, u""},
      {"current", {u"200, True", u"202, True"}, 0, {u"200 True", u"202 True"}, u""},
      {"newer", {u"230, True"}, 0, {u"230 True"}, u""},
      {"unknown", {u"201, True"}, 0, {u"201 True"},
       u"Funktion: TfMainWQT._CheckDBVersion\r\nError on checking DB-Update:\r\nFound: 201\r\nactual: 202"},
  };
  TSchemaUpgrade upgrade(KB.Database, KB.Query);
  upgrade.ReleasesToRun();  // makes the log
  // Notiz exists from here on: the second run of 202 must still succeed.
  upgrade.RunRelease(202);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    KB.Exec({u"DELETE FROM DBUpdate"});
    for (const std::u16string& row : c.Logged)
      KB.Exec({u"INSERT INTO DBUpdate (DU_Release, DU_Success) VALUES (" + row + u")"});
    Dialogs.Boxes.clear();
    Driver.Runs.clear();
    Check(upgrade);
    EXPECT_EQ(Driver.Runs.size(), c.Dialogs);
    EXPECT_EQ(Log(), c.LogAfter);
    ASSERT_EQ(Dialogs.Boxes.size(), c.Box.empty() ? 0u : 1u);
    if (!c.Box.empty()) {
      EXPECT_EQ(Dialogs.Boxes[0].Text, c.Box);
    }
  }
}

// A release whose step fails is logged as failed with its memo, and the
// next start runs it again in a new dialog, now successfully.
TEST_F(SchemaCheck, AFailedReleaseRunsAgainAtTheNextStart) {
  TSchemaUpgrade upgrade(KB.Database, KB.Query);
  upgrade.BeforeStep = [](int release) {
    if (release == 202) throw rtl::Exception(u"disk full");
  };
  Check(upgrade);
  ASSERT_EQ(Driver.Runs.size(), 1u);
  EXPECT_TRUE(Driver.Runs[0].ClosedByItself);
  EXPECT_EQ(Log(), (std::vector<std::u16string>{u"200 True", u"202 False"}));
  ASSERT_EQ(Dialogs.Boxes.size(), 1u);
  EXPECT_EQ(Dialogs.Boxes[0].Text, u"Funktion: TfUpdateWQT._Do202_1\r\ndisk full");
  EXPECT_FALSE(KB.Database.TableExists(u"Notiz"));

  upgrade.BeforeStep = nullptr;
  Check(upgrade);
  ASSERT_EQ(Driver.Runs.size(), 2u);
  EXPECT_TRUE(Driver.Runs[1].ClosedByItself);
  EXPECT_EQ(Log(), (std::vector<std::u16string>{u"200 True", u"202 True"}));
  EXPECT_TRUE(KB.Database.TableExists(u"Notiz"));
  EXPECT_EQ(Dialogs.Boxes.size(), 1u);
}

// A dialog given no release says so and still closes by itself.
TEST_F(SchemaCheck, ADialogWithoutReleasesReportsAndCloses) {
  TSchemaUpgrade upgrade(KB.Database, KB.Query);
  auto* dialog = ui::Application()->CreateForm<TfUpdateWQT>(upgrade, LangFile(u"EN"), u"EN");
  dialog->ShowModal();
  delete dialog;
  ASSERT_EQ(Driver.Runs.size(), 1u);
  EXPECT_TRUE(Driver.Runs[0].ClosedByItself);
  ASSERT_EQ(Dialogs.Boxes.size(), 1u);
  EXPECT_EQ(Dialogs.Boxes[0].Text, u"Funktion: TfUpdateWQT._DoUpdate\r\n" +
                                       support::GetLangMessage(u"MsgAppUpdCount", LangFile(u"EN"), false));
  EXPECT_FALSE(KB.Database.TableExists(u"DBUpdate"));
}

}  // namespace
}  // namespace app
