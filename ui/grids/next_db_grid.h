// TNextDBGrid6: the data-bound grid. A table view over a model that reads
// the dataset of its data source lazily: the row count is the record count,
// and only the rows being painted are read, as one window (position, walk,
// put the current record back), kept until the next data event. Selecting a
// row moves the dataset to its record by bookmark; moving the dataset moves
// the selection. A header click sorts the rows locally (one sorted column at
// a time) without touching the dataset's order. Columns are components
// owned by the grid (TDBGridColumn).
#pragma once

#include <QColor>
#include <functional>
#include <memory>
#include <vector>

#include "rtl/db/dataset/data_source.h"
#include "rtl/text/format_settings.h"
#include "ui/controls/control.h"
#include "ui/grids/db_grid_column.h"
#include "ui/grids/grid_looks.h"

class QTableView;

namespace ui {

class TDBGridModel;
class TDBGridView;

using TSortRequestEvent = std::function<void(rtl::TPersistent* sender, int column, TSortKind kind)>;
// `color` comes in as the cell's colour and may be changed.
using TCellColorEvent =
    std::function<void(rtl::TPersistent* sender, int column, int row, QColor& color, bool selected)>;

// BeginUpdate on construction, EndUpdate when the scope ends, also by an
// exception.
template <typename TGrid>
class TGridUpdate {
public:
  explicit TGridUpdate(TGrid& grid) : FGrid(grid) { FGrid.BeginUpdate(); }
  ~TGridUpdate() { FGrid.EndUpdate(); }
  TGridUpdate(const TGridUpdate&) = delete;
  TGridUpdate& operator=(const TGridUpdate&) = delete;

private:
  TGrid& FGrid;
};

class TNextDBGrid6 : public TControl {
public:
  explicit TNextDBGrid6(rtl::TComponent* owner);
  ~TNextDBGrid6() override;
  const char* ClassName() const override { return "TNextDBGrid6"; }

  rtl::TDataSource* DataSource() const;
  void SetDataSource(rtl::TDataSource* source);
  rtl::TDataSet* DataSet() const;
  // Dates of date columns are shown in these; `settings` must outlive the
  // grid (English until set).
  const rtl::FormatSettings& GetFormatSettings() const { return *FFormatSettings; }
  void SetFormatSettings(const rtl::FormatSettings& settings);

  // --- Columns
  TDBGridColumn* AddColumn(TColumnKind kind, std::u16string fieldName, std::u16string header, int width);
  int ColumnCount() const { return static_cast<int>(FColumns.size()); }
  // Raises rtl::Exception "List index out of bounds (n)" outside.
  TDBGridColumn* Columns(int index) const;
  // The first (only) sorted column; nullptr when none.
  TDBGridColumn* SortedColumn() const;
  // Sorts the rows locally by the column (and marks it sorted), as a header
  // click does, without the sort request event.
  void SortByColumn(int column, TSortKind kind);

  // --- Rows and selection: display rows, -1 when none.
  int RowCount() const;
  int SelectedRow() const;
  void SetSelectedRow(int row);
  void SelectFirst();
  void SelectPrior();
  void SelectNext();
  void SelectLast();
  // The text shown in a cell (reads the row when it is not cached).
  std::u16string CellText(int column, int row) const;

  // --- Looks
  int RowHeight() const;
  void SetRowHeight(int value);
  int HeaderHeight() const;
  void SetHeaderHeight(int value);
  bool HeaderVisible() const;
  void SetHeaderVisible(bool value);
  bool GridLines() const;
  void SetGridLines(bool value);
  TGridStyle Style() const { return FStyle; }
  void SetStyle(TGridStyle value) { FStyle = value; }
  bool ParentColor() const { return FParentColor; }
  void SetParentColor(bool value);
  const TGridColors& Colors() const { return FColors; }
  void SetColors(const TGridColors& colors);
  // Repaints headers and cells (after column colours changed).
  void Repaint();

  // --- Counted update bracket: nothing is repainted while it is open.
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }

  TSortRequestEvent OnSortRequest;
  TCellColorEvent OnCellColor;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  rtl::TNotifyEvent OnVerticalScroll;
  rtl::TNotifyEvent OnResize;

  // Called by the columns and the view only.
  void ColumnChanged(TDBGridColumn& column);
  void ColumnSortedSet(TDBGridColumn& column);
  void HeaderClicked(int column);
  void RowClicked();
  void RowDoubleClicked();
  void KeyEvent(bool down, int& key, Qt::KeyboardModifiers shift);
  void Resized();
  void FireCellColor(int column, int row, QColor& color, bool selected);
  QTableView* View() const;
  // Selects the row of the dataset's current record.
  void SyncSelectionToDataSet();

private:
  void ApplyColors();

  friend class TDBGridModel;
  friend class TDBGridColumn;
  std::vector<TDBGridColumn*> FColumns;  // owned as components
  std::unique_ptr<TDBGridModel> FModel;
  const rtl::FormatSettings* FFormatSettings;
  TGridColors FColors;
  TGridStyle FStyle = gsModern;
  bool FParentColor = true;
  int FUpdateCount = 0;
  bool FSyncing = false;  // the selection follows the dataset
};

}  // namespace ui
