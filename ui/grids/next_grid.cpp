/*
 * Keeps a flat vector of rows and the item tree of a QTreeWidget in step, so that callers can
 * address rows by number. Row methods go from number to item through Item and back through RowOf,
 * and adding, deleting or clearing rows changes both structures. A selection made by the user
 * passes through the view's selectionCommand, one made by program through SetSelectedRow; both ask
 * QuerySelect, and OnSelect then comes from the view's selectionChanged signal. FSettingSelection
 * marks changes the grid makes itself, which the view lets through unasked. Painting goes through
 * a delegate that settles each cell's colour and offers it to OnCellColor.
 */
#include "ui/grids/next_grid.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <algorithm>

#include "rtl/base/exceptions.h"
#include "rtl/text/number_text.h"
#include "ui/application/application.h"
#include "ui/base/qt_text.h"

namespace ui {

// A press on an expand indicator toggles the row and selects nothing; every
// other selection is put to the grid's query first.
class TTreeGridView : public QTreeWidget {
public:
  explicit TTreeGridView(TNextGrid6* grid) : FGrid(grid) {}
  QTreeWidgetItem* ItemOf(const QModelIndex& index) const { return itemFromIndex(index); }

protected:
  void mousePressEvent(QMouseEvent* event) override {
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (item != nullptr && item->childCount() > 0 && OnIndicator(item, event->position().toPoint())) {
      // Returning without the base class's handler is what keeps this press from selecting the
      // row.
      item->setExpanded(!item->isExpanded());
      event->accept();
      return;
    }
    QTreeWidget::mousePressEvent(event);
  }

  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override {
    // While the grid sets the selection itself, the question has already been asked or is not
    // wanted, so Qt's own answer stands.
    if (!index.isValid() || FGrid->SettingSelection()) return QTreeWidget::selectionCommand(index, event);
    const int row = FGrid->RowOf(itemFromIndex(index));
    if (row == FGrid->SelectedRow()) return QTreeWidget::selectionCommand(index, event);
    // Only a press, a key or a call without an event may ask. Other events, such as a mouse move
    // or release, get NoUpdate for a row not yet selected, so one click does not ask twice.
    const bool asks = event == nullptr || event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress;
    if (!asks || !FGrid->QuerySelect(row)) return QItemSelectionModel::NoUpdate;
    return QTreeWidget::selectionCommand(index, event);
  }

private:
  bool OnIndicator(QTreeWidgetItem* item, QPoint point) const {
    const QModelIndex index = indexFromItem(item, FGrid->TreeColumn());
    const QRect cell = visualRect(index);
    // The tree column's cell begins after its indentation, so the indicator lies in the strip one
    // indentation wide to its left. With a cell starting at 40 and an indentation of 20, x from 20
    // to 39 hits and 40 does not.
    return point.x() < cell.left() && point.x() >= cell.left() - indentation();
  }

  TNextGrid6* FGrid;
};

// Paints each cell on the colour the grid's cell-colour event gives it.
class TCellColorDelegate : public QStyledItemDelegate {
public:
  TCellColorDelegate(TNextGrid6& grid, const TTreeGridView& view) : QStyledItemDelegate(nullptr), FGrid(grid), FView(view) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QVariant own = index.data(Qt::BackgroundRole);
    const TColumnColors& column = FGrid.ColumnColors(index.column());
    // The item's own background comes first, then the column's cell colour, then the palette's
    // base; the event receives the result.
    QColor color = own.canConvert<QBrush>() && own.value<QBrush>().style() != Qt::NoBrush
                       ? own.value<QBrush>().color()
                   : column.Cell.isValid() ? column.Cell
                                           : option.palette.color(QPalette::Base);
    const int row = FGrid.RowOf(FView.ItemOf(index));
    FGrid.FireCellColor(index.column(), row, color, selected);
    // A selected cell is not filled here, which leaves its highlight to the base delegate.
    if (!selected) painter->fillRect(option.rect, color);
    QStyleOptionViewItem cell(option);
    if (column.CellFont.isValid()) cell.palette.setColor(QPalette::Text, column.CellFont);
    QStyledItemDelegate::paint(painter, cell, index);
  }

private:
  TNextGrid6& FGrid;
  const TTreeGridView& FView;
};

// The view is created before the grid's own members exist, so its constructor may store the
// pointer but not call the grid.
TNextGrid6::TNextGrid6(rtl::TComponent* owner) : TControl(owner, new TTreeGridView(this)) {
  QTreeWidget* tree = Tree();
  // A new QTreeWidget has one column; starting from none makes the first AddColumn return 0.
  tree->setColumnCount(0);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setItemsExpandable(true);
  tree->setExpandsOnDoubleClick(false);
  tree->setUniformRowHeights(true);
  auto* delegate = new TCellColorDelegate(*this, *static_cast<TTreeGridView*>(tree));
  // A view does not own its delegate, so the tree is made its parent and deletes it.
  delegate->setParent(tree);
  tree->setItemDelegate(delegate);
  QObject::connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, tree, [this] {
    const int row = SelectedRow();
    // Clearing the selection also arrives here, but with row -1, and so fires no OnSelect.
    if (row >= 0 && OnSelect) Guarded([&] { OnSelect(this, row); });
  });
}

QTreeWidget* TNextGrid6::Tree() const { return static_cast<QTreeWidget*>(Widget()); }

int TNextGrid6::AddColumn(const std::u16string& header, int width, bool visible) {
  QTreeWidget* tree = Tree();
  const int column = tree->columnCount();
  tree->setColumnCount(column + 1);
  QTreeWidgetItem* headerItem = tree->headerItem();
  headerItem->setText(column, ToQString(header));
  tree->setColumnWidth(column, width);
  tree->setColumnHidden(column, !visible);
  // Grows with the tree's columns, so that a column number indexes both.
  FColumnColors.emplace_back();
  return column;
}

int TNextGrid6::ColumnCount() const { return Tree()->columnCount(); }

void TNextGrid6::CheckColumn(int column) const {
  if (column < 0 || column >= ColumnCount())
    throw rtl::Exception(u"List index out of bounds (" + rtl::IntToStr(column) + u")");
}

std::u16string TNextGrid6::ColumnHeader(int column) const {
  CheckColumn(column);
  return FromQString(Tree()->headerItem()->text(column));
}

void TNextGrid6::SetColumnHeader(int column, const std::u16string& header) {
  CheckColumn(column);
  Tree()->headerItem()->setText(column, ToQString(header));
}

bool TNextGrid6::ColumnVisible(int column) const { return !Tree()->isColumnHidden(column); }
void TNextGrid6::SetColumnVisible(int column, bool visible) { Tree()->setColumnHidden(column, !visible); }
// Qt gives -1 while the tree follows the first visual column; that is reported as column 0.
int TNextGrid6::TreeColumn() const { return std::max(0, Tree()->treePosition()); }
void TNextGrid6::SetTreeColumn(int column) { Tree()->setTreePosition(column); }
void TNextGrid6::SetHeaderVisible(bool visible) { Tree()->setHeaderHidden(!visible); }

QTreeWidgetItem* TNextGrid6::Item(int row) const {
  if (row < 0 || row >= RowCount()) throw rtl::Exception(u"Grid index out of range (" + rtl::IntToStr(row) + u")");
  return FRows[std::size_t(row)];
}

// A linear search by pointer. Null gives -1, which is how Parent answers for a top-level row.
int TNextGrid6::RowOf(const QTreeWidgetItem* item) const {
  const auto found = std::find(FRows.begin(), FRows.end(), item);
  return found != FRows.end() ? int(found - FRows.begin()) : -1;
}

int TNextGrid6::AddRow() {
  auto* item = new QTreeWidgetItem(Tree());
  FRows.push_back(item);
  return RowCount() - 1;
}

int TNextGrid6::AddChildRow(int parent) {
  QTreeWidgetItem* parentItem = Item(parent);
  const int level = Level(parent) + 1;
  if (level > MaxLevel) throw rtl::Exception(u"A tree row has at most " + rtl::IntToStr(MaxLevel + 1) + u" levels");
  // Skips the parent's descendants, the rows below it at the new level or deeper. With levels 0,
  // 1, 2, 0 and parent 0, the scan passes rows 1 and 2 and stops at 3; the new row becomes 3 and
  // the old row 3 becomes 4.
  int at = parent + 1;
  while (at < RowCount() && Level(at) >= level) ++at;
  auto* item = new QTreeWidgetItem(parentItem);
  FRows.insert(FRows.begin() + at, item);
  return at;
}

void TNextGrid6::ClearRows() {
  // Emptied before the tree deletes its items, so that no row number leads to a deleted item in
  // the meantime.
  FRows.clear();
  Tree()->clear();
}

void TNextGrid6::DeleteRow(int row) {
  QTreeWidgetItem* item = Item(row);
  // Deleting an item deletes its children too, which would leave their pointers in FRows.
  if (item->childCount() > 0) throw rtl::Exception(u"A tree row with children cannot be deleted");
  if (item == Tree()->currentItem() || row == SelectedRow()) {
    // Cleared first, so that the view moves neither selection nor current
    // row to a neighbour on its own.
    FSettingSelection = true;
    Tree()->clearSelection();
    Tree()->setCurrentItem(nullptr);
    FSettingSelection = false;
  }
  // Leaves the list before it is deleted; later rows move down by one. The item's destructor takes
  // it out of the tree.
  FRows.erase(FRows.begin() + row);
  delete item;
}

int TNextGrid6::Level(int row) const {
  int level = 0;
  for (const QTreeWidgetItem* item = Item(row)->parent(); item != nullptr; item = item->parent()) ++level;
  return level;
}

int TNextGrid6::Parent(int row) const { return RowOf(Item(row)->parent()); }
int TNextGrid6::ChildCount(int row) const { return Item(row)->childCount(); }
bool TNextGrid6::Expanded(int row) const { return Item(row)->isExpanded(); }
void TNextGrid6::SetExpanded(int row, bool expanded) { Item(row)->setExpanded(expanded); }

void TNextGrid6::ExpandAll() {
  if (RowCount() == 0) return;
  // The bracket holds painting back until all rows are changed.
  BeginUpdate();
  for (QTreeWidgetItem* item : FRows) {
    if (item->childCount() > 0) item->setExpanded(true);
  }
  EndUpdate();
}

void TNextGrid6::CollapseAll() {
  if (RowCount() == 0) return;
  BeginUpdate();
  for (QTreeWidgetItem* item : FRows) {
    if (item->childCount() > 0 && item->isExpanded()) item->setExpanded(false);
  }
  EndUpdate();
}

std::u16string TNextGrid6::Cell(int column, int row) const { return FromQString(Item(row)->text(column)); }
void TNextGrid6::SetCell(int column, int row, const std::u16string& text) { Item(row)->setText(column, ToQString(text)); }

void TNextGrid6::SetRowStyle(int row, bool bold, const QColor& background) {
  QTreeWidgetItem* item = Item(row);
  for (int column = 0; column < ColumnCount(); ++column) {
    // Starts from the cell's present font, so that only the weight changes. Columns added later do
    // not get the style.
    QFont font = item->font(column);
    font.setBold(bold);
    item->setFont(column, font);
    item->setBackground(column, background);
  }
}

int TNextGrid6::SelectedRow() const {
  const QList<QTreeWidgetItem*> selected = Tree()->selectedItems();
  return selected.isEmpty() ? -1 : RowOf(selected.first());
}

void TNextGrid6::SetSelectedRow(int row) {
  // Clearing asks no query and fires no OnSelect.
  if (row < 0) {
    Tree()->clearSelection();
    return;
  }
  // Fetched first, so that a bad row raises before any handler is asked. The row already selected
  // causes neither query nor event.
  QTreeWidgetItem* item = Item(row);
  if (row == SelectedRow() || !QuerySelect(row)) return;
  FSettingSelection = true;
  Tree()->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  FSettingSelection = false;
}

bool TNextGrid6::QuerySelect(int row) {
  // Without a handler, or with one that leaves the flag alone, the selection is accepted.
  bool accept = true;
  if (OnSelectQuery) Guarded([&] { OnSelectQuery(this, row, accept); });
  return accept;
}

void TNextGrid6::FireCellColor(int column, int row, QColor& color, bool selected) {
  if (OnCellColor) Guarded([&] { OnCellColor(this, column, row, color, selected); });
}

void TNextGrid6::SetColors(const TGridColors& colors) {
  FColors = colors;
  SetGridPalette(*Tree(), colors, colors.Background);
  Repaint();
}

// The reference points into a vector, so it holds only until the next AddColumn.
const TColumnColors& TNextGrid6::ColumnColors(int column) const {
  CheckColumn(column);
  return FColumnColors[std::size_t(column)];
}

void TNextGrid6::SetColumnColors(int column, const TColumnColors& colors) {
  CheckColumn(column);
  FColumnColors[std::size_t(column)] = colors;
  QTreeWidgetItem* header = Tree()->headerItem();
  // An invalid colour stores an empty value, which returns the header to its default look. Cell
  // colours need no copy in the items, as the delegate reads them at each paint.
  header->setData(column, Qt::BackgroundRole, colors.Header.isValid() ? QVariant(colors.Header) : QVariant());
  header->setData(column, Qt::ForegroundRole, colors.HeaderFont.isValid() ? QVariant(colors.HeaderFont) : QVariant());
  Repaint();
}

void TNextGrid6::Repaint() {
  // Header and rows are drawn on separate viewports, so each needs its own update.
  Tree()->header()->viewport()->update();
  Tree()->viewport()->update();
}

void TNextGrid6::BeginUpdate() {
  if (FUpdateCount++ == 0) Tree()->setUpdatesEnabled(false);
}

void TNextGrid6::EndUpdate() {
  // Only the outermost call turns painting on again: after two BeginUpdate calls the first
  // EndUpdate leaves the count at 1, the second reaches 0 and repaints. A call with no bracket
  // open does nothing.
  if (FUpdateCount == 0 || --FUpdateCount != 0) return;
  Tree()->setUpdatesEnabled(true);
  Repaint();
}

}  // namespace ui
