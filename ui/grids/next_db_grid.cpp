#include "ui/grids/next_db_grid.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <string>

#include "rtl/base/exceptions.h"
#include "rtl/base/system.h"
#include "rtl/text/number_text.h"
#include "ui/application/application.h"
#include "ui/base/qt_text.h"
#include "rtl/text/text_case.h"
#include "ui/grids/db_grid_footer.h"
#include "ui/grids/db_grid_model.h"

namespace ui {

// The view hands keys, typed text, resizing and right clicks to its grid: a
// right click does not select (the context menu still opens). It fits the
// memo rows in view before painting them and keeps the footer row, when
// shown, between the cells and the horizontal scroll bar.
class TDBGridView : public QTableView {
public:
  explicit TDBGridView(TNextDBGrid6* grid) : FGrid(grid), FFooter(new TDBGridFooter(*grid, this)) {
    FFooter->hide();
    // The footer's cells follow the header's sections.
    const auto repaintFooter = [this] { FFooter->update(); };
    connect(horizontalHeader(), &QHeaderView::sectionResized, FFooter, repaintFooter);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, FFooter, repaintFooter);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, FFooter, repaintFooter);
  }

  TDBGridFooter* Footer() const { return FFooter; }

  // The view's own style sheet fixes its font at the application's when it
  // is first polished, before it has a parent; and under a style sheet a
  // parent's font reaches its children only as they are polished. The view
  // takes the font of the nearest widget given one (its form), as it would
  // without a sheet, when it gets a parent and when it is polished.
  void TakeInheritedFont() {
    for (const QWidget* above = parentWidget(); above != nullptr; above = above->parentWidget()) {
      if (above->testAttribute(Qt::WA_SetFont)) {
        setFont(above->font());
        return;
      }
    }
  }
  void FooterChanged() {
    FFooter->setVisible(FGrid->FooterVisible());
    updateGeometries();
    FFooter->update();
  }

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
  void keyboardSearch(const QString& search) override {
    Guarded([&] { FGrid->IncrementalSearchTyped(FromQString(search)); });
  }
  void changeEvent(QEvent* event) override {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::ParentChange) TakeInheritedFont();
    if (event->type() == QEvent::FontChange) FGrid->FitToFont();
  }
  bool event(QEvent* event) override {
    if (event->type() == QEvent::Polish) TakeInheritedFont();
    return QTableView::event(event);
  }
  void resizeEvent(QResizeEvent* event) override {
    QTableView::resizeEvent(event);
    FGrid->Resized();
  }
  void paintEvent(QPaintEvent* event) override {
    Guarded([&] { FGrid->FitMemoRows(); });
    QTableView::paintEvent(event);
  }
  // The table lays its cells out over the whole height; the footer then
  // takes its row off the bottom, and the scroll range is fitted to what is
  // left. Re-entry from the resizes this makes is ignored.
  void updateGeometries() override {
    if (FPlacing) return;
    FPlacing = true;
    QTableView::updateGeometries();
    if (FGrid->FooterVisible()) {
      QMargins margins = viewportMargins();
      margins.setBottom(FGrid->FooterHeight());
      setViewportMargins(margins);
      const QRect cells = viewport()->geometry();
      FFooter->setGeometry(cells.left(), cells.bottom() + 1, cells.width(), FGrid->FooterHeight());
      // The row header (hidden or not) scrolls by its own height.
      QHeaderView* rows = verticalHeader();
      rows->setGeometry(rows->x(), cells.top(), rows->width(), cells.height());
      FitVerticalRange();
    }
    FPlacing = false;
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

  // The scroll range for the cells' area as it is now, so that the last row
  // scrolls into view above the footer.
  void FitVerticalRange() {
    QScrollBar* bar = verticalScrollBar();
    const QHeaderView* rows = verticalHeader();
    const int height = viewport()->height();
    if (verticalScrollMode() == ScrollPerPixel) {
      bar->setPageStep(height);
      bar->setRange(0, std::max(0, rows->length() - height));
      return;
    }
    // Whole rows that fit at the bottom.
    int fitting = 0;
    for (int used = 0, visual = rows->count() - 1; visual >= 0; --visual) {
      const int logical = rows->logicalIndex(visual);
      if (rows->isSectionHidden(logical)) continue;
      used += rows->sectionSize(logical);
      if (used > height) break;
      ++fitting;
    }
    fitting = std::max(fitting, 1);
    bar->setRange(0, std::max(0, rows->count() - rows->hiddenSectionCount() - fitting));
    bar->setPageStep(fitting);
  }

  TNextDBGrid6* FGrid;
  TDBGridFooter* FFooter;  // a child of the view
  bool FPlacing = false;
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
  // Rows are at least as high as the style makes them for the font.
  FLeastRowHeight = view->verticalHeader()->defaultSectionSize();
  QObject::connect(view->horizontalHeader(), &QHeaderView::sectionClicked, view,
                   [this](int section) { Guarded([&] { HeaderClicked(section); }); });
  QObject::connect(view->horizontalHeader(), &QHeaderView::sectionResized, view, [this](int section, int, int size) {
    if (!FFittingColumn && size > 0 && section < ColumnCount()) FColumns[std::size_t(section)]->FWidth = size;
  });
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, view,
                   [this](const QModelIndex& current) {
                     if (!FSyncing && current.isValid()) Guarded([&] { FModel->GotoRow(current.row()); });
                   });
  QObject::connect(view, &QTableView::clicked, view, [this] { RowClicked(); });
  QObject::connect(view, &QTableView::doubleClicked, view, [this] { RowDoubleClicked(); });
  QObject::connect(view->verticalScrollBar(), &QScrollBar::valueChanged, view, [this] { Fire(OnVerticalScroll); });
  ApplyColors();
  FitToFont();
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
  if (column.Sorted()) {
    view->horizontalHeader()->setSortIndicatorShown(true);
    view->horizontalHeader()->setSortIndicator(index, column.SortKind() == skAscending ? Qt::AscendingOrder
                                                                                       : Qt::DescendingOrder);
  } else if (SortedColumn() == nullptr) {
    view->horizontalHeader()->setSortIndicatorShown(false);
  }
  // After the sort arrow, whose room the caption's width includes.
  ShowColumnWidth(column);
  FModel->ColumnsChanged();
  Repaint();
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

void TNextDBGrid6::SetHeaderSorting(bool value) {
  FHeaderSorting = value;
  // A clickable header would flip its sort mark by itself.
  View()->horizontalHeader()->setSectionsClickable(value);
}

void TNextDBGrid6::HeaderClicked(int column) {
  if (!FHeaderSorting) return;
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

int64_t TNextDBGrid6::RecordsRead() const { return FModel->RecordsRead(); }

TDBGridColumn* TNextDBGrid6::SearchColumn() const {
  TDBGridColumn* sorted = SortedColumn();
  if (sorted != nullptr && sorted->IncrementalSearch) return sorted;
  const QModelIndex current = View()->currentIndex();
  if (current.isValid() && FColumns[std::size_t(current.column())]->IncrementalSearch) {
    return FColumns[std::size_t(current.column())];
  }
  TDBGridColumn* leftmost = nullptr;
  for (TDBGridColumn* column : FColumns) {
    if (column->IncrementalSearch && column->Visible() &&
        (leftmost == nullptr || column->Position() < leftmost->Position())) {
      leftmost = column;
    }
  }
  return leftmost;
}

void TNextDBGrid6::IncrementalSearchTyped(std::u16string_view typed) {
  const TDBGridColumn* column = SearchColumn();
  if (column == nullptr || typed.empty()) return;
  const uint32_t now = rtl::GetTickCount();
  if (now - FSearchTick >= IncrementalSearchReset) FSearchText.clear();
  FSearchTick = now;
  FSearchText += typed;
  const std::u16string prefix = FSearchText;
  const int row = FModel->FindRow(column->Index(), [&](const QString& text) {
    return text.size() >= qsizetype(prefix.size()) &&
           rtl::WideCompareText(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), prefix.size()),
                                prefix) == 0;
  });
  if (row >= 0) SetSelectedRow(row);
}

namespace {

// The height of `text` laid out in `width` pixels, broken at words where
// it can and anywhere else where it must (as the view draws wrapped cells).
int WrappedTextHeight(QString text, const QFont& font, int width) {
  text.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  qreal height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    height += line.height();
  }
  layout.endLayout();
  return int(std::ceil(height));
}

}  // namespace

// Space above and below a cell's text.
constexpr int kPadding = 2;
// The most lines of a memo a row grows to; the editor shows the whole text.
constexpr int kMemoRowLines = 4;

void TNextDBGrid6::FitMemoRows() {
  QTableView* view = View();
  std::vector<int> memos;
  for (const TDBGridColumn* column : FColumns) {
    if (column->Kind() == ckMemo && column->Visible()) memos.push_back(column->Index());
  }
  if (memos.empty() || RowCount() == 0) return;
  QHeaderView* rows = view->verticalHeader();
  const int viewHeight = view->viewport()->height();
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  const int tallest = std::max(RowHeight(), kMemoRowLines * QFontMetrics(view->font()).lineSpacing() + 2 * kPadding);
  int row = rows->logicalIndexAt(0);
  if (row < 0) return;
  // Rows above the first one in view keep their heights, so it starts
  // where it is.
  for (int top = rows->sectionViewportPosition(row); row < RowCount() && top < viewHeight; ++row) {
    // A row that cannot be read now (the dataset is being edited) keeps its
    // height until it can.
    if (!FModel->RowAvailable(row)) {
      top += rows->sectionSize(row);
      continue;
    }
    int height = RowHeight();
    for (int column : memos) {
      const int width = std::max(1, view->columnWidth(column) - 2 * margin);
      height = std::max(height, WrappedTextHeight(FModel->CellText(column, row), view->font(), width) + 2 * kPadding);
    }
    height = std::min({height, tallest, std::max(RowHeight(), viewHeight)});
    if (rows->sectionSize(row) != height) rows->resizeSection(row, height);
    top += height;
  }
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
  FLeastRowHeight = value;
  FitToFont();
}

int TNextDBGrid6::HeaderHeight() const { return View()->horizontalHeader()->height(); }

void TNextDBGrid6::SetHeaderHeight(int value) {
  FLeastHeaderHeight = value;
  FitToFont();
}

void TNextDBGrid6::ShowColumnWidth(const TDBGridColumn& column) {
  if (!column.Visible()) return;
  const int index = column.Index();
  // The header's own measure of the caption: text, margins and the sort
  // arrow's room. The column keeps the width it was given (what a layout
  // file stores); only a drag by the user sets a new one.
  FFittingColumn = true;
  View()->setColumnWidth(index, std::max(column.Width(), View()->horizontalHeader()->sectionSizeHint(index)));
  FFittingColumn = false;
}

void TNextDBGrid6::FitToFont() {
  QTableView* view = View();
  QHeaderView* rows = view->verticalHeader();
  const int textHeight = QFontMetrics(view->font()).height() + 2 * kPadding;
  rows->setMinimumSectionSize(1);
  rows->setDefaultSectionSize(std::max(FLeastRowHeight, textHeight));
  QHeaderView* header = view->horizontalHeader();
  if (FLeastHeaderHeight > 0) header->setFixedHeight(std::max(FLeastHeaderHeight, header->sizeHint().height()));
  for (const TDBGridColumn* column : FColumns) ShowColumnWidth(*column);
  Resized();
}
bool TNextDBGrid6::HeaderVisible() const { return !View()->horizontalHeader()->isHidden(); }
void TNextDBGrid6::SetHeaderVisible(bool value) { View()->horizontalHeader()->setVisible(value); }
bool TNextDBGrid6::GridLines() const { return View()->showGrid(); }
void TNextDBGrid6::SetGridLines(bool value) { View()->setShowGrid(value); }

void TNextDBGrid6::SetFooterVisible(bool value) {
  FFooterVisible = value;
  static_cast<TDBGridView*>(View())->FooterChanged();
}

void TNextDBGrid6::SetFooterHeight(int value) {
  FFooterHeight = std::max(1, value);
  static_cast<TDBGridView*>(View())->FooterChanged();
}

TDBGridFooter* TNextDBGrid6::Footer() const { return static_cast<TDBGridView*>(View())->Footer(); }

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
  // The view's own style sheet (for its grid lines) makes each re-polish,
  // as a change of look brings, set its palette anew from the sheet: the
  // colours are therefore in the sheet as well.
  view->setStyleSheet(QStringLiteral("QTableView { gridline-color: %1; background-color: %2;"
                                     " selection-background-color: %3; selection-color: %4; }"
                                     "QTableView:!active { selection-background-color: %5; selection-color: %6; }")
                          .arg(FColors.GridLines.name(), background.name(), FColors.Selection.name(),
                               FColors.SelectionText.name(), FColors.InactiveSelection.name(),
                               view->palette().color(QPalette::Text).name()));
  Repaint();
}

void TNextDBGrid6::Repaint() {
  View()->horizontalHeader()->viewport()->update();
  View()->viewport()->update();
  Footer()->update();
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
