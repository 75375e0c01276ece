// A small storage kind for the table engine's tests: a database data over
// the fake page manager, a table data that creates its table with the
// base's services, a record manager that keeps records in a map (record
// ids {n, 0}, numbered from 1 in insertion order, as memory tables do), a
// session and a cursor that opens a table data directly.
//
// Records are inserted, updated and deleted through the record and index
// managers; the slots of record reading, searching, constraint checks and
// table DDL that no test here reaches raise (NotUsed).
#pragma once

#include <cstring>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/session/session.h"
#include "engine/table/data/record_bitmap.h"
#include "engine/table/data/advanced_table_data.h"
#include "engine/table/data/transaction.h"
#include "engine/table/data/transaction_session.h"
#include "engine/table/database/database_data.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index_manager.h"
#include "engine/table/manager/record_manager.h"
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
  TADLTransaction* CurrentTransaction() override { return FTransaction.get(); }
  void StartTransaction(TADLDatabaseData* databaseData) {
    FTransaction = std::make_unique<TADLTransaction>(this, databaseData);
  }
  // The transaction ends whether its commit succeeds or raises.
  void Commit() {
    std::unique_ptr<TADLTransaction> transaction = std::move(FTransaction);
    transaction->Commit(false);
  }
  void Rollback() {
    std::unique_ptr<TADLTransaction> transaction = std::move(FTransaction);
    transaction->Rollback();
  }

private:
  std::unique_ptr<TADLTransaction> FTransaction;
};

class TTestRecordManager : public TADLBaseRecordManager {
public:
  explicit TTestRecordManager(int32_t recordBufferSize) { SetRecordBufferSize(recordBufferSize); }

  std::map<int32_t, std::vector<uint8_t>> Records;
  int32_t GetRecordBufferCalls = 0;

  int64_t GetRecordCount() override { return static_cast<int64_t>(Records.size()); }
  void Empty(int32_t) override { Records.clear(); }
  bool AddRecord(uint8_t* recordBuffer, TADLRecordID& recordID, int32_t) override {
    recordID = {FNextRecordNo++, 0};
    Records[recordID.PageNo].assign(recordBuffer, recordBuffer + RecordBufferSize());
    return true;
  }
  bool UpdateRecord(uint8_t* recordBuffer, const TADLRecordID& recordID, int32_t) override {
    auto it = Records.find(recordID.PageNo);
    if (it == Records.end()) return false;
    it->second.assign(recordBuffer, recordBuffer + RecordBufferSize());
    return true;
  }
  bool DeleteRecord(TADLRecordID& recordID, int32_t) override { return Records.erase(recordID.PageNo) == 1; }
  bool IsRecordExists(TADLRecordID& recordID, int32_t) override { return Records.count(recordID.PageNo) == 1; }
  void GetRecordBuffer(TADLNavigationInfo& info) override {
    ++GetRecordBufferCalls;
    auto found = Records.end();
    const bool forward = info.GetRecordMode == grmNext;
    if (info.FirstPosition || info.LastPosition) {
      bool fromStart = info.FirstPosition;
      if (info.GetRecordMode != grmCurrent && fromStart == forward && !Records.empty())
        found = forward ? Records.begin() : std::prev(Records.end());
    } else if (info.GetRecordMode == grmCurrent) {
      found = Records.find(info.RecordID.PageNo);
    } else if (forward) {
      found = Records.upper_bound(info.RecordID.PageNo);
    } else {
      auto it = Records.lower_bound(info.RecordID.PageNo);
      if (it != Records.begin()) found = std::prev(it);
    }
    if (found == Records.end()) {
      info.GetRecordResult = info.GetRecordMode == grmCurrent ? grrError : (forward ? grrEOF : grrBOF);
      return;
    }
    info.RecordID = {found->first, 0};
    std::memcpy(info.RecordBuffer, found->second.data(), found->second.size());
    info.FirstPosition = info.LastPosition = false;
    info.GetRecordResult = grrOK;
  }
  int64_t GetApproximateRecNo(const TADLRecordID& recordID, int32_t) override {
    return std::distance(Records.begin(), Records.lower_bound(recordID.PageNo)) + 1;
  }

private:
  int32_t FNextRecordNo = 1;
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
    InitSequenceManager();
    InitFieldManager(fieldDefs);
    InitIndexManager(indexDefs);
    InitConstraintManager(constraintDefs);
    CreateAutoincSequences();
    CreateRecordManager();
    InitCursorRecordLayout(cursor);
    SetComment(cursor.Comment());
    SetCreationDate(rtl::Now());
  }
  int64_t GetBitmapRecNoByRecordID(const TADLRecordID& recordID) override { return recordID.PageNo; }
  TADLRecordID GetRecordIDByBitmapRecNo(int64_t recordNo) override {
    return {static_cast<int32_t>(recordNo), 0};
  }
  int32_t CompareRecordID(const TADLRecordID& recordID1, const TADLRecordID& recordID2) override {
    return recordID1.PageNo < recordID2.PageNo ? -1 : (recordID1.PageNo > recordID2.PageNo ? 1 : 0);
  }
  bool InsertRecord(TADLCursor& cursor) override {
    std::span<uint8_t> record(cursor.CurrentRecordBuffer(), static_cast<std::size_t>(GetRecordBufferSize()));
    FieldManager()->ApplyAutoIncValuesToRecordBuffer(*cursor.Session(), record);
    if (!RecordManager()->AddRecord(record.data(), cursor.CurrentRecordID, SessionID(cursor))) return false;
    IndexManager()->InsertRecord(cursor);
    IncrementTableState(ltoInsert);
    return true;
  }
  bool DeleteRecord(TADLCursor& cursor) override {
    IndexManager()->DeleteRecord(cursor);
    if (!RecordManager()->DeleteRecord(cursor.CurrentRecordID, SessionID(cursor))) return false;
    IncrementTableState(ltoDelete);
    return true;
  }
  bool UpdateRecord(TADLCursor& cursor) override {
    if (!RecordManager()->UpdateRecord(cursor.CurrentRecordBuffer(), cursor.CurrentRecordID, SessionID(cursor)))
      return false;
    IndexManager()->UpdateRecord(cursor);
    IncrementTableState(ltoUpdate);
    return true;
  }
  void AddIndex(TADLIndexDef& indexDef, TADLCursor& cursor) override {
    IndexManager()->CreateIndex(cursor, indexDef);
    IncrementTableMetaDataState(ltoAddIndex);
  }
  void DeleteIndex(int32_t indexID, TADLCursor& cursor) override {
    IndexManager()->DropIndex(SessionID(cursor), indexID);
    IncrementTableMetaDataState(ltoDeleteIndex);
  }
  void InternalSetRecNo(TADLCursor& cursor, int64_t recNo) override {
    auto it = Records().Records.begin();
    std::advance(it, recNo - 1);
    cursor.CurrentRecordID = {it->first, 0};
  }
  int64_t InternalGetRecNo(TADLCursor& cursor) override {
    return Records().GetApproximateRecNo(cursor.CurrentRecordID, SessionID(cursor));
  }

  void EmptyAllRecords(int32_t) override { Records().Records.clear(); }

  void DeleteTable(TADLBaseSession&, bool, bool) override { NotUsed(); }
  void EmptyTable(TADLCursor&, bool) override { NotUsed(); }
  void RenameTable(TADLCursor&, std::u16string_view) override { NotUsed(); }
  void AddForeignKey(TADLCursor&, const TADLConstraintDefForeignKey&) override { NotUsed(); }
  void DeleteConstraint(TADLCursor&, std::u16string_view, bool, bool) override { NotUsed(); }
  void RenameReferenceTableName(TADLCursor&, std::u16string_view, std::u16string_view) override { NotUsed(); }
  void RenameField(TADLCursor&, std::u16string_view, std::u16string_view) override { NotUsed(); }
  TADLConstraintDefForeignKeyAction* AddForeignKeyAction(TADLCursor&, const TADLConstraintDefForeignKey&,
                                                         std::u16string_view, int32_t) override {
    NotUsed();
  }
  bool FindRecord(TADLCursor&, TADLExpression*, const TADLScanSearchCondition*, bool, bool, TADLRecordID*,
                  TADLRecordBitmap*, bool, bool) override {
    NotUsed();
  }
  TADLGetRecordResult GetRecordBuffer(TADLCursor&, TADLGetRecordMode) override { NotUsed(); }
  std::unique_ptr<TADLStream> InternalCreateBlobStream(TADLCursor&, bool, int32_t, TADLBLOBOpenMode) override {
    NotUsed();
  }
  void WriteBLOBFieldToRecordBuffer(TADLCursor&, int32_t, TADLStream&) override { NotUsed(); }
  void ClearBLOBFieldInRecordBuffer(uint8_t*, int32_t) override { NotUsed(); }
  void CheckConstraints(TADLCursor&, int32_t, uint8_t*, uint8_t*, bool, const TADLRecordID&, bool) override {
    NotUsed();
  }
  void CancelRecord(TADLCursor&, bool) override { NotUsed(); }
  void DeleteVisibleRecords(TADLCursor&) override { NotUsed(); }
  void UpdateVisibleRecords(TADLCursor&, const TADLWideStringList&, std::span<const TADLVariant* const>,
                            bool) override {
    NotUsed();
  }
  int64_t GetRecordCount(TADLCursor&, bool) override { NotUsed(); }
  void SetRecNo(TADLCursor&, int64_t) override { NotUsed(); }
  int64_t GetRecNo(TADLCursor&) override { NotUsed(); }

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
  // Frees what the open table needed, then lets the table data close it.
  void CloseTable() override {
    if (FTableData == nullptr) return;
    TADLTableData* tableData = FTableData;
    FTableData = nullptr;
    ClearOpenState();
    tableData->CloseTable(*this);
  }
  TADLRecordBitmap& Bitmap() { return static_cast<TADLRecordBitmap&>(*RecordBitmap()); }
  // The current record buffer as a view of the table's fields.
  TADLRecordView Record() { return RecordView(FRecord); }

private:
  TADLTableData* FTableData = nullptr;
  uint8_t* FRecord = nullptr;
};

}  // namespace adl::test
