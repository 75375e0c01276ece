// TADLTableData: the one search over a table (FindRecord) and the cursor
// operations on it (Locate, FindKey). A search gathers its conditions,
// folds them (scan_conditions.h) and runs one of four scans: the cursor's
// order without an index scan, or an index scan whose records come in the
// cursor's index order, in storage order, or in another index's order.
#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/index_defs.h"
#include "engine/expr/expression/expression.h"
#include "engine/expr/expression/scan_conditions.h"
#include "engine/table/data/record_bitmap.h"
#include "engine/table/data/record_buffer_cache.h"
#include "engine/table/data/scan_conditions.h"
#include "engine/table/data/table_data.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index.h"
#include "engine/table/manager/index_manager.h"
#include "engine/table/manager/record_manager.h"
#include "rtl/base/assert.h"
#include "rtl/base/scope_guard.h"

namespace adl {

namespace {

// The search's key condition, search expression, the cursor's filters and
// its range, in that order.
void BuildScanConditions(TADLCursor& cursor, TADLScanSearchConditionArray& conditions,
                         const TADLScanSearchCondition* keyCondition, TADLExpression* searchExpression) {
  if (keyCondition != nullptr) conditions.AddCondition(*keyCondition);
  if (searchExpression != nullptr) conditions.AddExpression(searchExpression);
  for (TADLExpressionBase* filter : {cursor.FilterExpression(), cursor.SQLFilterExpression()})
    if (filter != nullptr) conditions.AddExpression(static_cast<TADLExpression*>(filter));
  if (!cursor.IsRangeApplied()) return;
  TADLScanSearchCondition limit;
  limit.IndexID = cursor.IndexID();
  if (cursor.RangeStartBuffer() != nullptr) {
    limit.Condition = cursor.RangeStartExclusive() ? scGreater : scGreaterEqual;
    limit.KeyRecordBuffer = cursor.RangeStartBuffer();
    limit.KeyFieldCount = cursor.RangeStartKeyFieldCount();
    conditions.AddCondition(limit);
  }
  if (cursor.RangeEndBuffer() != nullptr) {
    limit.Condition = cursor.RangeEndExclusive() ? scLower : scLowerEqual;
    limit.KeyRecordBuffer = cursor.RangeEndBuffer();
    limit.KeyFieldCount = cursor.RangeEndKeyFieldCount();
    conditions.AddCondition(limit);
  }
}

// The NULL-key bounds of a search's key conditions that skip NULL keys.
// NULL keys sort first in an index (last in a descending one), so a range
// open on that side would reach them: each such index gets the bound "key
// is not NULL" (first column only). An equality with a key that is not NULL
// reaches none and needs no bound. The bounds share one key buffer whose
// fields are all NULL, made for the first bound and held for the scan's
// time.
class TNullKeyBounds {
public:
  explicit TNullKeyBounds(TADLCursor& cursor) : FCursor(cursor) {}
  ~TNullKeyBounds() {
    if (FNullKey != nullptr) FCursor.FreeRecordBuffer(FNullKey);
  }
  TNullKeyBounds(const TNullKeyBounds&) = delete;
  TNullKeyBounds& operator=(const TNullKeyBounds&) = delete;

  // Appends the bounds; false when some condition's own key value is NULL,
  // which no record meets.
  bool Add(TADLTableData& table, TADLScanSearchConditionArray& conditions) {
    std::vector<int32_t> bounded;
    for (int32_t i = 0, count = conditions.Count; i < count; ++i) {
      const TADLScanSearchCondition& condition = *conditions.Items[static_cast<std::size_t>(i)];
      if (!condition.SkipsNullKeys || !IsKeyCondition(condition)) continue;
      const TADLIndexDef* def = table.IndexManager()->IndexDefs().GetDefByObjectId(condition.IndexID);
      if (def == nullptr || def->ColumnCount() == 0) continue;
      if (table.IndexManager()->OpenIndex(condition.IndexID).IsFirstKeyColumnNull(condition.KeyRecordBuffer))
        return false;
      if (condition.Condition == scEqual ||
          std::find(bounded.begin(), bounded.end(), condition.IndexID) != bounded.end())
        continue;
      bounded.push_back(condition.IndexID);
      TADLScanSearchCondition bound;
      bound.Condition = def->GetIndexColumn(0).Descending() ? scLower : scGreater;
      bound.KeyRecordBuffer = NullKey();
      bound.KeyFieldCount = 1;
      bound.IndexID = condition.IndexID;
      conditions.AddCondition(bound);
    }
    return true;
  }

private:
  uint8_t* NullKey() {
    if (FNullKey == nullptr) {
      FNullKey = FCursor.AllocateRecordBuffer();
      FCursor.InternalInitKeyBuffer(FNullKey);
    }
    return FNullKey;
  }

  TADLCursor& FCursor;
  uint8_t* FNullKey = nullptr;
};

// One scan of a search: its conditions, the chosen bounds and a scratch
// record buffer from the table's cache, which the conditions' expressions
// are bound to and every record is read into. The buffer is taken at its
// first use: an index scan with nothing to test reads no record.
class TRecordScan {
public:
  struct TRequest {
    bool Restart;
    bool GoForward;
    TADLRecordBitmap* RecordBitmap;
    bool StopAtFirstFoundRecord;
    // Where the record found goes, read whole (nullptr: not wanted): a key
    // search whose caller reads the record next. A test through a filter
    // still reads only the columns it checks: most records a lookup meets
    // there fail it, and only the one found is read whole.
    TADLFoundRecord* FoundRecord = nullptr;
  };

  TRecordScan(TADLTableData& table, TADLCursor& cursor, const TADLScanSearchConditionArray& conditions,
              TADLScanBounds bounds, const TRequest& request)
      : FTable(table),
        FCursor(cursor),
        FConditions(conditions),
        FBounds(bounds),
        FRequest(request),
        FSessionID(TADLTableData::CursorSessionID(cursor)),
        FStartRecordID(cursor.CurrentRecordID) {
    ADL_ASSERT(table.RecordBufferCache() != nullptr);
    FReadsSomeFields = ReadsSomeFields();
  }
  ~TRecordScan() {
    if (FRecord != nullptr) FTable.RecordBufferCache()->FreeBuffer(FRecord);
  }
  TRecordScan(const TRecordScan&) = delete;
  TRecordScan& operator=(const TRecordScan&) = delete;

  // Whether a record was found, its id in resultRecordID.
  bool Run(TADLRecordID* resultRecordID) {
    // A scan that may read many records (a bitmap's fill, a scan without an
    // index) runs under the table lock and changes no page: the pages met
    // last stay held for its reads (the page map, the index leaf, the row
    // page). So does a search that reads the record it finds whole: its
    // values mostly share a value page, then taken from the cache once.
    // A record filter is the dataset's own code, which might change the
    // table, so its scans read every page afresh.
    const bool many = FRequest.RecordBitmap != nullptr || FBounds.StartNo == -1;
    const bool readsFound = FRequest.FoundRecord != nullptr && !FTable.InMemory();
    if ((!many && !readsFound) || FCursor.FilterRecord || FTable.InReadBatch()) return RunScan(resultRecordID);
    FTable.BeginReadBatch();
    return rtl::Finally([&] { return RunScan(resultRecordID); }, [&] { FTable.EndReadBatch(); });
  }

private:
  bool RunScan(TADLRecordID* resultRecordID) {
    TADLRecordID found;
    bool result;
    if (FBounds.StartNo == -1) {
      result = FullScan(found);
    } else {
      if (FBounds.StartNo >= FConditions.Count)
        throw EADLException(10382, msg::SInvalidConditionNumber, {FBounds.StartNo, FConditions.Count});
      if (!FCursor.IsIndexApplied())
        result = PhysicalOrderScan(found);
      else if (FCursor.IndexID() == Condition(FBounds.StartNo).IndexID)
        result = IndexOrderScan(found);
      else
        result = OtherIndexScan(found);
    }
    if (result && resultRecordID != nullptr) *resultRecordID = found;
    if (result && FRequest.FoundRecord != nullptr) {
      // The scan's last whole read (a test's without checked columns to
      // name) may already be of the record found.
      TADLFoundRecord& record = *FRequest.FoundRecord;
      record.Read = FWholeRecordID == found || TryReadWhole(found);
      if (record.Read)
        std::memcpy(record.Buffer, Record(), static_cast<std::size_t>(FTable.RecordBufferCache()->BufferSize()));
    }
    return result;
  }

  const TADLScanSearchCondition& Condition(int32_t i) const { return *FConditions.Items[static_cast<std::size_t>(i)]; }

  uint8_t* Record() {
    if (FRecord == nullptr) {
      FRecord = FTable.RecordBufferCache()->GetBuffer();
      for (int32_t i = 0; i < FConditions.Count; ++i)
        if (TADLExpression* expression = Condition(i).Expression) expression->AssignCursorBuffer(FRecord);
    }
    return FRecord;
  }

  // Whether only the conditions' expressions look at the scratch record, and
  // which columns they read (FFieldsRead): a full scan then need not read
  // the values of the other columns.
  bool ReadsSomeFields() {
    if (FCursor.FilterRecord) return false;
    for (int32_t i = 0; i < FConditions.Count; ++i) {
      const TADLExpression* expression = Condition(i).Expression;
      if (expression == nullptr || !expression->MarkFieldsRead(&FCursor, FFieldsRead)) return false;
    }
    return true;
  }
  // A step in index order finds its place from the key of the record read
  // before: the index's columns are read too. False when they cannot be
  // named, so that the whole record is read.
  bool MarkIndexColumnsRead(int32_t indexID) {
    if (indexID == -1) return true;
    const TADLIndexDef* def = FTable.IndexManager()->IndexDefs().GetDefByObjectId(indexID);
    const TADLBaseFieldManager* fields = FTable.FieldManager();
    if (def == nullptr || fields == nullptr) return false;
    for (int32_t i = 0; i < def->ColumnCount(); ++i) {
      const TADLIndexColumn& column = def->GetIndexColumn(i);
      const int32_t fieldNo = fields->FieldDefs().GetDefNumberByName(column.FieldName(), column.NameCRC());
      if (fieldNo < 0) return false;
      const auto index = static_cast<std::size_t>(fieldNo);
      if (FFieldsRead.size() <= index) FFieldsRead.resize(index + 1, false);
      FFieldsRead[index] = true;
    }
    return true;
  }
  bool IsBound(int32_t i) const { return i == FBounds.StartNo || i == FBounds.EndNo; }
  TADLIndex& Index(int32_t indexID) { return FTable.IndexManager()->OpenIndex(indexID); }
  const TADLScanSearchCondition* EndCondition() const {
    return FBounds.EndNo == -1 ? nullptr : &Condition(FBounds.EndNo);
  }

  // The record recordID names, into the scratch buffer.
  // fieldsRead: only the values of these columns (nullptr: all).
  bool ReadRecord(const TADLRecordID& recordID, const std::vector<bool>* fieldsRead = nullptr) {
    TADLNavigationInfo info;
    info.RecordID = recordID;
    info.RecordBuffer = Record();
    info.FieldsRead = fieldsRead;
    FWholeRecordID.reset();
    FTable.GetRecordByNavigationInfo(FSessionID, info);
    const bool read = info.GetRecordResult == grrOK && info.RecordID == recordID;
    if (read && fieldsRead == nullptr) FWholeRecordID = recordID;
    return read;
  }

  bool IsKeyConditionSatisfied(const TADLScanSearchCondition& condition) {
    // An IS NULL's key is NULL in its one column, which only a NULL equals:
    // the record's own flag answers it without making two keys to compare.
    if (condition.Condition == scEqual && condition.KeyFieldCount == 1) {
      TADLIndex& index = Index(condition.IndexID);
      if (index.IsFirstKeyColumnNull(condition.KeyRecordBuffer)) return index.IsFirstKeyColumnNull(Record());
    }
    const int32_t c =
        FTable.CompareRecordBuffersByIndex(condition.IndexID, Record(), condition.KeyRecordBuffer, condition.KeyFieldCount);
    switch (condition.Condition) {
      case scEqual: return c == 0;
      case scLower: return c < 0;
      case scGreater: return c > 0;
      case scLowerEqual: return c <= 0;
      case scGreaterEqual: return c >= 0;
      default: return false;
    }
  }

  // The scratch record against every condition but the bounds, then the
  // cursor's record filter, after which the dataset's cursor has its own
  // current record buffer again.
  bool IsRecordMatchingConditions() {
    for (int32_t i = 0; i < FConditions.Count; ++i) {
      if (IsBound(i)) continue;
      const TADLScanSearchCondition& condition = Condition(i);
      if (TADLExpression* expression = condition.Expression) {
        if (!expression->IsEmpty() && !expression->GetResult()) return false;
      } else if (!IsKeyConditionSatisfied(condition)) {
        return false;
      }
    }
    if (!FCursor.FilterRecord) return true;
    if (FCursor.Dataset == nullptr) throw EADLException(11635, msg::SNilPointer);
    TADLCursor* const handle = FCursor.Dataset->Handle();
    if (handle == nullptr) throw EADLException(11636, msg::SNilPointer);
    uint8_t* const current = handle->CurrentRecordBuffer();
    return rtl::Finally([&] { return FCursor.FilterRecord(Record(), FCursor.Dataset); },
                        [&] { handle->SetCurrentRecordBuffer(current); });
  }

  // Whether IsRecordMatchingConditions can be asked of rows as stored
  // (defs) through IsStoredRowMatchingConditions: each condition to test is an
  // expression over the scanned cursor's own columns whose compiled program
  // reads such rows, and no record filter runs.
  bool JudgesStoredRowsOf(const TADLFieldDefs& defs) {
    if (!FReadsSomeFields) return false;
    for (int32_t i = 0; i < FConditions.Count; ++i) {
      if (IsBound(i)) continue;
      TADLExpression* expression = Condition(i).Expression;
      if (expression == nullptr || (!expression->IsEmpty() && !expression->ReadsStoredRowsOf(defs, Record())))
        return false;
    }
    return true;
  }
  bool IsStoredRowMatchingConditions(const uint8_t* row) {
    for (int32_t i = 0; i < FConditions.Count; ++i) {
      if (IsBound(i)) continue;
      TADLExpression* expression = Condition(i).Expression;
      if (!expression->IsEmpty() && !expression->GetResultOnStoredRow(row)) return false;
    }
    return true;
  }

  bool NeedsRecordCheck() const {
    if (FCursor.FilterRecord) return true;
    for (int32_t i = 0; i < FConditions.Count; ++i) {
      if (IsBound(i)) continue;
      const TADLScanSearchCondition& condition = Condition(i);
      if (condition.Expression == nullptr || !condition.Expression->IsEmpty()) return true;
    }
    return false;
  }

  // An equality on every column of a unique index: the first record the
  // index returns is the only one, and the scan need not look further.
  bool IsSingleRecordScan() {
    if (FBounds.EndNo != -1) return false;
    const TADLScanSearchCondition& start = Condition(FBounds.StartNo);
    const TADLIndexDef* def = FTable.IndexManager()->IndexDefs().GetDefByObjectId(start.IndexID);
    return start.Condition == scEqual && def != nullptr && (def->Unique() || def->Primary()) &&
           start.KeyFieldCount >= def->ColumnCount();
  }

  // The columns an index scan reads of a record it returned: those its
  // conditions test and the keys of every index it steps along or compares
  // by; nullptr when the whole record is read. A key lookup through a
  // filter then reads the row's other values only once it passes. The
  // bounds are the index's to keep: their columns are not read.
  const std::vector<bool>* CheckedFields() {
    if (!FCheckedFieldsKnown) {
      FCheckedFieldsKnown = true;
      FChecksSomeFields = !FCursor.FilterRecord && MarkIndexColumnsRead(FCursor.IndexID());
      // A key condition compares its index's columns; an expression reads
      // its own.
      for (int32_t i = 0; FChecksSomeFields && i < FConditions.Count; ++i) {
        if (IsBound(i)) continue;
        const TADLScanSearchCondition& condition = Condition(i);
        FChecksSomeFields = MarkIndexColumnsRead(condition.IndexID) &&
                            (condition.Expression != nullptr
                                 ? condition.Expression->MarkFieldsRead(&FCursor, FFieldsRead)
                                 : condition.IndexID != -1);
      }
    }
    return FChecksSomeFields ? &FFieldsRead : nullptr;
  }

  // A record an index scan returned passes: read and tested when anything
  // beyond the bounds must hold.
  bool Accepts(const TADLRecordID& recordID, bool mustRead) {
    const bool check = NeedsRecordCheck();
    if (!check && !mustRead) return true;
    return ReadRecord(recordID, CheckedFields()) && (!check || IsRecordMatchingConditions());
  }
  // A whole read that leaves any failure to a later read of the caller's.
  bool TryReadWhole(const TADLRecordID& recordID) {
    try {
      return ReadRecord(recordID);
    } catch (const rtl::Exception&) {
      return false;
    }
  }

  bool FullScan(TADLRecordID& found) {
    TADLRecordBitmap* bitmap = FRequest.RecordBitmap;
    if (bitmap != nullptr && FConditions.Count == 0 && !FCursor.FilterRecord) {
      // Nothing restricts the view: every record asked about is visible.
      if (!FTable.InMemory() && !FTable.Temporary()) bitmap->SetDistinct(true);
      return false;
    }
    TADLNavigationInfo info;
    info.IndexID = FCursor.IndexID();
    info.RecordBuffer = Record();
    info.GetRecordMode = FRequest.GoForward ? grmNext : grmPrior;
    if (FReadsSomeFields && MarkIndexColumnsRead(info.IndexID)) info.FieldsRead = &FFieldsRead;
    if (bitmap != nullptr && FRequest.Restart && FRequest.GoForward && info.IndexID == -1 && !FCursor.FilterRecord &&
        ReadAllRecordsInto(*bitmap, info.FieldsRead))
      return false;
    if (FRequest.Restart) {
      info.FirstPosition = FRequest.GoForward;
      info.LastPosition = !FRequest.GoForward;
    } else {
      info.RecordID = FStartRecordID;
    }
    // A bitmap's fill in storage order reads every record: with a record
    // filter they are read ahead of it, where finding pages costs (not in
    // a memory table).
    std::optional<TRowsAhead> ahead;
    if (bitmap != nullptr && FCursor.FilterRecord && info.IndexID == -1 && !FTable.InMemory() && !FTable.Repair() &&
        !FTable.InReadBatch())
      ahead.emplace();
    for (;;) {
      if (ahead) {
        if (!NextRowAhead(*ahead, info)) return false;
      } else {
        FTable.GetRecordByNavigationInfo(FSessionID, info);
        if (info.GetRecordResult != grrOK) return false;
      }
      if (!IsRecordMatchingConditions()) continue;
      if (bitmap == nullptr) {
        found = info.RecordID;
        return true;
      }
      bitmap->ShowRecord(info.RecordID);
    }
  }

  // The records a bitmap's fill with a record filter has read ahead of the
  // filter. The filter is the dataset's own code, which might change the
  // table, so it runs with no page held; the rows between its calls are
  // read a batch at a time under one read batch, each page found once for
  // all of its rows there. They are served while the table's change count
  // stays as it was after their read: the filter sees each record as a
  // read at its turn would give it. A change drops the rest, and the scan
  // reads on from the record served last; a read that failed raises in its
  // turn.
  struct TRowsAhead {
    static constexpr int32_t MaxRecords = 64;
    static constexpr int32_t MaxBytes = 64 * 1024;

    std::vector<uint8_t> Records;
    std::vector<TADLRecordID> RecordIDs;
    int32_t Count = 0;
    int32_t Served = 0;
    uint64_t ChangeCount = 0;
    // What the read after the last record kept gave: grrOK when the batch
    // was full, else the end met or the error raised.
    TADLGetRecordResult End = grrOK;
    std::exception_ptr Failure;
  };

  bool NextRowAhead(TRowsAhead& rows, TADLNavigationInfo& info) {
    if (FTable.ChangeCount() != rows.ChangeCount) {
      rows.Count = rows.Served;
      rows.End = grrOK;
      rows.Failure = nullptr;
    }
    if (rows.Served == rows.Count) {
      if (rows.Failure) std::rethrow_exception(rows.Failure);
      if (rows.End != grrOK) {
        info.GetRecordResult = rows.End;
        return false;
      }
      ReadRowsAhead(rows, info);
      if (rows.Count == 0) return NextRowAhead(rows, info);
    }
    const int32_t size = FTable.RecordBufferCache()->BufferSize();
    const int32_t i = rows.Served++;
    std::copy_n(rows.Records.begin() + static_cast<std::ptrdiff_t>(i) * size, size, Record());
    info.RecordID = rows.RecordIDs[static_cast<std::size_t>(i)];
    info.GetRecordResult = grrOK;
    return true;
  }

  void ReadRowsAhead(TRowsAhead& rows, TADLNavigationInfo& info) {
    const int32_t size = FTable.RecordBufferCache()->BufferSize();
    const int32_t capacity = std::clamp(TRowsAhead::MaxBytes / std::max(size, 1), 1, TRowsAhead::MaxRecords);
    rows.Records.resize(static_cast<std::size_t>(capacity) * static_cast<std::size_t>(size));
    rows.RecordIDs.resize(static_cast<std::size_t>(capacity));
    // Read on from the record served last (the table changed since, or the
    // batch was served whole).
    if (rows.Served > 0) {
      info.RecordID = rows.RecordIDs[static_cast<std::size_t>(rows.Served) - 1];
      info.FirstPosition = info.LastPosition = false;
    }
    rows.Count = rows.Served = 0;
    rows.End = grrOK;
    rows.Failure = nullptr;
    FTable.BeginReadBatch();
    rtl::Finally(
        [&] {
          try {
            for (; rows.Count < capacity; ++rows.Count) {
              info.RecordBuffer = rows.Records.data() + static_cast<std::ptrdiff_t>(rows.Count) * size;
              FTable.GetRecordByNavigationInfo(FSessionID, info);
              if (info.GetRecordResult != grrOK) {
                rows.End = info.GetRecordResult;
                break;
              }
              rows.RecordIDs[static_cast<std::size_t>(rows.Count)] = info.RecordID;
            }
          } catch (const rtl::Exception&) {
            rows.Failure = std::current_exception();
            rows.End = grrError;
          }
        },
        [&] {
          FTable.EndReadBatch();
          info.RecordBuffer = Record();
        });
    rows.ChangeCount = FTable.ChangeCount();
  }

  // A bitmap's fill in storage order through the store's own pass, where it
  // has one: each match shown as it is read.
  bool ReadAllRecordsInto(TADLRecordBitmap& bitmap, const std::vector<bool>* fieldsRead) {
    struct TShowMatches final : TADLBaseRecordManager::TRecordVisitor {
      TShowMatches(TRecordScan& scan, TADLRecordBitmap& bitmap) : Scan(scan), Bitmap(bitmap) {}
      void Visit(const TADLRecordID& recordID) override {
        if (Scan.IsRecordMatchingConditions()) Bitmap.ShowRecord(recordID);
      }
      bool VisitStoredRow(const TADLRecordID& recordID, const TADLFieldDefs& defs, const uint8_t* row) override {
        if (!Scan.JudgesStoredRowsOf(defs)) return false;
        if (Scan.IsStoredRowMatchingConditions(row)) Bitmap.ShowRecord(recordID);
        return true;
      }
      TRecordScan& Scan;
      TADLRecordBitmap& Bitmap;
    } show(*this, bitmap);
    TADLBaseRecordManager* records = FTable.RecordManager();
    if (records == nullptr || FTable.Repair()) return false;
    records->SetRepair(false);
    return records->ReadAllRecords(FSessionID, Record(), fieldsRead, show);
  }

  bool IndexOrderScan(TADLRecordID& found) {
    TADLIndex& index = Index(Condition(FBounds.StartNo).IndexID);
    std::unique_ptr<TADLIndexSearchInfo> search = index.CreateSearchInfo();
    TADLRecordID recordID = FStartRecordID;
    // Going on from the start record needs its key. The index reads the
    // scratch record only then: a scan from the first entry may not have
    // taken one yet.
    if (!FRequest.Restart && !ReadRecord(recordID)) return false;
    const bool single = IsSingleRecordScan();
    bool first = true;
    for (;;) {
      const bool more = index.FindRecord(FSessionID, first && FRequest.Restart, FRequest.GoForward,
                                         Condition(FBounds.StartNo), EndCondition(), FRecord, recordID, search.get());
      first = false;
      if (!more) return false;
      if (!Accepts(recordID, false)) {
        if (single) return false;
        continue;
      }
      if (FRequest.RecordBitmap == nullptr) {
        found = recordID;
        return true;
      }
      FRequest.RecordBitmap->ShowRecord(recordID);
      if (single) return false;
    }
  }

  // The cursor reads in storage order: the range is scanned whole and the
  // match nearest the start in storage order wins.
  bool PhysicalOrderScan(TADLRecordID& found) {
    TADLIndex& index = Index(Condition(FBounds.StartNo).IndexID);
    std::unique_ptr<TADLIndexSearchInfo> search = index.CreateSearchInfo();
    TADLRecordBitmap* bitmap = FRequest.StopAtFirstFoundRecord ? nullptr : FRequest.RecordBitmap;
    const int32_t direction = FRequest.GoForward ? 1 : -1;
    bool kept = false;
    TADLRecordID recordID;
    const bool single = IsSingleRecordScan();
    bool first = true;
    while (index.FindRecord(FSessionID, first, FRequest.GoForward, Condition(FBounds.StartNo), EndCondition(), FRecord,
                            recordID, search.get())) {
      first = false;
      if (!Accepts(recordID, false)) {
        if (single) break;
        continue;
      }
      if (FRequest.StopAtFirstFoundRecord) {
        found = recordID;
        return true;
      }
      if (bitmap != nullptr) {
        bitmap->ShowRecord(recordID);
        continue;
      }
      const bool afterStart = FRequest.Restart || FTable.CompareRecordID(recordID, FStartRecordID) * direction > 0;
      if (afterStart && (!kept || FTable.CompareRecordID(recordID, found) * direction < 0)) {
        found = recordID;
        kept = true;
      }
      if (single) break;
    }
    if (bitmap == nullptr) return kept;
    if (!FCursor.Flags().RandomOrder) bitmap->SortVisibleRecords();
    return false;
  }

  // The cursor reads along index X while index Y serves the range: every
  // match is placed by its position in X.
  bool OtherIndexScan(TADLRecordID& found) {
    const int32_t orderID = FCursor.IndexID();
    TADLIndex& order = Index(orderID);
    TADLIndex& index = Index(Condition(FBounds.StartNo).IndexID);
    std::unique_ptr<TADLIndexPosition> startPosition = order.CreateIndexPosition();
    if (!FRequest.Restart) {
      TADLNavigationInfo info;
      info.IndexID = orderID;
      info.RecordID = FStartRecordID;
      info.RecordBuffer = Record();
      FTable.GetRecordByNavigationInfo(FSessionID, info);
      if (info.GetRecordResult != grrOK) RaiseNoPosition(10387, orderID, FStartRecordID);
      if (!(info.RecordID == FStartRecordID)) RaiseNoPosition(10415, orderID, FStartRecordID);
      if (!order.GetIndexPosition(FSessionID, FStartRecordID, Record(), *startPosition))
        RaiseNoPosition(10386, orderID, FStartRecordID);
    }
    TADLRecordBitmap* bitmap = FRequest.StopAtFirstFoundRecord ? nullptr : FRequest.RecordBitmap;
    const int32_t direction = FRequest.GoForward ? 1 : -1;
    std::vector<std::pair<TADLRecordID, std::unique_ptr<TADLIndexPosition>>> matches;
    std::unique_ptr<TADLIndexPosition> best;
    std::unique_ptr<TADLIndexSearchInfo> search = index.CreateSearchInfo();
    TADLRecordID recordID;
    bool first = true;
    while (index.FindRecord(FSessionID, first, FRequest.GoForward, Condition(FBounds.StartNo), EndCondition(), FRecord,
                            recordID, search.get())) {
      first = false;
      if (!Accepts(recordID, true)) continue;
      if (FRequest.StopAtFirstFoundRecord) {
        found = recordID;
        return true;
      }
      std::unique_ptr<TADLIndexPosition> position = order.CreateIndexPosition();
      if (!order.GetIndexPosition(FSessionID, recordID, Record(), *position))
        RaiseNoPosition(bitmap != nullptr ? 11331 : 10432, orderID, recordID);
      if (bitmap != nullptr) {
        matches.emplace_back(recordID, std::move(position));
        continue;
      }
      const bool afterStart =
          FRequest.Restart || order.CompareRecordPositionsInIndex(position.get(), startPosition.get()) * direction > 0;
      if (afterStart && (!best || order.CompareRecordPositionsInIndex(position.get(), best.get()) * direction < 0)) {
        found = recordID;
        best = std::move(position);
      }
    }
    if (bitmap == nullptr) return best != nullptr;
    if (!FCursor.Flags().RandomOrder)
      std::sort(matches.begin(), matches.end(), [&](const auto& a, const auto& b) {
        return order.CompareRecordPositionsInIndex(a.second.get(), b.second.get()) < 0;
      });
    for (const auto& match : matches) bitmap->ShowRecord(match.first);
    return false;
  }

  [[noreturn]] static void RaiseNoPosition(int32_t code, int32_t indexID, const TADLRecordID& recordID) {
    throw EADLException(code, msg::SCannotFindRecordPositionInIndex, {indexID, recordID.PageNo, recordID.PageItemNo});
  }

  TADLTableData& FTable;
  TADLCursor& FCursor;
  const TADLScanSearchConditionArray& FConditions;
  TADLScanBounds FBounds;
  TRequest FRequest;
  int32_t FSessionID;
  TADLRecordID FStartRecordID;
  uint8_t* FRecord = nullptr;
  std::vector<bool> FFieldsRead;
  bool FReadsSomeFields = false;
  bool FCheckedFieldsKnown = false;
  bool FChecksSomeFields = false;
  // The record the scratch buffer holds whole, read so by ReadRecord. The
  // scan's other reads into the buffer (a full scan's, the start record's)
  // come before any ReadRecord of theirs.
  std::optional<TADLRecordID> FWholeRecordID;
};

}  // namespace

bool TADLTableData::FindRecord(TADLCursor& cursor, TADLExpression* searchExpression,
                               const TADLScanSearchCondition* keyCondition, bool restart, bool goForward,
                               TADLRecordID* resultRecordID, TADLRecordBitmap* recordBitmap, bool /*internalCall*/,
                               bool stopAtFirstFoundRecord) {
  return SearchRecords(cursor, searchExpression, keyCondition, restart, goForward, resultRecordID, recordBitmap,
                       stopAtFirstFoundRecord, nullptr);
}

bool TADLTableData::SearchRecords(TADLCursor& cursor, TADLExpression* searchExpression,
                                  const TADLScanSearchCondition* keyCondition, bool restart, bool goForward,
                                  TADLRecordID* resultRecordID, TADLRecordBitmap* recordBitmap,
                                  bool stopAtFirstFoundRecord, TADLFoundRecord* foundRecord) {
  if (InternalGetRecordCount() == 0) return false;
  TADLScanSearchConditionArray conditions;
  BuildScanConditions(cursor, conditions, keyCondition, searchExpression);
  // What an index can serve leaves the expressions for the scan's time (an
  // expression an index answers whole leaves the conditions instead).
  TADLScanConditionsExtraction extraction(conditions, FIndexManager->IndexDefs());
  TNullKeyBounds nullKeyBounds(cursor);
  bool found = false;
  if (nullKeyBounds.Add(*this, conditions) && !NormalizeScanConditions(*this, conditions)) {
    const TADLScanBounds bounds = ChooseScanConditions(*this, CursorSessionID(cursor), conditions, cursor.IndexID(),
                                                       cursor.CurrentRecordID, goForward);
    TRecordScan scan(*this, cursor, conditions, bounds,
                     {restart, goForward, recordBitmap, stopAtFirstFoundRecord, foundRecord});
    found = scan.Run(resultRecordID);
  }
  extraction.Return();
  return found;
}

bool TADLTableData::CountRangeByIndex(TADLCursor& cursor, int64_t& count) {
  if (!cursor.IsRangeApplied() || !cursor.IsIndexApplied() || cursor.FilterRecord ||
      cursor.FilterExpression() != nullptr || cursor.SQLFilterExpression() != nullptr)
    return false;
  if (InternalGetRecordCount() == 0) {
    count = 0;
    return true;
  }
  TADLScanSearchConditionArray conditions;
  BuildScanConditions(cursor, conditions, nullptr, nullptr);
  if (NormalizeScanConditions(*this, conditions)) {
    count = 0;
    return true;
  }
  const TADLScanBounds bounds = ChooseScanConditions(*this, CursorSessionID(cursor), conditions, cursor.IndexID(),
                                                     cursor.CurrentRecordID, true);
  // Every condition must bound the scan, so that no record is read.
  const int32_t boundCount = (bounds.StartNo != -1) + (bounds.EndNo != -1);
  if (bounds.StartNo == -1 || conditions.Count != boundCount) return false;
  const TADLScanSearchCondition& start = *conditions.Items[static_cast<std::size_t>(bounds.StartNo)];
  if (start.IndexID != cursor.IndexID()) return false;
  const TADLScanSearchCondition* end =
      bounds.EndNo == -1 ? nullptr : conditions.Items[static_cast<std::size_t>(bounds.EndNo)].get();
  count = FIndexManager->OpenIndex(start.IndexID).GetRangeRecordCount(CursorSessionID(cursor), start, end);
  return true;
}

bool TADLTableData::Locate(TADLCursor& cursor, TADLExpression* searchExpression) {
  TADLGetRecordResult readResult = grrEOF;
  return LocateAndRead(cursor, searchExpression, readResult);
}

bool TADLTableData::LocateReadingAhead(TADLCursor& cursor, TADLExpression* searchExpression,
                                       TADLReadAhead& /*readAhead*/) {
  return Locate(cursor, searchExpression);
}

bool TADLTableData::LocateAndRead(TADLCursor& cursor, TADLExpression* searchExpression,
                                  TADLGetRecordResult& readResult) {
  if (searchExpression == nullptr) throw EADLException(11375, msg::SNilPointer);
  readResult = grrEOF;
  const TADLSavedPosition saved = cursor.SavePosition();
  return rtl::OnFailure(
      [&] {
        // The table's kind holds its lock for the whole Locate: the search
        // and the read take it no second time.
        TADLRecordID found;
        if (!FindRecord(cursor, searchExpression, nullptr, true, true, &found, nullptr, true, false)) return false;
        cursor.FirstPosition = cursor.LastPosition = false;
        cursor.CurrentRecordID = found;
        readResult = TADLTableData::GetRecordBuffer(cursor, grmCurrent);
        return true;
      },
      [&] { cursor.RestorePosition(saved); });
}

bool TADLTableData::FindKey(TADLCursor& cursor, TADLSearchCondition searchCondition) {
  return FindKeyRecord(cursor, searchCondition);
}

bool TADLTableData::FindKeyReadingAhead(TADLCursor& cursor, TADLSearchCondition searchCondition,
                                        TADLReadAhead& /*readAhead*/) {
  return FindKey(cursor, searchCondition);
}

bool TADLTableData::FindKeyRecord(TADLCursor& cursor, TADLSearchCondition searchCondition,
                                  TADLFoundRecord* foundRecord) {
  TADLScanSearchCondition key;
  key.Condition = searchCondition;
  key.KeyFieldCount = cursor.KeyFieldCount();
  key.KeyRecordBuffer = cursor.KeyBuffer();
  key.IndexID = cursor.IndexID();
  const TADLSavedPosition saved = cursor.SavePosition();
  return rtl::OnFailure(
      [&] {
        TADLRecordID found;
        const bool any =
            IsWholeKeyLookup(cursor, key) ? LookUpWholeKey(cursor, key, found, foundRecord)
            : foundRecord != nullptr
                ? SearchRecords(cursor, nullptr, &key, true, true, &found, nullptr, false, foundRecord)
                : FindRecord(cursor, nullptr, &key, true, true, &found, nullptr, true, false);
        if (!any) return false;
        cursor.FirstPosition = cursor.LastPosition = false;
        cursor.CurrentRecordID = found;
        return true;
      },
      [&] { cursor.RestorePosition(saved); });
}

bool TADLTableData::IsWholeKeyLookup(const TADLCursor& cursor, const TADLScanSearchCondition& key) const {
  // A record filter is the dataset's own code, run by the general scan;
  // so is a repair's reading.
  if (key.Condition != scEqual || cursor.FilterRecord || cursor.Flags().Repair || !FIndexManager) return false;
  const TADLIndexDef* def = FIndexManager->IndexDefs().GetDefByObjectId(key.IndexID);
  if (def == nullptr || def->ColumnCount() == 0 || key.KeyFieldCount != def->ColumnCount()) return false;
  if (def->Unique() || def->Primary()) return true;
  // Among equal keys the first may fail a filter that a later one meets.
  for (TADLExpressionBase* filter : {cursor.FilterExpression(), cursor.SQLFilterExpression()})
    if (filter != nullptr && !static_cast<TADLExpression*>(filter)->IsEmpty()) return false;
  return true;
}

bool TADLTableData::LookUpWholeKey(TADLCursor& cursor, const TADLScanSearchCondition& key, TADLRecordID& found,
                                   TADLFoundRecord* foundRecord) {
  if (InternalGetRecordCount() == 0) return false;
  // Every entry of the key sorts equal to it by the index: the range holds
  // them all or none.
  const auto meets = [&](const uint8_t* bound, int32_t count, bool exclusive, int32_t side) {
    if (bound == nullptr) return true;
    const int32_t order = CompareRecordBuffersByIndex(key.IndexID, key.KeyRecordBuffer, bound, count) * side;
    return exclusive ? order > 0 : order >= 0;
  };
  if (cursor.IsRangeApplied() &&
      (!meets(cursor.RangeStartBuffer(), cursor.RangeStartKeyFieldCount(), cursor.RangeStartExclusive(), 1) ||
       !meets(cursor.RangeEndBuffer(), cursor.RangeEndKeyFieldCount(), cursor.RangeEndExclusive(), -1)))
    return false;
  std::array<TADLExpression*, 2> filterSlots{};
  std::size_t filterCount = 0;
  for (TADLExpressionBase* filter : {cursor.FilterExpression(), cursor.SQLFilterExpression()})
    if (filter != nullptr && !static_cast<TADLExpression*>(filter)->IsEmpty())
      filterSlots[filterCount++] = static_cast<TADLExpression*>(filter);
  const std::span<TADLExpression* const> filters(filterSlots.data(), filterCount);
  const int32_t sessionID = CursorSessionID(cursor);
  const auto read = [&](uint8_t* buffer, const std::vector<bool>* fieldsRead) {
    TADLNavigationInfo info;
    info.RecordID = found;
    info.RecordBuffer = buffer;
    info.FieldsRead = fieldsRead;
    GetRecordByNavigationInfo(sessionID, info);
    return info.GetRecordResult == grrOK && info.RecordID == found;
  };
  // The filters' test reads only the columns they look at: most records a
  // filtered lookup meets fail it. They are read into the found record's
  // room, which a pass then fills whole, or else into a scratch buffer.
  const auto passes = [&] {
    // One filter's own set serves as it is, kept by the filter.
    std::vector<bool> merged;
    const std::vector<bool>* fieldsRead = filters[0]->FieldsRead(&cursor);
    if (filters.size() > 1 && fieldsRead != nullptr) {
      merged = *fieldsRead;
      fieldsRead = filters[1]->MarkFieldsRead(&cursor, merged) ? &merged : nullptr;
    }
    const auto test = [&](uint8_t* buffer) {
      if (!read(buffer, fieldsRead)) return false;
      for (TADLExpression* filter : filters) {
        filter->AssignCursorBuffer(buffer);
        if (!filter->GetResult()) return false;
      }
      return true;
    };
    if (foundRecord != nullptr) return test(foundRecord->Buffer);
    TADLRecordBufferCache& cache = *RecordBufferCache();
    uint8_t* const scratch = cache.GetBuffer();
    return rtl::Finally([&] { return test(scratch); }, [&] { cache.FreeBuffer(scratch); });
  };
  // A found record read whole is one read batch: its values mostly share a
  // value page, then taken from the cache once.
  const bool batch = foundRecord != nullptr && !InMemory() && !InReadBatch();
  if (batch) BeginReadBatch();
  return rtl::Finally(
      [&] {
        if (!FIndexManager->OpenIndex(key.IndexID).FindFirstRecord(sessionID, key, found)) return false;
        if (!filters.empty() && !passes()) return false;
        if (foundRecord == nullptr) return true;
        // A failed read is left to the caller's own read of the record.
        try {
          foundRecord->Read = read(foundRecord->Buffer, nullptr);
        } catch (const rtl::Exception&) {
          foundRecord->Read = false;
        }
        return true;
      },
      [&] {
        if (batch) EndReadBatch();
      });
}

}  // namespace adl
