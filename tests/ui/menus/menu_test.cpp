/*
 * Checks that menu items made at run time appear as actions in Qt menus and menu bars, and that
 * Qt's signals come back to the handlers of the items and menus. Items belong to the form but get
 * their place from their parent's Add, so taking one out of a list does not destroy it. The extra
 * line on top of a list is settled when that list is about to show, so the tests open the list, or
 * emit that signal, before reading its texts.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "support/form_driver.h"
#include "ui/forms/form.h"
#include "ui/controls/edits.h"
#include "ui/menus/menu.h"

namespace {

using rtl::TComponent;

// The form is the owner and parent the place: the item goes to the end of parent's list.
ui::TMenuItem* Item(ui::TForm& form, ui::TMenuItem* parent, const std::u16string& caption) {
  auto* item = TComponent::Create<ui::TMenuItem>(&form);
  item->SetCaption(caption);
  parent->Add(item);
  return item;
}

// A separator without text reads as "-", while one that carries text is listed by that text.
QStringList Texts(const QWidget* list) {
  QStringList texts;
  for (const QAction* action : list->actions()) texts << (action->isSeparator() && action->text().isEmpty() ? QStringLiteral("-") : action->text());
  return texts;
}

TEST(Menus, MainMenuAttachesAndDetachesAtRunTimeWithSubMenusAndSeparators) {
  ui::TForm form(nullptr);
  auto* menu = TComponent::Create<ui::TMainMenu>(&form);
  ui::TMenuItem* file = Item(form, menu->Items(), u"&Datei");
  Item(form, file, u"Neu");
  Item(form, file, u"-");
  ui::TMenuItem* close = Item(form, file, u"Beenden");
  EXPECT_EQ(Texts(menu->MenuBar()), QStringList{QStringLiteral("&Datei")});
  ASSERT_NE(file->SubMenu(), nullptr);
  EXPECT_EQ(Texts(file->SubMenu()), (QStringList{"Neu", "-", "Beenden"}));
  // The caption "-" alone makes an item a line, and lines count in MenuIndex, so the item after it
  // has index 2.
  EXPECT_TRUE(file->Items(1)->IsLine());
  EXPECT_EQ(close->MenuIndex(), 2);

  form.SetMenu(menu);
  ui::test::ShowActive(form);
  EXPECT_TRUE(menu->MenuBar()->isVisible());
  EXPECT_EQ(menu->MenuBar()->parentWidget(), form.Window());
  // Detaching hides the bar but keeps it, so the same menu can be attached again.
  form.SetMenu(nullptr);
  EXPECT_FALSE(menu->MenuBar()->isVisible());
  form.SetMenu(menu);
  EXPECT_TRUE(menu->MenuBar()->isVisible());

  // Made and removed at run time.
  Item(form, file, u"Zuletzt");
  file->Remove(close);
  EXPECT_EQ(Texts(file->SubMenu()), (QStringList{"Neu", "-", "Zuletzt"}));
  delete close;
  // Counted after close is deleted. Unlike Remove, Clear destroys the items: Neu, the line and
  // Zuletzt make the three components less.
  const int components = form.ComponentCount();
  file->Clear();
  EXPECT_EQ(file->Count(), 0);
  EXPECT_EQ(form.ComponentCount(), components - 3);
}

TEST(Menus, RadioItemsOfAGroupExcludeEachOtherAndClicksRunTheirHandler) {
  ui::TForm form(nullptr);
  auto* popup = TComponent::Create<ui::TPopupMenu>(&form);
  std::vector<ui::TMenuItem*> styles;
  std::vector<std::string> clicked;
  for (const char16_t* caption : {u"Menu", u"Ribbon", u"Compact"}) {
    ui::TMenuItem* item = Item(form, popup->Items(), caption);
    item->SetRadioItem(true);
    item->SetGroupIndex(1);
    item->OnClick = [&clicked, item](rtl::TPersistent*) { clicked.push_back(QString::fromStdU16String(item->Caption()).toStdString()); };
    styles.push_back(item);
  }
  // A radio item too, but with its group index left unset, so checking an item of group 1 must not
  // clear it.
  ui::TMenuItem* loose = Item(form, popup->Items(), u"Loose");
  loose->SetRadioItem(true);
  loose->SetChecked(true);
  styles[0]->SetChecked(true);
  // Triggering the action stands for a user's click: it checks the item, clears styles[0] and runs
  // OnClick. The SetChecked calls above ran no handler, so only Compact is logged.
  styles[2]->QtAction()->trigger();
  EXPECT_FALSE(styles[0]->Checked());
  EXPECT_TRUE(styles[2]->Checked());
  EXPECT_TRUE(loose->Checked());
  EXPECT_EQ(clicked, std::vector<std::string>{"Compact"});
}

TEST(Menus, TheExtraLineHookHeadsThePopupAsItOpens) {
  ui::TForm form(nullptr);
  auto* popup = TComponent::Create<ui::TPopupMenu>(&form);
  Item(form, popup->Items(), u"Eintrag");
  std::u16string heading = u"Talvo";
  int popups = 0;
  popup->OnGetExtraLineText = [&](ui::TMenu*, ui::TMenuItem* first) {
    // The hook gets the first real item on the second opening as well, not the heading left from
    // the first.
    EXPECT_EQ(first->Caption(), u"Eintrag");
    return heading;
  };
  popup->OnPopup = [&](rtl::TPersistent*) { ++popups; };
  ui::test::ShowActive(form);
  popup->Popup(10, 10);
  EXPECT_TRUE(QTest::qWaitForWindowExposed(popup->Menu()));
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(Texts(popup->Menu()), (QStringList{"Talvo", "Eintrag"}));
  popup->Menu()->hide();
  // The hook captures heading by reference, so the next opening gets an empty text and the old
  // line must go.
  heading.clear();
  popup->Popup(10, 10);
  EXPECT_EQ(Texts(popup->Menu()), QStringList{"Eintrag"});
  popup->Menu()->hide();
}

// The hook decides per drop-down list by the list's first item: only the
// list that starts with the entry sub-menu is headed.
TEST(Menus, TheExtraLineDependsOnTheListsFirstItem) {
  ui::TForm form(nullptr);
  auto* menu = TComponent::Create<ui::TMainMenu>(&form);
  ui::TMenuItem* file = Item(form, menu->Items(), u"&Datei");
  ui::TMenuItem* entries = Item(form, file, u"Eintrag");
  entries->SetName(u"miWQT1");
  Item(form, entries, u"Neu");
  ui::TMenuItem* view = Item(form, menu->Items(), u"&Ansicht");
  Item(form, view, u"Stichworte");
  menu->OnGetExtraLineText = [](ui::TMenu*, ui::TMenuItem* first) {
    return first != nullptr && first->Name() == u"miWQT1" ? std::u16string(u"Talvo Wayquill") : std::u16string();
  };
  // Emitting the signal stands for opening each list. Only the list under file starts with miWQT1;
  // the list under entries starts with Neu, so the sub-menu itself gets no heading.
  for (ui::TMenuItem* item : {file, entries, view}) emit item->SubMenu()->aboutToShow();
  EXPECT_EQ(Texts(file->SubMenu()), (QStringList{"Talvo Wayquill", "Eintrag"}));
  EXPECT_EQ(Texts(entries->SubMenu()), QStringList{"Neu"});
  EXPECT_EQ(Texts(view->SubMenu()), QStringList{"Stichworte"});
}

}  // namespace

namespace {

// A right click on a control opens its context menu; a control whose menu is
// gone, or that has none, opens nothing.
TEST(Menus, AControlsContextMenuOpensOnRequest) {
  ui::TForm form(nullptr);
  auto* memo = TComponent::Create<ui::TsMemo>(&form);
  memo->SetParent(&form);
  auto* popup = TComponent::Create<ui::TPopupMenu>(&form);
  Item(form, popup->Items(), u"Leeren");
  int popups = 0;
  popup->OnPopup = [&](rtl::TPersistent*) { ++popups; };
  ui::test::ShowActive(form);
  memo->SetPopupMenu(popup);
  EXPECT_EQ(memo->PopupMenu(), popup);
  // The signal Qt sends for a right click while the widget's policy is a custom context menu.
  emit memo->Widget()->customContextMenuRequested(QPoint(5, 5));
  EXPECT_EQ(popups, 1);
  EXPECT_TRUE(popup->Menu()->isVisible());
  popup->Menu()->hide();
  memo->SetPopupMenu(nullptr);
  EXPECT_EQ(memo->Widget()->contextMenuPolicy(), Qt::DefaultContextMenu);
  memo->SetPopupMenu(popup);
  // The memo still has this menu set when it is deleted, so the next request must find it gone and
  // leave the count at 1.
  delete popup;
  emit memo->Widget()->customContextMenuRequested(QPoint(5, 5));
  EXPECT_EQ(popups, 1);
}

}  // namespace
