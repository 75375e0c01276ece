// The main window's entry and keyword lists on a small knowledge base: what
// each tree row and quick search lists, the counts and the navigation
// actions, sorting, the full-text row, the pages and the grid layouts.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <tuple>
#include <string>
#include <vector>

#include "app/search/search_conditions.h"
#include "app/sql/sql_values.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/query/query.h"
#include "list_window_fixture.h"
#include "rtl/collections/string_list.h"
#include "rtl/file/ini_file.h"
#include "rtl/text/code_page.h"
#include "rtl/text/number_text.h"
#include "ui/controls/buttons.h"
#include "ui/controls/edits.h"
#include "ui/controls/page_control.h"
#include "ui/controls/status_bar.h"
#include "ui/menus/menu.h"
#include "ui/skins/skin_manager.h"

namespace app {
namespace {

using EntryListsTest = test::ListWindowTest;

// First, Prior, Next, Last.
using TNavigation = std::vector<bool>;

TNavigation Navigation(TfMainWQT& window) {
  TNavigation enabled;
  for (const char16_t* name : {u"actFirst", u"actPrior", u"actNext", u"actLast"})
    enabled.push_back(window.ActionByName(name)->Enabled());
  return enabled;
}

std::vector<std::u16string> Reversed(std::vector<std::u16string> keys) { return {keys.rbegin(), keys.rend()}; }
using TKeysInOrder = std::vector<std::u16string>;

TEST_F(EntryListsTest, EmptyAndSingleListsTurnNavigationOff) {
  for (const char16_t* row : {u"2 Zwei", u"\u00f6l"}) {
    SCOPED_TRACE(rtl::WideToUtf8(row));
    SelectTreeRow(row);
    const bool empty = std::u16string_view(row) == u"2 Zwei";
    EXPECT_EQ(Window->sStatusBarKL->PanelText(0), empty ? u"0" : u"1");
    EXPECT_EQ(Window->sStatusBarKL->PanelText(1), empty ? u"0" : u"1");
    EXPECT_EQ(Navigation(*Window), TNavigation(4, false));
    Window->Lists().ndbgKLClick(nullptr);
    EXPECT_EQ(Navigation(*Window), TNavigation(4, false));
  }
}

// Each move selects its row and sets the four actions; so does a click.
TEST_F(EntryListsTest, MovingAndClickingSetTheNavigation) {
  Window->nxgCat->SetSelectedRow(2);
  ui::TNextDBGrid6& grid = *Window->ndbgKL;
  ASSERT_EQ(grid.RowCount(), 7);
  EXPECT_EQ(Navigation(*Window), (TNavigation{false, false, true, true}));
  struct TMove {
    const char16_t* Action;
    int Row;
    TNavigation Enabled;
  };
  for (const TMove& m : {TMove{u"actNext", 1, {true, true, true, true}}, TMove{u"actLast", 6, {true, true, false, false}},
                         TMove{u"actNext2", 6, {true, true, false, false}}, TMove{u"actPrior3", 5, {true, true, true, true}},
                         TMove{u"actFirst", 0, {false, false, true, true}}, TMove{u"actPrior2", 0, {false, false, true, true}},
                         TMove{u"actNext3", 1, {true, true, true, true}}}) {
    SCOPED_TRACE(rtl::WideToUtf8(m.Action));
    Action(m.Action).Execute();
    EXPECT_EQ(grid.SelectedRow(), m.Row);
    EXPECT_EQ(Navigation(*Window), m.Enabled);
  }
  // Another list number does nothing.
  Window->Lists().MoveRecord(2, 3);
  EXPECT_EQ(grid.SelectedRow(), 1);
  struct TClick {
    int Row;
    TNavigation Enabled;
  };
  for (const TClick& c : {TClick{6, {true, true, false, false}}, TClick{0, {false, false, true, true}},
                          TClick{3, {true, true, true, true}}}) {
    grid.SetSelectedRow(c.Row);
    Window->Lists().ndbgKLClick(nullptr);
    EXPECT_EQ(Navigation(*Window), c.Enabled) << c.Row;
    EXPECT_EQ(Window->sStatusBarKL->PanelText(0), rtl::IntToStr(c.Row + 1));
    EXPECT_EQ(Window->sStatusBarKL->PanelText(1), u"7");
  }
}

// The list's ORDER BY and the grid's own sort of the same column agree on
// umlauts, case and digits: both use the root collation.
TEST_F(EntryListsTest, OrderByAgreesWithTheHeaderSort) {
  Window->nxgCat->SetSelectedRow(2);
  ui::TNextDBGrid6& grid = *Window->ndbgKL;
  EXPECT_EQ(ListedKeys(), test::ListFixtureEntriesByName());
  grid.SortByColumn(0, ui::skAscending);
  EXPECT_EQ(ListedKeys(), test::ListFixtureEntriesByName());
  grid.SortByColumn(0, ui::skDescending);
  EXPECT_EQ(ListedKeys(), Reversed(test::ListFixtureEntriesByName()));
  // The next run orders by the grid's sort.
  Window->Lists().actRefreshExecute(nullptr);
  EXPECT_EQ(ListedKeys(), Reversed(test::ListFixtureEntriesByName()));
  EXPECT_EQ(Data->qryKL->SQL().Strings(Data->qryKL->SQL().Count() - 1), u"ORDER BY KL_Name DESC");
}

// A sort request names the column in panel 3; searching then filters on
// that column, here the category's name.
TEST_F(EntryListsTest, SortRequestAndQuickSearchOnTheSortedColumn) {
  Window->nxgCat->SetSelectedRow(2);
  ui::TNextDBGrid6& grid = *Window->ndbgKL;
  grid.HeaderClicked(5);
  EXPECT_EQ(Window->sStatusBarKL->PanelText(3),
            Lang(u"MsgKLSort") + u" " + grid.Columns(5)->Header() + u" " + Lang(u"MsgSortAsc"));
  grid.HeaderClicked(5);
  EXPECT_EQ(Window->sStatusBarKL->PanelText(3),
            Lang(u"MsgKLSort") + u" " + grid.Columns(5)->Header() + u" " + Lang(u"MsgSortDesc"));
  Window->sedtSearchKL->SetCaption(u"ALP");
  EXPECT_EQ(Window->sedtSearchKL->Caption(), u"alp");
  Window->Lists().actSearchKLExecute(nullptr);
  EXPECT_EQ(Window->sStatusBarKL->PanelText(2), Lang(u"MsgSearchFilterON"));
  std::vector<std::u16string> keys = ListedKeys();
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::u16string>{u"KL_1", u"KL_6", u"KL_7"}));
  EXPECT_EQ(Data->qryKL->SQL().Strings(6), u"WHERE Lower(CA_Name) LIKE '%alp%' ESCAPE '\\'");
}

// Quick texts are written as quoted literals; with the entries without
// category the condition is the quick part and the empty category.
TEST_F(EntryListsTest, QuickSearchTexts) {
  struct TCase {
    int TreeRow;
    const char16_t* Text;
    bool FromStart;
    std::vector<std::u16string> Keys;
  };
  for (const TCase& c : {TCase{2, u"re", true, {u"KL_1", u"KL_2"}}, TCase{2, u"er", true, {}},
                         TCase{2, u"er", false, {u"KL_4"}}, TCase{1, u"e", false, {u"KL_4", u"KL_3"}}, TCase{2, u"o'b", false, {u"KL_5"}},
                         TCase{2, u"'", false, {u"KL_5"}}, TCase{2, u"') OR ('1' = '1", false, {}},
                         TCase{2, u"  ", false, test::ListFixtureEntriesByName()}}) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Text));
    Window->nxgCat->SetSelectedRow(c.TreeRow);
    Window->sedtSearchKL->SetCaption(c.Text);
    Window->sckbSearchFromStartKL->SetChecked(c.FromStart);
    Window->ActionByName(u"actSearchKL")->Execute();
    EXPECT_EQ(ListedKeys(), c.Keys);
  }
  EXPECT_TRUE(Dialogs->Boxes.empty());
  EXPECT_EQ(Window->sStatusBarKL->PanelText(2), u"");
  // With no sorted column the quick search runs on the name.
  Window->ndbgKL->Columns(0)->SetSorted(false);
  ASSERT_EQ(Window->ndbgKL->SortedColumn(), nullptr);
  Window->sedtSearchKL->SetCaption(u"zeb");
  Window->Lists().actSearchKLExecute(nullptr);
  EXPECT_EQ(ListedKeys(), std::vector<std::u16string>{u"KL_3"});
}

// The results row: nothing before the first full-text search; after one,
// a refresh or quick search repeats its lines instead of failing.
TEST_F(EntryListsTest, TheResultsRowRepeatsTheLastFullTextSearch) {
  Window->SetFullTextState(true, false);
  Window->nxgCat->SetSelectedRow(0);
  ASSERT_EQ(Window->Lists().CategoryFilter(), u"SEARCH");
  Window->Lists().actRefreshExecute(nullptr);
  EXPECT_TRUE(ListedKeys().empty());
  EXPECT_EQ(Window->sStatusBarKL->PanelText(1), u"0");
  rtl::TStringList lines;
  lines.Add(u"(k.SU_KEY1 = 'SU_1')");
  lines.Add(u" OR (k.SU_KEY3 = 'SU_3')");
  Window->Lists().SearchKL(&lines, u"");
  std::vector<std::u16string> expected = {u"KL_1", u"KL_7"};
  std::vector<std::u16string> keys = ListedKeys();
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(Window->sStatusBarKL->PanelText(2), Lang(u"MsgSearchFTS"));
  Window->sedtSearchKL->SetCaption(u"zeb");
  Window->Lists().actSearchKLExecute(nullptr);
  Window->Lists().actRefreshExecute(nullptr);
  keys = ListedKeys();
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, expected);
  EXPECT_TRUE(Dialogs->Boxes.empty());
  // The document columns show only with a documents join.
  EXPECT_FALSE(Window->ndbgKL->Columns(7)->Visible());
  Window->Lists().SearchKL(&lines, u"INNER JOIN Documents d ON d.KL_KEY = k.KL_KEY ");
  EXPECT_TRUE(Window->ndbgKL->Columns(7)->Visible());
  EXPECT_EQ(ListedKeys(), std::vector<std::u16string>{u"KL_1"});
}

// What is typed is what is found: "%", "_", "\" and "'" in the quick
// search and in the full-text fields (which saved searches run again) match
// themselves only.
TEST_F(EntryListsTest, WildcardsAndQuotesAreMatchedLiterally) {
  {
    test::OpenKnowledgeBase kb(Folder->KnowledgeBase());
    for (auto [key, name, content] : {std::tuple{u"KL_P", u"50% off", u"a_b"}, {u"KL_U", u"a_b", u"100%"},
                                      {u"KL_B", u"c:\\d", u"o'neil"}})
      kb.Exec({u"INSERT INTO Knowledge (KL_KEY, KL_Name, KL_Inhalt, CA_KEY) VALUES (" + QuotedStr(key) + u", " +
               QuotedStr(name) + u", " + QuotedStr(content) + u", '')"});
  }
  using TKeys = std::vector<std::u16string>;
  const auto sorted = [](TKeys keys) {
    std::sort(keys.begin(), keys.end());
    return keys;
  };
  const struct {
    const char16_t* Text;
    TKeys Names;     // quick search on the name, anywhere
    TKeys Contents;  // full-text search on the content
  } kCases[] = {
      {u"%", {u"KL_P"}, {u"KL_U"}},
      {u"_", {u"KL_U"}, {u"KL_P"}},
      {u"'", {u"KL_5"}, {u"KL_5", u"KL_B"}},
      {u"\\", {u"KL_B"}, {}},
      {u"0%", {u"KL_P"}, {u"KL_U"}},
      {u"a_", {u"KL_U"}, {u"KL_P"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Text));
    SelectTreeRow(Lang(u"MsgCatAll"));
    Window->sckbSearchFromStartKL->SetChecked(false);
    Window->sedtSearchKL->SetCaption(c.Text);
    Window->Lists().actSearchKLExecute(nullptr);
    EXPECT_EQ(sorted(ListedKeys()), c.Names);
    Window->SetFullTextState(true, false);
    Window->nxgCat->SetSelectedRow(0);
    for (auto fill : {+[](TFullTextSearch& s, const std::u16string& t) { s.Name = t; },
                      +[](TFullTextSearch& s, const std::u16string& t) { s.Content = t; }}) {
      TFullTextSearch search;
      fill(search, c.Text);
      rtl::TStringList lines;
      for (const std::u16string& line : BuildFullTextConditions(search).Lines) lines.Add(line);
      Window->Lists().SearchKL(&lines, u"");
      EXPECT_EQ(sorted(ListedKeys()), search.Name.empty() ? c.Contents : c.Names);
    }
    Window->SetFullTextState(false, false);
  }
  EXPECT_TRUE(Dialogs->Boxes.empty());
}

// Full-text results come in the order the list states; emptying the quick
// search box with its clear button lists everything and drops the filter
// mark.
TEST_F(EntryListsTest, ResultsKeepTheSortAndAClearedBoxFiltersNothing) {
  Window->SetFullTextState(true, false);
  Window->nxgCat->SetSelectedRow(0);
  Window->ndbgKL->SortByColumn(0, ui::skDescending);
  rtl::TStringList lines;
  lines.Add(u"(k.KL_KEY <> 'KL_3')");
  Window->Lists().SearchKL(&lines, u"");
  TKeysInOrder expected = Reversed(test::ListFixtureEntriesByName());
  expected.erase(std::find(expected.begin(), expected.end(), u"KL_3"));
  EXPECT_EQ(ListedKeys(), expected);
  Window->ndbgKL->SortByColumn(0, ui::skAscending);
  Window->Lists().SearchKL(&lines, u"");
  EXPECT_EQ(ListedKeys(), Reversed(expected));
  Window->SetFullTextState(false, false);

  SelectTreeRow(Lang(u"MsgCatAll"));
  ui::test::Type(*Window, u"sedtSearchKL", QStringLiteral("zeb"));
  QTest::keyClick(ui::test::FocusTarget(*Window->sedtSearchKL), Qt::Key_Return);
  EXPECT_EQ(ListedKeys(), TKeysInOrder{u"KL_3"});
  EXPECT_EQ(Window->sStatusBarKL->PanelText(2), Lang(u"MsgSearchFilterON"));
  auto* edit = qobject_cast<QLineEdit*>(ui::test::FocusTarget(*Window->sedtSearchKL));
  ASSERT_NE(edit, nullptr);
  // Qt's own clear button of the line edit.
  QToolButton* clear = edit->findChild<QToolButton*>();
  ASSERT_NE(clear, nullptr);
  clear->click();
  EXPECT_EQ(Window->sedtSearchKL->Caption(), u"");
  EXPECT_EQ(Window->sStatusBarKL->PanelText(2), u"");
  EXPECT_EQ(ListedKeys(), test::ListFixtureEntriesByName());
}

TEST_F(EntryListsTest, KeywordPage) {
  auto menuEnabled = [&](const char16_t* name) {
    return dynamic_cast<ui::TMenuItem&>(*Window->FindComponent(name)).Enabled();
  };
  EXPECT_TRUE(menuEnabled(u"miWQT1"));
  EXPECT_FALSE(menuEnabled(u"miKeywords2"));
  Action(u"actViewSearchwords").Execute();
  EXPECT_EQ(Window->spcMain->ActivePageIndex(), 1);
  EXPECT_FALSE(menuEnabled(u"miWQT2"));
  EXPECT_TRUE(menuEnabled(u"miKeywords1"));
  ui::TNextDBGrid6& grid = *Window->ndbgSU;
  ASSERT_EQ(grid.RowCount(), 4);
  EXPECT_EQ(grid.CellText(0, 0), u"\u00e4hnlich");
  EXPECT_EQ(Window->sStatusBarSU->PanelText(1), u"4");
  Action(u"actLast").Execute();
  EXPECT_EQ(grid.SelectedRow(), 3);
  EXPECT_EQ(Window->ndbgKL->SelectedRow(), 0);
  Window->sedtSearchSU->SetCaption(u"A");
  Window->sckbSearchFromStartSU->SetChecked(true);
  Action(u"actSearchSU").Execute();
  ASSERT_EQ(grid.RowCount(), 1);
  EXPECT_EQ(grid.CellText(0, 0), u"Apfel");
  EXPECT_EQ(Window->sStatusBarSU->PanelText(2), u"Filter EIN");
  // Back on the entry page the list is not run again.
  Action(u"actViewWQT").Execute();
  EXPECT_EQ(Window->spcMain->ActivePageIndex(), 0);
  EXPECT_TRUE(menuEnabled(u"miWQT1"));
  EXPECT_EQ(ListedKeys(), (std::vector<std::u16string>{u"KL_4", u"KL_3"}));
}

// Saving writes the grid's own section; deleting it brings the standard
// layout back at once.
TEST_F(EntryListsTest, GridLayouts) {
  ui::TNextDBGrid6& grid = *Window->ndbgKL;
  grid.Columns(1)->SetWidth(333);
  grid.HeaderClicked(2);
  Action(u"actGrid6WriteSettings").Execute();
  {
    rtl::TMemIniFile ini(Window->Options().sPathGrid);
    EXPECT_EQ(ini.ReadString(u"ndbgKL", u"ColWidth1", u""), u"333");
  }
  grid.Columns(1)->SetWidth(50);
  Window->Lists().LoadGridLayoutKL(false);
  EXPECT_EQ(grid.Columns(1)->Width(), 333);
  EXPECT_EQ(Window->sStatusBarKL->PanelText(3),
            Lang(u"MsgKLSort") + u" " + grid.Columns(2)->Header() + u" " + Lang(u"MsgSortAsc"));
  Action(u"actGrid6DeleteSettings").Execute();
  EXPECT_EQ(grid.Columns(1)->Width(), 250);
  EXPECT_TRUE(grid.Columns(0)->Sorted());
  EXPECT_EQ(Window->sStatusBarKL->PanelText(3),
            Lang(u"MsgKLSort") + u" " + grid.Columns(0)->Header() + u" " + Lang(u"MsgSortAsc"));
  rtl::TMemIniFile ini(Window->Options().sPathGrid);
  EXPECT_FALSE(ini.SectionExists(u"ndbgKL"));
  EXPECT_TRUE(ini.SectionExists(u"ndbgKLStd"));
}

// Without a skin the views keep their own colours; with one, every cell not
// painted selected takes the skin's global colour, in all three views.
TEST_F(EntryListsTest, CellsTakeTheSkinsGlobalColour) {
  const QColor own(Qt::white), selectedOwn(Qt::blue);
  auto painted = [](const auto& handler, const QColor& given, bool selected) {
    QColor color = given;
    handler(nullptr, 0, 0, color, selected);
    return color;
  };
  EXPECT_EQ(painted(Window->ndbgKL->OnCellColor, own, false), own);
  ui::TsSkinManager& skins = *Window->sSkinManager1;
  ASSERT_TRUE(skins.SetSkinName(ui::TsSkinManager::InternalSkinName(1)));
  skins.SetActive(true);
  ASSERT_NE(skins.GlobalColor(), own);
  EXPECT_EQ(painted(Window->ndbgKL->OnCellColor, own, false), skins.GlobalColor());
  EXPECT_EQ(painted(Window->ndbgSU->OnCellColor, own, false), skins.GlobalColor());
  EXPECT_EQ(painted(Window->nxgCat->OnCellColor, own, false), skins.GlobalColor());
  EXPECT_EQ(painted(Window->ndbgKL->OnCellColor, selectedOwn, true), selectedOwn);
  skins.SetActive(false);
}

}  // namespace
}  // namespace app
