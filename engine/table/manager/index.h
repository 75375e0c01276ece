// TADLIndex: the abstract index of a table. The index manager creates one
// object per open index (the B-tree index is the only kind) and passes it
// every record change; the table data navigates and scans through it.
//
// The object keeps its own copy of its definition (nil until CreateIndex or
// OpenIndex ran), whose RootPageNo is -1 while the index has no page. Its
// pages belong to the table's page cache, reached through the table
// (TADLIndexedTable), never to the object.
//
// Record buffers are in-memory record buffers of the table (key buffers
// for scan conditions); the index reads them through record views of the
// table's field definitions. Position objects and search states are owned
// by the caller and freed by destroying them.
//
// Takes no table lock: the table data serialises changes. An index may keep
// state per session (cached positions), guarded by its own lock.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/record/record_id.h"
#include "engine/core/record/search_condition.h"

namespace adl {

class TADLCursor;
class TADLIndexDef;
class TADLBaseIndexManager;
class TADLIndexedTable;

// A position in an index (CreateIndexPosition).
class TADLIndexPosition {
public:
  virtual ~TADLIndexPosition() = default;
};

// The state of one range scan (CreateSearchInfo, FindRecord).
class TADLIndexSearchInfo {
public:
  virtual ~TADLIndexSearchInfo() = default;
};

// The records a count by record number takes in: the table data passes its
// record bitmap while it is active, nil otherwise (every record counts).
class TADLVisibleRecords {
public:
  virtual ~TADLVisibleRecords() = default;
  virtual bool IsRecordVisible(const TADLRecordID& recordID) const = 0;
};

class TADLIndex {
public:
  // 11881 "Nil pointer occured" without an index manager, 11882 without
  // the manager's table data.
  TADLIndex(TADLBaseIndexManager* aIndexManager, TADLIndexedTable* aTableData);
  virtual ~TADLIndex();
  TADLIndex(const TADLIndex&) = delete;
  TADLIndex& operator=(const TADLIndex&) = delete;

  TADLIndexDef* IndexDef() const { return FIndexDef.get(); }
  TADLBaseIndexManager* IndexManager() const { return LIndexManager; }
  TADLIndexedTable* TableData() const { return LTableData; }

  // The overridable operations, in this order.

  // Forgets the cached positions of the session; -1: of every session.
  virtual void ClearIndexCache(int32_t sessionID) = 0;
  // Builds the index over every record of the cursor's table and stores its
  // root page number in aIndexDef and the own copy. The base replaces the
  // own copy by a copy of aIndexDef.
  virtual void CreateIndex(TADLCursor& cursor, TADLIndexDef& aIndexDef);
  // An empty index whose root is pageNo, a page the caller allocated in
  // the same modification; stores pageNo as root in aIndexDef and the own
  // copy. The base keeps a copy of aIndexDef.
  virtual void CreateIndex(int32_t sessionID, int32_t pageNo, TADLIndexDef& aIndexDef);
  // Frees every page of the index, or with emptyIndex every page but the
  // root, which becomes an empty root again. Nothing without a root page.
  virtual void DropIndex(int32_t sessionID, bool emptyIndex) = 0;
  // Binds the object to an existing index. The base keeps a copy of
  // aIndexDef.
  virtual void OpenIndex(const TADLIndexDef& aIndexDef);
  // One step in key order from the first or last entry (FirstPosition,
  // LastPosition) or from the entry of RecordID with the keys of
  // RecordBuffer, by grmNext or grmPrior; on grrOK the record is read
  // through the table's record manager.
  virtual void GetRecordBuffer(int32_t sessionID, TADLNavigationInfo& navigationInfo) = 0;
  // GetRecordBuffer's grmNext / grmPrior step from the entry of RecordID,
  // when the index still knows where that entry lies and the step does not
  // run past the end: then it needs neither the current record's keys nor a
  // search. False, with nothing done, when the index cannot take that
  // shortcut (the base never can).
  virtual bool StepFromKnownPosition(int32_t /*sessionID*/, TADLNavigationInfo& /*navigationInfo*/) { return false; }
  virtual std::unique_ptr<TADLIndexPosition> CreateIndexPosition() = 0;
  // Fills position with the place of the record (key from recordBuffer,
  // ties broken by record id); false when absent or the index is empty.
  virtual bool GetIndexPosition(int32_t sessionID, const TADLRecordID& recordID, const uint8_t* recordBuffer,
                                TADLIndexPosition& position) = 0;
  // Negative, zero or positive as position1 lies before, at or after
  // position2.
  virtual int32_t CompareRecordPositionsInIndex(const TADLIndexPosition* position1,
                                                const TADLIndexPosition* position2) = 0;
  // The 1-based number of the record in key order among the visible
  // records (all without visibleRecords); -1 when it is not in the index.
  virtual int64_t GetRecNoByRecordID(int32_t sessionID, const TADLRecordID& recordID, const uint8_t* recordBuffer,
                                     const TADLVisibleRecords* visibleRecords) = 0;
  virtual TADLRecordID GetRecordIDByRecNo(int32_t sessionID, int64_t recNo,
                                          const TADLVisibleRecords* visibleRecords) = 0;
  virtual std::unique_ptr<TADLIndexSearchInfo> CreateSearchInfo() = 0;
  // The next record id of a range scan between the two conditions (end
  // may be nil) in the given direction; restart begins a new scan in
  // searchInfo. False when the range is exhausted.
  virtual bool FindRecord(int32_t sessionID, bool restart, bool goForward,
                          const TADLScanSearchCondition& startScanCondition,
                          const TADLScanSearchCondition* endScanCondition, const uint8_t* recordBuffer,
                          TADLRecordID& recordID, TADLIndexSearchInfo* searchInfo) = 0;
  // The record id of the first entry in index order that meets the
  // condition: one descent of the index, no scan state. False when none.
  virtual bool FindFirstRecord(int32_t sessionID, const TADLScanSearchCondition& condition,
                               TADLRecordID& recordID) = 0;
  // How many records FindRecord returns going forward from the start
  // condition to the end one (nil: to the last entry the start condition
  // admits), counted from the key positions without reading a record.
  virtual int64_t GetRangeRecordCount(int32_t sessionID, const TADLScanSearchCondition& startScanCondition,
                                      const TADLScanSearchCondition* endScanCondition) = 0;
  // Two record buffers by the first indexFieldCount key columns.
  virtual int32_t CompareRecordBuffersByIndex(const uint8_t* buffer1, const uint8_t* buffer2,
                                              int32_t indexFieldCount) = 0;
  // Whether the first key column of recordBuffer is NULL: it then compares
  // equal, over that column, to a key buffer of NULLs only.
  virtual bool IsFirstKeyColumnNull(const uint8_t* recordBuffer) = 0;
  // Which of two range conditions bounds the range from below (negative:
  // condition1).
  virtual int32_t CompareConditions(const TADLScanSearchCondition& condition1,
                                    const TADLScanSearchCondition& condition2) = 0;
  // The records between the conditions, estimated: 0 to tableRecordCount.
  virtual int64_t GetApproxRangeRecordCount(int32_t sessionID, int64_t tableRecordCount,
                                            const TADLScanSearchCondition& rangeCondition1,
                                            const TADLScanSearchCondition& rangeCondition2) = 0;
  // False when the index is unique or primary and holds the buffer's key.
  virtual bool CanInsertRecord(int32_t sessionID, const uint8_t* recordBuffer) = 0;
  // As CanInsertRecord, for the insert of the same buffer that follows
  // under the same write lock: the index may keep the place it found, so
  // that the insert needs no search of its own.
  virtual bool PrepareInsertRecord(int32_t sessionID, const uint8_t* recordBuffer) {
    return CanInsertRecord(sessionID, recordBuffer);
  }
  // True when the key is unchanged, else as CanInsertRecord for the new one.
  virtual bool CanUpdateRecord(int32_t sessionID, const uint8_t* oldRecordBuffer,
                               const uint8_t* newRecordBuffer) = 0;
  // The entry of the cursor's current record buffer and current record id;
  // InsertRecord makes the root first when there is none.
  virtual void InsertRecord(TADLCursor& cursor) = 0;
  virtual void DeleteRecord(TADLCursor& cursor) = 0;
  // DeleteRecord for the first of records that one change deletes in this
  // order, each read whole by it: the cursor holds the first, nextRecords
  // and nextRecordIDs those after it. An index may take the entries of the
  // next records along; how many records it took, the first included.
  virtual int32_t DeleteRecordRun(TADLCursor& cursor, std::span<const uint8_t* const> /*nextRecords*/,
                                  std::span<const TADLRecordID> /*nextRecordIDs*/) {
    DeleteRecord(cursor);
    return 1;
  }
  // Moves the current record's entry from the key of the cursor's edit
  // record buffer (the old values) to that of its current record buffer.
  virtual void UpdateRecord(TADLCursor& cursor) = 0;

protected:
  // Replaces the own copy of the definition by a copy of aIndexDef.
  void KeepIndexDef(const TADLIndexDef& aIndexDef);

  std::unique_ptr<TADLIndexDef> FIndexDef;
  TADLBaseIndexManager* LIndexManager;
  TADLIndexedTable* LTableData;
};

}  // namespace adl
