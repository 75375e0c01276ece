// Ctrl+P in the main window prints what the user looks at: the category
// tree when it had the focus last, else the entry list on page 0, the
// keyword list on page 1; the preview shows the list and goes at Escape.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/data/data_module.h"
#include "app/data/icon_module.h"
#include "app/lists/category_tree_fill.h"
#include "app/main/main_window.h"
#include "app/main/tree/main_window_tree.h"
#include "app/print/browser_form.h"
#include "app/sql/sql_values.h"
#include "app/support/language/language_file.h"
#include "engine/dataset/query/query.h"
#include "rtl/text/code_page.h"
#include "support/form_driver.h"
#include "support/program_folder.h"
#include "support/scripted_dialogs.h"
#include "support/update_dialog_driver.h"
#include "ui/controls/page_control.h"
#include "ui/grids/next_grid.h"
#include "ui/print/embedded_wb.h"

namespace app {
namespace {

class MainWindowPrint : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Engine = new test::EngineScope; }
  static void TearDownTestSuite() {
    delete Engine;
    Engine = nullptr;
  }
  void SetUp() override {
    Icons = std::make_unique<TdmImg24Icons>(nullptr);
    Data = std::make_unique<Tdm_WQT>(nullptr);
    Window = ui::Application()->CreateForm<TfMainWQT>(Folder.Path());
  }
  void TearDown() override {
    if (ui::Application()->IsFormAlive(Window)) delete Window;
    Data.reset();
    Icons.reset();
  }

  static test::EngineScope* Engine;
  test::ProgramFolder Folder;
  test::UpdateDialogDriver UpdateDriver;  // the first activation upgrades the base
  std::unique_ptr<TdmImg24Icons> Icons;
  std::unique_ptr<Tdm_WQT> Data;
  TfMainWQT* Window = nullptr;
};

test::EngineScope* MainWindowPrint::Engine = nullptr;

TEST_F(MainWindowPrint, CtrlPPrintsTheListByPageAndTheTreesFocusMark) {
  ui::test::ScriptedDialogs dialogs;
  ui::test::ShowActive(*Window);
  ExecStatement(*Data->qryTmp, {u"INSERT INTO Suchbegriffe ", u"(SU_KEY, SU_Name) ",
                                u"VALUES (" + QuotedStr(u"SU_1") + u", " + QuotedStr(u"Schlagwort <eins>") + u")"});
  ExecStatement(*Data->qryTmp, {u"INSERT INTO Knowledge ", u"(KL_KEY, KL_Name, SU_KEY1) ",
                                u"VALUES (" + QuotedStr(u"KL_1") + u", " + QuotedStr(u"Eintrag & eins") + u", " +
                                    QuotedStr(u"SU_1") + u")"});
  ExecStatement(*Data->qryTmp, {u"INSERT INTO Knowledge ", u"(KL_KEY, KL_Name) ",
                                u"VALUES (" + QuotedStr(u"KL_2") + u", " + QuotedStr(u"Eintrag zwei") + u")"});
  OpenStatement(*Data->qryKL, {u"SELECT k.*, r.SU_Name AS KL_Suche1, '' AS KL_Suche2, '' AS KL_Suche3, "
                               u"'' AS CA_Name FROM Knowledge k ",
                               u"LEFT JOIN Suchbegriffe r ON r.SU_KEY = k.SU_KEY1 "});
  OpenStatement(*Data->qrySU, {u"SELECT * FROM Suchbegriffe ", u"ORDER BY SU_Name"});
  // Collapsed categories below the three fixed rows are printed too; the
  // fixed rows are lists, not categories, and are not.
  ui::TNextGrid6& tree = *Window->nxgCat;
  const auto category = [&](int row, const std::u16string& name, const std::u16string& key) {
    tree.SetCell(kCategoryColName, row, name);
    tree.SetCell(kCategoryColKey, row, key);
    return row;
  };
  const int top = category(tree.AddRow(), u"Bücher", u"CA_1");
  const int middle = category(tree.AddChildRow(top), u"Romane", u"CA_2");
  category(tree.AddChildRow(middle), u"Krimi", u"CA_3");
  tree.CollapseAll();
  std::vector<std::u16string> fixedRows;
  for (int row = 0; row < TMainWindowTree::kCatFixedRows; ++row) fixedRows.push_back(tree.Cell(kCategoryColName, row));

  const struct {
    int Page;
    int TreeTag;
    std::u16string HeadingId;
    std::u16string Cell;  // as shown: no-break spaces read as blanks
  } cases[] = {
      {0, 99, u"MsgPrintPrintCA2", u"\n      \u2014 Krimi"},
      {0, 0, u"MsgPrintPrintKL2", u"Eintrag & eins"},
      {1, 99, u"MsgPrintPrintSU2", u"Schlagwort <eins>"},
  };
  for (const auto& c : cases) {
    const std::u16string heading = support::GetLangMessage(c.HeadingId, Window->Options().sLangFile, false);
    SCOPED_TRACE(rtl::WideToUtf8(heading));
    ASSERT_FALSE(heading.empty());
    Window->spcMain->SetActivePageIndex(c.Page);
    std::u16string shown;
    ui::test::WhenModal([&](QWidget* modal) {
      shown = fBrowser->EmbeddedWB1->DocumentText();
      EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
      QTest::keyClick(modal, Qt::Key_Escape);
    });
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window->Window()));
    // Set once the window is active again: the focus coming back to the
    // tree marks it.
    tree.SetTag(c.TreeTag);
    QTest::keyClick(Window->Window(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_NE(shown.find(heading), std::u16string::npos) << rtl::WideToUtf8(shown);
    EXPECT_NE(shown.find(c.Cell), std::u16string::npos) << rtl::WideToUtf8(shown);
    if (c.HeadingId == u"MsgPrintPrintCA2") {
      EXPECT_NE(shown.find(u"+B\u00fccher"), std::u16string::npos) << rtl::WideToUtf8(shown);
      for (const std::u16string& fixed : fixedRows) {
        ASSERT_FALSE(fixed.empty());
        EXPECT_EQ(shown.find(fixed), std::u16string::npos) << rtl::WideToUtf8(fixed);
      }
    }
    EXPECT_FALSE(std::filesystem::exists(rtl::WideToUtf8(Folder.Path() + u"/Print/Print.html")));
  }
  // The walk left the entry list at its end.
  EXPECT_EQ(Data->qryKL->RecNo(), Data->qryKL->RecordCount());
  EXPECT_TRUE(dialogs.Boxes.empty());
}

}  // namespace
}  // namespace app
