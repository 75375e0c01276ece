// TADLMemoryTableData: a table of a memory database, shared by every cursor
// of every session of the process that opens it.
//
// Records live in a TADLMemoryRecordManager (record id = slot), index pages
// in a TADLMemoryPageManager of the table's own, reached through a table
// cache without a parent, and BLOB values as value blocks that the stored
// records own through their BLOB handles. Locks, transactions and record
// operations are the shared table data's (TADLAdvancedTableData).
//
// Table stream, little-endian. The head, 42 bytes: "ADS5", version 16.0
// (double), record count (8), uncompressed body size (8; 0 uncompressed),
// block count (8; 0), block size (4; the BlockSize argument, or the
// compressed body's size), compression algorithm (1), compression mode (1;
// 0 written as 1). Then, never compressed: the table name (UTF-16 string),
// creation date (double), the 16-byte table state, the comment (string) and
// the database's last object id (8). Then the body, compressed in one piece
// when an algorithm is given: the sequences, the field, constraint and
// index definitions (the index pages follow as the page manager's
// snapshot), and when there are records the record manager's stream and
// every live record in slot order, each followed by the BLOB items of its
// non-NULL BLOB fields in field order. A BLOB item is NumBlocks (4),
// UncompressedSize (8) and CompressedSize (8), then the block data; the
// record's slot for it holds the item's position (8): in the destination
// stream itself when uncompressed, in the body when compressed. Loading
// reads the items in sequence wherever the stream stands; the stored
// positions must all differ from the items' actual positions by one amount
// (the offset the stream was moved by), else 10202. A ZLIB body declared
// larger than 1032 times its compressed size is refused (10160). Versions 1.02 to 16.0
// load; below 5.0 without date, state and comment.
//
// Thread-safety: as TADLAdvancedTableData; loading, saving and definition
// changes hold the table's own write lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/memory/memory_record_manager.h"
#include "engine/storage/page/memory_page_manager.h"
#include "engine/table/data/advanced_table_data.h"

namespace adl {

// Holds the page manager of a memory table's index pages: a base of the
// table data, so that it is made before and goes after the table cache and
// the indexes that run on it.
struct TADLMemoryTablePages {
  std::unique_ptr<TADLMemoryPageManager> FPageManager = std::make_unique<TADLMemoryPageManager>();
};

class TADLMemoryTableData : private TADLMemoryTablePages, public TADLAdvancedTableData {
public:
  inline static constexpr char Signature[4] = {'A', 'D', 'S', '5'};
  inline static constexpr double Version = 16.0;
  inline static constexpr int32_t HeadSize = 42;

  TADLMemoryTableData(TADLDatabaseData* aDatabaseData, int32_t allocRecordsBy);
  // Closes the cursors still open on it and drops its indexes and records
  // (their BLOB blocks with them) itself: a table data goes with its
  // database or after a failed load, when no session finds that database
  // through the registry any more. Failures are passed over.
  ~TADLMemoryTableData() override;

  TADLPageManager* GetPageManager() override { return FPageManager.get(); }
  void CreateRecordManager() override;
  // 11989 without fields.
  void CreateTable(TADLCursor& cursor, TADLFieldDefs& fieldDefs, TADLIndexDefs& indexDefs,
                   TADLConstraintDefs& constraintDefs) override;
  // Views reading the table go with cascade (12626 without); a view of
  // this name is dropped instead of the table. Needs the X lock (11893);
  // the emptied table data is marked deleted before the lock goes.
  void DeleteTable(TADLBaseSession& session, bool cascade, bool designMode) override;
  // 10836 inside a transaction (a rollback could not give the records
  // back); 11494 while a foreign key with a delete action references the
  // table; the shared part refuses a table that cursors have open (10072).
  void EmptyTable(TADLCursor& cursor, bool skipFKCheck) override;
  // 11491 when a table or view of the new name exists.
  void RenameTable(TADLCursor& cursor, std::u16string_view newTableName) override;
  void AddForeignKey(TADLCursor& cursor, const TADLConstraintDefForeignKey& constraintDef) override;
  void DeleteConstraint(TADLCursor& cursor, std::u16string_view name, bool cascade, bool fkPartialDelete) override;
  void RenameReferenceTableName(TADLCursor& cursor, std::u16string_view oldName, std::u16string_view newName) override;
  void LoadTableFromStream(TADLCursor& cursor, rtl::TStream& stream) override;
  void SaveTableToStream(rtl::TStream& stream, TADLCompressionAlgorithm compressionAlgorithm, uint8_t compressionMode,
                         int32_t blockSize, bool skipCheckIsTableOpened) override;
  // The X lock for an exclusive cursor (11912), else IS (11913).
  void OpenTable(TADLCursor& cursor) override;
  void CloseTable(TADLCursor& cursor) override;
  void RenameField(TADLCursor& cursor, std::u16string_view fieldName, std::u16string_view newFieldName) override;
  // 10834 and 10835 while a transaction has written to the table: a
  // rollback after a definition change keeps the records it finds.
  void AddIndex(TADLIndexDef& indexDef, TADLCursor& cursor) override;
  void DeleteIndex(int32_t indexID, TADLCursor& cursor) override;
  void EmptyIndex(int32_t indexID, int32_t sessionID) override;
  void DeleteAllIndexes(TADLCursor& cursor) override;
  void EmptyAllIndexes(int32_t sessionID) override;
  TADLConstraintDefForeignKeyAction* AddForeignKeyAction(TADLCursor& cursor,
                                                         const TADLConstraintDefForeignKey& constraintDef,
                                                         std::u16string_view referencedTableName,
                                                         int32_t referencedTableObjectID) override;
  // The slot.
  int64_t GetBitmapRecNoByRecordID(const TADLRecordID& recordID) override { return recordID.PageNo; }
  TADLRecordID GetRecordIDByBitmapRecNo(int64_t recordNo) override {
    return {static_cast<int32_t>(recordNo), 0};
  }
  int32_t CompareRecordID(const TADLRecordID& recordID1, const TADLRecordID& recordID2) override;
  // 10074 without record manager.
  void InternalSetRecNo(TADLCursor& cursor, int64_t recNo) override;
  // 10033 without record manager.
  int64_t InternalGetRecNo(TADLCursor& cursor) override;
  void EmptyAllRecords(int32_t sessionID) override { ReleaseAllRecords(sessionID); }

  // Releases every record's BLOB blocks, then empties the record manager.
  void ReleaseAllRecords(int32_t sessionID);

  // Records and index pages live in place, so a transaction's changes
  // reach them at once: before its first write the table keeps an image of
  // them (BLOB values copied), which a rollback puts back and a commit
  // drops. Definition changes wait for the transaction's end; a rollback
  // after one that did not keeps what it finds.
  // The sequences' last values go with the image.
  void KeepTransactionStart(int32_t sessionID) override;
  void EndTransactionWrites(int32_t sessionID, bool rollback) override;
  // A failed change outside a transaction gives its sequence values back
  // (the checks that fail it run before anything is stored).
  void KeepChangeStart(int32_t sessionID) override;
  void CancelChangeInPlace(int32_t sessionID) override;

  TADLMemoryRecordManager* MemoryRecordManager() const {
    return static_cast<TADLMemoryRecordManager*>(RecordManager());
  }
  TADLMemoryPageManager& MemoryPageManager() const { return *FPageManager; }
  int32_t AllocRecordsBy() const { return FAllocRecordsBy; }
  int32_t LoadedRecordCount() const { return FLoadedRecordCount; }

private:
  TADLMemoryRecordManager& RequireRecordManager(int32_t errorCode) const;
  // Runs work on the table cache's changes: applied after it, cancelled
  // when it raises.
  template <typename Work>
  void WithCacheChanges(Work work);
  // Items 1 to 5 of the body; BLOB item positions are the body stream's.
  void SaveBody(rtl::TStream& body);
  void LoadBody(rtl::TStream& body);
  // Walks every loaded index tree once (each page's form, the links, no
  // page reached twice); a damaged one raises 20079 and leaves the table
  // without indexes, so that it can still be dropped.
  void CheckLoadedIndexes(int32_t sessionID);
  // Reads one record and its BLOB items into recordBuffer; positionDelta
  // is the stored less the actual item position, set by the first item.
  void LoadRecord(rtl::TStream& body, uint8_t* recordBuffer, std::optional<int64_t>& positionDelta);
  // Calls visit with the BLOB slot of every non-NULL BLOB field of every
  // live record, in slot and field order.
  template <typename Visit>
  void ForEachBLOBSlot(Visit visit);

  // The sequences' last values, in definition order, and the way back to
  // them (nothing when the sequences changed in number meanwhile).
  std::vector<int64_t> SequenceValues() const;
  void RestoreSequenceValues(const std::vector<int64_t>& values);

  struct TTransactionImage;
  void RestoreIndexRoots(const TTransactionImage& image);
  std::unique_ptr<TTransactionImage> FTransactionImage;
  std::vector<int64_t> FChangeStartSequenceValues;

  int32_t FLoadedRecordCount = 0;
  int32_t FAllocRecordsBy;
};

// Checks the head of the table stream at the stream's position (signature
// 10161, version 10162, 10443, 10454, 10455; a stream too short 10160,
// 10163) and gives the table name stored after it, so that a stream that
// cannot load is refused before anything is done for it. The position is
// restored, also on failure.
std::u16string CheckTableStreamHead(rtl::TStream& stream);

}  // namespace adl
