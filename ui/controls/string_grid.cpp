#include "ui/controls/string_grid.h"

#include <QHeaderView>
#include <QTableWidget>

#include "rtl/base/exceptions.h"
#include "ui/base/qt_text.h"

namespace ui {

TStringGrid::TStringGrid(rtl::TComponent* owner) : TControl(owner, new QTableWidget(5, 5)) {
  // The platform's grid draws its headings as cells of row and column 0.
  Table()->horizontalHeader()->hide();
  Table()->verticalHeader()->hide();
}

QTableWidget* TStringGrid::Table() const { return static_cast<QTableWidget*>(Widget()); }
int TStringGrid::ColCount() const { return Table()->columnCount(); }
void TStringGrid::SetColCount(int count) { Table()->setColumnCount(count); }
int TStringGrid::RowCount() const { return Table()->rowCount(); }
void TStringGrid::SetRowCount(int count) { Table()->setRowCount(count); }

void TStringGrid::Check(int col, int row) const {
  if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount()) {
    throw rtl::Exception(u"Grid index out of range");
  }
}

std::u16string TStringGrid::Cells(int col, int row) const {
  Check(col, row);
  const QTableWidgetItem* item = Table()->item(row, col);
  return item != nullptr ? FromQString(item->text()) : std::u16string();
}

void TStringGrid::SetCells(int col, int row, const std::u16string& text) {
  Check(col, row);
  Table()->setItem(row, col, new QTableWidgetItem(ToQString(text)));
}

}  // namespace ui
