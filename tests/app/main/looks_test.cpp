// The looks on the list fixture's main window: every skin and visual style
// colours the category tree and both grids with the colours in force, a
// change of look keeps the selected tree row and the list it shows, and
// menu lines carry no caption. Pictures of each look under test-artifacts/.
#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QFont>
#include <QApplication>
#include <QPalette>
#include <QTableView>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "app/main/style/main_window_style.h"
#include "list_window_fixture.h"
#include "rtl/text/code_page.h"
#include "rtl/text/number_text.h"
#include "ui/menus/menu.h"
#include "ui/skins/skin_manager.h"

namespace app {
namespace {

using LooksTest = test::ListWindowTest;

TEST_F(LooksTest, EveryLookColoursTreeAndGridsAndKeepsTheSelection) {
  const struct {
    int Skin;  // the main window's skin choice
    const char* Picture;
    bool Dark;
  } looks[] = {{2, "metropolis_dark", true}, {6, "skin_fm", false}, {5, "metropolis_black", true},
               {7, "skin_notes_plastic", false}, {3, "metropolis_blue", true}, {1, "no_skin", false}};
  for (const char16_t* row : {u"\u00f6l", u"All entries"}) {
    for (const auto& look : looks) {
      SCOPED_TRACE(look.Picture);
      SCOPED_TRACE(rtl::WideToUtf8(row));
      SelectTreeRow(row == std::u16string_view(u"All entries") ? Lang(u"MsgCatAll") : row);
      const int selected = Window->nxgCat->SelectedRow();
      const std::vector<std::u16string> listed = ListedKeys();
      ASSERT_FALSE(listed.empty());
      Window->Style().ChooseSkin(look.Skin);
      QApplication::processEvents();
      EXPECT_EQ(Window->nxgCat->SelectedRow(), selected);
      EXPECT_EQ(ListedKeys(), listed);

      // The tree and the grids take the skin's colour, else the colour of
      // the look's own palette.
      const QColor window = Window->sSkinManager1->Active() ? Window->sSkinManager1->GlobalColor()
                                                            : QApplication::palette().color(QPalette::Window);
      const QColor base = Window->sSkinManager1->Active() ? window : QApplication::palette().color(QPalette::Base);
      EXPECT_EQ(Window->nxgCat->Tree()->palette().color(QPalette::Base), base);
      EXPECT_EQ(Window->ndbgKL->View()->palette().color(QPalette::Base), base);
      EXPECT_EQ(Window->ndbgSU->View()->palette().color(QPalette::Base), base);
      EXPECT_EQ(base.lightness() < 128, look.Dark) << base.name().toStdString();
      if (row == std::u16string_view(u"All entries"))
        ui::test::Grab(*Window, QStringLiteral("looks_%1.png").arg(QString::fromLatin1(look.Picture)));
    }
  }
}

// The lists are written in the window's font, in every look, and the texts
// of a row start on one line whatever the kind of their column.
TEST_F(LooksTest, TheListsTakeTheWindowsFontAndAlignTheirTexts) {
  for (const int skin : {7, 2, 1}) {
    SCOPED_TRACE(skin);
    Window->Style().ChooseSkin(skin);
    QApplication::processEvents();
    const QFont font = Window->Window()->font();
    for (const QWidget* list : {static_cast<QWidget*>(Window->ndbgKL->View()), static_cast<QWidget*>(Window->ndbgSU->View()),
                                static_cast<QWidget*>(Window->nxgCat->Tree())})
      EXPECT_EQ(list->font().pointSizeF(), font.pointSizeF()) << list->objectName().toStdString();
  }
  const QAbstractItemModel& cells = *Window->ndbgKL->View()->model();
  ASSERT_GT(cells.rowCount(), 0);
  // Name (text) and description (memo).
  EXPECT_EQ(cells.index(0, 0).data(Qt::TextAlignmentRole), cells.index(0, 1).data(Qt::TextAlignmentRole));
}

// A radio item of the style menus is drawn as one of an exclusive choice,
// so that no style draws an empty check box beside an item without image.
TEST_F(LooksTest, RadioItemsOfTheStyleMenusAreOneChoice) {
  int radios = 0;
  for (int i = 0; i < Window->ComponentCount(); ++i) {
    auto* item = dynamic_cast<ui::TMenuItem*>(Window->Components(i));
    if (item == nullptr || !item->RadioItem()) continue;
    ++radios;
    const QActionGroup* group = item->QtAction()->actionGroup();
    ASSERT_NE(group, nullptr) << rtl::WideToUtf8(item->Name());
    EXPECT_TRUE(group->isExclusive());
  }
  EXPECT_GT(radios, 10);
  // Checking one item of a group clears the others.
  Window->Style().ChooseSkin(2);
  Window->Style().ChooseSkin(6);
  int checked = 0;
  for (const char16_t* name : {u"miNoSkin1", u"miMetro1_1", u"miMetro2_1", u"miACIntern1_1", u"miACIntern2_1"})
    checked += dynamic_cast<ui::TMenuItem&>(*Window->FindComponent(name)).Checked() ? 1 : 0;
  EXPECT_EQ(checked, 1);
}

TEST_F(LooksTest, MenuLinesHaveNoCaption) {
  int lines = 0;
  for (int i = 0; i < Window->ComponentCount(); ++i) {
    auto* item = dynamic_cast<ui::TMenuItem*>(Window->Components(i));
    if (item == nullptr || !item->IsLine()) continue;
    ++lines;
    EXPECT_TRUE(item->QtAction()->isSeparator()) << rtl::WideToUtf8(item->Name());
    EXPECT_TRUE(item->QtAction()->text().isEmpty()) << rtl::WideToUtf8(item->Name());
  }
  EXPECT_GT(lines, 5);
}

}  // namespace
}  // namespace app
