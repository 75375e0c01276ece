#include <gtest/gtest.h>

#include <QTest>
#include <QTreeWidget>

#include "rtl/base/exceptions.h"
#include "support/form_driver.h"
#include "ui/controls/list_view.h"

namespace {

TEST(ListView, ReportRowsSelectWholeAndCountSeveral) {
  ui::TForm form(nullptr);
  auto* list = rtl::TComponent::Create<ui::TsListView>(&form);
  list->SetName(u"slvFiles");
  list->SetParent(&form);
  list->SetAlign(ui::alClient);
  list->AddColumn(u"Name", 120);
  list->AddColumn(u"Size", 60);
  list->SetShowColumnHeaders(false);
  list->AddItem(u"a.txt", {u"10"});
  list->AddItem(u"b.txt", {u"20"});
  list->AddItem(u"c.txt");
  list->SetSubItem(2, 0, u"30");
  EXPECT_EQ(list->ItemCount(), 3);
  EXPECT_EQ(list->SubItem(2, 0), u"30");
  EXPECT_THROW(list->Caption(3), rtl::Exception);
  EXPECT_FALSE(list->ShowColumnHeaders());

  int doubleClicks = 0, enters = 0;
  list->OnDblClick = [&](rtl::TPersistent*) { ++doubleClicks; };
  list->OnKeyDown = [&](rtl::TPersistent*, int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Return) ++enters;
  };
  ui::test::ShowActive(form);
  auto* view = static_cast<QTreeWidget*>(list->Widget());
  const auto point = [&](int item) { return view->visualItemRect(view->topLevelItem(item)).center(); };
  list->SetMultiSelect(true);
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point(0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, point(2));
  EXPECT_EQ(list->SelCount(), 2);
  EXPECT_TRUE(list->Selected(2));
  EXPECT_FALSE(list->Selected(1));
  EXPECT_EQ(list->ItemIndex(), 0);
  QTest::mousePress(view->viewport(), Qt::LeftButton, {}, point(1));
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, point(1));
  EXPECT_EQ(doubleClicks, 1);
  ui::test::Key(form, u"slvFiles", Qt::Key_Return);
  EXPECT_EQ(enters, 1);
  list->SetMultiSelect(false);
  int selections = 0;
  list->OnSelectItem = [&](rtl::TPersistent*) { ++selections; };
  list->SetSelected(1, true);
  EXPECT_EQ(list->SelCount(), 1);
  EXPECT_GE(selections, 1);
  // Deleting the selected item leaves the others in order and none selected.
  selections = 0;
  list->DeleteItem(1);
  EXPECT_EQ(list->ItemCount(), 2);
  EXPECT_EQ(list->Caption(1), u"c.txt");
  EXPECT_EQ(list->SelCount(), 0);
  EXPECT_GE(selections, 1);
  EXPECT_THROW(list->DeleteItem(2), rtl::Exception);
}

}  // namespace
