// Disk tables for the storage tests and their helper process: a session
// that a disk database accepts (its encryption parameters, a transaction),
// a cursor that opens a disk table data directly and takes the table's
// definitions from it, and a database file with the tests' usual table:
// Id autoincrement, Name varchar(40), Data BLOB, Num integer; indexes
// ByName and ByNum.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/compress/compressed_blob_stream.h"
#include "engine/storage/database/disk_database_data.h"
#include "engine/storage/database/session_crypto_params.h"
#include "engine/storage/table/disk_table_data.h"
#include "engine/table/data/record_bitmap.h"
#include "engine/table/data/storage_cursors.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index_manager.h"
#include "rtl/base/little_endian.h"
#include "support/test_storage.h"

namespace adl::test {

class TDiskSession : public TTestSession, public TADLSessionCryptoParams {
public:
  TDiskSession(const std::u16string& fileName, bool exclusive) : TTestSession(0) {
    SetDatabaseFileNameUnicode(fileName);
    SetExclusive(exclusive);
    Options().MaxSessionCount = 16;
    Options().PageSize = 4096;
    Options().ExtentPageCount = 8;
    Options().RandomSearchRetryCount = 10;
  }
  TADLCryptoInfo& CryptoParams() override { return FCrypto; }

private:
  TADLCryptoInfo FCrypto;
};

class TDiskCursor : public TStubCursor {
public:
  TDiskCursor(TADLBaseSession* session, std::u16string_view tableName, bool exclusive = false) {
    SetSession(session);
    SetTableName(tableName);
    Flags().Exclusive = exclusive;
  }
  ~TDiskCursor() override { CloseTable(); }

  void Open(TADLTableData& tableData) {
    FTableData = &tableData;
    try {
      tableData.OpenTable(*this);
    } catch (...) {
      FTableData = nullptr;
      throw;
    }
    SetOpenState(std::make_unique<TADLRecordBitmap>(&tableData));
    FRecord = AllocateRecordBuffer();
    SetCurrentRecordBuffer(FRecord);
    Record().SetAllFieldsNull();
  }
  // A table data that opens the cursor for its own work (emptying) gives it
  // no definitions.
  void UpdateTableDefinitions() override {
    if (FTableData == nullptr) return;
    AssignFieldDefs(FTableData->FieldManager()->FieldDefs());
    AssignIndexDefs(FTableData->IndexManager()->IndexDefs());
  }
  void CloseTable() override {
    if (FTableData == nullptr) return;
    TADLTableData* tableData = FTableData;
    FTableData = nullptr;
    SetCurrentRecordBuffer(nullptr);
    FreeRecordBuffer(FRecord);
    FRecord = nullptr;
    ClearOpenState();
    tableData->CloseTable(*this);
  }
  TADLGetRecordResult GetRecordBuffer(TADLGetRecordMode mode) override {
    return FTableData->GetRecordBuffer(*this, mode);
  }
  bool IsOpened() const { return FTableData != nullptr; }
  TADLTableData* Table() const { return FTableData; }
  TADLRecordView Record() { return RecordView(FRecord); }

private:
  TADLTableData* FTableData = nullptr;
  uint8_t* FRecord = nullptr;
};

// The storage's cursors as index builds reach them: disk test cursors.
class TDiskStorageCursors : public TADLStorageCursors {
public:
  std::unique_ptr<TADLCursor> CreateCursor(TADLBaseSession* session, bool, std::u16string_view tableName) override {
    return std::make_unique<TDiskCursor>(session, tableName);
  }
  void OpenTable(TADLCursor& cursor, TADLIndexedTable& tableData) override {
    static_cast<TDiskCursor&>(cursor).Open(static_cast<TADLTableData&>(tableData));
  }
  TADLIndexedTable* TableData(const TADLCursor& cursor) override {
    return static_cast<const TDiskCursor&>(cursor).Table();
  }
};

// One row of the usual table.
struct TRow {
  int64_t Id = 0;
  std::string Name;
  std::string Data;
  int32_t Num = 0;
  bool operator==(const TRow&) const = default;
};

inline constexpr int32_t IdField = 0;
inline constexpr int32_t NameField = 1;
inline constexpr int32_t DataField = 2;
inline constexpr int32_t NumField = 3;

// A database file and one connected session (exclusive or shared).
class TDiskFile {
public:
  TDiskFile(const std::u16string& fileName, bool exclusive, bool create)
      : Session(fileName, exclusive), DB("", fileName) {
    if (create) DB.CreateDatabase(Session);
    DB.ConnectSession(Session);
  }
  ~TDiskFile() {
    try {
      DB.DisconnectSession(Session);
    } catch (...) {
    }
  }
  TDiskFile(const TDiskFile&) = delete;
  TDiskFile& operator=(const TDiskFile&) = delete;

  // The table data every cursor of the process shares.
  TADLDiskTableData& Table(std::u16string_view name) {
    TDiskCursor cursor(&Session, name);
    return static_cast<TADLDiskTableData&>(*DB.FindOrCreateTableData(cursor));
  }
  // The usual table (or the given definitions), created through a cursor.
  TADLDiskTableData& CreateTable(std::u16string_view name) {
    TADLFieldDefs fields;
    TADLIndexDefs indexes;
    UsualDefinitions(fields, indexes);
    TADLConstraintDefs constraints;
    TDiskCursor cursor(&Session, name);
    TADLDiskTableData& table = Table(name);
    table.CreateTable(cursor, fields, indexes, constraints);
    return table;
  }
  static void UsualDefinitions(TADLFieldDefs& fields, TADLIndexDefs& indexes) {
    AddField(fields, u"Id", aftAutoInc);
    AddField(fields, u"Name", aftString, 40);
    AddField(fields, u"Data", aftBlob);
    AddField(fields, u"Num", aftInteger);
    AddIndex(indexes, u"ByName", {u"Name"});
    AddIndex(indexes, u"ByNum", {u"Num"});
  }

  TDiskSession Session;
  TADLDiskDatabaseData DB;
};

// Inserts one row of the usual table through an open cursor (Id from its
// sequence).
inline void InsertRow(TADLTableData& table, TDiskCursor& cursor, const TRow& row) {
  TADLRecordView record = cursor.Record();
  record.SetAllFieldsNull();
  record.SetFieldData(NameField, row.Name.c_str());
  record.SetFieldData(NumField, &row.Num);
  if (!row.Data.empty()) {
    std::unique_ptr<TADLCompressedBLOBStream> stream = table.InternalCreateBlobStream(cursor, true, DataField, bomWrite);
    stream->WriteBuffer(row.Data.data(), static_cast<int64_t>(row.Data.size()));
    stream->SetModified(true);
    table.WriteBLOBFieldToRecordBuffer(cursor, DataField, *stream);
  }
  if (!table.InsertRecord(cursor)) throw std::runtime_error("insert refused");
}

inline TRow CurrentRow(TADLTableData& table, TDiskCursor& cursor) {
  TADLRecordView record = cursor.Record();
  TRow row;
  int32_t id = 0;
  record.GetFieldData(IdField, &id);
  row.Id = id;
  char name[41] = {};
  record.GetFieldData(NameField, name);
  row.Name = name;
  record.GetFieldData(NumField, &row.Num);
  if (!record.IsFieldNull(DataField)) {
    std::unique_ptr<TADLCompressedBLOBStream> stream = table.InternalCreateBlobStream(cursor, false, DataField, bomRead);
    row.Data.resize(static_cast<std::size_t>(stream->Size()));
    stream->ReadBuffer(row.Data.data(), stream->Size());
  }
  return row;
}

// Every row in the order of the cursor's index (storage order without).
inline std::vector<TRow> ReadRows(TADLTableData& table, TDiskCursor& cursor) {
  std::vector<TRow> rows;
  cursor.InternalFirst();
  while (table.GetRecordBuffer(cursor, grmNext) == grrOK) rows.push_back(CurrentRow(table, cursor));
  return rows;
}

}  // namespace adl::test
