// A small storage kind for the table engine's tests: a database data over
// the fake page manager, a shared table data (TADLAdvancedTableData, with a
// lock manager of its own) that creates its table with the base's
// services, a record manager that keeps records in slots by number (record ids
// {n, 0}, numbered from 1 in insertion order, as memory tables do) with the
// modifying session's changes private until applied, a session that may run
// a transaction, and a cursor that opens a table data directly.
//
// Records are inserted, updated and deleted through the shared table data;
// records are read, counted and searched by the table data's own
// operations; the table DDL slots run the base parts (EmptyTable, which no
// test here reaches, raises: NotUsed).
#pragma once

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/session/session.h"
#include "engine/expr/expression/expression.h"
#include "engine/table/data/record_bitmap.h"
#include "engine/table/data/advanced_table_data.h"
#include "engine/table/data/transaction.h"
#include "engine/table/data/transaction_session.h"
#include "engine/table/database/database_data.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index_manager.h"
#include "engine/table/manager/record_manager.h"
#include "rtl/base/assert.h"
#include "rtl/time/date_time.h"
#include "support/fake_page_manager.h"
#include "support/stub_cursor.h"

namespace adl::test {

inline TADLFieldDef& AddField(TADLFieldDefs& defs, std::u16string_view name, TADLAdvancedFieldType type,
                             int32_t size = 0) {
  TADLFieldDef& def = *defs.AddCreated();
  def.SetName(name);
  def.SetFieldDefDataType(type, size);
  return def;
}

inline TADLIndexDef& AddIndex(TADLIndexDefs& defs, std::u16string_view name,
                             std::initializer_list<std::u16string_view> columns, bool primary = false) {
  TADLIndexDef& def = *defs.AddCreated();
  def.SetName(name);
  def.SetPrimary(primary);
  def.SetUnique(primary);
  def.SetColumnCount(static_cast<int32_t>(columns.size()));
  int32_t i = 0;
  for (std::u16string_view column : columns) def.GetIndexColumn(i++).SetFieldName(column);
  return def;
}

// A session that may run a transaction over the tables of one database.
class TTestSession : public TStubSession, public TADLTransactionSession {
public:
  explicit TTestSession(int32_t sessionID) { SetSessionID(sessionID); }

  bool GetInTransaction() override { return FTransaction != nullptr; }
  // No stored functions: a name in a filter is a column.
  TADLStoredFunction* ParseStoredFunctionParams(TADLLexer&, TADLStoredFunction*, TToken&,
                                                std::unique_ptr<TADLExpressions>&) override {
    return nullptr;
  }
  TADLTransaction* CurrentTransaction() override { return FTransaction.get(); }
  void StartTransaction(TADLDatabaseData* databaseData) {
    FTransaction = std::make_unique<TADLTransaction>(this, databaseData);
  }
  // The session's own calls, as a record change with key actions makes them.
  void StartTransaction() override { StartTransaction(nullptr); }
  void Commit(bool) override { Commit(); }
  int32_t ImplicitTransactions() const { return FImplicitTransactions; }
  // The transaction ends whether its commit succeeds or raises.
  void Commit() {
    std::unique_ptr<TADLTransaction> transaction = std::move(FTransaction);
    if (transaction->Implicit()) ++FImplicitTransactions;
    transaction->Commit(false);
  }
  void Rollback() {
    std::unique_ptr<TADLTransaction> transaction = std::move(FTransaction);
    transaction->Rollback();
  }
  // Frees the transaction as it is.
  void FreeTransaction() { FTransaction.reset(); }

private:
  std::unique_ptr<TADLTransaction> FTransaction;
  int32_t FImplicitTransactions = 0;
};

// Keeps the committed records and, like the table cache's private pages,
// the changes of the one modifying session apart (each changed record, or
// its deletion) until the table applies (ApplyChanges) or drops
// (CancelChanges) them.
//
// Both lie contiguously, a fixed-size slot per record number in one byte
// array each, with a bit per number saying whether a committed record, a
// change, and a changed record's bytes are there. Reads step through the bit
// words; changes, deletes and applies copy bytes and flip bits without
// allocating per record.
class TTestRecordManager : public TADLBaseRecordManager {
public:
  using TRecord = std::vector<uint8_t>;
  using TRecords = std::map<int32_t, TRecord>;

  explicit TTestRecordManager(int32_t recordBufferSize)
      : FSize(static_cast<std::size_t>(recordBufferSize)) {
    SetRecordBufferSize(recordBufferSize);
  }

  int32_t GetRecordBufferCalls = 0;
  // When set, AddRecord raises after storing the record, and applying the
  // changes raises.
  bool FailAfterAdd = false;
  bool FailApply = false;

  // A copy of the committed records.
  TRecords CommittedRecords() const {
    TRecords records;
    for (int32_t no = 1; no < FNextRecordNo; ++no)
      if (Test(FCommitted, no)) records.emplace(no, Bytes(FData, no));
    return records;
  }
  // The committed record's bytes, to read or change in place; nullptr when
  // there is none.
  uint8_t* CommittedRecord(int32_t no) {
    return InRange(no) && Test(FCommitted, no) ? FData.data() + Offset(no) : nullptr;
  }
  // The records as that session sees them, built from the committed ones
  // and the list of changes rather than by the reads' stepping.
  TRecords View(int32_t sessionID) const {
    TRecords records = CommittedRecords();
    if (Sees(sessionID)) {
      for (int32_t no : FChangedNos) {
        if (Test(FChangeHasRecord, no))
          records[no] = Bytes(FChangeData, no);
        else
          records.erase(no);
      }
    }
    return records;
  }
  void Apply() {
    if (FailApply) throw EADLException(99998, u"test failure while applying");
    for (int32_t no : FChangedNos) {
      const bool had = Test(FCommitted, no);
      if (Test(FChangeHasRecord, no)) {
        std::memcpy(FData.data() + Offset(no), FChangeData.data() + Offset(no), FSize);
        Set(FCommitted, no, true);
        FCommittedCount += had ? 0 : 1;
      } else {
        Set(FCommitted, no, false);
        FCommittedCount -= had ? 1 : 0;
      }
    }
    Cancel();
  }
  void Cancel() {
    for (int32_t no : FChangedNos) {
      Set(FChanged, no, false);
      Set(FChangeHasRecord, no, false);
    }
    FChangedNos.clear();
    FModifyingSession = -1;
    FCountDelta = 0;
  }
  // Drops the committed records (the session's changes stay).
  void Clear() {
    std::fill(FCommitted.begin(), FCommitted.end(), 0);
    FCommittedCount = 0;
  }
  // The number of the recNo-th record (1-based) the session sees.
  int32_t RecordNoAt(int32_t sessionID, int64_t recNo) const {
    std::optional<TSeen> seen = Step(sessionID, std::nullopt, true);
    for (int64_t i = 1; i < recNo && seen; ++i) seen = Step(sessionID, seen->No, true);
    ADL_ASSERT(seen.has_value());
    return seen->No;
  }

  int64_t GetRecordCount() override { return FCommittedCount + FCountDelta; }
  void Empty(int32_t sessionID) override {
    // The numbers the session sees, gathered before any is deleted.
    std::vector<int32_t> seen;
    for (std::optional<TSeen> at = Step(sessionID, std::nullopt, true); at; at = Step(sessionID, at->No, true))
      seen.push_back(at->No);
    for (int32_t no : seen) Change(sessionID, no, nullptr);
  }
  bool AddRecord(uint8_t* recordBuffer, TADLRecordID& recordID, int32_t sessionID) override {
    Grow(FNextRecordNo);
    recordID = {FNextRecordNo++, 0};
    Change(sessionID, recordID.PageNo, recordBuffer);
    if (FailAfterAdd) throw EADLException(99999, u"test failure after the record was stored");
    return true;
  }
  bool UpdateRecord(uint8_t* recordBuffer, const TADLRecordID& recordID, int32_t sessionID) override {
    if (Find(sessionID, recordID.PageNo) == nullptr) return false;
    Change(sessionID, recordID.PageNo, recordBuffer);
    return true;
  }
  bool DeleteRecord(const TADLRecordID& recordID, int32_t sessionID) override {
    if (Find(sessionID, recordID.PageNo) == nullptr) return false;
    Change(sessionID, recordID.PageNo, nullptr);
    return true;
  }
  bool IsRecordExists(TADLRecordID& recordID, int32_t sessionID) override {
    return Find(sessionID, recordID.PageNo) != nullptr;
  }
  void GetRecordBuffer(TADLNavigationInfo& info) override {
    ++GetRecordBufferCalls;
    const bool forward = info.GetRecordMode == grmNext;
    std::optional<TSeen> found;
    if (info.FirstPosition || info.LastPosition) {
      if (info.GetRecordMode != grmCurrent && info.FirstPosition == forward)
        found = Step(info.SessionID, std::nullopt, forward);
    } else if (info.GetRecordMode == grmCurrent) {
      if (const uint8_t* record = Find(info.SessionID, info.RecordID.PageNo))
        found = TSeen{info.RecordID.PageNo, record};
    } else {
      found = Step(info.SessionID, info.RecordID.PageNo, forward);
    }
    if (!found) {
      info.GetRecordResult = info.GetRecordMode == grmCurrent ? grrError : (forward ? grrEOF : grrBOF);
      return;
    }
    info.RecordID = {found->No, 0};
    std::memcpy(info.RecordBuffer, found->Record, FSize);
    info.FirstPosition = info.LastPosition = false;
    info.GetRecordResult = grrOK;
  }
  // The position of the record among those the session sees, counted
  // without copying them.
  int64_t GetApproximateRecNo(const TADLRecordID& recordID, int32_t sessionID) override {
    int64_t recNo = 1;
    for (std::optional<TSeen> at = Step(sessionID, std::nullopt, true); at && at->No < recordID.PageNo;
         at = Step(sessionID, at->No, true))
      ++recNo;
    return recNo;
  }

private:
  using TBits = std::vector<uint64_t>;

  // A record a session sees: its number and bytes.
  struct TSeen {
    int32_t No;
    const uint8_t* Record;
  };

  static bool Test(const TBits& bits, int32_t no) {
    return (bits[static_cast<std::size_t>(no) >> 6] >> (no & 63) & 1) != 0;
  }
  static void Set(TBits& bits, int32_t no, bool on) {
    uint64_t& word = bits[static_cast<std::size_t>(no) >> 6];
    const uint64_t bit = uint64_t{1} << (no & 63);
    word = on ? word | bit : word & ~bit;
  }
  std::size_t Offset(int32_t no) const { return static_cast<std::size_t>(no) * FSize; }
  TRecord Bytes(const TRecord& data, int32_t no) const {
    return TRecord(data.begin() + static_cast<std::ptrdiff_t>(Offset(no)),
                   data.begin() + static_cast<std::ptrdiff_t>(Offset(no) + FSize));
  }
  // Numbers are handed out by AddRecord only, so every number below the
  // next one has its slots.
  bool InRange(int32_t no) const { return no > 0 && no < FNextRecordNo; }
  // Makes room for number no; the arrays grow by doubling, as vectors do.
  void Grow(int32_t no) {
    const std::size_t words = static_cast<std::size_t>(no) / 64 + 1;
    if (words > FCommitted.size()) {
      for (TBits* bits : {&FCommitted, &FChanged, &FChangeHasRecord}) bits->resize(words, 0);
    }
    const std::size_t bytes = Offset(no + 1);
    if (bytes > FData.size()) {
      FData.resize(bytes);
      FChangeData.resize(bytes);
    }
  }

  bool Sees(int32_t sessionID) const { return FModifyingSession != -1 && sessionID == FModifyingSession; }
  // The record numbered no that the session sees; nullptr when none.
  const uint8_t* Find(int32_t sessionID, int32_t no) const {
    if (!InRange(no)) return nullptr;
    if (Sees(sessionID) && Test(FChanged, no))
      return Test(FChangeHasRecord, no) ? FChangeData.data() + Offset(no) : nullptr;
    return Test(FCommitted, no) ? FData.data() + Offset(no) : nullptr;
  }
  // Bit word i of the numbers the session sees: its changes stand for the
  // committed records of the same numbers.
  uint64_t SeenWord(bool changes, std::size_t i) const {
    if (!changes) return FCommitted[i];
    return (FCommitted[i] & ~FChanged[i]) | FChangeHasRecord[i];
  }
  // The nearest record after (forward) or before `from` (an end when none)
  // that the session sees.
  std::optional<TSeen> Step(int32_t sessionID, std::optional<int32_t> from, bool forward) const {
    const bool changes = Sees(sessionID) && !FChangedNos.empty();
    const int64_t last = FNextRecordNo - 1;
    int64_t start = from ? static_cast<int64_t>(*from) + (forward ? 1 : -1) : (forward ? 1 : last);
    if (forward ? start > last : start < 1) return std::nullopt;
    start = forward ? std::max<int64_t>(start, 1) : std::min(start, last);
    auto i = static_cast<std::size_t>(start) >> 6;
    const int shift = static_cast<int>(start & 63);
    // The bits at and beyond start in the stepping direction.
    uint64_t word = SeenWord(changes, i) & (forward ? ~uint64_t{0} << shift : ~uint64_t{0} >> (63 - shift));
    while (word == 0) {
      if (forward ? ++i == FCommitted.size() : i-- == 0) return std::nullopt;
      word = SeenWord(changes, i);
    }
    const auto no = static_cast<int32_t>(i * 64 + static_cast<std::size_t>(forward ? std::countr_zero(word)
                                                                                   : 63 - std::countl_zero(word)));
    return TSeen{no, Find(sessionID, no)};
  }
  // The table cache lets one session modify at a time (11828). A null
  // record deletes.
  void Change(int32_t sessionID, int32_t no, const uint8_t* record) {
    if (FModifyingSession == -1) FModifyingSession = sessionID;
    if (sessionID != FModifyingSession) throw EADLException(11828, u"another session is modifying");
    const bool existed = Find(sessionID, no) != nullptr;
    FCountDelta += (record ? 1 : 0) - (existed ? 1 : 0);
    if (!Test(FChanged, no)) {
      Set(FChanged, no, true);
      FChangedNos.push_back(no);
    }
    Set(FChangeHasRecord, no, record != nullptr);
    if (record) std::memcpy(FChangeData.data() + Offset(no), record, FSize);
  }

  std::size_t FSize;
  int32_t FNextRecordNo = 1;
  // Slots by record number (slot 0 unused).
  TRecord FData;
  TRecord FChangeData;
  TBits FCommitted;
  TBits FChanged;
  TBits FChangeHasRecord;  // within FChanged: the change is a record, not a deletion
  // The numbers with a change, each once, in the order first changed.
  std::vector<int32_t> FChangedNos;
  int64_t FCommittedCount = 0;
  int32_t FModifyingSession = -1;
  int64_t FCountDelta = 0;
};

class TTestTableData : public TADLAdvancedTableData {
public:
  explicit TTestTableData(TADLDatabaseData* databaseData) : TADLAdvancedTableData(databaseData) {
    SetLockManager(std::make_unique<TADLTableLockManager>(this, false));
  }

  TTestRecordManager& Records() { return static_cast<TTestRecordManager&>(*RecordManager()); }
  using TADLTableData::SetIndexManager;
  using TADLTableData::SetRecordManager;

  // When set, the index manager InitIndexManager makes (the base's
  // otherwise).
  std::function<std::unique_ptr<TADLBaseIndexManager>(TADLTableData*)> IndexManagerFactory;

  void InitIndexManager(TADLIndexDefs& indexDefs) override {
    if (!IndexManagerFactory) return TADLTableData::InitIndexManager(indexDefs);
    AssignNewObjectIds(indexDefs);
    std::unique_ptr<TADLBaseIndexManager> manager = IndexManagerFactory(this);
    manager->CreateIndexDefs(indexDefs);
    SetIndexManager(std::move(manager));
  }

  TADLPageManager* GetPageManager() override { return DatabaseData()->PageManager(); }
  void CreateRecordManager() override { SetRecordManager(std::make_unique<TTestRecordManager>(GetRecordBufferSize())); }
  void CreateTable(TADLCursor& cursor, TADLFieldDefs& fieldDefs, TADLIndexDefs& indexDefs,
                   TADLConstraintDefs& constraintDefs) override {
    SetTableName(cursor.TableName());
    CheckFieldDefs(fieldDefs);
    CheckIndexDefs(indexDefs);
    CheckConstraintDefs(constraintDefs);
    InstallManagers(cursor, fieldDefs, indexDefs, constraintDefs);
    SetComment(cursor.Comment());
    SetCreationDate(rtl::Now());
    CreateForeignKeyActions(cursor);
    // The new table's pages are shared at once, as the storage's DDL does.
    ApplyChanges(TableState().TableState, dbstNone, 0);
  }
  int64_t GetBitmapRecNoByRecordID(const TADLRecordID& recordID) override { return recordID.PageNo; }
  TADLRecordID GetRecordIDByBitmapRecNo(int64_t recordNo) override {
    return {static_cast<int32_t>(recordNo), 0};
  }
  int32_t CompareRecordID(const TADLRecordID& recordID1, const TADLRecordID& recordID2) override {
    return recordID1.PageNo < recordID2.PageNo ? -1 : (recordID1.PageNo > recordID2.PageNo ? 1 : 0);
  }
  // The record changes of the shared table data, with the record pages
  // the test record manager keeps.
  void ApplyChanges(uint32_t state1, TADLDBStateType stateType2, uint32_t state2) override {
    Records().Apply();
    TADLAdvancedTableData::ApplyChanges(state1, stateType2, state2);
  }
  void CancelChanges() override {
    TADLAdvancedTableData::CancelChanges();
    Records().Cancel();
  }
  // When set, the constraint check runs it first.
  std::function<void(TADLCursor&)> ConstraintCheck;
  void CheckConstraints(TADLCursor& cursor, int32_t sessionID, uint8_t* newRecordBuffer, uint8_t* oldRecordBuffer,
                        bool toInsert, const TADLRecordID& currentRecordID, bool skipFKCheck) override {
    if (ConstraintCheck) ConstraintCheck(cursor);
    TADLAdvancedTableData::CheckConstraints(cursor, sessionID, newRecordBuffer, oldRecordBuffer, toInsert,
                                            currentRecordID, skipFKCheck);
  }
  // The DDL slots: the base parts, the index pages shared at once.
  void AddIndex(TADLIndexDef& indexDef, TADLCursor& cursor) override {
    TADLTableData::AddIndex(indexDef, cursor);
    ApplyChanges(TableState().TableState, dbstNone, 0);
  }
  void DeleteIndex(int32_t indexID, TADLCursor& cursor) override {
    TADLTableData::DeleteIndex(indexID, cursor);
    ApplyChanges(TableState().TableState, dbstNone, 0);
  }
  void InternalSetRecNo(TADLCursor& cursor, int64_t recNo) override {
    cursor.CurrentRecordID = {Records().RecordNoAt(SessionID(cursor), recNo), 0};
  }
  int64_t InternalGetRecNo(TADLCursor& cursor) override {
    return Records().GetApproximateRecNo(cursor.CurrentRecordID, SessionID(cursor));
  }

  void EmptyAllRecords(int32_t sessionID) override { Records().Empty(sessionID); }

  // Dropping keeps the table data (the tests look at it afterwards) and
  // drops its records.
  void DeleteTable(TADLBaseSession& session, bool cascade, bool designMode) override {
    TADLTableData::DeleteTable(session, cascade, designMode);
    Records().Clear();
  }
  void EmptyTable(TADLCursor&, bool) override { NotUsed(); }
  void RenameTable(TADLCursor& cursor, std::u16string_view newTableName) override {
    TADLTableData::RenameTable(cursor, newTableName);
  }
  void AddForeignKey(TADLCursor& cursor, const TADLConstraintDefForeignKey& constraintDef) override {
    TADLTableData::AddForeignKey(cursor, constraintDef);
  }
  void DeleteConstraint(TADLCursor& cursor, std::u16string_view name, bool cascade, bool fkPartialDelete) override {
    TADLTableData::DeleteConstraint(cursor, name, cascade, fkPartialDelete);
  }
  void RenameReferenceTableName(TADLCursor& cursor, std::u16string_view oldName,
                                std::u16string_view newName) override {
    TADLTableData::RenameReferenceTableName(cursor, oldName, newName);
  }
  void RenameField(TADLCursor& cursor, std::u16string_view fieldName, std::u16string_view newFieldName) override {
    TADLTableData::RenameField(cursor, fieldName, newFieldName);
  }
  TADLConstraintDefForeignKeyAction* AddForeignKeyAction(TADLCursor& cursor,
                                                         const TADLConstraintDefForeignKey& constraintDef,
                                                         std::u16string_view referencedTableName,
                                                         int32_t referencedTableObjectID) override {
    return TADLTableData::AddForeignKeyAction(cursor, constraintDef, referencedTableName, referencedTableObjectID);
  }

private:
  static int32_t SessionID(const TADLCursor& cursor) { return cursor.Session()->SessionID(); }
};

class TTestDatabaseData : public TADLDatabaseData {
public:
  explicit TTestDatabaseData(std::string_view name = "TESTDB", std::u16string_view nameUnicode = {},
                             bool inMemory = false, bool temporary = false) {
    SetDatabaseName(name);
    SetDatabaseNameUnicode(nameUnicode);
    SetInMemory(inMemory);
    SetTemporary(temporary);
    SetPageManager(&FPages);
  }
  ~TTestDatabaseData() override { FreeAllTableData(); }

  TFakePageManager& Pages() { return FPages; }
  using TADLDatabaseData::SetStoredFunctionsManager;

  void LoadDatabaseFromStream(TADLBaseSession&, rtl::TStream&) override { NotUsed(); }
  void SaveDatabaseToStream(TADLBaseSession&, rtl::TStream&, TADLCompressionAlgorithm, uint8_t, int32_t) override {
    NotUsed();
  }
  TADLTableData* CreateTableData(TADLCursor& cursor) override {
    auto tableData = std::make_unique<TTestTableData>(this);
    tableData->SetTableName(cursor.TableName());
    TADLTableData* result = tableData.get();
    AddTableData(std::move(tableData));
    ++CreatedTableDatas;
    return result;
  }

  int32_t CreatedTableDatas = 0;

private:
  TFakePageManager FPages;
};

// A cursor that opens a table data directly, with the table's definitions,
// a record bitmap and a record buffer of its own as current record.
class TTestCursor : public TStubCursor {
public:
  TTestCursor(TADLBaseSession* session, std::u16string_view tableName) {
    SetSession(session);
    SetTableName(tableName);
  }
  ~TTestCursor() override {
    if (FTableData != nullptr) CloseTable();
    if (FRecord != nullptr) FreeRecordBuffer(FRecord);
  }

  void OpenOn(TADLTableData& tableData) {
    AssignFieldDefs(tableData.FieldManager()->FieldDefs());
    AssignIndexDefs(tableData.IndexManager()->IndexDefs());
    SetOpenState(std::make_unique<TADLRecordBitmap>(&tableData));
    tableData.OpenTable(*this);
    FTableData = &tableData;
    if (FRecord == nullptr) FRecord = AllocateRecordBuffer();
    SetCurrentRecordBuffer(FRecord);
  }
  // Creates the table with these definitions while flagged as creating it,
  // as the local cursor does, then opens it.
  void CreateOn(TADLTableData& tableData, TADLFieldDefs& fieldDefs, TADLIndexDefs& indexDefs,
                TADLConstraintDefs& constraintDefs) {
    Flags().CreateTableStarted = true;
    tableData.CreateTable(*this, fieldDefs, indexDefs, constraintDefs);
    OpenOn(tableData);
    Flags().CreateTableStarted = false;
  }
  // Frees what the open table needed, then lets the table data close it.
  void CloseTable() override {
    if (FTableData == nullptr) return;
    TADLTableData* tableData = FTableData;
    FTableData = nullptr;
    ClearOpenState();
    tableData->CloseTable(*this);
  }
  TADLRecordBitmap& Bitmap() { return static_cast<TADLRecordBitmap&>(*RecordBitmap()); }
  // The open table; nullptr while closed.
  TADLTableData* TableData() const { return FTableData; }
  // The dataset's filter, parsed over this cursor.
  void SetFilter(std::u16string_view text) {
    auto expression = std::make_unique<TADLExpression>(Session(), nullptr);
    expression->ParseForFilter(this, text, false, false);
    SetFilterExpression(std::move(expression));
    DisableRecordBitmap();
  }
  void ClearFilter() {
    SetFilterExpression(nullptr);
    DisableRecordBitmap();
  }
  void ApplyRange(uint8_t* startBuffer, uint8_t* endBuffer, int32_t startKeyFieldCount, int32_t endKeyFieldCount,
                  bool startExclusive, bool endExclusive) override {
    SetRange({startBuffer, endBuffer, startKeyFieldCount, endKeyFieldCount, startExclusive, endExclusive});
    DisableRecordBitmap();
  }
  void ResetRange() override {
    SetRange({});
    DisableRecordBitmap();
  }
  void SetSQLFilter(std::unique_ptr<TADLExpressionBase> filterExpr) override {
    SetSQLFilterExpression(std::move(filterExpr));
    DisableRecordBitmap();
  }
  void DisableRecordBitmap() override { Bitmap().SetActive(false); }
  // The current record buffer as a view of the table's fields.
  TADLRecordView Record() { return RecordView(FRecord); }

private:
  TADLTableData* FTableData = nullptr;
  uint8_t* FRecord = nullptr;
};

}  // namespace adl::test
