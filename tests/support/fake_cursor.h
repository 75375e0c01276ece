// Test doubles of the storage layer: a session over tables held in memory
// and a cursor over them, implementing what the core's cursor and session
// bodies call (records, BLOB streams, projections, table operations).
// Operations no test reaches raise (support/stub_cursor.h).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/cursor/cursor.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/core/session/session.h"
#include "engine/core/text/wide_string_list.h"
#include "support/stub_cursor.h"

namespace adl::test {

// Serves rows from raw record images that the session owns by table name. A cursor holds no rows
// of its own but looks its table up again on each call, so cursors over one table see each other's
// inserts at once. Opening copies the table's definitions into the cursor, fetching copies one row
// into the record buffer, and posting appends that buffer as a new row. BLOB contents take a side
// path: written streams gather in the cursor until the post moves them into the stored record.
struct TFakeRecord {
  // Copied whole into the cursor's record buffer on a fetch, so it must fit there; a posted row
  // holds just the bytes before BookmarkOffset().
  std::vector<uint8_t> Bytes;                // bitmap and fields
  std::map<int32_t, std::string> Blobs;      // by stored field number
  bool Damaged = false;                      // reading it answers grrError
  bool BlobUnreadable = false;               // its BLOB streams cannot be opened
};

struct TFakeTable {
  TADLFieldDefs Fields;
  TADLIndexDefs Indexes;
  TADLConstraintDefs Constraints;
  std::vector<TFakeRecord> Records;
  std::map<int32_t, int64_t> LastAutoinc;
  // Makes a post end with the error code CursorInsertFailed instead of an exception.
  bool RefuseInserts = false;
};

class TFakeSession : public TStubSession {
public:
  // Names match exactly, case included. The pointer keeps a table at the same address when a
  // rename moves its entry.
  std::map<std::u16string, std::unique_ptr<TFakeTable>> Tables;
  // Copied into a table when it is created; changing it later leaves existing tables as they are.
  bool RefuseInsertsInNewTables = false;
  // Transactions only count: their changes take effect at once. A commit
  // fails while FailCommits is set.
  bool InTransactionNow = false;
  int32_t Commits = 0;
  bool FailCommits = false;

  TFakeTable& Table(const std::u16string& name) { return *Tables.at(name); }

  bool GetConnected() override { return true; }
  void SetConnected(bool) override {}
  bool TableExists(std::u16string_view tableName) override { return Tables.count(std::u16string(tableName)) > 0; }
  bool GetInTransaction() override { return InTransactionNow; }
  void StartTransaction() override { InTransactionNow = true; }
  void Commit(bool) override {
    // Raised before the flag is cleared, so a failed commit leaves the transaction open and
    // uncounted, and the test can still roll back.
    if (FailCommits) throw EADLException(10826, u"commit failed");
    InTransactionNow = false;
    ++Commits;
  }
  void Rollback() override { InTransactionNow = false; }
  std::unique_ptr<TADLCursor> CreateCursor(std::u16string_view tableName, bool openView) override;
  // No stored functions: a name is never a call.
  TADLStoredFunction* ParseStoredFunctionParams(TADLLexer&, TADLStoredFunction*, TToken&,
                                                std::unique_ptr<TADLExpressions>&) override {
    return nullptr;
  }
};

class TFakeCursor : public TStubCursor {
public:
  explicit TFakeCursor(TFakeSession* session) { SetSession(session); }
  ~TFakeCursor() override { CloseTable(); }

  int32_t DisableRecordBitmapCount = 0;
  int32_t DeactivateFiltersCount = 0;
  // Makes the record bitmap of each open; none when empty.
  std::function<std::unique_ptr<TADLRecordBitmapBase>()> MakeRecordBitmap;

  // The cast is unchecked and holds because the constructor takes nothing but a TFakeSession.
  TFakeSession& FakeSession() const { return *static_cast<TFakeSession*>(Session()); }
  TFakeTable& Table() const { return FakeSession().Table(TableName()); }

  void CreateTable(TADLFieldDefs* fieldDefs, TADLIndexDefs* indexDefs, TADLConstraintDefs* constraintDefs) override {
    CloseTable();
    auto table = std::make_unique<TFakeTable>();
    table->Fields.Assign(*fieldDefs);
    if (indexDefs != nullptr) table->Indexes.Assign(*indexDefs);
    if (constraintDefs != nullptr) table->Constraints.Assign(*constraintDefs);
    table->RefuseInserts = FakeSession().RefuseInsertsInNewTables;
    // A table already under this name is destroyed here, after the new one has made its copies.
    FakeSession().Tables[TableName()] = std::move(table);
  }
  void DeleteTable(bool) override {
    CloseTable();
    FakeSession().Tables.erase(TableName());
  }
  void RenameTable(std::u16string_view newTableName) override {
    CloseTable();
    auto& tables = FakeSession().Tables;
    // An unknown name raises here, before the map changes. The entry must be taken out before
    // SetTableName, because TableName() answers with the new name from then on; a table already
    // stored under that name is replaced.
    auto table = std::move(tables.at(TableName()));
    tables.erase(TableName());
    SetTableName(newTableName);
    tables[TableName()] = std::move(table);
  }

  void InternalInitFieldDefs() override {
    AssignFieldDefs(Table().Fields);
    AssignConstraintDefs(Table().Constraints);
  }
  // The definitions passed in are ignored: those of the stored table count. Opening an open cursor
  // does nothing.
  void OpenTableByFieldDefs(TADLFieldDefs*, TADLIndexDefs*, TADLConstraintDefs*) override {
    if (IsOpen()) return;
    if (!FakeSession().TableExists(TableName()))
      throw EADLException(12434, u"Table '%s' does not exist", {TableName()});
    InternalInitFieldDefs();
    AssignIndexDefs(Table().Indexes);
    SetOpenState(MakeRecordBitmap ? MakeRecordBitmap() : nullptr);
  }
  void CloseTable() override { ClearOpenState(); }

  TADLGetRecordResult GetRecordBuffer(TADLGetRecordMode mode) override {
    const auto count = static_cast<int32_t>(Table().Records.size());
    int32_t position = FPosition;
    // The two flags outrank FPosition. With three rows, grmNext gives 0 at FirstPosition, 3 at
    // LastPosition and FPosition + 1 otherwise, so from row 2 it also gives 3, which is the end.
    if (mode == grmNext) position = FirstPosition ? 0 : (LastPosition ? count : FPosition + 1);
    if (mode == grmPrior) position = LastPosition ? count - 1 : (FirstPosition ? -1 : FPosition - 1);
    // Both ends return without touching FPosition or the record buffer. In an empty table grmNext
    // from the start gives 0, not below the count 0, hence grrEOF; grmPrior from the end gives -1,
    // hence grrBOF.
    if (position >= count || (mode == grmCurrent && LastPosition)) {
      InternalLast();
      return grrEOF;
    }
    if (position < 0 || (mode == grmCurrent && FirstPosition)) {
      InternalFirst();
      return grrBOF;
    }
    FPosition = position;
    FirstPosition = LastPosition = false;
    CurrentRecordID = {position + 1, 0};
    const TFakeRecord& record = Table().Records[static_cast<std::size_t>(position)];
    // The cursor already stands on the damaged row, so the next grmNext goes past it; the buffer
    // keeps its former contents.
    if (record.Damaged) return grrError;
    std::copy(record.Bytes.begin(), record.Bytes.end(), CurrentRecordBuffer());
    GetCalcFieldsAndBookMarkData(false);
    return grrOK;
  }
  int64_t GetRecordCount() override { return static_cast<int64_t>(Table().Records.size()); }
  // Its records keep no values outside the row: a cancel has nothing to free.
  void InternalCancel(bool) override {}
  void InternalPost(bool toInsert) override {
    SetErrorCode(0);
    // Has to come before the buffer and FPendingBlobs are taken below, so that anything written
    // back from the streams still gets into the row.
    ClearBLOBStreams(true);
    if (!toInsert) NotUsed();
    if (Table().RefuseInserts) {
      SetErrorCode(CursorInsertFailed);
      return;
    }
    TFakeRecord record;
    record.Bytes.assign(CurrentRecordBuffer(), CurrentRecordBuffer() + BookmarkOffset());
    record.Blobs = std::move(FPendingBlobs);
    // A moved-from map has no guaranteed contents; clearing it keeps these values out of the next
    // insert.
    FPendingBlobs.clear();
    Table().Records.push_back(std::move(record));
    // Row ids start at 1: the third row gets {3, 0}, just as GetRecordBuffer numbers it from
    // position 2.
    CurrentRecordID = {static_cast<int32_t>(Table().Records.size()), 0};
    GetCalcFieldsAndBookMarkData(true);
  }
  bool IsTemporaryTable() override { return Flags().Temporary; }
  bool IsMemoryTable() override { return Flags().InMemory; }
  void DisableRecordBitmap() override { ++DisableRecordBitmapCount; }
  // Builds the visible fields in list order, each pointing back to its stored field. Names (C, A)
  // with aliases (X, empty) over fields A, B, C give X referring to 2 and A referring to 0. Both
  // lists are read by the same index, so they need equal length.
  void ApplyProjection(const TADLWideStringList& fieldNamesList, const TADLWideStringList& aliasList) override {
    EditVisibleFieldDefs()->Clear();
    for (int32_t i = 0; i < fieldNamesList.Count(); ++i) {
      const int32_t fieldNo = FieldDefs()->GetDefNumberByName(fieldNamesList.Strings(i));
      TADLFieldDef* copy = EditVisibleFieldDefs()->AddCreated();
      copy->Assign(*FieldDefs()->GetDef(fieldNo));
      copy->SetFieldNoReference(fieldNo);
      if (!aliasList.Strings(i).empty()) copy->SetName(aliasList.Strings(i));
    }
    Flags().IsProjectionSet = true;
  }
  void DeactivateFilters() override {
    ++DeactivateFiltersCount;
    FilterRecord = nullptr;
  }
  void SetSQLFilter(std::unique_ptr<TADLExpressionBase> filterExpr) override {
    SetSQLFilterExpression(std::move(filterExpr));
  }
  // Raises when no value was ever set for the field; posting a row does not advance it.
  int64_t LastAutoincValue(int32_t fieldNo) override { return Table().LastAutoinc.at(fieldNo); }
  void SetLastAutoincValue(int64_t value, int32_t fieldNo) override { Table().LastAutoinc[fieldNo] = value; }

  // The BLOB values written back into the record being inserted.
  std::map<int32_t, std::string> FPendingBlobs;

protected:
  std::unique_ptr<TADLStream> CreateBLOBStream(bool toInsert, int32_t fieldNo, TADLBLOBOpenMode openMode) override {
    auto stream = std::make_unique<TADLMemoryStream>();
    // A stream for writing starts empty, whatever the row holds.
    if (toInsert || openMode == bomWrite) return stream;
    const TFakeRecord& record = Table().Records.at(static_cast<std::size_t>(FPosition));
    if (record.BlobUnreadable) throw EADLException(1, u"damaged BLOB");
    auto it = record.Blobs.find(fieldNo);
    if (it != record.Blobs.end()) stream->WriteBuffer(it->second.data(), static_cast<int64_t>(it->second.size()));
    // Writing left the position at the end; a reader must start at the first byte. A field without
    // a stored BLOB gives an empty stream.
    stream->SetPosition(0);
    return stream;
  }
  void WriteBLOBStreamToRecordBuffer(int32_t fieldNo, TADLStream& stream) override {
    // An untouched stream must change neither the null flag nor the pending values.
    if (!stream.Modified()) return;
    std::string content(static_cast<std::size_t>(stream.Size()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(content.data(), stream.Size());
    // Empty content counts as null: the flag is set in the buffer that the post copies.
    RecordView(CurrentRecordBuffer()).SetFieldNull(fieldNo, content.empty());
    FPendingBlobs[fieldNo] = content;
  }

private:
  // Zero-based row last fetched, -1 before the first; the ends are told by the flags alone.
  int32_t FPosition = -1;
};

// Defined down here because it needs the complete TFakeCursor. The cursor comes back closed and
// points to this session, which must outlive it.
inline std::unique_ptr<TADLCursor> TFakeSession::CreateCursor(std::u16string_view tableName, bool /*openView*/) {
  auto cursor = std::make_unique<TFakeCursor>(this);
  cursor->SetTableName(tableName);
  return cursor;
}

}  // namespace adl::test
