// Menus: TMenuItem trees under a TMainMenu (a form's menu bar, attached and
// detached at run time) or a TPopupMenu. An item is a command, a separator
// (caption "-") or a sub-menu (once it has items); items can be made and
// added at run time, and an item frees its sub-items. A radio item unchecks
// its siblings of the same group when checked. An item bound to an action
// mirrors it and runs it when chosen; its key is shown, never registered
// here (the form's actions own the keys). A menu's extra-line hook supplies a
// heading shown atop each of its drop-down lists as it opens.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/component/component.h"
#include "ui/actions/action.h"
#include "ui/base/shortcut.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace ui {

class TForm;
class TImageList;
class TMenu;

class TMenuItem : public rtl::TComponent, public TActionClient {
public:
  explicit TMenuItem(rtl::TComponent* owner);
  ~TMenuItem() override;
  const char* ClassName() const override { return "TMenuItem"; }

  std::u16string Caption() const { return FCaption; }
  void SetCaption(const std::u16string& caption);
  bool IsLine() const { return FCaption == u"-"; }
  const std::u16string& Hint() const { return FHint; }
  void SetHint(const std::u16string& hint);
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut shortCut);
  bool Checked() const;
  void SetChecked(bool checked);
  bool RadioItem() const { return FRadioItem; }
  void SetRadioItem(bool radio);
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int index) { FGroupIndex = index; }
  bool Enabled() const;
  void SetEnabled(bool enabled);
  bool Visible() const;
  void SetVisible(bool visible);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int index);

  TAction* Action() const { return FActionLink.Action(); }
  void SetAction(TAction* action) { FActionLink.Set(action); }

  int Count() const { return int(FItems.size()); }
  TMenuItem* Items(int index) const { return FItems.at(size_t(index)); }
  TMenuItem* Parent() const { return FParent; }
  int MenuIndex() const;
  void Add(TMenuItem* item);
  void Insert(int index, TMenuItem* item);
  // Takes the item out without freeing it.
  void Remove(TMenuItem* item);
  // Frees every sub-item.
  void Clear();

  // What choosing the item does: the action, else OnClick (guarded).
  void Click();
  rtl::TNotifyEvent OnClick;

  QAction* QtAction() const { return FAction.get(); }
  // The drop-down list of the sub-items; nullptr while there are none.
  QMenu* SubMenu() const { return FSubMenu.get(); }

  void ActionChanged(const TAction& action) override;
  void ActionFreed() override { FActionLink.Forget(); }

private:
  friend class TMenu;
  void ShowText();
  void ShowIcon();
  // Puts the sub-items' entries into the widget that lists them.
  void Resync();
  QWidget* Container() const;
  TMenu* RootMenu() const;

  std::u16string FCaption;
  std::u16string FHint;
  TShortCut FShortCut = 0;
  bool FRadioItem = false;
  int FGroupIndex = 0;
  int FImageIndex = -1;
  std::unique_ptr<QAction> FAction;
  std::unique_ptr<QMenu> FSubMenu;
  QWidget* FContainer = nullptr;  // the menu's own widget for a root item
  TMenu* FMenu = nullptr;         // set on root items only
  TMenuItem* FParent = nullptr;
  std::vector<TMenuItem*> FItems;  // owned
  TActionLink FActionLink{*this};
};

class TMenu : public rtl::TComponent {
public:
  ~TMenu() override;
  TMenuItem* Items() const { return FItems.get(); }
  TImageList* Images() const { return FImages; }
  void SetImages(TImageList* images);
  // The heading of a drop-down list of the menu, asked with the list's first
  // item (nullptr for an empty list); empty shows none.
  std::function<std::u16string(TMenu* sender, TMenuItem* firstItem)> OnGetExtraLineText;
  // Shows the heading above the drop-down list of `parent`'s items about to
  // open.
  void ShowExtraLine(QMenu* list, const TMenuItem& parent);

protected:
  explicit TMenu(rtl::TComponent* owner);
  // The widget that lists the top-level items.
  void SetContainer(QWidget* container);
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;

private:
  std::unique_ptr<TMenuItem> FItems;
  TImageList* FImages = nullptr;
};

class TMainMenu : public TMenu {
public:
  explicit TMainMenu(rtl::TComponent* owner);
  ~TMainMenu() override;
  const char* ClassName() const override { return "TMainMenu"; }
  QMenuBar* MenuBar() const { return FBar; }
  TForm* AttachedForm() const { return FForm; }
  // Called by TForm::SetMenu only.
  void AttachedTo(TForm* form) { FForm = form; }

private:
  QMenuBar* FBar;  // owned; freed after the items
  TForm* FForm = nullptr;
};

class TPopupMenu : public TMenu {
public:
  explicit TPopupMenu(rtl::TComponent* owner);
  ~TPopupMenu() override;
  const char* ClassName() const override { return "TPopupMenu"; }
  QMenu* Menu() const { return FList; }
  // Opens the menu at a screen position without waiting for a choice.
  void Popup(int x, int y);
  rtl::TNotifyEvent OnPopup;

private:
  QMenu* FList;  // owned; freed after the items
};

}  // namespace ui
