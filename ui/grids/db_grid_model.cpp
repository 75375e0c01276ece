/*
 * Feeds the table view from the dataset's single cursor. A request for a cell goes through Row to
 * the cache and, on a miss, to ReadWindow, which moves the cursor inside a TReadingScope and
 * stores rows by display row. Events come back through the data link, drop what they made stale,
 * recount the rows and let the grid select the current record again. FReading ties the two paths
 * together: while it is set, the event methods return at once, so the model's own moves neither
 * clear the cache nor shift the selection.
 */
#include "ui/grids/db_grid_model.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>
#include <utility>

#include "rtl/db/dataset/data_set.h"
#include "rtl/db/field/field.h"
#include "rtl/time/date_time_text.h"
#include "ui/base/qt_text.h"
#include "ui/grids/next_db_grid.h"
#include "ui/grids/sort_keys.h"

namespace ui {

namespace {

// Passes dataset events on to the model. A changed layout is handled like a newly opened dataset,
// because the cached values and the sort order may both rest on fields that are gone.
class TGridDataLink : public rtl::TDataLink {
public:
  explicit TGridDataLink(TDBGridModel& model) : FModel(model) {}
  ~TGridDataLink() override { SetDataSource(nullptr); }

protected:
  void ActiveChanged() override { FModel.ActiveChanged(); }
  void LayoutChanged() override { FModel.ActiveChanged(); }
  void DataSetChanged() override { FModel.DataChanged(); }
  void DataSetScrolled(int) override { FModel.Scrolled(); }
  void RecordChanged(rtl::TField*) override { FModel.RecordChanged(); }

private:
  TDBGridModel& FModel;
};

// Moves the dataset for reading with its controls disabled and puts it back
// on its record afterwards, also when reading raises. The moves are the
// grid's own and not the user's: the dataset's scroll handlers are set aside
// meanwhile, so that painting a window or sorting runs none of them.
class TReadingScope {
public:
  TReadingScope(rtl::TDataSet& dataSet, bool& reading)
      : FDataSet(dataSet), FReading(reading), FSaved(dataSet.GetBookmark()) {
    // The bookmark was taken in the initialiser list, before anything is switched off, so it names
    // the record the user was on.
    FBeforeScroll = std::exchange(FDataSet.BeforeScroll, nullptr);
    FAfterScroll = std::exchange(FDataSet.AfterScroll, nullptr);
    FReading = true;
    FDataSet.DisableControls();
  }
  // Undoes the constructor's steps with the way back first: that move still runs without scroll
  // handlers, and whatever EnableControls sets off still finds FReading set. An exception must not
  // leave a destructor, least of all while another one is unwinding, hence the catch around the
  // move.
  ~TReadingScope() {
    try {
      FDataSet.GotoBookmark(FSaved);
    } catch (...) {
      // The record went away while reading; the dataset stays where it is.
    }
    FDataSet.EnableControls();
    // The flag is cleared, not put back to an earlier value, so one scope must not be opened
    // inside another.
    FReading = false;
    FDataSet.BeforeScroll = std::move(FBeforeScroll);
    FDataSet.AfterScroll = std::move(FAfterScroll);
  }
  TReadingScope(const TReadingScope&) = delete;
  TReadingScope& operator=(const TReadingScope&) = delete;

private:
  rtl::TDataSet& FDataSet;
  bool& FReading;
  rtl::TBookmark FSaved;
  rtl::TDataSetNotifyEvent FBeforeScroll;
  rtl::TDataSetNotifyEvent FAfterScroll;
};

}  // namespace

TDBGridModel::TDBGridModel(TNextDBGrid6& grid) : FGrid(grid), FLink(std::make_unique<TGridDataLink>(*this)) {}

TDBGridModel::~TDBGridModel() = default;

rtl::TDataLink& TDBGridModel::Link() { return *FLink; }

int TDBGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FRowCount; }

int TDBGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FGrid.ColumnCount(); }

Qt::ItemFlags TDBGridModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

QVariant TDBGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= FGrid.ColumnCount()) return {};
  const TDBGridColumn& column = *FGrid.Columns(section);
  switch (role) {
    case Qt::DisplayRole: return ToQString(column.Header());
    case Qt::ForegroundRole: return column.Colors.HeaderFont.isValid() ? QVariant(column.Colors.HeaderFont) : QVariant();
    case Qt::BackgroundRole: return column.Colors.Header.isValid() ? QVariant(column.Colors.Header) : QVariant();
    default: return {};
  }
}

QVariant TDBGridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.column() >= FGrid.ColumnCount()) return {};
  const TDBGridColumn& column = *FGrid.Columns(index.column());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::CheckStateRole: {
      // Check box columns answer the check state alone and other columns the text alone. A date
      // column asked for its check state compares true with false and returns nothing, so no box
      // is drawn beside its text.
      if ((role == Qt::CheckStateRole) != (column.Kind() == ckCheckBox)) return {};
      // Painting asks through a const model; reading fills the cache.
      const CachedRow* row = const_cast<TDBGridModel*>(this)->Row(index.row());
      if (row == nullptr) return {};
      const QVariant& value = row->Values[std::size_t(index.column())];
      if (role == Qt::DisplayRole) return value;
      return value.toBool() ? Qt::Checked : Qt::Unchecked;
    }
    case Qt::TextAlignmentRole:
      // A row grows to the lines of its memo cells: every cell's text starts
      // at the top, so that the texts of a row stand on one line.
      return int(Qt::AlignTop | Qt::AlignLeft);
    case Qt::BackgroundRole: {
      const TGridColors& colors = FGrid.Colors();
      // A column's own colour wins over the stripes. Otherwise row 0 gets Background and row 1
      // AlternatingRows; these are display rows, so the stripes still alternate after a sort.
      QColor color = column.Colors.Cell.isValid() ? column.Colors.Cell
                     : index.row() % 2 == 1       ? colors.AlternatingRows
                                                  : colors.Background;
      const QItemSelectionModel* selection = FGrid.View()->selectionModel();
      // The colour goes by reference: a handler may replace it, and without one the choice above
      // stands.
      FGrid.FireCellColor(index.column(), index.row(), color,
                          selection != nullptr && selection->isRowSelected(index.row(), QModelIndex()));
      return color;
    }
    case Qt::ForegroundRole:
      return column.Colors.CellFont.isValid() ? QVariant(column.Colors.CellFont) : QVariant();
    default: return {};
  }
}

// Returns null for a row out of range or one that could not be read. The pointer leads into FCache
// and is good until that entry is erased, so use it before anything that may read another window
// or clear the cache.
const TDBGridModel::CachedRow* TDBGridModel::Row(int row) {
  if (row < 0 || row >= FRowCount) return nullptr;
  auto found = FCache.find(row);
  if (found == FCache.end()) {
    ReadWindow(row);
    found = FCache.find(row);
  }
  return found != FCache.end() ? &found->second : nullptr;
}

// The value a column shows for the dataset's current record.
QVariant TDBGridModel::ValueOf(const TDBGridColumn& column) {
  rtl::TField* field = FGrid.DataSet()->FindField(column.FieldName());
  if (field == nullptr) return {};
  // A null field counts as unchecked, and AsBoolean is not asked for it.
  if (column.Kind() == ckCheckBox) return !field->IsNull() && field->AsBoolean();
  if (field->IsNull()) return QString();
  if (column.Kind() == ckDate) return ToQString(rtl::DateToStr(field->AsDateTime(), FGrid.GetFormatSettings()));
  QString text = ToQString(field->AsString());
  // Memo texts come with line ends of either kind; the view breaks lines at
  // the line feed alone.
  if (column.Kind() == ckMemo) text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

// Stores the record the dataset stands on as display row `row`; the caller must have moved there
// first. Values gets one entry per column, which the lookups by column index rely on.
void TDBGridModel::ReadCurrent(int row) {
  ++FRecordsRead;
  CachedRow cached;
  cached.Bookmark = FGrid.DataSet()->GetBookmark();
  cached.Values.reserve(std::size_t(FGrid.ColumnCount()));
  for (int i = 0; i < FGrid.ColumnCount(); ++i) cached.Values.push_back(ValueOf(*FGrid.Columns(i)));
  FCache[row] = std::move(cached);
}

void TDBGridModel::ReadWindow(int row) {
  rtl::TDataSet* dataSet = FGrid.DataSet();
  // An edit in progress must not be posted by moving the cursor.
  if (dataSet == nullptr || FReading || dataSet->State() != rtl::dsBrowse) return;
  // With 20 page rows a window is 40 rows. Row 200 reads 200 to 239; if row 201 is cached already,
  // it reads 161 to 200 instead.
  const int window = 2 * FPageRows;
  // Scrolling upward reads the window that ends at the row.
  const int first = FCache.count(row + 1) != 0 ? std::max(0, row - window + 1) : row;
  const int last = std::min(FRowCount, first + window);
  // Past four windows, rows further than one window away are dropped. With 160 as the limit and a
  // window of 200 to 239, rows 160 to 279 stay.
  if (FCache.size() > std::size_t(4 * window)) {
    std::erase_if(FCache, [&](const auto& entry) { return entry.first < first - window || entry.first >= last + window; });
  }
  TReadingScope scope(*dataSet, FReading);
  if (Sorted()) {
    for (int r = first; r < last; ++r) {
      // Neighbours on screen are not neighbours in the dataset once sorted, so each row is reached
      // by its own bookmark.
      dataSet->GotoBookmark(FBookmarks.Bookmark(std::size_t(FOrder[std::size_t(r)])));
      ReadCurrent(r);
    }
    return;
  }
  // Record numbers start at 1 and rows at 0. If the dataset does not arrive at the number asked
  // for, the row is reached by counting from the first record.
  dataSet->SetRecNo(first + 1);
  if (dataSet->RecNo() != first + 1) {
    dataSet->First();
    dataSet->MoveBy(first);
  }
  // The cursor is on the first row already, so Next runs from the second on. At an early end the
  // remaining rows stay uncached and Row returns null for them.
  for (int r = first; r < last; ++r) {
    if (r > first) {
      dataSet->Next();
      if (dataSet->Eof()) break;
    }
    ReadCurrent(r);
  }
}

QString TDBGridModel::CellText(int column, int row) {
  const CachedRow* cached = Row(row);
  if (cached == nullptr || column < 0 || column >= FGrid.ColumnCount()) return {};
  const QVariant& value = cached->Values[std::size_t(column)];
  if (FGrid.Columns(column)->Kind() == ckCheckBox) return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
  return value.toString();
}

// Reads one column per record and leaves the cache alone, so a long search pushes out no rows in
// view. Returning from inside the loop is fine: the scope's destructor puts the dataset back.
int TDBGridModel::FindRow(int column, const std::function<bool(const QString&)>& matches) {
  rtl::TDataSet* dataSet = FGrid.DataSet();
  if (dataSet == nullptr || !dataSet->Active() || FReading || dataSet->State() != rtl::dsBrowse) return -1;
  const TDBGridColumn& shown = *FGrid.Columns(column);
  TReadingScope scope(*dataSet, FReading);
  if (Sorted()) {
    for (int r = 0; r < FRowCount; ++r) {
      dataSet->GotoBookmark(FBookmarks.Bookmark(std::size_t(FOrder[std::size_t(r)])));
      if (matches(ValueOf(shown).toString())) return r;
    }
    return -1;
  }
  int r = 0;
  for (dataSet->First(); !dataSet->Eof() && r < FRowCount; dataSet->Next(), ++r) {
    if (matches(ValueOf(shown).toString())) return r;
  }
  return -1;
}

int TDBGridModel::CurrentRow() {
  rtl::TDataSet* dataSet = FGrid.DataSet();
  if (dataSet == nullptr || !dataSet->Active() || dataSet->IsEmpty()) return -1;
  if (Sorted()) {
    const int record = FBookmarks.Find(dataSet->GetBookmark(), dataSet->RecNo() - 1);
    return record >= 0 ? FRowOfRecord[std::size_t(record)] : -1;
  }
  // With 10 rows, record number 10 is row 9, while 0 or 11 gives -1.
  const int recNo = dataSet->RecNo();
  return recNo >= 1 && recNo <= FRowCount ? recNo - 1 : -1;
}

void TDBGridModel::GotoRow(int row) {
  const CachedRow* cached = Row(row);
  if (cached == nullptr) return;
  // A copy, so that the move does not depend on the cache entry staying in place.
  const rtl::TBookmark bookmark = cached->Bookmark;
  // Keeps the link from answering this move by setting the selection again. No TReadingScope here:
  // the dataset's scroll handlers do run, and it stays on the new record.
  FReading = true;
  try {
    FGrid.DataSet()->GotoBookmark(bookmark);
  } catch (...) {
    // Left set, the flag would make the model ignore every later event.
    FReading = false;
    throw;
  }
  FReading = false;
}

void TDBGridModel::Sort(int column, bool descending) {
  rtl::TDataSet* dataSet = FGrid.DataSet();
  if (dataSet == nullptr || !dataSet->Active() || dataSet->State() != rtl::dsBrowse) return;
  TSortKeys keys;
  TRecordBookmarks bookmarks;
  keys.Reserve(std::size_t(FRowCount));
  bookmarks.Reserve(std::size_t(FRowCount), std::size_t(dataSet->BookmarkSize()));
  {
    // The inner block ends the scope before the layout signals, since a view that asks for rows
    // while FReading is set gets none. Keys and bookmarks are added in step, so index i means the
    // same record in both. If reading raises, the old order is still whole.
    TReadingScope scope(*dataSet, FReading);
    rtl::TField* field = dataSet->FindField(FGrid.Columns(column)->FieldName());
    for (dataSet->First(); !dataSet->Eof(); dataSet->Next()) {
      keys.Add(field);
      bookmarks.Add(dataSet->GetBookmark());
    }
  }
  emit layoutAboutToBeChanged();
  FOrder = keys.StablePermutation(descending);
  FBookmarks = std::move(bookmarks);
  FRowOfRecord.assign(FOrder.size(), 0);
  // Inverts the order: with FOrder 2, 0, 1 the top row shows record 2, and FRowOfRecord becomes 1,
  // 2, 0.
  for (std::size_t r = 0; r < FOrder.size(); ++r) FRowOfRecord[std::size_t(FOrder[r])] = int(r);
  // The cache is keyed by display row, and those now stand for other records.
  FCache.clear();
  emit layoutChanged();
}

void TDBGridModel::ColumnsChanged() {
  FCache.clear();
  const int columns = FGrid.ColumnCount();
  const int shown = FGrid.View()->horizontalHeader() != nullptr ? FGrid.View()->horizontalHeader()->count() : 0;
  // columnCount already gives the grid's new number, so the header's section count tells what the
  // view knows: 3 sections and 4 columns announce column 3.
  if (columns > shown) {
    beginInsertColumns(QModelIndex(), shown, columns - 1);
    endInsertColumns();
  }
  emit headerDataChanged(Qt::Horizontal, 0, std::max(0, columns - 1));
  if (FRowCount > 0 && columns > 0) emit dataChanged(index(0, 0), index(FRowCount - 1, columns - 1));
}

void TDBGridModel::ClearCache() {
  FCache.clear();
  if (FRowCount > 0 && FGrid.ColumnCount() > 0) {
    emit dataChanged(index(0, 0), index(FRowCount - 1, FGrid.ColumnCount() - 1));
  }
}

// Row insertions and removals rather than a reset: a reset would also reset
// the header's column order and hidden columns.
void TDBGridModel::Recount() {
  rtl::TDataSet* dataSet = FGrid.DataSet();
  const int count = dataSet != nullptr && dataSet->Active() ? std::max(0, dataSet->RecordCount()) : 0;
  if (count > FRowCount) {
    // Rows are added or removed at the end, whichever record came or went; the callers clear the
    // cache to correct the contents. Going from 10 to 12 inserts rows 10 and 11.
    beginInsertRows(QModelIndex(), FRowCount, count - 1);
    FRowCount = count;
    endInsertRows();
  } else if (count < FRowCount) {
    beginRemoveRows(QModelIndex(), count, FRowCount - 1);
    FRowCount = count;
    endRemoveRows();
  }
}

void TDBGridModel::ActiveChanged() {
  if (FReading) return;
  // A new result comes in the query's order.
  if (Sorted()) {
    emit layoutAboutToBeChanged();
    // Must happen before Recount: with more rows than FOrder has entries, reading a sorted row
    // would run past its end.
    FOrder.clear();
    FRowOfRecord.clear();
    FBookmarks.Clear();
    emit layoutChanged();
  }
  FCache.clear();
  Recount();
  ClearCache();
  FGrid.SyncSelectionToDataSet();
}

void TDBGridModel::DataChanged() {
  if (FReading) return;
  const int before = FRowCount;
  FCache.clear();
  Recount();
  if (Sorted() && FRowCount != before) {
    const TDBGridColumn* sorted = FGrid.SortedColumn();
    // Cleared first because Sort returns early unless the dataset is browsing; the rows then
    // follow the dataset's order, not a map of the wrong length.
    FOrder.clear();
    if (sorted != nullptr) Sort(sorted->Index(), sorted->SortKind() == skDescending);
  }
  ClearCache();
  FGrid.SyncSelectionToDataSet();
}

// While a record is edited the others cannot be read (moving would post
// it), so the cache stays and only the edited row is read again, in place.
void TDBGridModel::RecordChanged() {
  if (FReading) return;
  rtl::TDataSet* dataSet = FGrid.DataSet();
  const int row = dataSet != nullptr && dataSet->State() == rtl::dsEdit ? CurrentRow() : -1;
  // An inserted record, or a row not cached, takes the full path. Otherwise the cursor already
  // stands on the edited record, so ReadCurrent needs no move.
  if (row < 0 || FCache.count(row) == 0) {
    DataChanged();
    return;
  }
  ReadCurrent(row);
  emit dataChanged(index(row, 0), index(row, FGrid.ColumnCount() - 1));
}

void TDBGridModel::Scrolled() {
  if (FReading) return;
  // A move changes no data, so the cache stays.
  FGrid.SyncSelectionToDataSet();
}

}  // namespace ui
