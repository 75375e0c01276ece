/*
 * Checks that skin colours, and after a reset the system colours, reach a grid's style, its own
 * colours and those of its columns. The fixture builds the expected set for either source, and
 * ExpectColors compares a grid with it. Both tests apply the skin first and reset afterwards, so
 * that the reset has something to undo, and end with a grid without columns, for which both calls
 * return false.
 */
#include "app/support/grids/grid_colors.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

#include "ui/forms/form.h"
#include "ui/grids/next_db_grid.h"
#include "ui/grids/next_grid.h"
#include "ui/skins/skin_manager.h"
#include "ui/skins/system_colors.h"

namespace {

using app::support::ApplySkinToDBGrid;
using app::support::ApplySkinToGrid;
using app::support::ResetDBGridColors;
using app::support::ResetGridColors;
using ui::SystemColor;

// The colours a grid should end with; compared by name for readable
// failures.
struct Expected {
  ui::TGridStyle Style;
  QColor Selection, SelectionText, InactiveSelection, Background, AlternatingRows, GridLines;
  ui::TColumnColors Column;
};

// Takes the parts rather than a grid, because the two grid classes hand out column colours
// differently: Columns(i)->Colors in one, ColumnColors(i) in the other.
void ExpectColors(ui::TGridStyle style, const ui::TGridColors& colors, const ui::TColumnColors& column,
                  const Expected& expected) {
  EXPECT_EQ(style, expected.Style);
  EXPECT_EQ(colors.Selection.name(), expected.Selection.name());
  EXPECT_EQ(colors.SelectionText.name(), expected.SelectionText.name());
  EXPECT_EQ(colors.InactiveSelection.name(), expected.InactiveSelection.name());
  EXPECT_EQ(colors.Background.name(), expected.Background.name());
  EXPECT_EQ(colors.AlternatingRows.name(), expected.AlternatingRows.name());
  EXPECT_EQ(colors.GridLines.name(), expected.GridLines.name());
  // Both arrays must keep the same order, as the index is all a failure message gives: 0 is Cell,
  // 3 is HeaderFont.
  const QColor got[] = {column.Cell,       column.CellFont, column.Header,
                        column.HeaderFont, column.Footer,   column.FooterFont};
  const QColor want[] = {expected.Column.Cell,       expected.Column.CellFont, expected.Column.Header,
                         expected.Column.HeaderFont, expected.Column.Footer,   expected.Column.FooterFont};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i].name(), want[i].name()) << "column colour " << i;
}

class GridColorsTest : public ::testing::Test {
protected:
  // A fatal failure in SetUp keeps the test body from running.
  void SetUp() override {
    // The skin must differ from the system colours for the checks to tell
    // them apart.
    ASSERT_NE(skin.HighlightColor(), SystemColor(ui::clHighlight));
    ASSERT_NE(skin.GlobalColor(), SystemColor(ui::clWindow));
  }
  // The alternating row colour is a parameter because the skin does not supply it: the data-bound
  // grid is expected to show clMenu, the tree the colour it had before.
  Expected Skinned(const QColor& alternating) const {
    const QColor face = skin.GlobalColor(), font = skin.GlobalFontColor();
    // Filled by position, so the order must follow the members of Expected. The font colour also
    // serves as the grid line colour.
    return {ui::gsUserDefined,
            skin.HighlightColor(),
            skin.HighlightFontColor(),
            skin.ActiveEditColor(),
            face,
            alternating,
            font,
            {face, font, face, font, face, font}};
  }
  // Headers and footers differ here, unlike in the skinned set: headers use the button face,
  // footers the window colour.
  Expected System(const QColor& alternating) const {
    const QColor window = SystemColor(ui::clWindow), face = SystemColor(ui::clBtnFace),
                 text = SystemColor(ui::clWindowText);
    return {ui::gsModern,
            SystemColor(ui::clHighlight),
            SystemColor(ui::clHighlightText),
            face,
            window,
            alternating,
            face,
            {window, text, face, text, window, text}};
  }

  ui::TForm form{nullptr};
  ui::TsSkinManager skin{nullptr};
};

TEST_F(GridColorsTest, TheDataBoundGridTakesTheSkinOrTheSystemColours) {
  auto* grid = rtl::TComponent::Create<ui::TNextDBGrid6>(&form);
  grid->SetParent(&form);
  grid->AddColumn(ui::ckText, u"A", u"A", 50);
  grid->AddColumn(ui::ckText, u"B", u"B", 50);
  EXPECT_TRUE(ApplySkinToDBGrid(*grid, skin));
  EXPECT_FALSE(grid->ParentColor());
  for (int i = 0; i < 2; ++i)
    ExpectColors(grid->Style(), grid->Colors(), grid->Columns(i)->Colors, Skinned(SystemColor(ui::clMenu)));

  // Switched on again, since applying the skin has already cleared it and the reset must be seen
  // to do so itself.
  grid->SetParentColor(true);
  EXPECT_TRUE(ResetDBGridColors(*grid));
  EXPECT_FALSE(grid->ParentColor());
  for (int i = 0; i < 2; ++i)
    ExpectColors(grid->Style(), grid->Colors(), grid->Columns(i)->Colors, System(SystemColor(ui::clMenu)));

  auto* empty = rtl::TComponent::Create<ui::TNextDBGrid6>(&form);
  EXPECT_FALSE(ApplySkinToDBGrid(*empty, skin));
  EXPECT_FALSE(ResetDBGridColors(*empty));
  EXPECT_EQ(empty->Style(), ui::gsModern);
}

TEST_F(GridColorsTest, TheTreeGridKeepsItsAlternatingRowsAndRepaintsAfterwards) {
  auto* tree = rtl::TComponent::Create<ui::TNextGrid6>(&form);
  tree->SetParent(&form);
  tree->AddColumn(u"Kategorie", 200);
  tree->AddColumn(u"Key", 50, false);
  ui::TGridColors own = tree->Colors();
  // A colour neither source is likely to supply, so finding it later shows that the alternating
  // rows were left alone.
  own.AlternatingRows = QColor(1, 2, 3);
  tree->SetColors(own);

  EXPECT_TRUE(ApplySkinToGrid(*tree, skin));
  for (int i = 0; i < 2; ++i)
    ExpectColors(tree->Style(), tree->Colors(), tree->ColumnColors(i), Skinned(QColor(1, 2, 3)));
  // Qt paints the tree from its palette, so the Base role has to follow as well as the stored
  // colours.
  EXPECT_EQ(tree->Tree()->palette().color(QPalette::Base), skin.GlobalColor());

  EXPECT_TRUE(ResetGridColors(*tree));
  for (int i = 0; i < 2; ++i)
    ExpectColors(tree->Style(), tree->Colors(), tree->ColumnColors(i), System(QColor(1, 2, 3)));
  // Rows added later show: the update bracket is closed.
  EXPECT_FALSE(tree->Updating());
  EXPECT_TRUE(tree->Tree()->updatesEnabled());
  // AddRow runs while the arguments are evaluated, so the row exists by the time SetCell writes to
  // its column 0.
  tree->SetCell(0, tree->AddRow(), u"Neu");
  EXPECT_EQ(tree->Tree()->topLevelItemCount(), 1);

  auto* empty = rtl::TComponent::Create<ui::TNextGrid6>(&form);
  EXPECT_FALSE(ApplySkinToGrid(*empty, skin));
  EXPECT_FALSE(ResetGridColors(*empty));
  // A call that returns false must not leave the update bracket open either.
  EXPECT_FALSE(empty->Updating());
}

}  // namespace
