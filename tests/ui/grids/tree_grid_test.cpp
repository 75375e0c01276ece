/*
 * Builds a small three-level tree grid and checks it both through its row numbers and through
 * mouse and key events sent to the Qt view beneath it. The fixture logs queries, which may refuse
 * a row, and completed selections in separate lists, so the tests can tell a refusal from silence.
 * Row numbers are positions in depth-first order, so they shift as rows come and go.
 */
#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>
#include <vector>

#include "rtl/base/exceptions.h"
#include "support/form_driver.h"
#include "ui/grids/next_grid.h"

namespace {

using ui::TNextGrid6;

// A, its children A1 (with A1a) and A2, then B with B1; A2 is added last,
// after B already stands, and must still land inside A.
class TreeGridTest : public ::testing::Test {
protected:
  void SetUp() override {
    tree = rtl::TComponent::Create<TNextGrid6>(&form);
    tree->SetName(u"nxgCat");
    tree->SetParent(&form);
    tree->SetAlign(ui::alClient);
    tree->AddColumn(u"Name", 200);
    tree->AddColumn(u"Key", 80, false);
    Add(tree->AddRow(), u"A");
    Add(tree->AddRow(), u"B");
    // Parent numbers are positions at the time of the call: A1 goes in at 1 and pushes B to 2, A1a
    // at 2 pushes B to 3, hence B1 under 3. A2 then takes 3 and leaves B at 4.
    Add(tree->AddChildRow(0), u"A1");
    Add(tree->AddChildRow(1), u"A1a");
    Add(tree->AddChildRow(3), u"B1");
    Add(tree->AddChildRow(0), u"A2");
    tree->OnSelectQuery = [this](rtl::TPersistent*, int row, bool& accept) {
      queries.push_back(row);
      accept = row != vetoed;
    };
    tree->OnSelect = [this](rtl::TPersistent*, int row) { selected.push_back(row); };
    form.SetBounds(0, 0, 300, 300);
  }
  void Add(int row, const std::u16string& name) {
    tree->SetCell(0, row, name);
    tree->SetCell(1, row, u"k" + name);
  }
  // Looks the item up by its column 0 text, which is unique in this fixture. The row's parents
  // must be expanded, or the view has no rectangle for it.
  QRect RowRect(int row) {
    QTreeWidget* view = tree->Tree();
    return view->visualItemRect(
        view->findItems(ui::ToQString(tree->Cell(0, row)), Qt::MatchExactly | Qt::MatchRecursive).first());
  }

  ui::TForm form{nullptr};
  TNextGrid6* tree = nullptr;
  // Equals no row number, nor the -1 that means no selection, so nothing is refused until a test
  // sets it.
  int vetoed = -2;
  std::vector<int> queries, selected;
};

TEST_F(TreeGridTest, RowsStandInTreeOrderWithTheirLevelsAlsoWhenCollapsed) {
  tree->CollapseAll();
  const std::vector<std::u16string> names = {u"A", u"A1", u"A1a", u"A2", u"B", u"B1"};
  const std::vector<int> levels = {0, 1, 2, 1, 0, 1};
  const std::vector<int> parents = {-1, 0, 1, 0, -1, 4};
  ASSERT_EQ(tree->RowCount(), 6);
  for (int row = 0; row < 6; ++row) {
    EXPECT_EQ(tree->Cell(0, row), names[std::size_t(row)]) << row;
    EXPECT_EQ(tree->Level(row), levels[std::size_t(row)]) << row;
    EXPECT_EQ(tree->Parent(row), parents[std::size_t(row)]) << row;
  }
  EXPECT_EQ(tree->Cell(1, 2), u"kA1a");
  EXPECT_FALSE(tree->ColumnVisible(1));
  EXPECT_THROW(tree->AddChildRow(2), rtl::Exception);  // a fourth level
  EXPECT_THROW(tree->Cell(0, 6), rtl::Exception);

  tree->ExpandAll();
  // Rows 0, 1 and 4 (A, A1 and B) are the ones with children.
  for (int row : {0, 1, 4}) EXPECT_TRUE(tree->Expanded(row)) << row;
  tree->CollapseAll();
  for (int row : {0, 1, 4}) EXPECT_FALSE(tree->Expanded(row)) << row;
  EXPECT_FALSE(tree->Updating());
  tree->ClearRows();
  EXPECT_EQ(tree->RowCount(), 0);
}

TEST_F(TreeGridTest, AnIndicatorPressTogglesWithoutSelecting) {
  tree->CollapseAll();
  ui::test::ShowActive(form);
  const QRect a = RowRect(0);
  // The indicator is drawn in the indentation left of the item's rectangle, so half an indentation
  // back from its edge hits it.
  const QPoint indicator(a.left() - tree->Tree()->indentation() / 2, a.center().y());
  QTest::mouseClick(tree->Tree()->viewport(), Qt::LeftButton, {}, indicator);
  EXPECT_TRUE(tree->Expanded(0));
  EXPECT_EQ(tree->SelectedRow(), -1);
  EXPECT_TRUE(queries.empty());
  EXPECT_TRUE(selected.empty());
  QTest::mouseClick(tree->Tree()->viewport(), Qt::LeftButton, {}, indicator);
  EXPECT_FALSE(tree->Expanded(0));

  QTest::mouseClick(tree->Tree()->viewport(), Qt::LeftButton, {}, RowRect(0).center());
  EXPECT_EQ(tree->SelectedRow(), 0);
  EXPECT_EQ(selected, std::vector<int>{0});
}

TEST_F(TreeGridTest, TheQueryVetoesMouseKeyAndProgramSelection) {
  tree->SetRowStyle(0, true, QColor(0xe3, 0xe3, 0xe3));
  tree->ExpandAll();
  ui::test::ShowActive(form);
  ui::test::Grab(form, QStringLiteral("tree_grid.png"));
  vetoed = 0;
  tree->SetSelectedRow(0);
  QTest::mouseClick(tree->Tree()->viewport(), Qt::LeftButton, {}, RowRect(0).center());
  EXPECT_EQ(tree->SelectedRow(), -1);
  EXPECT_TRUE(selected.empty());
  // One query from the program's call and one from the click: each attempt asks once.
  EXPECT_EQ(queries, (std::vector<int>{0, 0}));

  tree->SetSelectedRow(1);
  tree->SetFocus();
  QTest::keyClick(tree->Tree(), Qt::Key_Down);
  EXPECT_EQ(tree->SelectedRow(), 2);
  QTest::keyClick(tree->Tree(), Qt::Key_Up);
  QTest::keyClick(tree->Tree(), Qt::Key_Up);
  EXPECT_EQ(tree->SelectedRow(), 1);  // row 0 refused
  EXPECT_EQ(selected, (std::vector<int>{1, 2, 1}));
  tree->SetSelectedRow(-1);
  EXPECT_EQ(tree->SelectedRow(), -1);
}

// Deleting the selected row clears the selection without events and moves
// no selection to a neighbour; the rows after it move up; a row with
// children stays.
TEST_F(TreeGridTest, DeletingARowLeavesTheSelectionToTheCaller) {
  tree->ExpandAll();
  ui::test::ShowActive(form);
  tree->SetSelectedRow(2);
  // Drops what selecting row 2 has just logged, so the empty lists below speak for DeleteRow
  // alone.
  queries.clear();
  selected.clear();
  tree->DeleteRow(2);
  EXPECT_EQ(tree->SelectedRow(), -1);
  EXPECT_TRUE(queries.empty());
  EXPECT_TRUE(selected.empty());
  ASSERT_EQ(tree->RowCount(), 5);
  // A2 moves from 3 to 2, B to 3 and B1 to 4, while A1 has lost its one child.
  EXPECT_EQ(tree->Cell(0, 2), u"A2");
  EXPECT_FALSE(tree->HasChildren(1));
  EXPECT_EQ(tree->Parent(4), 3);
  EXPECT_THROW(tree->DeleteRow(0), rtl::Exception);
  EXPECT_EQ(tree->RowCount(), 5);
  tree->SetSelectedRow(4);
  EXPECT_EQ(selected, std::vector<int>{4});
}

}  // namespace
