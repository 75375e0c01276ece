// TStringGrid: a grid of texts addressed by column and row, the first row
// (and column) fixed as headings.
#pragma once

#include "ui/controls/control.h"

class QTableWidget;

namespace ui {

class TStringGrid : public TControl {
public:
  explicit TStringGrid(rtl::TComponent* owner);
  const char* ClassName() const override { return "TStringGrid"; }
  int ColCount() const;
  void SetColCount(int count);
  int RowCount() const;
  void SetRowCount(int count);
  // Raises rtl::Exception "Grid index out of range" outside the grid.
  std::u16string Cells(int col, int row) const;
  void SetCells(int col, int row, const std::u16string& text);

private:
  QTableWidget* Table() const;
  void Check(int col, int row) const;
};

}  // namespace ui
