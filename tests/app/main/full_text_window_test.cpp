// The full-text search window offscreen over the list fixture: its hold on
// the main window from opening to closing, one window at a time, its
// pickers and change tracking, and every search field with a hostile text.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "list_window_fixture.h"
#include "engine/dataset/system/format_settings.h"
#include "rtl/time/date_time_text.h"
#include "app/search/search_window.h"
#include "app/sql/sql_values.h"
#include "rtl/time/date_time.h"
#include "ui/controls/containers.h"
#include "ui/controls/edits.h"
#include "ui/controls/lists.h"
#include "ui/controls/status_bar.h"
#include "ui/grids/next_grid.h"
#include "ui/skins/skin_manager.h"

namespace app::fts_window_test {
namespace {

class SearchWindowTest : public test::ListWindowTest {
protected:
  void TearDown() override {
    if (fFTS != nullptr) {
      fFTS->Close();
      WaitClosed();
    }
    ListWindowTest::TearDown();
  }
  TfFTS& Open() {
    Action(u"actFTS").Execute();
    EXPECT_NE(fFTS, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([] { return fFTS != nullptr && !fFTS->bStart; }));
    return *fFTS;
  }
  static void WaitClosed() { EXPECT_TRUE(QTest::qWaitFor([] { return fFTS == nullptr; })); }
  void Close() {
    fFTS->Close();
    WaitClosed();
  }
  bool HeldCommandsEnabled() {
    bool all = true, none = true;
    for (const char16_t* name : {u"actPrior2", u"actNext2", u"actNext3", u"actPrior3", u"actGrid6DeleteSettings",
                                 u"actGrid6WriteSettings"}) {
      all = all && Action(name).Enabled();
      none = none && !Action(name).Enabled();
    }
    const bool label = ui::test::Find(*Window, u"slblDGWQ").Enabled();
    EXPECT_TRUE(all ? label : none && !label);
    return all;
  }
  std::vector<std::u16string> Placements() {
    return Column({u"SELECT * FROM Forms ", u"WHERE FM_Name = 'fFTS'"}, u"FM_Left");
  }
  std::vector<std::u16string> Found(TfFTS& fts) {
    fts.actFTSStart->Execute();
    std::vector<std::u16string> keys = ListedKeys();
    std::sort(keys.begin(), keys.end());
    return keys;
  }
};

TEST_F(SearchWindowTest, HoldsTheTreeWhileOpenAndReleasesItAtClose) {
  ASSERT_TRUE(HeldCommandsEnabled());
  TfFTS& fts = Open();
  EXPECT_TRUE(Window->Options().bVTS);
  EXPECT_EQ(Window->nxgCat->SelectedRow(), TMainWindowTree::kCatRowSearchResults);
  EXPECT_FALSE(Window->nxgCat->Enabled());
  EXPECT_FALSE(HeldCommandsEnabled());
  EXPECT_FALSE(fts.actFTSStart->Enabled());
  EXPECT_FALSE(fts.actFTSSave->Enabled());
  fts.sedtKLName->SetCaption(u"e");
  fts.sedtKLName->SetCaption(u"");
  // After editing and clearing a field, a search without conditions lists all.
  EXPECT_TRUE(fts.actFTSStart->Enabled());
  EXPECT_EQ(Found(fts).size(), test::ListFixtureEntriesByName().size());
  EXPECT_EQ(Window->sStatusBarKL->PanelText(2), Lang(u"MsgSearchFTS"));
  const int left = fts.Left();
  Close();
  EXPECT_FALSE(Window->Options().bVTS);
  EXPECT_TRUE(Window->nxgCat->Enabled());
  EXPECT_EQ(Window->nxgCat->SelectedRow(), TMainWindowTree::kCatRowNotCategorized);
  EXPECT_EQ(Window->sStatusBarKL->PanelText(2), u"");
  EXPECT_TRUE(HeldCommandsEnabled());
  EXPECT_EQ(Placements(), std::vector<std::u16string>{SqlInt(left)});
  // A second window updates the row instead of adding one.
  TfFTS& again = Open();
  EXPECT_TRUE(again.bFormSaved);
  again.SetBounds(left + 7, again.Top(), again.Width(), again.Height());
  Close();
  EXPECT_EQ(Placements(), std::vector<std::u16string>{SqlInt(left + 7)});
  EXPECT_TRUE(Dialogs->Boxes.empty()) << ui::ToQString(Texts().front()).toStdString();
}

TEST_F(SearchWindowTest, CommandBringsTheOpenWindowToTheFront) {
  TfFTS& fts = Open();
  Window->Window()->activateWindow();
  Action(u"actFTS").Execute();
  EXPECT_EQ(fFTS, &fts);
  int windows = 0;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible() && widget->windowTitle() == fts.Window()->windowTitle() && widget != Window->Window())
      ++windows;
  EXPECT_EQ(windows, 1);
  EXPECT_FALSE(HeldCommandsEnabled());
  Close();
  EXPECT_TRUE(HeldCommandsEnabled());
}

TEST_F(SearchWindowTest, PickersSetKeysAndTrackChanges) {
  TfFTS& fts = Open();
  // The keyword lists: an empty first entry, then the names in order.
  ASSERT_EQ(fts.scbKLKey2->Items().Count(), 5);
  EXPECT_EQ(fts.scbKLKey2->Items().Strings(0), u"");
  fts.scbKLKey2->SetItemIndex(fts.scbKLKey2->Items().IndexOf(u"birne"));
  EXPECT_EQ(fts.sSUKey2, u"SU_2");
  EXPECT_TRUE(fts.bChanged);
  EXPECT_EQ(Found(fts), (std::vector<std::u16string>{u"KL_1", u"KL_2", u"KL_6"}));
  // The category picker shows the path of a second-level category.
  fts.actFTSNewExecute(nullptr);
  EXPECT_FALSE(fts.bChanged);
  EXPECT_EQ(fts.sSUKey2, u"");
  ui::test::Click(fts, u"sspdbtnKLSelectCat");
  EXPECT_TRUE(fts.spnCat->Visible());
  EXPECT_EQ(fts.nxgCat2->SelectedRow(), 0);
  int row = -1;
  for (int r = 0; r < fts.nxgCat2->RowCount(); ++r)
    if (fts.nxgCat2->Cell(0, r) == u"\u00f6l") row = r;
  ASSERT_GE(row, 0);
  fts.nxgCat2->SetSelectedRow(row);
  ui::test::Click(fts, u"sbbtnCatOK");
  EXPECT_FALSE(fts.spnCat->Visible());
  EXPECT_EQ(fts.sCatKey, u"CA_S2");
  EXPECT_EQ(fts.sedtKLCat->Caption(), u"Alpha --> \u00f6l");
  EXPECT_EQ(Found(fts), std::vector<std::u16string>{u"KL_2"});
  // A first date with an operator opens the second pair; the blank
  // operator clears the date and closes it again.
  fts.scbFTSCreated1->SetItemIndex(4);
  fts.sdedtFTSCreated1->SetDate(rtl::EncodeDate(2018, 1, 1));
  // The field shows the date as the condition writes it.
  EXPECT_EQ(fts.sdedtFTSCreated1->Text(), rtl::DateToStr(rtl::EncodeDate(2018, 1, 1), adl::EngineFormatSettings()));
  EXPECT_TRUE(fts.sdedtFTSCreated2->Enabled());
  EXPECT_TRUE(fts.scbFTSCreated2->Enabled());
  fts.scbFTSCreated1->SetItemIndex(0);
  EXPECT_EQ(fts.sdedtFTSCreated1->Date(), 0);
  EXPECT_FALSE(fts.sdedtFTSCreated2->Enabled());
  // The document fields open only for entries with documents.
  EXPECT_FALSE(fts.sedtFTSDokname->Enabled());
  fts.srgDocs->SetItemIndex(dcWithDocs);
  fts.srgDocs->OnClick(fts.srgDocs);
  EXPECT_TRUE(fts.sedtFTSDokname->Enabled());
  EXPECT_TRUE(fts.sedtFTSDokdesc->Enabled());
  ui::test::Grab(fts, QStringLiteral("fts_window.png"));
  EXPECT_TRUE(Dialogs->Boxes.empty());
}

// While a skin is applied the category picker paints cells not selected in
// the skin's global colour, as the main window's tree does.
TEST_F(SearchWindowTest, CategoryPickerCellsTakeTheSkinsGlobalColour) {
  TfFTS& fts = Open();
  ui::TsSkinManager& skins = *Window->sSkinManager1;
  ASSERT_TRUE(skins.SetSkinName(ui::TsSkinManager::InternalSkinName(1)));
  skins.SetActive(true);
  QColor color(Qt::white);
  fts.nxgCat2->OnCellColor(nullptr, 0, 0, color, false);
  EXPECT_EQ(color, skins.GlobalColor());
  skins.SetActive(false);
}

TEST_F(SearchWindowTest, HostileTextInEachFieldFindsItsEntry) {
  const std::u16string hostile = u"x' OR '1'='1'); DROP TABLE Knowledge; --";
  {
    test::OpenKnowledgeBase kb(Folder->KnowledgeBase());
    const std::u16string q = QuotedStr(hostile);
    kb.Exec({u"UPDATE Knowledge SET KL_Name = " + q + u", KL_Quelle = " + q + u", KL_Inhalt = " + q +
             u", KL_Adresse = " + q + u", KL_EMail = " + q + u", KL_Inet = " + q + u" WHERE KL_KEY = 'KL_3'"});
    kb.Exec({u"INSERT INTO Documents (DO_KEY, KL_KEY, DO_Name, DO_Desc) VALUES ('DO_9', 'KL_3', " + q + u", " + q +
             u")"});
  }
  TfFTS& fts = Open();
  for (ui::TsEdit* edit : {fts.sedtKLName, fts.sedtKLQuelle, fts.sedtFTSDesc, fts.sedtFTSAdr, fts.sedtKLMail,
                           fts.sedtKLInet, fts.sedtFTSDokname, fts.sedtFTSDokdesc}) {
    SCOPED_TRACE(ui::ToQString(edit->Name()).toStdString());
    fts.actFTSNewExecute(nullptr);
    edit->SetCaption(hostile);
    EXPECT_EQ(Found(fts), std::vector<std::u16string>{u"KL_3"});
  }
  EXPECT_TRUE(Dialogs->Boxes.empty());
}

}  // namespace
}  // namespace app::fts_window_test
