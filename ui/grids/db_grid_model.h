// The model behind TNextDBGrid6. It follows the grid's data source through
// a TDataLink and reads the dataset lazily: rows asked for and not cached
// are read as one window around them (about two pages), the dataset put
// back on its record afterwards with its controls disabled, and the link
// deaf to the moves that reading makes. Cached rows stay until a data event
// changes the data. A local sort keeps one key and one bookmark per record
// and maps display rows to records through a stable permutation.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "rtl/db/dataset/data_link.h"
#include "ui/grids/db_grid_column.h"
#include "ui/grids/sort_keys.h"

namespace ui {

class TNextDBGrid6;

class TDBGridModel : public QAbstractTableModel {
public:
  explicit TDBGridModel(TNextDBGrid6& grid);
  ~TDBGridModel() override;

  rtl::TDataLink& Link();
  // Rows read per window are twice this.
  void SetPageRows(int rows) { FPageRows = rows < 1 ? 1 : rows; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // The display row of the dataset's current record; -1 when none.
  int CurrentRow();
  // Puts the dataset on the record shown in `row`.
  void GotoRow(int row);
  QString CellText(int column, int row);
  // Whether the row can be shown now (read, or readable: not while the
  // dataset is edited).
  bool RowAvailable(int row) { return Row(row) != nullptr; }
  // The first display row whose text in `column` satisfies `matches`; -1
  // when none. Walks the rows in display order from the top.
  int FindRow(int column, const std::function<bool(const QString&)>& matches);
  // Reads one key per record and reorders the display rows.
  void Sort(int column, bool descending);
  bool Sorted() const { return !FOrder.empty(); }
  // The records read from the dataset for display so far.
  int64_t RecordsRead() const { return FRecordsRead; }
  // Columns were added or changed.
  void ColumnsChanged();

  // Data events, from the link.
  void ActiveChanged();
  void DataChanged();
  // A field of the current record changed.
  void RecordChanged();
  void Scrolled();

private:
  struct CachedRow {
    rtl::TBookmark Bookmark;
    std::vector<QVariant> Values;  // by column index
  };

  const CachedRow* Row(int row);
  QVariant ValueOf(const TDBGridColumn& column);
  void ReadWindow(int row);
  void ReadCurrent(int row);
  void ClearCache();
  void Recount();

  TNextDBGrid6& FGrid;
  std::unique_ptr<rtl::TDataLink> FLink;
  int FRowCount = 0;
  int FPageRows = 20;
  int64_t FRecordsRead = 0;
  bool FReading = false;  // the model itself moves the dataset
  std::unordered_map<int, CachedRow> FCache;
  // When sorted: display row -> record index, record index -> display row,
  // and the records' bookmarks.
  std::vector<int> FOrder;
  std::vector<int> FRowOfRecord;
  TRecordBookmarks FBookmarks;
};

}  // namespace ui
