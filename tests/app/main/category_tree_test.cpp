// The main window's category tree on a small knowledge base: order and
// levels, selection, and the new, rename and delete commands with their
// boxes, including a delete whose move of the entries fails.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/lists/replacement_category.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/table/table.h"
#include "ui/controls/containers.h"
#include "ui/dragdrop/drop_file_target.h"
#include "list_window_fixture.h"
#include "rtl/text/code_page.h"

namespace app {
namespace {

using test::ListWindowTest;
using CategoryTreeTest = ListWindowTest;

// Answers the replacement question with a fixed key and remembers what it
// was asked; can run something of the test's while it is asked.
class ScriptedChooser : public TReplacementCategoryChooser {
public:
  explicit ScriptedChooser(std::u16string answer) : Answer(std::move(answer)) {}
  std::u16string ChooseReplacement(const std::u16string& deletedKey) override {
    Asked.push_back(deletedKey);
    if (WhileAsked) WhileAsked();
    return Answer;
  }
  std::u16string Answer;
  std::vector<std::u16string> Asked;
  std::function<void()> WhileAsked;
};

TEST_F(CategoryTreeTest, OrderLevelsAndCells) {
  ui::TNextGrid6& tree = *Window->nxgCat;
  ASSERT_EQ(tree.RowCount(), 3 + int(test::ListFixtureTree().size()));
  EXPECT_EQ(tree.Cell(0, 0), Lang(u"MsgCatSearchResults"));
  EXPECT_EQ(tree.Cell(0, 1), Lang(u"MsgCatNotCategorized"));
  EXPECT_EQ(tree.Cell(0, 2), Lang(u"MsgCatAll"));
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(tree.Level(row), 0);
    EXPECT_EQ(tree.Cell(1, row), u"");
  }
  for (std::size_t i = 0; i < test::ListFixtureTree().size(); ++i) {
    const int row = 3 + int(i);
    SCOPED_TRACE(row);
    EXPECT_EQ(tree.Cell(0, row), test::ListFixtureTree()[i].Name);
    EXPECT_EQ(tree.Level(row), test::ListFixtureTree()[i].Level);
  }
  // A third-level row carries its top-level ancestor and its parent.
  const int deep = TreeRow(u"B10");
  EXPECT_EQ(tree.Cell(1, deep), u"CA_D2");
  EXPECT_EQ(tree.Cell(2, deep), u"CA_T2");
  EXPECT_EQ(tree.Cell(3, deep), u"CA_S2");
  EXPECT_EQ(tree.Cell(2, TreeRow(u"Zoo")), u"CA_T2");
  // Started collapsed, on the entries without category, buttons closed.
  EXPECT_FALSE(tree.Expanded(TreeRow(u"Alpha")));
  EXPECT_EQ(tree.SelectedRow(), 1);
  EXPECT_EQ(Window->Lists().CategoryFilter(), u"");
  EXPECT_EQ(ListedKeys(), (std::vector<std::u16string>{u"KL_4", u"KL_3"}));
  // The button panel opens to what its two groups of buttons need, at
  // least its designed height, and closes to the toggle's row (the toggle
  // and the panel's frame).
  ui::TControl& panel = *Window->spnMainLeftTop;
  ui::TControl& groups = dynamic_cast<ui::TControl&>(*Window->FindComponent(u"sgbCat"));
  const int closed = panel.Height();
  EXPECT_GE(closed, dynamic_cast<ui::TControl&>(*Window->FindComponent(u"sbbtnTop")).Height());
  EXPECT_LT(closed, groups.Widget()->sizeHint().height());
  EXPECT_FALSE(groups.Visible());
  Action(u"actShowCatButtons").Execute();
  EXPECT_TRUE(groups.Visible());
  EXPECT_GE(panel.Height(), 161);
  EXPECT_GE(panel.Height(), groups.Top() + groups.Height());
  EXPECT_TRUE(Action(u"actShowCatButtons").Checked());
  EXPECT_EQ(Action(u"actShowCatButtons").Caption(), Lang(u"MsgCatButtonHide"));
  Action(u"actShowCatButtons").Execute();
  EXPECT_EQ(panel.Height(), closed);
  EXPECT_EQ(Action(u"actShowCatButtons").Caption(), Lang(u"MsgCatButtonShow"));
  Window->Tree().actAllExpandExecute(nullptr);
  EXPECT_TRUE(tree.Expanded(TreeRow(u"Alpha")));
  EXPECT_TRUE(tree.Expanded(TreeRow(u"\u00f6l")));
  Window->Tree().actAllCompressExecute(nullptr);
  EXPECT_FALSE(tree.Expanded(TreeRow(u"\u00f6l")));
}

TEST_F(CategoryTreeTest, SelectingRowsSetsTheFilter) {
  struct TCase {
    const char16_t* Row;
    const char16_t* Filter;
    std::vector<std::u16string> Keys;
  };
  for (const TCase& c : {TCase{u"Alpha", u"CA_T2", {u"KL_7", u"KL_6", u"KL_1"}},
                         TCase{u"\u00f6l", u"CA_S2", {u"KL_2"}},
                         TCase{u"2 Zwei", u"CA_T4", {}},
                         TCase{nullptr, u"ALL", test::ListFixtureEntriesByName()}}) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Filter));
    if (c.Row != nullptr) {
      SelectTreeRow(c.Row);
    } else {
      Window->nxgCat->SetSelectedRow(2);
    }
    EXPECT_EQ(Window->Lists().CategoryFilter(), c.Filter);
    EXPECT_EQ(ListedKeys(), c.Keys);
  }
  // The drop target is bound only while the entries without category show.
  EXPECT_EQ(Window->DropFileTargetMain->Target(), nullptr);
  Window->nxgCat->SetSelectedRow(1);
  EXPECT_EQ(Window->DropFileTargetMain->Target(), Window->ndbgKL);
  EXPECT_EQ(ListedKeys(), (std::vector<std::u16string>{u"KL_4", u"KL_3"}));
}

// The results row belongs to the full-text search: refused with the hint at
// every other try while no such search is open, accepted while one is.
TEST_F(CategoryTreeTest, ResultsRowOnlyForTheFullTextSearch) {
  ui::TNextGrid6& tree = *Window->nxgCat;
  for (int i = 0; i < 3; ++i) tree.SetSelectedRow(0);
  EXPECT_EQ(tree.SelectedRow(), 1);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{Lang(u"MsgCatOnlyFTS"), Lang(u"MsgCatOnlyFTS")}));
  Window->SetFullTextState(true, false);
  tree.SetSelectedRow(0);
  EXPECT_EQ(tree.SelectedRow(), 0);
  EXPECT_EQ(Window->Lists().CategoryFilter(), u"SEARCH");
  // Leaving the row ends the full-text state.
  tree.SetSelectedRow(2);
  EXPECT_FALSE(Window->Options().bVTS);
  EXPECT_EQ(Window->Options().iVTSMsg, 0);
}

TEST_F(CategoryTreeTest, NewCategoriesTakeTheirPlaceAndParents) {
  ui::TNextGrid6& tree = *Window->nxgCat;
  // A top-level category from a fixed row, in name order, selected.
  Dialogs->TextAnswers = {u"Bl\u00fcte"};
  Window->Tree().actCatNewExecute(nullptr);
  const int top = TreeRow(u"Bl\u00fcte");
  ASSERT_GT(top, 0);
  std::vector<std::u16string> tops;
  for (int row = 3; row < tree.RowCount(); ++row)
    if (tree.Level(row) == 0) tops.push_back(tree.Cell(0, row));
  EXPECT_EQ(tops, (std::vector<std::u16string>{u"10 Zehn", u"2 Zwei", u"\u00c4hre", u"Alpha", u"beta", u"Bl\u00fcte"}));
  EXPECT_EQ(tree.SelectedRow(), top);
  const std::u16string topKey = tree.Cell(1, top);
  EXPECT_EQ(topKey.rfind(u"CA_", 0), 0u);

  struct TCase {
    const char16_t* Below;
    const char16_t* Name;
    const char16_t* Parent1;
    const char16_t* Parent2;
  };
  for (const TCase& c : {TCase{u"Alpha", u"Mitte", u"CA_T2", u""}, TCase{u"Zoo", u"Tief", u"CA_T2", u"CA_S1"},
                         TCase{u"All", u"Oben", u"", u""}}) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Name));
    if (std::u16string_view(c.Below) == u"All") {
      tree.SetSelectedRow(2);
    } else {
      SelectTreeRow(c.Below);
    }
    Dialogs->TextAnswers = {c.Name};
    Window->Tree().actSubCatNewExecute(nullptr);
    const int row = TreeRow(c.Name);
    ASSERT_GE(row, 0);
    EXPECT_EQ(tree.SelectedRow(), row);
    const std::u16string key = tree.Cell(1, row);
    EXPECT_EQ(Column({u"SELECT * FROM Category WHERE CA_KEY = " + QuotedStr(key)}, u"CA_Parent1"),
              std::vector<std::u16string>{c.Parent1});
    EXPECT_EQ(Column({u"SELECT * FROM Category WHERE CA_KEY = " + QuotedStr(key)}, u"CA_Parent2"),
              std::vector<std::u16string>{c.Parent2});
    EXPECT_EQ(tree.Level(row), std::u16string_view(c.Parent1).empty() ? 0 : std::u16string_view(c.Parent2).empty() ? 1 : 2);
  }
  // None below the third level; a cancelled box makes nothing.
  Dialogs->Boxes.clear();
  const int rows = tree.RowCount();
  SelectTreeRow(u"Tief");
  Dialogs->TextAnswers = {u"Zu tief"};
  Window->Tree().actSubCatNewExecute(nullptr);
  EXPECT_EQ(Texts(), std::vector<std::u16string>{Lang(u"MsgCatNew1")});
  Dialogs->TextAnswers.clear();
  Window->Tree().actCatNewExecute(nullptr);
  EXPECT_EQ(tree.RowCount(), rows);
}

// A rename shows at once in the list's category column.
TEST_F(CategoryTreeTest, ARenameShowsInTheListAtOnce) {
  SelectTreeRow(u"Alpha");
  ASSERT_GT(Window->ndbgKL->RowCount(), 0);
  Dialogs->TextAnswers = {u"Alpha neu"};
  Window->Tree().actCatRenameExecute(nullptr);
  ASSERT_EQ(Window->nxgCat->Cell(0, Window->nxgCat->SelectedRow()), u"Alpha neu");
  for (int row = 0; row < Window->ndbgKL->RowCount(); ++row) EXPECT_EQ(Window->ndbgKL->CellText(5, row), u"Alpha neu");
}

// Names and renames are written as quoted literals: whatever the user types
// is stored and shown as typed.
TEST_F(CategoryTreeTest, HostileNamesAndRenames) {
  ui::TNextGrid6& tree = *Window->nxgCat;
  for (const char16_t* name : {u"O'Neil", u"x'); DELETE FROM Category; --", u"''", u"a\\'b", u"%_\r\nline"}) {
    SCOPED_TRACE(rtl::WideToUtf8(name));
    Dialogs->TextAnswers = {name};
    Window->Tree().actCatNewExecute(nullptr);
    const int row = tree.SelectedRow();
    ASSERT_GE(row, 3);
    EXPECT_EQ(tree.Cell(0, row), name);
    const std::u16string key = tree.Cell(1, row);
    EXPECT_EQ(Column({u"SELECT * FROM Category WHERE CA_KEY = " + QuotedStr(key)}, u"CA_Name"),
              std::vector<std::u16string>{name});
    Dialogs->TextAnswers = {std::u16string(name) + u"'2"};
    Window->Tree().actCatRenameExecute(nullptr);
    EXPECT_EQ(tree.Cell(0, row), std::u16string(name) + u"'2");
    EXPECT_EQ(Column({u"SELECT * FROM Category WHERE CA_KEY = " + QuotedStr(key)}, u"CA_Name"),
              std::vector<std::u16string>{std::u16string(name) + u"'2"});
  }
  EXPECT_EQ(Column({u"SELECT * FROM Category"}, u"CA_KEY").size(), test::ListFixtureCategories().size() + 5);
  EXPECT_TRUE(Dialogs->Boxes.empty());
  // A sub-category is renamed by the sub command only.
  SelectTreeRow(u"Zoo");
  Window->Tree().actCatRenameExecute(nullptr);
  Dialogs->TextAnswers = {u"Zirkus"};
  Window->Tree().actSubCatRenameExecute(nullptr);
  EXPECT_EQ(tree.Cell(0, TreeRow(u"Zirkus")), u"Zirkus");
  tree.SetSelectedRow(2);
  Window->Tree().actCatRenameExecute(nullptr);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{Lang(u"MsgCatRename1"),
                                                  u"Funktion: actCatRenameExecute\r\n" + Lang(u"MsgErrorCatRename1")}));
}

TEST_F(CategoryTreeTest, DeleteRefusals) {
  struct TCase {
    const char16_t* Row;
    bool Sub;
    std::u16string Box;
  };
  for (const TCase& c :
       {TCase{u"All", false, u"Funktion: actCatRemoveExecute\r\n" + Lang(u"MsgErrorCatRemove1")},
        TCase{u"Zoo", false, Lang(u"MsgCatDelTopLevel")},
        TCase{u"Alpha", false, u"Funktion: actCatRemoveExecute\r\n" + Lang(u"MsgErrorCatRemove2")},
        TCase{u"beta", true, Lang(u"MsgCatSubRemove1")},
        TCase{u"\u00f6l", true, u"Funktion: actSubCatRemoveExecute\r\n" + Lang(u"MsgErrorCatSubRemove1")}}) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Box));
    Dialogs->Boxes.clear();
    if (std::u16string_view(c.Row) == u"All") {
      Window->nxgCat->SetSelectedRow(2);
    } else {
      SelectTreeRow(c.Row);
    }
    if (c.Sub) {
      Window->Tree().actSubCatRemoveExecute(nullptr);
    } else {
      Window->Tree().actCatRemoveExecute(nullptr);
    }
    EXPECT_EQ(Texts(), std::vector<std::u16string>{c.Box});
  }
  EXPECT_EQ(Column({u"SELECT * FROM Category"}, u"CA_KEY").size(), test::ListFixtureCategories().size());
}

// Delete: the question, the count first, the replacement asked for only
// when there are entries, then the move and the delete; the row goes and
// the selection moves up, which lists that row's entries.
TEST_F(CategoryTreeTest, DeleteMovesTheEntries) {
  ScriptedChooser chooser(u"CA_T1");
  TScopedReplacementChooser scope(chooser);
  ui::TNextGrid6& tree = *Window->nxgCat;
  Window->Tree().actAllExpandExecute(nullptr);

  // An empty third-level category: no question for a replacement.
  SelectTreeRow(u"b2");
  Window->Tree().actSubCatRemoveExecute(nullptr);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{
                         Lang(u"MsgCatDelSub2") + u" \"b2\" " + Lang(u"MsgCatDelSub3"), Lang(u"MsgCatSubRemove4")}));
  EXPECT_TRUE(chooser.Asked.empty());
  EXPECT_EQ(TreeRow(u"b2"), -1);
  EXPECT_EQ(tree.Cell(0, tree.SelectedRow()), u"B10");

  // A second-level category with one entry, moved to the chosen one.
  Dialogs->Boxes.clear();
  SelectTreeRow(u"B10");
  Window->Tree().actSubCatRemoveExecute(nullptr);
  SelectTreeRow(u"\u00f6l");
  Window->Tree().actSubCatRemoveExecute(nullptr);
  EXPECT_EQ(chooser.Asked, std::vector<std::u16string>{u"CA_S2"});
  EXPECT_EQ(Texts().back(), Lang(u"MsgCatSubRemove2") + u" 1 " + Lang(u"MsgCatSubRemove5"));
  EXPECT_EQ(Column({u"SELECT * FROM Knowledge WHERE KL_KEY = 'KL_2'"}, u"CA_KEY"),
            std::vector<std::u16string>{u"CA_T1"});

  // A top-level category with three entries; none chosen: they lose it.
  Dialogs->Boxes.clear();
  chooser.Answer.clear();
  SelectTreeRow(u"Zoo");
  Window->Tree().actSubCatRemoveExecute(nullptr);
  SelectTreeRow(u"Alpha");
  Window->Tree().actCatRemoveExecute(nullptr);
  EXPECT_EQ(Texts(), (std::vector<std::u16string>{
                         Lang(u"MsgCatDelSub2") + u" \"Zoo\" " + Lang(u"MsgCatDelSub3"), Lang(u"MsgCatSubRemove4"),
                         Lang(u"MsgCatDelTopLevel2") + u"  \"Alpha\" " + Lang(u"MsgCatDelTopLevel3"),
                         Lang(u"MsgCatRemove2")}));
  EXPECT_EQ(TreeRow(u"Alpha"), -1);
  EXPECT_TRUE(Column({u"SELECT * FROM Knowledge WHERE CA_KEY = 'CA_T2'"}, u"KL_KEY").empty());
  EXPECT_EQ(tree.Cell(0, tree.SelectedRow()), u"\u00c4hre");
  EXPECT_EQ(Window->Lists().CategoryFilter(), u"CA_T3");

  // A chosen category reports the count between its two texts.
  Dialogs->Boxes.clear();
  chooser.Answer = u"CA_T3";
  SelectTreeRow(u"beta");
  Window->Tree().actCatRemoveExecute(nullptr);
  EXPECT_EQ(Texts().back(), Lang(u"MsgCatRemove1") + u" 2 " + Lang(u"MsgCatRemove4"));
  EXPECT_EQ(Column({u"SELECT * FROM Knowledge WHERE CA_KEY = 'CA_T3' ORDER BY KL_KEY"}, u"KL_KEY"),
            (std::vector<std::u16string>{u"KL_2", u"KL_5"}));

  // No means no.
  Dialogs->Boxes.clear();
  Dialogs->BoxAnswers = {ui::mrNo};
  SelectTreeRow(u"2 Zwei");
  Window->Tree().actCatRemoveExecute(nullptr);
  EXPECT_GE(TreeRow(u"2 Zwei"), 0);
}

// A failure inside the move and delete leaves category and entries as they
// were, reports the engine's message and keeps the row.
TEST_F(CategoryTreeTest, FailedDeleteChangesNothing) {
  ScriptedChooser chooser(u"CA_T1");
  TScopedReplacementChooser scope(chooser);
  Data->adldbWQT->LockParams().SetRetryCount(2);
  adl::TADLDatabase other(nullptr);
  other.SetDatabaseName("HOLDKB");
  other.SetDatabaseFileName(Folder->KnowledgeBase());
  other.Open();
  adl::TADLTable held(nullptr);
  held.SetDatabaseName("HOLDKB");
  // The category's children go first, so that it can be deleted.
  for (const char16_t* child : {u"B10", u"b2"}) {
    SelectTreeRow(child);
    Window->Tree().actSubCatRemoveExecute(nullptr);
  }
  // Another user holds a table while the replacement is asked for: the
  // entries' table (the move fails) or the categories' (the delete fails
  // after the move).
  for (const char16_t* table : {u"Knowledge", u"Category"}) {
    SCOPED_TRACE(rtl::WideToUtf8(table));
    chooser.WhileAsked = [&] {
      held.SetTableName(table);
      held.SetExclusive(true);
      held.Open();
    };
    Dialogs->Boxes.clear();
    SelectTreeRow(u"\u00f6l");
    Window->Tree().actSubCatRemoveExecute(nullptr);
    held.Close();
    ASSERT_FALSE(Texts().empty());
    EXPECT_EQ(Texts().back().rfind(u"Funktion: actSubCatRemoveEexcute\r\n" + Lang(u"MsgErrorCatSubRemove3") +
                                       u"\r\n",
                                   0),
              0u)
        << rtl::WideToUtf8(Texts().back());
    EXPECT_GE(TreeRow(u"\u00f6l"), 0);
    EXPECT_EQ(Column({u"SELECT * FROM Category WHERE CA_KEY = 'CA_S2'"}, u"CA_Name"),
              std::vector<std::u16string>{u"\u00f6l"});
    EXPECT_EQ(Column({u"SELECT * FROM Knowledge WHERE KL_KEY = 'KL_2'"}, u"CA_KEY"),
              std::vector<std::u16string>{u"CA_S2"});
  }
  EXPECT_FALSE(Data->adldbWQT->InTransaction());
}

}  // namespace
}  // namespace app
