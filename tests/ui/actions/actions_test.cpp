/*
 * Checks that actions drive the controls bound to them, and that a form's keys are shared out
 * between its actions and the control with the focus. The fixture's form carries an action list
 * and four controls. Its actions only count their runs in a variable of the test, so a test
 * changes a property, presses a key or triggers a menu item and then reads the captions or the
 * counts. Tests that press keys must show the form first. The last two tests need no form: one
 * puts the key rule's cases to TextEntryKeepsKey directly, the other checks action groups.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QTest>

#include "support/form_driver.h"
#include "ui/actions/action.h"
#include "ui/actions/key_dispatch.h"
#include "ui/controls/buttons.h"
#include "ui/controls/edits.h"
#include "ui/controls/image_list.h"
#include "ui/controls/lists.h"
#include "ui/menus/menu.h"

namespace {

using rtl::TComponent;

// A form with an action list, an edit, a list, a combo box and a button.
class ActionForm : public ::testing::Test {
protected:
  void SetUp() override {
    Form.SetClientSize(400, 300);
    List = TComponent::Create<ui::TActionList>(&Form);
    Edit = Add<ui::TsEdit>(u"sedtName", 10);
    Grid = Add<ui::TsListBox>(u"slbList", 40);
    Combo = Add<ui::TsComboBox>(u"scbKind", 140);
    Button = Add<ui::TsButton>(u"sbtnGo", 180);
    Grid->Items().Add(u"a");
    Grid->Items().Add(u"b");
    Combo->SetStyle(ui::csDropDown);
  }

  // Only the control at top 40, the list, gets a height of 90. It then ends at 130, just above the
  // combo box at 140, while the others are 24 high. Moving the list means changing the 40 in here
  // too.
  template <typename T>
  T* Add(const std::u16string& name, int top) {
    T* control = TComponent::Create<T>(&Form);
    control->SetName(name);
    control->SetParent(&Form);
    control->SetBounds(10, top, 200, top == 40 ? 90 : 24);
    return control;
  }

  // The handler holds a reference to runs, a local of the test body, while the action may live as
  // long as Form. Nothing may execute the action once the body has returned. Two actions can share
  // one counter.
  ui::TAction* MakeAction(const std::u16string& name, const std::u16string& key, int& runs) {
    auto* action = TComponent::Create<ui::TAction>(&Form);
    action->SetName(name);
    action->SetActionList(List);
    action->SetShortCut(ui::TextToShortCut(key));
    action->OnExecute = [&runs](rtl::TPersistent*) { ++runs; };
    return action;
  }

  // gtest builds a new fixture for each test, so keys registered or actions deleted in one test do
  // not reach the next.
  ui::TForm Form{nullptr};
  ui::TActionList* List = nullptr;
  ui::TsEdit* Edit = nullptr;
  ui::TsListBox* Grid = nullptr;
  ui::TsComboBox* Combo = nullptr;
  ui::TsButton* Button = nullptr;
};

TEST_F(ActionForm, BoundButtonAndMenuItemsMirrorTheActionAlsoAfterChangesAndRebinding) {
  auto* menu = TComponent::Create<ui::TPopupMenu>(&Form);
  ui::TMenuItem* items[2];
  // The reference to the array's element is what stores the new item; a plain pointer variable
  // would leave the array unset.
  for (auto*& item : items) {
    item = TComponent::Create<ui::TMenuItem>(&Form);
    menu->Items()->Add(item);
  }
  int runs = 0;
  ui::TAction* open = MakeAction(u"actOpen", u"Ctrl+O", runs);
  open->SetCaption(u"_Öffnen");
  open->SetHint(u"opens");
  Button->SetAction(open);
  for (auto* item : items) item->SetAction(open);

  // A menu item shows the caption, a tab and the key's name, while the button shows the caption
  // alone. Hint and key are fixed in here, so this serves only while open keeps "opens" and
  // Ctrl+O.
  auto expectMirrored = [&](const QString& caption, bool enabled) {
    EXPECT_EQ(Button->Caption(), caption.toStdU16String());
    EXPECT_EQ(Button->Enabled(), enabled);
    for (auto* item : items) {
      EXPECT_EQ(item->QtAction()->text(), caption + u'\t' + QKeySequence(Qt::CTRL | Qt::Key_O).toString());
      EXPECT_EQ(item->Enabled(), enabled);
      EXPECT_EQ(item->Hint(), u"opens");
    }
  };
  expectMirrored(QStringLiteral("_Öffnen"), true);
  open->SetCaption(u"Open");
  open->SetEnabled(false);
  expectMirrored(QStringLiteral("Open"), false);

  ui::TAction* other = MakeAction(u"actOther", u"", runs);
  other->SetCaption(u"Other");
  Button->SetAction(other);
  // The button has gone over to other, so this change may reach the menu items but no longer the
  // button.
  open->SetCaption(u"Open again");
  EXPECT_EQ(Button->Caption(), u"Other");
  EXPECT_EQ(items[0]->Caption(), u"Open again");

  items[1]->QtAction()->trigger();
  EXPECT_EQ(runs, 0);  // disabled
  open->SetEnabled(true);
  items[1]->QtAction()->trigger();
  EXPECT_EQ(runs, 1);

  // The image comes from the list's images, on the button and the items.
  auto* images = TComponent::Create<ui::TImageList>(&Form);
  // Any filled pixmap will do: the checks only ask whether an icon is there, not what it looks
  // like.
  QPixmap dot(8, 8);
  dot.fill(Qt::red);
  images->Add(QIcon(dot));
  List->SetImages(images);
  // By now the button follows other and the items follow open, so both actions need an index for
  // both kinds of control to show the image.
  other->SetImageIndex(0);
  open->SetImageIndex(0);
  EXPECT_FALSE(Button->Widget()->property("icon").value<QIcon>().isNull());
  EXPECT_FALSE(items[1]->QtAction()->icon().isNull());
  open->SetImageIndex(-1);
  EXPECT_TRUE(items[1]->QtAction()->icon().isNull());

  // The items are still bound here. They must forget the action as it goes, or they would keep a
  // dangling pointer; the button's binding to other is untouched.
  delete open;
  EXPECT_EQ(items[0]->Action(), nullptr);
  EXPECT_EQ(Button->Action(), other);
}

TEST_F(ActionForm, TheFirstActionCarryingAKeyReceivesItAndEachKeyIsRegisteredOnce) {
  int removals = 0, clears = 0;
  MakeAction(u"actCatRemove", u"Ctrl+Shift+Del", removals);
  ui::TAction* clear = MakeAction(u"actNotizClear", u"Ctrl+Shift+Del", clears);
  EXPECT_EQ(Form.Shortcuts().RegisteredCount(), 1);
  ui::test::ShowActive(Form);

  ui::test::Key(Form, u"slbList", Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
  ui::test::Key(Form, u"sedtName", Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(removals, 2);
  EXPECT_EQ(clears, 0);

  // A key set at run time works at once; the old one is given up.
  clear->SetShortCut(ui::TextToShortCut(u"F2"));
  // Ctrl+Shift+Del stays registered for actCatRemove and F2 comes on top, which makes two. Taking
  // F2 away again leaves one.
  EXPECT_EQ(Form.Shortcuts().RegisteredCount(), 2);
  ui::test::Key(Form, u"slbList", Qt::Key_F2);
  EXPECT_EQ(clears, 1);
  clear->SetShortCut(0);
  EXPECT_EQ(Form.Shortcuts().RegisteredCount(), 1);
}

TEST_F(ActionForm, TextEntryKeepsTheKeysItEditsWithAndOtherKeysReachTheActions) {
  int nexts = 0, priors = 0, copies = 0, downs = 0;
  MakeAction(u"actNext2", u"Space", nexts);
  MakeAction(u"actPrior2", u"Backspace", priors);
  MakeAction(u"actMFCopy", u"Ctrl+C", copies);
  MakeAction(u"actNext", u"Down", downs);
  ui::test::ShowActive(Form);

  ui::test::Type(Form, u"sedtName", QStringLiteral("a b"));
  ui::test::Key(Form, u"sedtName", Qt::Key_Backspace);
  ui::test::Key(Form, u"sedtName", Qt::Key_Space);
  // "a b" less its last character is "a ", and the typed space makes it "a" with two spaces. Both
  // keys edited the text, so neither action ran.
  EXPECT_EQ(Edit->Text(), u"a  ");
  EXPECT_EQ(nexts, 0);
  EXPECT_EQ(priors, 0);
  ui::test::Key(Form, u"sedtName", Qt::Key_Down);
  EXPECT_EQ(downs, 1);

  ui::test::Key(Form, u"slbList", Qt::Key_Space);
  ui::test::Key(Form, u"slbList", Qt::Key_Backspace);
  EXPECT_EQ(nexts, 1);
  EXPECT_EQ(priors, 1);

  ui::test::Key(Form, u"scbKind", Qt::Key_C, Qt::ControlModifier);
  ui::test::Key(Form, u"sedtName", Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(copies, 2);
}

TEST_F(ActionForm, EscapeClosesNothingByItselfAndReachesTheActionCarryingIt) {
  ui::test::ShowActive(Form);
  ui::test::Key(Form, u"sedtName", Qt::Key_Escape);
  EXPECT_TRUE(Form.Visible());
  int cancels = 0;
  // The action is made while the form is already showing, so its key has to work without the form
  // being shown again. Its handler only counts, hence the form stays open.
  MakeAction(u"actMFCancel", u"Esc", cancels);
  ui::test::Key(Form, u"sedtName", Qt::Key_Escape);
  EXPECT_EQ(cancels, 1);
  EXPECT_TRUE(Form.Visible());
}

TEST(KeyRule, WhichKeysAFocusedControlKeeps) {
  QLineEdit edit;
  QLineEdit readOnly;
  readOnly.setReadOnly(true);
  QPlainTextEdit memo;
  const struct {
    // Null stands for no control having the focus; then no key is kept.
    const QWidget* Focus;
    QKeyCombination Key;
    // Whether the key press carries text. That alone does not decide: Ctrl+C and Alt+K carry some
    // and still go to the actions.
    bool Text;
    bool Kept;
  } kCases[] = {
      {&edit, QKeyCombination(Qt::Key_Space), true, true},
      {&edit, QKeyCombination(Qt::ShiftModifier, Qt::Key_A), true, true},
      {&edit, QKeyCombination(Qt::Key_Left), false, true},
      {&edit, QKeyCombination(Qt::Key_Up), false, false},
      {&edit, QKeyCombination(Qt::Key_Escape), false, false},
      {&edit, QKeyCombination(Qt::Key_Return), false, false},
      {&edit, QKeyCombination(Qt::ControlModifier, Qt::Key_C), true, false},
      {&edit, QKeyCombination(Qt::AltModifier, Qt::Key_K), true, false},
      // Moving by word, line or document stays in the field.
      {&edit, QKeyCombination(Qt::ControlModifier, Qt::Key_End), false, true},
      {&edit, Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Home, false, true},
      {&edit, QKeyCombination(Qt::ControlModifier, Qt::Key_Right), false, true},
      {&edit, QKeyCombination(Qt::ControlModifier, Qt::Key_PageDown), false, false},
      {&memo, QKeyCombination(Qt::ControlModifier, Qt::Key_PageDown), false, true},
      {&memo, QKeyCombination(Qt::Key_Up), false, true},
      {&memo, QKeyCombination(Qt::ControlModifier, Qt::Key_Return), false, false},
      {&memo, QKeyCombination(Qt::AltModifier, Qt::Key_End), false, false},
      {&edit, QKeyCombination(Qt::ControlModifier, Qt::Key_Delete), false, true},
      {&edit, Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Delete, false, false},
      {&readOnly, QKeyCombination(Qt::Key_Space), true, false},
      {nullptr, QKeyCombination(Qt::Key_Space), true, false},
  };
  for (const auto& c : kCases) {
    // Space occurs with several controls, so the message also marks the read-only field.
    EXPECT_EQ(ui::TextEntryKeepsKey(c.Focus, c.Key, c.Text), c.Kept)
        << QKeySequence(c.Key).toString().toStdString() << (c.Focus == &readOnly ? " read-only" : "");
  }
}

TEST(Actions, CheckingAnActionOfAGroupUnchecksTheOthers) {
  ui::TActionList list(nullptr);
  ui::TAction a(nullptr), b(nullptr), c(nullptr);
  for (ui::TAction* action : {&a, &b, &c}) action->SetActionList(&list);
  a.SetGroupIndex(1);
  b.SetGroupIndex(1);
  a.SetChecked(true);
  // c has no group set. It is checked before b so that it would lose its check if b cleared more
  // than its own group.
  c.SetChecked(true);
  b.SetChecked(true);
  EXPECT_FALSE(a.Checked());
  EXPECT_TRUE(b.Checked());
  EXPECT_TRUE(c.Checked());
}

}  // namespace
