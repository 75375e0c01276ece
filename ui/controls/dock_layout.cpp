#include "ui/controls/dock_layout.h"

#include <QWidget>
#include <algorithm>

namespace ui {

TDockLayout::TDockLayout(QWidget* parent) : QLayout(parent) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
  // The docked sizes are the widgets' own: the parent keeps whatever size
  // its form gives it.
  setSizeConstraint(QLayout::SetNoConstraint);
}

TDockLayout::~TDockLayout() {
  for (const TDocked& docked : FItems) delete docked.Item;
}

TDockLayout* TDockLayout::Of(QWidget* parent) {
  if (parent == nullptr) return nullptr;
  if (parent->layout() == nullptr) return new TDockLayout(parent);
  return dynamic_cast<TDockLayout*>(parent->layout());
}

int TDockLayout::IndexOf(const QWidget* widget) const {
  for (int i = 0; i < FItems.size(); ++i) {
    if (FItems[i].Item->widget() == widget) return i;
  }
  return -1;
}

void TDockLayout::Dock(QWidget* widget, TAlign align) {
  const int index = IndexOf(widget);
  if (index >= 0) {
    if (align == alNone) {
      delete takeAt(index);
    } else {
      FItems[index].Align = align;
    }
  } else if (align != alNone) {
    // Before the first docked widget created later, so that the order does
    // not hang on the order the sides were set in.
    const QObjectList& children = parentWidget()->children();
    const qsizetype created = children.indexOf(widget);
    int at = 0;
    while (at < FItems.size() && children.indexOf(FItems[at].Item->widget()) < created) ++at;
    FItems.insert(at, TDocked{new QWidgetItem(widget), align});
  }
  Arrange();
}

TAlign TDockLayout::AlignOf(const QWidget* widget) const {
  const int index = IndexOf(widget);
  return index >= 0 ? FItems[index].Align : alNone;
}

void TDockLayout::Arrange() {
  invalidate();
  activate();
}

void TDockLayout::addItem(QLayoutItem* item) { FItems.append(TDocked{item, alNone}); }

QLayoutItem* TDockLayout::itemAt(int index) const {
  return index >= 0 && index < FItems.size() ? FItems[index].Item : nullptr;
}

QLayoutItem* TDockLayout::takeAt(int index) {
  if (index < 0 || index >= FItems.size()) return nullptr;
  QLayoutItem* item = FItems[index].Item;
  FItems.removeAt(index);
  invalidate();
  return item;
}

void TDockLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  QRect rest = contentsRect();
  QWidget* client = nullptr;
  for (const TDocked& docked : FItems) {
    QWidget* widget = docked.Item->widget();
    if (widget == nullptr || docked.Item->isEmpty()) continue;
    switch (docked.Align) {
      case alNone: break;
      case alTop:
        widget->setGeometry(rest.left(), rest.top(), rest.width(), widget->height());
        rest.setTop(rest.top() + widget->height());
        break;
      case alBottom:
        widget->setGeometry(rest.left(), rest.bottom() + 1 - widget->height(), rest.width(), widget->height());
        rest.setBottom(rest.bottom() - widget->height());
        break;
      case alLeft:
        widget->setGeometry(rest.left(), rest.top(), widget->width(), rest.height());
        rest.setLeft(rest.left() + widget->width());
        break;
      case alRight:
        widget->setGeometry(rest.right() + 1 - widget->width(), rest.top(), widget->width(), rest.height());
        rest.setRight(rest.right() - widget->width());
        break;
      case alClient: client = widget; break;
    }
  }
  if (client != nullptr) client->setGeometry(rest);
}

// Room for every strip at the docked widgets' present sizes, the client's
// own hint inside them.
QSize TDockLayout::sizeHint() const {
  QSize size(0, 0);
  for (const TDocked& docked : FItems) {
    if (docked.Align == alClient && !docked.Item->isEmpty()) size = docked.Item->sizeHint().expandedTo({0, 0});
  }
  for (auto it = FItems.crbegin(); it != FItems.crend(); ++it) {
    const QWidget* widget = it->Item->widget();
    if (widget == nullptr || it->Item->isEmpty()) continue;
    switch (it->Align) {
      case alTop:
      case alBottom: size = QSize(std::max(size.width(), widget->width()), size.height() + widget->height()); break;
      case alLeft:
      case alRight: size = QSize(size.width() + widget->width(), std::max(size.height(), widget->height())); break;
      default: break;
    }
  }
  const QMargins margins = contentsMargins();
  return size.grownBy(margins);
}

}  // namespace ui
