#include "ui/grids/next_db_grid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <string>

#include "rtl/base/exceptions.h"
#include "rtl/text/number_text.h"
#include "ui/application/application.h"
#include "ui/base/qt_text.h"
#include "ui/grids/db_grid_model.h"

namespace ui {

// The view hands keys, resizing and right clicks to its grid: a right click
// does not select (the context menu still opens).
class TDBGridView : public QTableView {
public:
  explicit TDBGridView(TNextDBGrid6* grid) : FGrid(grid) {}

protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::RightButton) {
      event->accept();
      return;
    }
    QTableView::mousePressEvent(event);
  }
  void keyPressEvent(QKeyEvent* event) override { Key(true, event); }
  void keyReleaseEvent(QKeyEvent* event) override { Key(false, event); }
  void resizeEvent(QResizeEvent* event) override {
    QTableView::resizeEvent(event);
    FGrid->Resized();
  }

private:
  void Key(bool down, QKeyEvent* event) {
    int key = event->key();
    FGrid->KeyEvent(down, key, event->modifiers());
    if (key == 0) {
      event->accept();
    } else if (down) {
      QTableView::keyPressEvent(event);
    } else {
      QTableView::keyReleaseEvent(event);
    }
  }

  TNextDBGrid6* FGrid;
};

TNextDBGrid6::TNextDBGrid6(rtl::TComponent* owner)
    : TControl(owner, new TDBGridView(this)), FModel(std::make_unique<TDBGridModel>(*this)),
      FFormatSettings(&rtl::FormatSettings::English()) {
  QTableView* view = View();
  view->setModel(FModel.get());
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->verticalHeader()->hide();
  // Fixed row heights keep the view from measuring rows it does not show.
  view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view->horizontalHeader()->setSectionsMovable(true);
  view->horizontalHeader()->setSectionsClickable(true);
  view->horizontalHeader()->setHighlightSections(false);
  view->setWordWrap(true);
  QObject::connect(view->horizontalHeader(), &QHeaderView::sectionClicked, view,
                   [this](int section) { Guarded([&] { HeaderClicked(section); }); });
  QObject::connect(view->horizontalHeader(), &QHeaderView::sectionResized, view, [this](int section, int, int size) {
    if (size > 0 && section < ColumnCount()) FColumns[std::size_t(section)]->FWidth = size;
  });
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                   [this](const QModelIndex& current) {
                     if (!FSyncing && current.isValid()) Guarded([&] { FModel->GotoRow(current.row()); });
                   });
  QObject::connect(view, &QTableView::clicked, view, [this] { RowClicked(); });
  QObject::connect(view, &QTableView::doubleClicked, view, [this] { RowDoubleClicked(); });
  QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, view, [this] { Fire(OnVerticalScroll); });
  ApplyColors();
  Resized();
}

TNextDBGrid6::~TNextDBGrid6() {
  FModel->Link().SetDataSource(nullptr);
  View()->setModel(nullptr);
}

QTableView* TNextDBGrid6::View() const { return static_cast<QTableView*>(Widget()); }

rtl::TDataSource* TNextDBGrid6::DataSource() const { return FModel->Link().DataSource(); }

void TNextDBGrid6::SetDataSource(rtl::TDataSource* source) {
  FModel->Link().SetDataSource(source);
  FModel->ActiveChanged();
}

rtl::TDataSet* TNextDBGrid6::DataSet() const { return FModel->Link().DataSet(); }

void TNextDBGrid6::SetFormatSettings(const rtl::FormatSettings& settings) {
  FFormatSettings = &settings;
  FModel->ColumnsChanged();
}

TDBGridColumn* TNextDBGrid6::AddColumn(TColumnKind kind, std::u16string fieldName, std::u16string header, int width) {
  auto* column = new TDBGridColumn(this, kind);  // owned by the grid
  column->FFieldName = std::move(fieldName);
  column->FHeader = std::move(header);
  column->FWidth = width;
  FColumns.push_back(column);
  FModel->ColumnsChanged();
  ColumnChanged(*column);
  return column;
}

TDBGridColumn* TNextDBGrid6::Columns(int index) const {
  if (index < 0 || index >= ColumnCount()) {
    throw rtl::Exception(u"List index out of bounds (" + rtl::IntToStr(index) + u")");
  }
  return FColumns[std::size_t(index)];
}

TDBGridColumn* TNextDBGrid6::SortedColumn() const {
  for (TDBGridColumn* column : FColumns) {
    if (column->Sorted()) return column;
  }
  return nullptr;
}

void TNextDBGrid6::ColumnChanged(TDBGridColumn& column) {
  QTableView* view = View();
  const int index = column.Index();
  view->setColumnHidden(index, !column.Visible());
  if (column.Visible()) view->setColumnWidth(index, column.Width());
  if (column.Sorted()) {
    view->horizontalHeader()->setSortIndicatorShown(true);
    view->horizontalHeader()->setSortIndicator(index, column.SortKind() == skAscending ? Qt::AscendingOrder
                                                                                       : Qt::DescendingOrder);
  } else if (SortedColumn() == nullptr) {
    view->horizontalHeader()->setSortIndicatorShown(false);
  }
  FModel->ColumnsChanged();
}

void TNextDBGrid6::ColumnSortedSet(TDBGridColumn& column) {
  for (TDBGridColumn* other : FColumns) {
    if (other != &column) other->FSorted = false;
  }
}

void TNextDBGrid6::SortByColumn(int column, TSortKind kind) {
  TDBGridColumn* sorted = Columns(column);
  sorted->FSortKind = kind;
  sorted->SetSorted(true);
  FModel->Sort(column, kind == skDescending);
  SyncSelectionToDataSet();
}

void TNextDBGrid6::HeaderClicked(int column) {
  const TDBGridColumn* clicked = Columns(column);
  const TSortKind kind =
      clicked->Sorted() && clicked->SortKind() == skAscending ? skDescending : skAscending;
  SortByColumn(column, kind);
  if (OnSortRequest) OnSortRequest(this, column, kind);
}

int TNextDBGrid6::RowCount() const { return FModel->rowCount(); }

int TNextDBGrid6::SelectedRow() const {
  const QModelIndex current = View()->selectionModel()->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void TNextDBGrid6::SetSelectedRow(int row) {
  if (row < 0 || row >= RowCount()) {
    View()->selectionModel()->clearCurrentIndex();
    View()->clearSelection();
    return;
  }
  View()->selectionModel()->setCurrentIndex(FModel->index(row, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  View()->scrollTo(FModel->index(row, 0));
}

void TNextDBGrid6::SelectFirst() { SetSelectedRow(RowCount() > 0 ? 0 : -1); }
void TNextDBGrid6::SelectLast() { SetSelectedRow(RowCount() - 1); }
void TNextDBGrid6::SelectPrior() {
  if (SelectedRow() > 0) SetSelectedRow(SelectedRow() - 1);
}
void TNextDBGrid6::SelectNext() {
  if (SelectedRow() + 1 < RowCount()) SetSelectedRow(SelectedRow() + 1);
}

std::u16string TNextDBGrid6::CellText(int column, int row) const {
  return FromQString(FModel->CellText(column, row));
}

void TNextDBGrid6::SyncSelectionToDataSet() {
  const int row = FModel->CurrentRow();
  FSyncing = true;
  if (row < 0) {
    View()->selectionModel()->clearCurrentIndex();
    View()->clearSelection();
  } else {
    View()->selectionModel()->setCurrentIndex(FModel->index(row, 0),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    View()->scrollTo(FModel->index(row, 0));
  }
  FSyncing = false;
}

int TNextDBGrid6::RowHeight() const { return View()->verticalHeader()->defaultSectionSize(); }

void TNextDBGrid6::SetRowHeight(int value) {
  View()->verticalHeader()->setMinimumSectionSize(1);
  View()->verticalHeader()->setDefaultSectionSize(value);
  Resized();
}

int TNextDBGrid6::HeaderHeight() const { return View()->horizontalHeader()->height(); }
void TNextDBGrid6::SetHeaderHeight(int value) { View()->horizontalHeader()->setFixedHeight(value); }
bool TNextDBGrid6::HeaderVisible() const { return !View()->horizontalHeader()->isHidden(); }
void TNextDBGrid6::SetHeaderVisible(bool value) { View()->horizontalHeader()->setVisible(value); }
bool TNextDBGrid6::GridLines() const { return View()->showGrid(); }
void TNextDBGrid6::SetGridLines(bool value) { View()->setShowGrid(value); }

void TNextDBGrid6::SetParentColor(bool value) {
  FParentColor = value;
  ApplyColors();
}

void TNextDBGrid6::SetColors(const TGridColors& colors) {
  FColors = colors;
  ApplyColors();
}

void TNextDBGrid6::ApplyColors() {
  QTableView* view = View();
  const QColor background =
      FParentColor && view->parentWidget() != nullptr ? view->parentWidget()->palette().color(QPalette::Window)
                                                      : FColors.Background;
  SetGridPalette(*view, FColors, background);
  view->setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; }").arg(FColors.GridLines.name()));
  Repaint();
}

void TNextDBGrid6::Repaint() {
  View()->horizontalHeader()->viewport()->update();
  View()->viewport()->update();
}

void TNextDBGrid6::BeginUpdate() {
  if (FUpdateCount++ == 0) View()->setUpdatesEnabled(false);
}

void TNextDBGrid6::EndUpdate() {
  if (FUpdateCount == 0 || --FUpdateCount != 0) return;
  View()->setUpdatesEnabled(true);
  Repaint();
}

void TNextDBGrid6::RowClicked() { Fire(OnClick); }
void TNextDBGrid6::RowDoubleClicked() { Fire(OnDblClick); }

void TNextDBGrid6::KeyEvent(bool down, int& key, Qt::KeyboardModifiers shift) {
  const TKeyEvent& handler = down ? OnKeyDown : OnKeyUp;
  if (handler) Guarded([&] { handler(this, key, shift); });
}

void TNextDBGrid6::Resized() {
  const int rows = View()->viewport()->height() / std::max(1, RowHeight()) + 1;
  FModel->SetPageRows(rows);
  Fire(OnResize);
}

void TNextDBGrid6::FireCellColor(int column, int row, QColor& color, bool selected) {
  if (OnCellColor) Guarded([&] { OnCellColor(this, column, row, color, selected); });
}

}  // namespace ui
