/*
 * Keeps a tree of menu items in step with the Qt actions and widgets that show it. An item owns
 * one QAction, and a change to the tree ends in Resync, which lists the sub-items' actions again
 * in the parent's widget: the menu bar or popup list for a root item, a QMenu made on demand for
 * others. A choice travels from the QAction's triggered signal to Click and on to the bound action
 * or OnClick. Items must go before the widget that lists them, because removing an item still
 * touches that widget.
 */
#include "ui/menus/menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "rtl/base/exceptions.h"
#include "ui/application/application.h"
#include "ui/base/qt_text.h"
#include "ui/controls/image_list.h"
#include "ui/forms/form.h"

namespace ui {

// The QAction is also the connection's context, so the connection ends with it and cannot outlive
// the item.
TMenuItem::TMenuItem(rtl::TComponent* owner) : rtl::TComponent(owner), FAction(std::make_unique<QAction>()) {
  QObject::connect(FAction.get(), &QAction::triggered, FAction.get(), [this] { Click(); });
}

// The action link goes first, while the item is still whole. Leaving the parent takes the QAction
// out of the parent's widget, and the sub-menu is detached before the members that hold both are
// destroyed.
TMenuItem::~TMenuItem() {
  FActionLink.Set(nullptr);
  Clear();
  if (FParent != nullptr) FParent->Remove(this);
  FAction->setMenu(static_cast<QMenu*>(nullptr));
}

void TMenuItem::ShowText() {
  FAction->setSeparator(IsLine());
  // Styles draw a separator's text as a section title: a line has none.
  if (IsLine()) {
    FAction->setText(QString());
    return;
  }
  QString text = ToQString(FCaption);
  // The key is shown beside the caption only: the form's actions own it.
  if (FShortCut != 0) text += u'\t' + ToQString(ShortCutToText(FShortCut));
  FAction->setText(text);
}

void TMenuItem::SetCaption(const std::u16string& caption) {
  FCaption = caption;
  ShowText();
}

void TMenuItem::SetHint(const std::u16string& hint) {
  FHint = hint;
  FAction->setStatusTip(ToQString(hint));
  FAction->setToolTip(ToQString(hint));
}

void TMenuItem::SetShortCut(TShortCut shortCut) {
  FShortCut = shortCut;
  ShowText();
}

bool TMenuItem::Checked() const { return FAction->isChecked(); }

void TMenuItem::SetChecked(bool checked) {
  if (checked) FAction->setCheckable(true);
  FAction->setChecked(checked);
  // Unchecks the siblings of the same group: with A and B in group 1 and C in group 2, checking B
  // clears A and leaves C. The nested calls pass false and so go no further.
  if (checked && FRadioItem && FParent != nullptr) {
    for (TMenuItem* sibling : FParent->FItems) {
      if (sibling != this && sibling->FRadioItem && sibling->FGroupIndex == FGroupIndex) sibling->SetChecked(false);
    }
  }
}

void TMenuItem::SetRadioItem(bool radio) {
  FRadioItem = radio;
  if (radio) FAction->setCheckable(true);
  // Styles draw a radio mark, and no empty check box, only for an action of
  // an exclusive group. Each radio item has a group of its own: the item
  // unchecks its siblings itself (SetChecked).
  if (radio && FAction->actionGroup() == nullptr) {
    auto* group = new QActionGroup(FAction.get());
    group->setExclusive(true);
    FAction->setActionGroup(group);
  } else if (!radio && FAction->actionGroup() != nullptr) {
    // Deleting the group takes the action out of it; the item stays checkable.
    delete FAction->actionGroup();
  }
}

bool TMenuItem::Enabled() const { return FAction->isEnabled(); }
void TMenuItem::SetEnabled(bool enabled) { FAction->setEnabled(enabled); }
bool TMenuItem::Visible() const { return FAction->isVisible(); }
void TMenuItem::SetVisible(bool visible) { FAction->setVisible(visible); }

void TMenuItem::SetImageIndex(int index) {
  FImageIndex = index;
  ShowIcon();
}

// The bound action's icon wins if it has an image index; otherwise the image list of the root menu
// supplies it. An item outside a menu, or in one without images, gets an empty icon.
void TMenuItem::ShowIcon() {
  TMenu* menu = RootMenu();
  if (Action() != nullptr && Action()->ImageIndex() >= 0) {
    FAction->setIcon(Action()->Icon());
  } else {
    FAction->setIcon(menu != nullptr && menu->Images() != nullptr ? menu->Images()->Icon(FImageIndex) : QIcon());
  }
}

int TMenuItem::MenuIndex() const {
  if (FParent == nullptr) return -1;
  const auto it = std::find(FParent->FItems.begin(), FParent->FItems.end(), this);
  return int(it - FParent->FItems.begin());
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item) {
  // Both checks come before any change, so a refused insert leaves both items as they were. With 3
  // sub-items, indexes 0 to 3 are accepted and 3 appends.
  if (item->FParent != nullptr) throw rtl::Exception(u"Menu inserted twice");
  if (index < 0 || index > Count()) throw rtl::Exception(u"Menu index out of range");
  FItems.insert(FItems.begin() + index, item);
  item->FParent = this;
  // The icon can be looked up only now, since the image list is reached through the parent.
  item->ShowIcon();
  Resync();
}

void TMenuItem::Remove(TMenuItem* item) {
  const auto it = std::find(FItems.begin(), FItems.end(), item);
  if (it == FItems.end()) return;
  FItems.erase(it);
  item->FParent = nullptr;
  Resync();
}

// The loop ends because a deleted item removes itself from FItems through its parent's Remove.
void TMenuItem::Clear() {
  while (!FItems.empty()) delete FItems.back();
}

QWidget* TMenuItem::Container() const { return FContainer != nullptr ? FContainer : FSubMenu.get(); }

// Climbs to the topmost item; in a tree that belongs to no menu its FMenu is nullptr.
TMenu* TMenuItem::RootMenu() const {
  const TMenuItem* item = this;
  while (item->FParent != nullptr) item = item->FParent;
  return item->FMenu;
}

void TMenuItem::Resync() {
  if (FContainer == nullptr && !FItems.empty() && FSubMenu == nullptr) {
    FSubMenu = std::make_unique<QMenu>();
    QMenu* list = FSubMenu.get();
    QObject::connect(list, &QMenu::aboutToShow, list, [this, list] {
      if (TMenu* menu = RootMenu()) menu->ShowExtraLine(list, *this);
    });
    FAction->setMenu(list);
  }
  QWidget* container = Container();
  if (container == nullptr) return;
  // Qt appends added actions, so the old ones are taken out first and all added again in FItems
  // order. The heading made by ShowExtraLine is no item's action and stays in place.
  for (QAction* action : container->actions()) {
    if (action->property("adlExtraLine").toBool()) continue;
    container->removeAction(action);
  }
  for (TMenuItem* item : FItems) container->addAction(item->FAction.get());
}

void TMenuItem::Click() {
  // Qt has marked the chosen action already; this call is needed to uncheck its siblings, which
  // are in other Qt groups.
  if (FRadioItem) SetChecked(true);
  if (TAction* action = Action()) {
    action->Execute();
  } else if (OnClick) {
    Guarded([&] { OnClick(this); });
  }
}

void TMenuItem::ActionChanged(const TAction& action) {
  // The fields are set directly so that the text is composed once for caption and key together.
  FCaption = action.Caption();
  FShortCut = action.ShortCut();
  ShowText();
  SetHint(action.Hint());
  SetEnabled(action.Enabled());
  SetVisible(action.Visible());
  // An unchecked action does not turn a plain item into a checkable one.
  if (action.Checked() || FAction->isCheckable()) SetChecked(action.Checked());
  ShowIcon();
}

TMenu::TMenu(rtl::TComponent* owner) : rtl::TComponent(owner), FItems(std::make_unique<TMenuItem>(nullptr)) {
  FItems->FMenu = this;
}

void TMenu::SetContainer(QWidget* container) { FItems->FContainer = container; }

TMenu::~TMenu() { FItems.reset(); }

void TMenu::SetImages(TImageList* images) {
  // The free notification lets Notification drop the pointer when the list is destroyed, so the
  // registration must move along with the pointer.
  if (FImages != nullptr) FImages->RemoveFreeNotification(this);
  FImages = images;
  if (images != nullptr) images->FreeNotification(this);
  std::function<void(TMenuItem*)> refresh = [&](TMenuItem* item) {
    for (int i = 0; i < item->Count(); ++i) {
      item->Items(i)->ShowIcon();
      refresh(item->Items(i));
    }
  };
  refresh(FItems.get());
}

void TMenu::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  rtl::TComponent::Notification(component, operation);
  if (operation == rtl::opRemove && component == FImages) FImages = nullptr;
}

void TMenu::ShowExtraLine(QMenu* list, const TMenuItem& parent) {
  // The heading of the last opening is deleted first, so headings do not pile up and an empty text
  // leaves none.
  for (QAction* action : list->actions()) {
    if (action->property("adlExtraLine").toBool()) delete action;
  }
  TMenuItem* first = parent.Count() > 0 ? parent.Items(0) : nullptr;
  const std::u16string text = OnGetExtraLineText ? OnGetExtraLineText(this, first) : std::u16string();
  if (text.empty()) return;
  // For an empty list value(0) is nullptr, which makes Qt append the section.
  QAction* heading = list->insertSection(list->actions().value(0), ToQString(text));
  heading->setParent(list);
  heading->setProperty("adlExtraLine", true);
}

TMainMenu::TMainMenu(rtl::TComponent* owner) : TMenu(owner), FBar(new QMenuBar) {
  SetContainer(FBar);
}

TMainMenu::~TMainMenu() {
  // The form lets go of the menu while its bar still exists; the items follow, and the bar goes
  // last.
  if (FForm != nullptr && FForm->Menu() == this) FForm->SetMenu(nullptr);
  Items()->Clear();
  delete FBar;
}

TPopupMenu::TPopupMenu(rtl::TComponent* owner) : TMenu(owner), FList(new QMenu) {
  SetContainer(FList);
  QObject::connect(FList, &QMenu::aboutToShow, FList, [this] {
    // OnPopup runs before the heading is asked for, so the heading sees the items as the handler
    // left them. Resync makes no such connection for a root item, hence the call here.
    if (OnPopup) Guarded([&] { OnPopup(this); });
    ShowExtraLine(FList, *Items());
  });
}

TPopupMenu::~TPopupMenu() {
  Items()->Clear();
  delete FList;
}

void TPopupMenu::Popup(int x, int y) { FList->popup(QPoint(x, y)); }

}  // namespace ui
