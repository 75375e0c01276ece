// TADLTemporaryTableData: a temporary table, the kind every query result
// and scratch table of the engine is.
//
// Insert only: no table or record locks, no transactions, no foreign keys,
// no autoincrement sequences, no constraint checks. Records live in a
// TADLTemporaryRecordManager (memory buffers of AllocRecordsBy records,
// then a spill file), index pages in a TADLTemporaryPageManager of the
// table's own, BLOB values in a BLOB file (a temporary stream) while the
// table has BLOB fields. The table is deleted when its last cursor closes,
// unless that cursor is still creating it; a deleted table leaves its
// database's list, and the database frees it once the call that deleted it
// has returned (TADLDatabaseData::FreeDeletedTableData).
//
// BLOB item in the BLOB file: NumBlocks (4, signed), UncompressedSize (8,
// signed), CompressedSize (8, signed), then the compressed BLOB stream's
// host bytes; the field's 8-byte slot holds the item's position (signed).
// A rewritten value appends a new item; the old one stays, unreferenced.
//
// The index changes of inserts are committed every AllocRecordsBy records
// and before any save or other change (the session's reads see them at
// once, all sessions of the temporary database being session 0); an insert
// whose index change fails leaves the indexes with every earlier record.
//
// Table stream (no head, no name, no constraints): the field definitions,
// the index definitions with the page manager's snapshot, the record
// manager's stream, the BLOB file's size (8, signed) and its bytes.
//
// Not thread-safe: its Lock and Unlock do nothing; the session that made
// the table uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/compress/compressed_blob_stream.h"
#include "engine/core/stream/temporary_stream.h"
#include "engine/storage/page/temporary_page_manager.h"
#include "engine/storage/temporary/pending_rows.h"
#include "engine/storage/temporary/result_definitions_cache.h"
#include "engine/storage/temporary/temporary_record_manager.h"
#include "engine/storage/temporary/temporary_storage_pool.h"
#include "engine/table/data/table_data.h"

namespace adl {

class TADLBTreeKeyRef;

// Holds the page manager of a temporary table's index pages: a base of the
// table data, so that it is made before and goes after the table cache and
// the indexes that run on it.
struct TADLTemporaryTablePages {
  std::unique_ptr<TADLTemporaryPageManager> FPageManager = std::make_unique<TADLTemporaryPageManager>();
};

class TADLTemporaryTableData : private TADLTemporaryTablePages, public TADLTableData {
public:
  inline static constexpr int32_t DefaultRecordsPerPage = 10;
  inline static constexpr int32_t DefaultAllocRecordsBy = 1000;

  TADLTemporaryTableData(TADLDatabaseData* aDatabaseData, int32_t recordsPerPage, int32_t allocRecordsBy);
  // Frees the records, the BLOB file and the pages without checks.
  ~TADLTemporaryTableData() override;

  TADLPageManager* GetPageManager() override { return FPageManager.get(); }
  // Numbered within the table from 1, not drawn from the database: nothing
  // outside a temporary table refers to its definitions (it has no foreign
  // keys, sequences or catalogue entry, and its database is never saved),
  // so that results of one shape have equal definitions and share them.
  int32_t NewObjectId() override;
  bool IndexPagesUnshared() const override { return true; }
  // A new record manager for the current field layout.
  void CreateRecordManager() override;
  void LockThreadSync(bool /*bWriteMode*/) override {}
  void UnlockThreadSync() override {}
  // 10132 without fields, 11426 with a foreign key.
  void CreateTable(TADLCursor& cursor, TADLFieldDefs& fieldDefs, TADLIndexDefs& indexDefs,
                   TADLConstraintDefs& constraintDefs) override;
  // 20017 while cursors have it open outside design mode; drops the
  // indexes, the records and the BLOB file, closes the page manager and
  // leaves the database's list unless designMode and cursors still have it.
  void DeleteTable(TADLBaseSession& session, bool cascade, bool designMode) override;
  void EmptyTable(TADLCursor& cursor, bool skipFKCheck) override;
  void LoadTableFromStream(TADLCursor& cursor, rtl::TStream& stream) override;
  void SaveTableToStream(rtl::TStream& stream, TADLCompressionAlgorithm compressionAlgorithm, uint8_t compressionMode,
                         int32_t blockSize, bool skipCheckIsTableOpened) override;
  void OpenTable(TADLCursor& cursor) override;
  // The last cursor deletes the table unless it is creating it.
  void CloseTable(TADLCursor& cursor) override;
  void AddIndex(TADLIndexDef& indexDef, TADLCursor& cursor) override;
  void DeleteIndex(int32_t indexID, TADLCursor& cursor) override;
  // The 48-bit record number.
  int64_t GetBitmapRecNoByRecordID(const TADLRecordID& recordID) override;
  TADLRecordID GetRecordIDByBitmapRecNo(int64_t recordNo) override;
  int32_t CompareRecordID(const TADLRecordID& recordID1, const TADLRecordID& recordID2) override;
  std::unique_ptr<TADLCompressedBLOBStream> InternalCreateBlobStream(TADLCursor& cursor, bool toInsert,
                                                                     int32_t fieldNo,
                                                                     TADLBLOBOpenMode openMode) override;
  // In place while the BLOB file is in memory, else read once.
  bool ReadStoredBLOB(TADLCursor& cursor, int32_t fieldNo, const TADLBLOBBytesSink& take) override;
  void WriteBLOBFieldToRecordBuffer(TADLCursor& cursor, int32_t fieldNo, TADLCompressedBLOBStream& blobStream) override;
  // Through this kind's write stream, which the BLOB file's item takes.
  void WriteBLOBValueToRecordBuffer(TADLCursor& cursor, int32_t fieldNo, std::span<const uint8_t> bytes) override {
    WriteBLOBValueThroughStream(cursor, fieldNo, bytes);
  }
  // Nothing: a value in the BLOB file is never released on its own.
  void ClearBLOBFieldInRecordBuffer(uint8_t* /*recordBuffer*/, int32_t /*fieldNo*/) override {}
  bool InsertRecord(TADLCursor& cursor) override;
  // Refused: false (the cursor reports it).
  bool DeleteRecord(TADLCursor& /*cursor*/) override { return false; }
  bool UpdateRecord(TADLCursor& /*cursor*/) override { return false; }
  // 11301.
  void DeleteVisibleRecords(TADLCursor& cursor) override;
  void InternalSetRecNo(TADLCursor& cursor, int64_t recNo) override;
  int64_t InternalGetRecNo(TADLCursor& cursor) override;

  // What a temporary table does not have: renaming and foreign keys raise
  // (11301, 11426); nothing references it, so a renamed referenced table
  // changes nothing.
  void RenameTable(TADLCursor& cursor, std::u16string_view newTableName) override;
  void RenameField(TADLCursor& cursor, std::u16string_view fieldName, std::u16string_view newFieldName) override;
  void AddForeignKey(TADLCursor& cursor, const TADLConstraintDefForeignKey& constraintDef) override;
  TADLConstraintDefForeignKeyAction* AddForeignKeyAction(TADLCursor& cursor,
                                                         const TADLConstraintDefForeignKey& constraintDef,
                                                         std::u16string_view referencedTableName,
                                                         int32_t referencedTableObjectID) override;
  void DeleteConstraint(TADLCursor& cursor, std::u16string_view name, bool cascade, bool fkPartialDelete) override;
  void RenameReferenceTableName(TADLCursor& /*cursor*/, std::u16string_view /*oldName*/,
                                std::u16string_view /*newName*/) override {}

  // ---- The fast row path (temporary_table_fast_path.cpp) -----------------
  // Reads, searches, record numbers, inserts, saves and index changes first
  // build the indexes a fill by appends left pending.
  TADLGetRecordResult GetRecordBuffer(TADLCursor& cursor, TADLGetRecordMode getRecordMode) override;
  int64_t GetRecordCount(TADLCursor& cursor, bool internalCall) override;
  void SetRecNo(TADLCursor& cursor, int64_t recNo) override;
  int64_t GetRecNo(TADLCursor& cursor) override;
  bool FindRecord(TADLCursor& cursor, TADLExpression* searchExpression, const TADLScanSearchCondition* keyCondition,
                  bool restart, bool goForward, TADLRecordID* resultRecordID, TADLRecordBitmap* recordBitmap,
                  bool internalCall, bool stopAtFirstFoundRecord) override;
  bool Locate(TADLCursor& cursor, TADLExpression* searchExpression) override;
  bool FindKey(TADLCursor& cursor, TADLSearchCondition searchCondition) override;
  // Stores an appended record (the cursor's current record buffer). While
  // the table has no records, or its indexes wait for their build anyway,
  // the indexes are left out and marked pending: each is built once from
  // its sorted keys when it is first needed (BuildPendingIndexes). Otherwise
  // the record goes in as InsertRecord puts it. False when the record
  // could not be stored.
  bool AppendRecord(TADLCursor& cursor);
  // Whether the next AppendRecord leaves the indexes out, and with them the
  // cursor's record buffer as it was (InsertRecord may read another record
  // into it).
  bool AppendsPlainly() const;
  // A BLOB value for field fieldNo of recordBuffer, written to the BLOB
  // file at once (an empty value makes the field NULL). A wide text whose
  // every character is below 256 is kept narrowed, one byte a character,
  // and widened again wherever it is read or saved.
  void AppendBLOBValue(uint8_t* recordBuffer, int32_t fieldNo, std::span<const uint8_t> value);
  // The BLOB item field fieldNo of recordBuffer refers to; false for NULL.
  struct TBLOBItem {
    int64_t Position = 0;  // of the value's bytes in the BLOB file
    int64_t UncompressedSize = 0;
    int64_t CompressedSize = 0;  // the bytes in the file
    int32_t NumBlocks = 0;
    bool Compressed = false;
    bool Narrowed = false;
  };
  bool GetBLOBItem(const uint8_t* recordBuffer, int32_t fieldNo, TBLOBItem& item) const;
  // The block count of a narrowed item, which a BLOB stream never writes.
  static constexpr int32_t NarrowedItemMark = -1;
  // The item whose head lies at position of the BLOB file, its sizes
  // checked against the file (Compressed is the caller's to set).
  void ReadBLOBItemHead(int64_t position, TBLOBItem& item) const;
  // The item's bytes as they lie in the BLOB file while that is in memory
  // and the value is neither compressed nor narrowed and lies in one of its
  // chunks; empty otherwise (ReadBLOBItem reads it then).
  std::span<const uint8_t> BLOBItemBytes(const TBLOBItem& item) const;
  // The item's value, uncompressed, into value (its capacity reused).
  void ReadBLOBItem(const TBLOBItem& item, int32_t fieldNo, std::vector<uint8_t>& value);
  // Builds every index left pending by appends.
  void BuildPendingIndexes(int32_t sessionID);
  // Renumbers the records into the order of index indexName, so that
  // reading them by number shows what the index would (equal keys keep
  // their order), and leaves the indexes pending; false, changing nothing,
  // unless every index is still pending and every record in memory.
  bool SortRecordsByPendingIndex(std::u16string_view indexName);
  bool IndexesPending() const { return !FPendingIndexIDs.empty(); }
  // Whether every index page buffer the table holds is in use and none was
  // spilled: an emptied table then holds what a new one of its definitions
  // does, whose indexes have their roots only.
  bool HoldsOnlyPagesInUse() const {
    return FPageManager->TempPageFile() == nullptr && FPageManager->AllocatedPageCount() == FPageManager->PageCount();
  }

  // ---- Rows still to come (temporary_table_pending_rows.cpp) ----------------
  // The table's rows come from rows as it is read (pending_rows.h).
  void SetPendingRows(std::unique_ptr<TADLPendingRows> rows);
  bool RowsPending() const { return FPendingRows != nullptr; }
  // Appends every row still to come.
  void CompletePendingRows();
  // Ends the result where it stands.
  void DropPendingRows() noexcept;

  TADLTemporaryRecordManager* TemporaryRecordManager() const {
    return static_cast<TADLTemporaryRecordManager*>(RecordManager());
  }
  TADLTemporaryPageManager& TemporaryPageManager() const { return *FPageManager; }
  // nullptr while the table has no BLOB fields.
  TADLTemporaryStream* BLOBFile() const { return FBLOBFile.get(); }
  int32_t RecordsPerPage() const { return FRecordsPerPage; }
  int32_t AllocRecordsBy() const { return FAllocRecordsBy; }

protected:
  // Through the temporary database's cache of recent sets, so that results
  // of one shape share theirs.
  std::shared_ptr<TADLSharedTableDefinitions> BuildSharedDefinitions(
      const TADLFieldDefs& fieldDefs, const TADLIndexDefs& indexDefs,
      const TADLConstraintDefs& constraintDefs) override;
  // The fields list of a kept set of that shape, so that a new result's
  // field manager shares it (numbered is laid out here to compare).
  std::shared_ptr<const TADLFieldDefs> KeptFieldDefs(TADLFieldDefs& numbered) override;

private:
  TADLTemporaryRecordManager& RequireRecordManager(int32_t errorCode) const;
  // The table has an index.
  bool Indexed() const;
  TADLTemporaryStream& RequireBLOBFile(int32_t errorCode) const;
  // A new empty BLOB file when the table has BLOB fields, else none; the
  // pool's when it keeps one.
  void ResetBLOBFile();
  // The BLOB file and its room in the budget given back.
  void DropBLOBFile() noexcept;
  // Runs work on the table cache's changes: applied after it, cancelled
  // when it raises.
  template <typename Work>
  void WithCacheChanges(Work work);
  // Commits the index pages changed by the inserts since the last commit.
  void ApplyPendingIndexChanges();
  // After an index insert of record failedRecordNo raised: the cache's
  // changes are cancelled and the batch's earlier records go into the
  // indexes again, so that the indexes hold every record before the failed
  // one; when that fails as well, the table is marked failed.
  void RestoreIndexesAfterFailedInsert(TADLCursor& cursor, int64_t failedRecordNo);

  // Appends a BLOB item (head and the host bytes) to the BLOB file and
  // points the field at it.
  void WriteBLOBItem(uint8_t* recordBuffer, int32_t fieldNo, int32_t numBlocks, int64_t uncompressedSize,
                     std::span<const uint8_t> bytes, rtl::TStream* host, int64_t hostSize);
  // The bulk build of one pending index from every record's key.
  void BuildIndex(int32_t sessionID, int32_t indexID);
  // Every record's key by keyRef, back to back in record order, in a key
  // array of the pool's when there is one; GiveBackKeys returns it.
  std::vector<uint8_t> RecordKeys(const TADLBTreeKeyRef& keyRef);
  void GiveBackKeys(std::vector<uint8_t>& keys) noexcept;
  // Builds what a read of the cursor needs: every pending index for a
  // restricted view (its bitmap and range search any index), else the
  // selected one.
  void BuildIndexesForRead(TADLCursor& cursor);

  // The BLOB file stays in memory past its own limit while the budget of
  // temporary records (record_memory_budget.h) gives it room, taken in
  // steps; the room goes back with the file.
  void KeepBLOBFileInMemory(int64_t newSize);
  void ReleaseBLOBFileMemory() noexcept;
  // The item's bytes as they lie in the BLOB file (a narrowed item's
  // narrow ones), as BLOBItemBytes finds them.
  std::span<const uint8_t> StoredItemBytes(const TBLOBItem& item) const;
  // Appends value's low bytes as a narrowed item when every high byte is
  // zero; false, writing nothing, otherwise.
  bool AppendNarrowedBLOBValue(uint8_t* recordBuffer, int32_t fieldNo, std::span<const uint8_t> value);
  // A save of a BLOB file holding narrowed items writes them widened: the
  // items' places in the file (ascending) and in the saved file, and that
  // file's size.
  struct TWidenedBLOBFile {
    std::vector<int64_t> From;
    std::vector<int64_t> To;
    int64_t Size = 0;
  };
  TWidenedBLOBFile PlanWidenedBLOBFile() const;
  // Points the record's BLOB fields at their items' places in the saved file.
  void RepointBLOBFields(uint8_t* recordBuffer, const TWidenedBLOBFile& plan) const;
  void WriteWidenedBLOBFile(rtl::TStream& stream, const TWidenedBLOBFile& plan);
  // Before a read of the cursor: the rows it needs, appended. A plain read
  // in record order takes rows until it finds its next one; anything else
  // completes the table.
  void PullRowsForRead(TADLCursor& cursor, TADLGetRecordMode mode);
  // Appends rows until count more are in or the last has come.
  void PullRows(int64_t count);

  // The temporary database's, nullptr for a table outside one.
  TADLTemporaryStoragePool* FStoragePool = nullptr;
  TADLResultDefinitionsCache* FDefinitionsCache = nullptr;
  std::unique_ptr<TADLPendingRows> FPendingRows;
  // Rows asked of the producer at once: grows as the result is read.
  int64_t FPullSize = 0;
  bool FPulling = false;

  std::unique_ptr<TADLTemporaryStream> FBLOBFile;
  int64_t FBLOBFileReservedBytes = 0;
  // Narrowed items in the BLOB file: a save widens them first.
  int64_t FNarrowedBLOBItems = 0;
  // A value being narrowed; a narrowed value widened for a reader's take
  // (which reads no other value of the table before it returns).
  std::vector<uint8_t> FNarrowBuffer;
  std::vector<uint8_t> FWideBuffer;
  // The last id NewObjectId gave, or the highest a loaded table holds.
  int32_t FLastObjectId = 0;
  // Indexes whose entries a fill by appends left out, by object id.
  std::vector<int32_t> FPendingIndexIDs;
  // The session of the appends that left them pending.
  int32_t FPendingSessionID = -1;
  int32_t FRecordsPerPage;
  int32_t FAllocRecordsBy;
  // Inserts whose index changes are not committed yet: committed every
  // AllocRecordsBy inserts and before any save or other change, since
  // committing walks every page of the table cache.
  int32_t FPendingIndexInserts = 0;
  // The indexes' root pages before the first of those inserts.
  std::vector<int32_t> FBatchRootPageNos;
};

}  // namespace adl
