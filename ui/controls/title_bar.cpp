#include "ui/controls/title_bar.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "ui/application/application.h"
#include "ui/base/qt_text.h"
#include "ui/menus/menu.h"

namespace ui {

TTitleItem::TTitleItem(TsTitleBar& bar) : FBar(bar), FButton(new QToolButton(bar.Widget())) {
  FButton->setAutoRaise(true);
  FButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  QObject::connect(FButton, &QToolButton::clicked, FButton, [this] {
    if (OnClick) Guarded([this] { OnClick(&FBar); });
  });
}

void TTitleItem::SetVisible(bool visible) {
  FVisible = visible;
  FBar.Arrange();
}

void TTitleItem::SetCaption(const std::u16string& caption) {
  FCaption = caption;
  FButton->setText(ToQString(caption));
}

void TTitleItem::SetHint(const std::u16string& hint) {
  FHint = hint;
  FButton->setToolTip(ToQString(hint));
}

void TTitleItem::SetAlignment(TAlignment alignment) {
  FAlignment = alignment;
  FBar.Arrange();
}

void TTitleItem::SetIcon(const QIcon& icon) { FButton->setIcon(icon); }

void TTitleItem::SetDropdownMenu(TPopupMenu* menu) {
  if (FMenu != nullptr) FMenu->RemoveFreeNotification(&FBar);
  FMenu = menu;
  if (menu != nullptr) menu->FreeNotification(&FBar);
  FButton->setMenu(menu != nullptr ? menu->Menu() : nullptr);
  FButton->setPopupMode(QToolButton::InstantPopup);
}

TsTitleBar::TsTitleBar(rtl::TComponent* owner) : TControl(owner, new QWidget) {
  auto* layout = new QHBoxLayout(Widget());
  layout->setContentsMargins(2, 0, 2, 0);
  Widget()->resize(400, 28);
  SetAlign(alTop);
}

TsTitleBar::~TsTitleBar() {
  for (auto& item : FItems) item->SetDropdownMenu(nullptr);
}

TTitleItem& TsTitleBar::AddItem() {
  FItems.push_back(std::unique_ptr<TTitleItem>(new TTitleItem(*this)));
  Arrange();
  return *FItems.back();
}

// Left items, the centred ones in the middle of the free space, then the
// right ones.
void TsTitleBar::Arrange() {
  auto* layout = static_cast<QHBoxLayout*>(Widget()->layout());
  while (QLayoutItem* item = layout->takeAt(0)) delete item;
  for (const TAlignment alignment : {taLeftJustify, taCenter, taRightJustify}) {
    if (alignment != taLeftJustify) layout->addStretch(1);
    for (auto& item : FItems) {
      if (item->FAlignment != alignment) continue;
      item->FButton->setVisible(item->FVisible);
      layout->addWidget(item->FButton);
    }
  }
}

void TsTitleBar::Notification(rtl::TComponent* component, rtl::TOperation operation) {
  TControl::Notification(component, operation);
  if (operation != rtl::opRemove) return;
  for (auto& item : FItems) {
    if (item->FMenu == component) {
      item->FMenu = nullptr;
      item->FButton->setMenu(nullptr);
    }
  }
}

}  // namespace ui
