// TADLBaseIndexManager: a table's index definitions and the index objects
// open on them (at most one per index object id), and every index change of
// the table: creating, opening, closing, dropping and emptying indexes, and
// passing each record insertion, update and deletion to all of them.
//
// The indexes are B-tree indexes. An operation that opens an index only for
// itself (DropIndex, EmptyIndex, CompareRecordBuffersByIndex,
// CreateAllIndexes) closes it again when it ends, even when it had been open
// before and even on failure; navigation and the record changes leave the
// indexes open. Owned by the table data; locks nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/meta/index_defs.h"
#include "engine/core/record/record_id.h"

namespace adl {

class TADLCursor;
class TADLIndex;
class TADLStream;
class TADLTableData;
class TADLWideStringList;

class TADLBaseIndexManager {
public:
  // aTableData is not owned.
  explicit TADLBaseIndexManager(TADLTableData* aTableData);
  // Closes the open indexes, first of the list first.
  virtual ~TADLBaseIndexManager();
  TADLBaseIndexManager(const TADLBaseIndexManager&) = delete;
  TADLBaseIndexManager& operator=(const TADLBaseIndexManager&) = delete;

  // The definitions' stored form, then the page manager's own (which
  // carries the index pages of tables whose pages live in memory).
  virtual void LoadFromStream(TADLStream& stream);
  virtual void SaveToStream(TADLStream& stream);
  // Replaces the definitions by a copy of aIndexDefs.
  virtual void CreateIndexDefs(const TADLIndexDefs& aIndexDefs);

  bool IsIndexExists(const TADLWideStringList* fieldNames, const TADLWideStringList* ascDescList,
                     const TADLWideStringList* caseSensitivityList) const;
  // The object id of the matching index, -1 when none.
  int32_t FindIndex(const TADLWideStringList* fieldNames, const TADLWideStringList* ascDescList,
                    const TADLWideStringList* caseSensitivityList) const;
  // On every open index; -1 forgets every session's positions.
  void ClearIndexCache(int32_t sessionID);
  // The open index of that object id, nullptr when it is not open.
  TADLIndex* FindOpenIndex(int32_t indexID) const;
  // The open index, else opens it (20018 "Index not found" without a
  // definition).
  TADLIndex& OpenIndex(int32_t indexID);
  // Frees the index when it is open.
  void CloseIndex(int32_t indexID);

  // Builds a new index over every record of the cursor's table: IndexDef
  // gets a new object id and its root page number; the manager keeps a
  // copy. A failed build leaves no definition behind. The new object id.
  int32_t CreateIndex(TADLCursor& cursor, TADLIndexDef& indexDef);
  // Frees the index's pages, then forgets its definition (kept when the
  // drop fails).
  void DropIndex(int32_t sessionID, int32_t indexID);
  void DropAllIndexes(int32_t sessionID);
  // Frees every page but the root, which becomes empty; the definition stays.
  void EmptyIndex(int32_t sessionID, int32_t indexID);
  void EmptyAllIndexes(int32_t sessionID);
  // Every defined index made empty on fresh pages, allocated in one call.
  void CreateAllIndexes(int32_t sessionID);

  // One step in the order of index navigationInfo.IndexID, from the record
  // navigationInfo.RecordID (read first, for its key) or from an end. A
  // current record that cannot be read leaves navigationInfo as it was.
  void GetRecordBuffer(int32_t sessionID, TADLNavigationInfo& navigationInfo);
  // The cursor's current record into every index, in definition order;
  // each definition takes the root page number its index got.
  void InsertRecord(TADLCursor& cursor);
  void UpdateRecord(TADLCursor& cursor);
  // Reads the stored record into the cursor's current record buffer first,
  // so that every index sees the keys actually stored; a record that can
  // no longer be read leaves every index untouched.
  void DeleteRecord(TADLCursor& cursor);
  // DeleteRecord for records the same change read whole, with nothing run
  // since that could have changed the table, deleted in this order: the
  // cursor's current record buffer and id hold the one to delete now,
  // nextRecords and nextRecordIDs those after it. An index may take the
  // entries of the next records along (TADLIndex::DeleteRecordRun); ahead
  // counts per index the next records it took already, kept by the caller
  // from one record to the next (empty at the first).
  void DeleteStoredRecord(TADLCursor& cursor, std::span<const uint8_t* const> nextRecords,
                          std::span<const TADLRecordID> nextRecordIDs, std::vector<int32_t>& ahead);
  // Compares two record buffers on the index's first indexFieldCount
  // columns (0: all; 11497 for an unknown id then).
  int32_t CompareRecordBuffersByIndex(int32_t indexID, const uint8_t* buffer1, const uint8_t* buffer2,
                                      int32_t indexFieldCount);

  TADLTableData* TableData() const { return LTableData; }
  // The writable list counts as changed (DefinitionsStamp); a reader takes
  // IndexDefs, so that the cursors' copies of unchanged definitions hold.
  TADLIndexDefs& EditIndexDefs() {
    FDefinitionsStamp.NoteChange();
    return FIndexDefs;
  }
  const TADLIndexDefs& IndexDefs() const { return FIndexDefs; }
  // Moves on with every change of the definitions, so that a cursor's copy
  // is taken again only when they changed.
  const TADLDefinitionsStamp& DefinitionsStamp() const { return FDefinitionsStamp; }

protected:
  // A new, unbound index object for this manager: a B-tree index.
  virtual std::unique_ptr<TADLIndex> CreateIndexObject();

private:
  // A new index object for this manager on that definition, listed open.
  TADLIndex& InternalOpenIndex(int32_t indexID);
  // Builds the index of IndexDef with a fresh index object outside the
  // open list; the definition of that id takes IndexDef back (root page)
  // or is deleted when the build fails.
  void BuildIndex(TADLCursor& cursor, TADLIndexDef& indexDef);
  // Opens the index, runs work on it and closes it, also on failure.
  template <typename Work>
  auto WithIndexOpened(int32_t indexID, Work work);

  TADLTableData* LTableData;
  TADLIndexDefs FIndexDefs;
  TADLDefinitionsStamp FDefinitionsStamp = TADLDefinitionsStamp::ForNewOwner();
  std::vector<std::unique_ptr<TADLIndex>> FOpenIndexList;
};

}  // namespace adl
