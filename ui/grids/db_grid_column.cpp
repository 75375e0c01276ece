#include "ui/grids/db_grid_column.h"

#include <QHeaderView>
#include <QTableView>
#include <algorithm>

#include "ui/grids/next_db_grid.h"

namespace ui {

TDBGridColumn::TDBGridColumn(TNextDBGrid6* grid, TColumnKind kind) : TComponent(grid), FGrid(grid), FKind(kind) {}

int TDBGridColumn::Index() const {
  const auto& columns = FGrid->FColumns;
  return int(std::find(columns.begin(), columns.end(), this) - columns.begin());
}

void TDBGridColumn::SetFieldName(std::u16string value) {
  FFieldName = std::move(value);
  FGrid->ColumnChanged(*this);
}

void TDBGridColumn::SetHeader(std::u16string value) {
  FHeader = std::move(value);
  FGrid->ColumnChanged(*this);
}

void TDBGridColumn::SetFooterText(std::u16string value) {
  FFooterText = std::move(value);
  FGrid->Repaint();
}

int TDBGridColumn::Width() const { return FWidth; }

void TDBGridColumn::SetWidth(int value) {
  FWidth = value;
  FGrid->ColumnChanged(*this);
}

void TDBGridColumn::SetVisible(bool value) {
  FVisible = value;
  FGrid->ColumnChanged(*this);
}

int TDBGridColumn::Position() const { return FGrid->View()->horizontalHeader()->visualIndex(Index()); }

void TDBGridColumn::SetPosition(int value) {
  QHeaderView* header = FGrid->View()->horizontalHeader();
  const int last = header->count() - 1;
  header->moveSection(header->visualIndex(Index()), std::clamp(value, 0, last));
}

void TDBGridColumn::SetSorted(bool value) {
  FSorted = value;
  if (value) FGrid->ColumnSortedSet(*this);
  FGrid->ColumnChanged(*this);
}

void TDBGridColumn::SetSortKind(TSortKind value) {
  FSortKind = value;
  FGrid->ColumnChanged(*this);
}

}  // namespace ui
