/*
 * Presents a QTreeWidget as a flat table: its top-level items are the rows, column 0 holds the
 * caption and sub-item n sits in column n + 1. The widget holds the texts, widths and selection,
 * so the methods work on it directly, checking row and column indexes first. Key presses go
 * through KeyDown to OnKeyDown before the tree sees them, and the tree's selection and
 * double-click signals are passed on as events.
 */
#include "ui/controls/list_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTreeWidget>

#include "rtl/base/exceptions.h"
#include "rtl/text/number_text.h"
#include "ui/application/application.h"
#include "ui/base/qt_text.h"

namespace ui {

namespace {

class TListViewWidget : public QTreeWidget {
public:
  explicit TListViewWidget(TsListView* list) : FList(list) {}

protected:
  void keyPressEvent(QKeyEvent* event) override {
    // The handler works on this copy; setting it to 0 means the key is used up and the tree must
    // not act on it.
    int key = event->key();
    FList->KeyDown(key, event->modifiers());
    if (key == 0) {
      event->accept();
      return;
    }
    QTreeWidget::keyPressEvent(event);
  }

private:
  TsListView* FList;
};

}  // namespace

TsListView::TsListView(rtl::TComponent* owner) : TControl(owner, new TListViewWidget(this)) {
  QTreeWidget* view = View();
  view->setColumnCount(0);
  view->setRootIsDecorated(false);
  view->setItemsExpandable(false);
  // Lets the tree measure one row for all, which keeps long lists quick; the rows must then share
  // one height.
  view->setUniformRowHeights(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setAllColumnsShowFocus(true);
  QObject::connect(view, &QTreeWidget::itemDoubleClicked, view, [this] { Fire(OnDblClick); });
  QObject::connect(view, &QTreeWidget::itemSelectionChanged, view, [this] { Fire(OnSelectItem); });
}

QTreeWidget* TsListView::View() const { return static_cast<QTreeWidget*>(Widget()); }

int TsListView::AddColumn(const std::u16string& caption, int width) {
  QTreeWidget* view = View();
  // The old count is the new column's index: with 2 columns the new one is 2 and the count becomes
  // 3.
  const int column = view->columnCount();
  view->setColumnCount(column + 1);
  view->headerItem()->setText(column, ToQString(caption));
  view->setColumnWidth(column, width);
  return column;
}

int TsListView::ColumnCount() const { return View()->columnCount(); }

std::u16string TsListView::ColumnCaption(int column) const {
  CheckColumn(column);
  return FromQString(View()->headerItem()->text(column));
}

void TsListView::SetColumnCaption(int column, const std::u16string& caption) {
  CheckColumn(column);
  View()->headerItem()->setText(column, ToQString(caption));
}

int TsListView::ColumnWidth(int column) const {
  CheckColumn(column);
  return View()->columnWidth(column);
}

void TsListView::SetColumnWidth(int column, int width) {
  CheckColumn(column);
  View()->setColumnWidth(column, width);
}

bool TsListView::ShowColumnHeaders() const { return !View()->isHeaderHidden(); }
void TsListView::SetShowColumnHeaders(bool value) { View()->setHeaderHidden(!value); }

int TsListView::AddItem(const std::u16string& caption, const std::vector<std::u16string>& subItems) {
  // Giving the tree as parent appends the row at the end and hands the tree its ownership, so the
  // last index is the new one.
  auto* item = new QTreeWidgetItem(View());
  item->setText(0, ToQString(caption));
  for (std::size_t i = 0; i < subItems.size(); ++i) item->setText(int(i) + 1, ToQString(subItems[i]));
  return ItemCount() - 1;
}

int TsListView::ItemCount() const { return View()->topLevelItemCount(); }
// Removes the rows only; the columns and their captions stay.
void TsListView::Clear() { View()->clear(); }

namespace {

void CheckIndex(int index, int count) {
  if (index < 0 || index >= count) throw rtl::Exception(u"List index out of bounds (" + rtl::IntToStr(index) + u")");
}

}  // namespace

void TsListView::Check(int item) const { CheckIndex(item, ItemCount()); }
void TsListView::CheckColumn(int column) const { CheckIndex(column, ColumnCount()); }

std::u16string TsListView::Caption(int item) const {
  Check(item);
  return FromQString(View()->topLevelItem(item)->text(0));
}

std::u16string TsListView::SubItem(int item, int subItem) const {
  // Only the row is checked; a sub-item that was never set reads as an empty text.
  Check(item);
  return FromQString(View()->topLevelItem(item)->text(subItem + 1));
}

void TsListView::SetSubItem(int item, int subItem, const std::u16string& text) {
  Check(item);
  View()->topLevelItem(item)->setText(subItem + 1, ToQString(text));
}

void TsListView::DeleteItem(int item) {
  Check(item);
  QTreeWidget* view = View();
  // Qt would hand the selection on to a neighbour; the others keep theirs.
  QList<QTreeWidgetItem*> kept = view->selectedItems();
  // Drop the row from the list before it is deleted, or the loop below would use a dead pointer.
  kept.removeAll(view->topLevelItem(item));
  // takeTopLevelItem gives up ownership, so the row is deleted here.
  delete view->takeTopLevelItem(item);
  view->clearSelection();
  for (QTreeWidgetItem* other : kept) other->setSelected(true);
}

bool TsListView::MultiSelect() const { return View()->selectionMode() == QAbstractItemView::ExtendedSelection; }

void TsListView::SetMultiSelect(bool value) {
  View()->setSelectionMode(value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool TsListView::Selected(int item) const {
  Check(item);
  return View()->topLevelItem(item)->isSelected();
}

void TsListView::SetSelected(int item, bool value) {
  Check(item);
  // Selecting through the item adds to the selection whatever the mode, so a single-selection list
  // is cleared first.
  if (value && !MultiSelect()) View()->clearSelection();
  View()->topLevelItem(item)->setSelected(value);
}

int TsListView::SelCount() const { return int(View()->selectedItems().size()); }

int TsListView::ItemIndex() const {
  // Goes up from 0, so with several rows selected the lowest index counts, whichever was picked
  // first.
  for (int i = 0; i < ItemCount(); ++i) {
    if (View()->topLevelItem(i)->isSelected()) return i;
  }
  return -1;
}

void TsListView::KeyDown(int& key, Qt::KeyboardModifiers shift) {
  if (OnKeyDown) Guarded([&] { OnKeyDown(this, key, shift); });
}

}  // namespace ui
