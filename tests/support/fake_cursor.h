// Test doubles of the storage layer: a session over tables held in memory
// and a cursor over them, implementing what the core's cursor and session
// bodies call (records, BLOB streams, projections, table operations).
// Operations no test reaches raise.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/cursor/cursor.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/core/session/session.h"
#include "engine/core/meta/view_defs.h"
#include "engine/core/text/wide_string_list.h"

namespace adl::test {

[[noreturn]] inline void NotUsed() { throw std::logic_error("not used by the tests"); }

struct TFakeRecord {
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
  bool RefuseInserts = false;
};

class TFakeCursor;

class TFakeSession : public TADLBaseSession {
public:
  std::map<std::u16string, std::unique_ptr<TFakeTable>> Tables;
  bool RefuseInsertsInNewTables = false;

  TFakeTable& Table(const std::u16string& name) { return *Tables.at(name); }

  bool GetConnected() override { return true; }
  void SetConnected(bool) override {}
  void FlushFileBuffers() override { NotUsed(); }
  double GetFormatVersion() override { NotUsed(); }
  int32_t GetTotalPageCount() override { NotUsed(); }
  int32_t GetFreePageCount() override { NotUsed(); }
  bool IsDatabaseEncrypted() override { NotUsed(); }
  bool IsDatabaseEncryptedByPassword() override { NotUsed(); }
  bool IsCryptoParamsValid() override { NotUsed(); }
  bool GetDatabaseExists() override { NotUsed(); }
  void GetTablesList(TADLWideStringList&) override { NotUsed(); }
  TADLTableInfoArray GetTablesInfo(bool) override { NotUsed(); }
  TADLTableState GetTableState(std::u16string_view) override { NotUsed(); }
  bool TableExists(std::u16string_view tableName) override { return Tables.count(std::u16string(tableName)) > 0; }
  std::u16string ExportDatabaseToSQL(bool, bool, bool, bool, bool, bool, bool, bool, bool, bool) override { NotUsed(); }
  void LoadDatabaseFromStream(rtl::TStream&) override { NotUsed(); }
  void SaveDatabaseToStream(rtl::TStream&, TADLCompressionAlgorithm, uint8_t, int32_t) override { NotUsed(); }
  void MakeExeDatabase(std::u16string_view, std::u16string_view) override { NotUsed(); }
  void RemoveDatabaseFromExe() override { NotUsed(); }
  bool IsArdavelDatabaseFile() override { NotUsed(); }
  bool GetInTransaction() override { return false; }
  void StartTransaction() override { NotUsed(); }
  void Commit(bool) override { NotUsed(); }
  void Rollback() override { NotUsed(); }
  void CreateStoredFunction(std::u16string_view) override { NotUsed(); }
  void CreateStoredFunction(TADLStoredFunction*, std::u16string_view) override { NotUsed(); }
  void ParseStoredFunction(TADLLexer&, TToken&, std::unique_ptr<TADLStoredFunction>&, std::u16string&) override {
    NotUsed();
  }
  void DropStoredFunction(std::u16string_view) override { NotUsed(); }
  void AlterStoredFunction(std::u16string_view, std::u16string_view) override { NotUsed(); }
  void AlterStoredFunctionRename(std::u16string_view, std::u16string_view) override { NotUsed(); }
  bool ExecuteStoredFunction(std::u16string_view, TADLVariant&, TADLSQLParams*) override { NotUsed(); }
  std::u16string FindStoredFunction(std::u16string_view) override { NotUsed(); }
  TADLStoredFunction* GetStoredFunctionByName(std::u16string_view) override { NotUsed(); }
  TADLStoredFunction* ParseStoredFunctionParams(TADLLexer&, TADLStoredFunction*, TToken&,
                                                std::unique_ptr<TADLExpressions>&) override {
    NotUsed();
  }
  void GetStoredFunctions(rtl::TStrings&, rtl::TStrings&, bool) override { NotUsed(); }
  void GetStoredFunctions(TADLWideStringList&, TADLWideStringList&, bool) override { NotUsed(); }
  void ExportStoredFunctionsToSQL(std::u16string&) override { NotUsed(); }
  void CreateView(std::u16string_view, std::u16string_view, const TADLWideStringList*, bool,
                  std::u16string_view) override {
    NotUsed();
  }
  void DropView(std::u16string_view, bool) override { NotUsed(); }
  std::unique_ptr<TADLViewDef> FindView(std::u16string_view) override { NotUsed(); }
  void CloseLocalSessionWithoutDatabase() override { NotUsed(); }
  std::unique_ptr<TADLCursor> CreateCursor(std::u16string_view tableName, bool openView) override;
};

class TFakeCursor : public TADLCursor {
public:
  explicit TFakeCursor(TFakeSession* session) { FSession = session; }
  ~TFakeCursor() override { CloseTable(); }

  int32_t DisableRecordBitmapCount = 0;
  int32_t DeactivateFiltersCount = 0;

  TFakeTable& Table() const { return static_cast<TFakeSession*>(FSession)->Table(FTableName); }

  void CreateTable(TADLFieldDefs* fieldDefs, TADLIndexDefs* indexDefs, TADLConstraintDefs* constraintDefs) override {
    CloseTable();
    auto table = std::make_unique<TFakeTable>();
    table->Fields.Assign(*fieldDefs);
    if (indexDefs != nullptr) table->Indexes.Assign(*indexDefs);
    if (constraintDefs != nullptr) table->Constraints.Assign(*constraintDefs);
    table->RefuseInserts = static_cast<TFakeSession*>(FSession)->RefuseInsertsInNewTables;
    static_cast<TFakeSession*>(FSession)->Tables[FTableName] = std::move(table);
  }
  void DeleteTable(bool) override {
    CloseTable();
    static_cast<TFakeSession*>(FSession)->Tables.erase(FTableName);
  }
  void EmptyTable() override { NotUsed(); }
  void RenameTable(std::u16string_view newTableName) override {
    CloseTable();
    auto& tables = static_cast<TFakeSession*>(FSession)->Tables;
    auto table = std::move(tables.at(FTableName));
    tables.erase(FTableName);
    FTableName = newTableName;
    tables[FTableName] = std::move(table);
  }
  void AddForeignKey(const TADLConstraintDefForeignKey&) override { NotUsed(); }
  void DeleteConstraint(std::u16string_view, bool, bool) override { NotUsed(); }
  void LoadTableFromStream(rtl::TStream&) override { NotUsed(); }
  void SaveTableToStream(rtl::TStream&, TADLCompressionAlgorithm, uint8_t, int32_t, bool, bool) override {
    NotUsed();
  }
  std::u16string ExportTableToSQL(bool, bool, bool, bool, bool, bool, bool, bool) override { NotUsed(); }

  void InternalInitFieldDefs() override {
    FFieldDefs = std::make_unique<TADLFieldDefs>();
    FFieldDefs->Assign(Table().Fields);
    FFieldDefs->RecalcFieldOffsets();
    SetRecordBufferLayout(GetRecordBufferLayout(*FFieldDefs));
    if (!FSettingProjection) {
      FVisibleFieldDefs = std::make_unique<TADLFieldDefs>();
      FVisibleFieldDefs->Assign(*FFieldDefs);
      for (int32_t i = 0; i < FVisibleFieldDefs->Count(); ++i) FVisibleFieldDefs->GetDef(i)->SetFieldNoReference(i);
    }
    FConstraintDefs = std::make_unique<TADLConstraintDefs>();
    FConstraintDefs->Assign(Table().Constraints);
  }
  void OpenTableByFieldDefs(TADLFieldDefs*, TADLIndexDefs*, TADLConstraintDefs*) override {
    if (FIsOpen) return;
    if (!static_cast<TFakeSession*>(FSession)->TableExists(FTableName))
      throw EADLException(12434, u"Table '%s' does not exist", {FTableName});
    InternalInitFieldDefs();
    FIndexDefs = std::make_unique<TADLIndexDefs>();
    FIndexDefs->Assign(Table().Indexes);
    NewBLOBStreamList();
    InternalFirst();
    FIsOpen = true;
  }
  void CloseTable() override {
    FreeTempRecordBuffer();
    ClearBLOBStreams(false);
    FreeBLOBStreamList();
    FFieldDefs.reset();
    if (!FSettingProjection) FVisibleFieldDefs.reset();
    FIndexDefs.reset();
    FConstraintDefs.reset();
    FIsOpen = false;
  }

  TADLGetRecordResult GetRecordBuffer(TADLGetRecordMode mode) override {
    const auto count = static_cast<int32_t>(Table().Records.size());
    int32_t position = FPosition;
    if (mode == grmNext) position = FirstPosition ? 0 : (LastPosition ? count : FPosition + 1);
    if (mode == grmPrior) position = LastPosition ? count - 1 : (FirstPosition ? -1 : FPosition - 1);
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
    if (record.Damaged) return grrError;
    std::copy(record.Bytes.begin(), record.Bytes.end(), FCurrentRecordBuffer);
    GetCalcFieldsAndBookMarkData(false);
    return grrOK;
  }
  bool IsRecordExists() override { NotUsed(); }
  int64_t GetRecordCount() override { return static_cast<int64_t>(Table().Records.size()); }
  void SetRecNo(int64_t) override { NotUsed(); }
  int64_t GetRecNo() override { NotUsed(); }
  void InternalEdit() override { NotUsed(); }
  void InternalCancel(bool) override { NotUsed(); }
  void InternalPost(bool toInsert) override {
    FErrorCode = 0;
    ClearBLOBStreams(true);
    if (!toInsert) NotUsed();
    if (Table().RefuseInserts) {
      FErrorCode = CursorInsertFailed;
      return;
    }
    TFakeRecord record;
    record.Bytes.assign(FCurrentRecordBuffer, FCurrentRecordBuffer + FBookmarkOffset);
    record.Blobs = std::move(FPendingBlobs);
    FPendingBlobs.clear();
    Table().Records.push_back(std::move(record));
    CurrentRecordID = {static_cast<int32_t>(Table().Records.size()), 0};
    GetCalcFieldsAndBookMarkData(true);
  }
  void InternalDelete() override { NotUsed(); }
  void DeleteVisibleRecords() override { NotUsed(); }
  void UpdateVisibleRecords(const TADLWideStringList&, std::span<const TADLVariant* const>, bool) override {
    NotUsed();
  }
  void AddIndex(const TADLIndexDef&) override { NotUsed(); }
  void DeleteIndex(std::u16string_view) override { NotUsed(); }
  void DeleteAllIndexes() override { NotUsed(); }
  std::u16string FindIndex(const TADLWideStringList*, const TADLWideStringList*, const TADLWideStringList*) override {
    NotUsed();
  }
  bool IsTemporaryTable() override { return FTemporary; }
  bool IsMemoryTable() override { return FInMemory; }
  void DisableRecordBitmap() override { ++DisableRecordBitmapCount; }
  void ApplyProjection(const TADLWideStringList& fieldNamesList, const TADLWideStringList& aliasList) override {
    FVisibleFieldDefs->Clear();
    for (int32_t i = 0; i < fieldNamesList.Count(); ++i) {
      const int32_t fieldNo = FFieldDefs->GetDefNumberByName(fieldNamesList.Strings(i));
      TADLFieldDef* copy = FVisibleFieldDefs->AddCreated();
      copy->Assign(*FFieldDefs->GetDef(fieldNo));
      copy->SetFieldNoReference(fieldNo);
      if (!aliasList.Strings(i).empty()) copy->SetName(aliasList.Strings(i));
    }
    FIsProjectionSet = true;
  }
  void ActivateFilters(std::u16string_view, bool, bool) override { NotUsed(); }
  void DeactivateFilters() override {
    ++DeactivateFiltersCount;
    FilterRecord = nullptr;
  }
  bool Locate(std::u16string_view, const rtl::Variant&, bool, bool) override { NotUsed(); }
  bool FindKey(TADLSearchCondition) override { NotUsed(); }
  void ResetRange() override { NotUsed(); }
  void ApplyRange(uint8_t*, uint8_t*, int32_t, int32_t, bool, bool) override { NotUsed(); }
  void SetSQLFilter(TADLExpression*) override { NotUsed(); }
  int64_t LastAutoincValue(int32_t fieldNo) override { return Table().LastAutoinc.at(fieldNo); }
  void SetLastAutoincValue(int64_t value, int32_t fieldNo) override { Table().LastAutoinc[fieldNo] = value; }
  TADLTableState GetTableState() override { NotUsed(); }
  void LockTable(bool) override { NotUsed(); }
  void UnlockTable(bool) override { NotUsed(); }

  // The BLOB values written back into the record being inserted.
  std::map<int32_t, std::string> FPendingBlobs;

protected:
  std::unique_ptr<TADLStream> CreateBLOBStream(bool toInsert, int32_t fieldNo, TADLBLOBOpenMode openMode) override {
    auto stream = std::make_unique<TADLMemoryStream>();
    if (toInsert || openMode == bomWrite) return stream;
    const TFakeRecord& record = Table().Records.at(static_cast<std::size_t>(FPosition));
    if (record.BlobUnreadable) throw EADLException(1, u"damaged BLOB");
    auto it = record.Blobs.find(fieldNo);
    if (it != record.Blobs.end()) stream->WriteBuffer(it->second.data(), static_cast<int64_t>(it->second.size()));
    stream->SetPosition(0);
    return stream;
  }
  void WriteBLOBStreamToRecordBuffer(int32_t fieldNo, TADLStream& stream) override {
    if (!stream.Modified()) return;
    std::string content(static_cast<std::size_t>(stream.Size()), '\0');
    stream.SetPosition(0);
    stream.ReadBuffer(content.data(), stream.Size());
    SetFieldNull(FCurrentRecordBuffer, fieldNo, content.empty());
    FPendingBlobs[fieldNo] = content;
  }

private:
  int32_t FPosition = -1;
};

inline std::unique_ptr<TADLCursor> TFakeSession::CreateCursor(std::u16string_view tableName, bool /*openView*/) {
  auto cursor = std::make_unique<TFakeCursor>(this);
  cursor->SetTableName(tableName);
  return cursor;
}

}  // namespace adl::test
