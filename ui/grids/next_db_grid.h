// TNextDBGrid6: the data-bound grid. A table view over a model that reads
// the dataset of its data source lazily: the row count is the record count,
// and only the rows being painted are read, as one window (position, walk,
// put the current record back), kept until the next data event. Selecting a
// row moves the dataset to its record by bookmark; moving the dataset moves
// the selection. A header click sorts the rows locally (one sorted column at
// a time) without touching the dataset's order. Typing selects the first
// row whose text in the incremental-search column starts with what was
// typed. Memo columns grow the rows being painted to fit their wrapped text.
// An optional footer row shows a text per column. Columns are components
// owned by the grid (TDBGridColumn).
#pragma once

#include <QColor>
#include <cstdint>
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

class TDBGridFooter;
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
  // Whether a header click sorts (on by default); off, a grid whose order
  // is fixed keeps it and fires no sort request.
  bool HeaderSorting() const { return FHeaderSorting; }
  void SetHeaderSorting(bool value);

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
  // The records read from the dataset for display since the grid was made
  // (what painting and scrolling cost).
  int64_t RecordsRead() const;

  // --- Incremental search: typed characters add to the text searched for
  // until no key came for this long (by rtl::GetTickCount); it is searched
  // for in the sorted column when that has the flag, else in the current
  // column, else in the leftmost shown column with the flag, case-
  // insensitively by the collation, from the top in display order.
  static constexpr uint32_t IncrementalSearchReset = 1000;
  // Adds `typed` to the search (as a key press does) and selects the first
  // row that matches, moving the dataset; the selection stays when none does.
  void IncrementalSearchTyped(std::u16string_view typed);

  // --- Looks. Heights and column widths set here are the least the grid
  // shows: rows and headers grow to the height of their font's text, and a
  // column to the width of its header's caption, so that a larger font or a
  // longer translation is never cut. A column's Width stays the one set
  // (or dragged by the user), whatever the font.
  int RowHeight() const;
  void SetRowHeight(int value);
  int HeaderHeight() const;
  void SetHeaderHeight(int value);
  bool HeaderVisible() const;
  void SetHeaderVisible(bool value);
  bool GridLines() const;
  void SetGridLines(bool value);
  bool FooterVisible() const { return FFooterVisible; }
  void SetFooterVisible(bool value);
  int FooterHeight() const { return FFooterHeight; }
  void SetFooterHeight(int value);
  TDBGridFooter* Footer() const;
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
  // Fits the height of the rows in view to the wrapped text of the memo
  // columns (at least RowHeight, at most the view's height); before a paint.
  void FitMemoRows();
  // Fits row and header heights and the shown columns' widths to the fonts
  // in use; when the view's font changes.
  void FitToFont();

private:
  void ApplyColors();
  TDBGridColumn* SearchColumn() const;
  // Shows the column at its width, or wider where its caption needs it.
  void ShowColumnWidth(const TDBGridColumn& column);

  friend class TDBGridModel;
  friend class TDBGridColumn;
  std::vector<TDBGridColumn*> FColumns;  // owned as components
  std::unique_ptr<TDBGridModel> FModel;
  const rtl::FormatSettings* FFormatSettings;
  TGridColors FColors;
  TGridStyle FStyle = gsModern;
  bool FParentColor = true;
  bool FHeaderSorting = true;
  int FUpdateCount = 0;
  bool FSyncing = false;  // the selection follows the dataset
  bool FFooterVisible = false;
  int FFooterHeight = 22;
  int FLeastRowHeight = 0;     // as set; the style's at first
  int FLeastHeaderHeight = 0;  // as set; 0: the header's own height
  bool FFittingColumn = false;  // a column is shown at its least width
  std::u16string FSearchText;
  uint32_t FSearchTick = 0;  // of the last key of the search
};

}  // namespace ui
