// TsTitleBar: a bar of items above a form's client area, standing in for the
// skinned caption bar. An item shows a caption or an icon, has a hint, is
// aligned left, centred in the free space or right, may drop down a popup
// menu, and runs OnClick when clicked. Items keep their order within each
// alignment.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/control.h"

class QToolButton;

namespace ui {

class TPopupMenu;
class TsTitleBar;

class TTitleItem {
public:
  bool Visible() const { return FVisible; }
  void SetVisible(bool visible);
  const std::u16string& Caption() const { return FCaption; }
  void SetCaption(const std::u16string& caption);
  const std::u16string& Hint() const { return FHint; }
  void SetHint(const std::u16string& hint);
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment alignment);
  void SetIcon(const QIcon& icon);
  TPopupMenu* DropdownMenu() const { return FMenu; }
  void SetDropdownMenu(TPopupMenu* menu);
  rtl::TNotifyEvent OnClick;

  QToolButton* Button() const { return FButton; }

private:
  friend class TsTitleBar;
  explicit TTitleItem(TsTitleBar& bar);

  TsTitleBar& FBar;
  QToolButton* FButton;  // owned by the bar's widget
  std::u16string FCaption;
  std::u16string FHint;
  TAlignment FAlignment = taLeftJustify;
  bool FVisible = true;
  TPopupMenu* FMenu = nullptr;  // not owned
};

class TsTitleBar : public TControl {
public:
  explicit TsTitleBar(rtl::TComponent* owner);
  ~TsTitleBar() override;
  const char* ClassName() const override { return "TsTitleBar"; }
  int ItemCount() const { return int(FItems.size()); }
  TTitleItem& Items(int index) const { return *FItems.at(size_t(index)); }
  TTitleItem& AddItem();

  // Called by TTitleItem only.
  void Arrange();

private:
  void Notification(rtl::TComponent* component, rtl::TOperation operation) override;
  std::vector<std::unique_ptr<TTitleItem>> FItems;
};

}  // namespace ui
