// TADLBTreeIndex: the engine's index, a B-tree of pages of the table
// (btree_page.h) ordered by the key layout of its definition (key_ref.h).
// Leaves hold one entry (key, record id) per record; equal keys may run
// across leaves. The root keeps its page number for the life of the index;
// the own definition's RootPageNo is -1 while the index has no page.
//
// Pages are reached only through the table (TADLIndexedTable): loaded for
// reading, registered as changed before they change (private to the
// session until the table applies or cancels its changes), and given back
// when the operation ends, also after an error (HeldPageCount). A loaded
// page is checked against the key layout and the store; a damaged one, a
// link cycle or a link that disagrees with the parent raises 20079, the
// corruption error that asks for a repair.
//
// Thread-safety: changes run under the table's write lock, reads under its
// read lock (the table data takes them). The key-path cache, shared by all
// sessions, is guarded by the index's own lock. Partial-key searches
// compare through a copy of the key layout, so the shared one never changes.
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/sync/read_write_lock.h"
#include "engine/table/btree/btree_page.h"
#include "engine/table/btree/key_path.h"
#include "engine/table/btree/key_path_cache.h"
#include "engine/table/btree/key_ref.h"
#include "engine/table/manager/index.h"

namespace adl {

class TADLPage;
class TADLFieldDefs;

// The index position object: a key path.
class TADLBTreeIndexPosition : public TADLIndexPosition {
public:
  TADLKeyPath KeyPath;
};

// The state of one range scan.
class TADLBTreeSearchInfo : public TADLIndexSearchInfo {
public:
  bool GoForward = true;  // the direction once started
  bool Started = false;
  std::optional<TADLKeyPath> EndPosition;
  // Without an end condition the range is the start condition's, whose
  // entries follow one another from the start entry on: each later entry
  // is tested against its key (made when the scan first moves on, so a
  // point lookup makes none) instead of a search for the range's end.
  bool EndPending = false;
  std::optional<TADLBTreeKey> StartKey;
  std::optional<TADLBTreeKeyRef> StartLayout;  // a partial key's
  TADLKeyPath CurrentPosition;
  // Once the scan moves on, the leaf it reads is read ahead along its way:
  // the record ids of the entries from the current one on, up to the leaf's
  // end or the first entry past the start condition's range (EndsRange).
  // The next steps on that leaf take them from here while the tree and
  // the table are as they were then.
  struct TLeafAhead {
    int32_t PageNo = -1;  // -1: nothing read ahead
    bool Forward = true;
    int32_t FirstEntryNo = 0;
    std::vector<TADLRecordID> RecordIDs;
    bool EndsRange = false;
    int32_t SessionID = -1;
    uint64_t TreeChangeCount = 0;
    uint64_t TableChangeCount = 0;
  } Ahead;
};

class TADLBTreeIndex : public TADLIndex {
public:
  TADLBTreeIndex(TADLBaseIndexManager* aIndexManager, TADLIndexedTable* aTableData);
  ~TADLBTreeIndex() override;

  void ClearIndexCache(int32_t sessionID) override;
  void CreateIndex(TADLCursor& cursor, TADLIndexDef& aIndexDef) override;
  void CreateIndex(int32_t sessionID, int32_t pageNo, TADLIndexDef& aIndexDef) override;
  void DropIndex(int32_t sessionID, bool emptyIndex) override;
  void OpenIndex(const TADLIndexDef& aIndexDef) override;
  void GetRecordBuffer(int32_t sessionID, TADLNavigationInfo& navigationInfo) override;
  // From the session's cached path, on the copy of its leaf (FStepLeaf)
  // while that copy still holds.
  bool StepFromKnownPosition(int32_t sessionID, TADLNavigationInfo& navigationInfo) override;
  std::unique_ptr<TADLIndexPosition> CreateIndexPosition() override;
  bool GetIndexPosition(int32_t sessionID, const TADLRecordID& recordID, const uint8_t* recordBuffer,
                        TADLIndexPosition& position) override;
  // 10384 / 10385 for a nil first / second position.
  int32_t CompareRecordPositionsInIndex(const TADLIndexPosition* position1,
                                        const TADLIndexPosition* position2) override;
  int64_t GetRecNoByRecordID(int32_t sessionID, const TADLRecordID& recordID, const uint8_t* recordBuffer,
                             const TADLVisibleRecords* visibleRecords) override;
  // 20075 for recNo below 1 or beyond the entries, 20074 for an empty index.
  TADLRecordID GetRecordIDByRecNo(int32_t sessionID, int64_t recNo,
                                  const TADLVisibleRecords* visibleRecords) override;
  std::unique_ptr<TADLIndexSearchInfo> CreateSearchInfo() override;
  // 20077 without a search state, 20078 for restarting a started scan.
  bool FindRecord(int32_t sessionID, bool restart, bool goForward, const TADLScanSearchCondition& startScanCondition,
                  const TADLScanSearchCondition* endScanCondition, const uint8_t* recordBuffer,
                  TADLRecordID& recordID, TADLIndexSearchInfo* searchInfo) override;
  bool FindFirstRecord(int32_t sessionID, const TADLScanSearchCondition& condition, TADLRecordID& recordID) override;
  // Sums the entries of the leaves between the two positions.
  int64_t GetRangeRecordCount(int32_t sessionID, const TADLScanSearchCondition& startScanCondition,
                              const TADLScanSearchCondition* endScanCondition) override;
  int32_t CompareRecordBuffersByIndex(const uint8_t* buffer1, const uint8_t* buffer2,
                                      int32_t indexFieldCount) override;
  bool IsFirstKeyColumnNull(const uint8_t* recordBuffer) override;
  int32_t CompareConditions(const TADLScanSearchCondition& condition1,
                            const TADLScanSearchCondition& condition2) override;
  int64_t GetApproxRangeRecordCount(int32_t sessionID, int64_t tableRecordCount,
                                    const TADLScanSearchCondition& rangeCondition1,
                                    const TADLScanSearchCondition& rangeCondition2) override;
  bool CanInsertRecord(int32_t sessionID, const uint8_t* recordBuffer) override;
  // Finds the place in the one search that looks for an equal key.
  bool PrepareInsertRecord(int32_t sessionID, const uint8_t* recordBuffer) override;
  bool CanUpdateRecord(int32_t sessionID, const uint8_t* oldRecordBuffer, const uint8_t* newRecordBuffer) override;
  void InsertRecord(TADLCursor& cursor) override;
  // 20027 when the entry is not there.
  void DeleteRecord(TADLCursor& cursor) override;
  // Takes along the entries of the next records that follow the current
  // one's on its leaf, while the leaf is one a delete just used (see
  // FDeleteLeaves) and does not merge.
  int32_t DeleteRecordRun(TADLCursor& cursor, std::span<const uint8_t* const> nextRecords,
                          std::span<const TADLRecordID> nextRecordIDs) override;
  void UpdateRecord(TADLCursor& cursor) override;

  // The record changes for a session, a record buffer of the table and a
  // record id (the cursor forms take them from the cursor).
  void InsertRecord(int32_t sessionID, const uint8_t* recordBuffer, const TADLRecordID& recordID);
  void DeleteRecord(int32_t sessionID, const uint8_t* recordBuffer, const TADLRecordID& recordID);
  // DeleteRecord, with the entries of the next records when they follow
  // on the leaf (DeleteRecordRun); how many records it took.
  int32_t DeleteRecords(int32_t sessionID, const uint8_t* recordBuffer, const TADLRecordID& recordID,
                        std::span<const uint8_t* const> nextRecords, std::span<const TADLRecordID> nextRecordIDs);
  void UpdateRecord(int32_t sessionID, const uint8_t* oldRecordBuffer, const uint8_t* newRecordBuffer,
                    const TADLRecordID& recordID);

  int32_t RootPageNo() const;
  // 20044 before CreateIndex or OpenIndex made it.
  const TADLBTreeKeyRef& KeyRef() const;

  // Movement over a key path (which always ends at a leaf entry).
  bool MoveToFirst(int32_t sessionID, TADLKeyPath& keyPath);
  bool MoveToLast(int32_t sessionID, TADLKeyPath& keyPath);
  // 20069 for an empty path, 20070 / 20071 for a missing neighbour.
  bool MoveToNext(int32_t sessionID, TADLKeyPath& keyPath);
  bool MoveToPrior(int32_t sessionID, TADLKeyPath& keyPath);
  // The record id at the path; 20068 for an empty path.
  TADLRecordID GetReference(int32_t sessionID, const TADLKeyPath& keyPath);

  // Index page access. keyRef: the key layout pages compare with (nullptr:
  // the index's own).
  TADLBTreePage NewPage(int32_t sessionID, const TADLBTreeKeyRef* keyRef = nullptr);
  TADLBTreePage LoadPage(int32_t sessionID, int32_t pageNo, const TADLBTreeKeyRef* keyRef = nullptr);
  void ReleasePage(TADLPage* page) noexcept;
  void FreePage(int32_t sessionID, int32_t pageNo);
  void UpdatePage(int32_t sessionID, TADLPage* page);
  // Page numbers of the store lie below it (disk stores; unbounded others).
  // known: the count this process last saw, without a lock; a link past it
  // is checked again against the store's current count before it counts as
  // damage, as another process may have grown the store.
  int32_t PageBound(bool known = false) const;
  // 20079: the index is damaged at pageNo.
  [[noreturn]] void RaiseCorrupted(int32_t pageNo, std::u16string_view damage) const;
  // Whether pages of pageSize hold two entries of keys of keySize bytes,
  // the least that lets a tree branch: with longer keys a node holds a
  // single child.
  static bool KeysFitPage(int32_t keySize, int32_t pageSize);
  // 20082: the index's keys are too long for its pages of pageSize.
  [[noreturn]] void RaiseKeyTooLong(int32_t pageSize) const;
  // 20082 when an index made on a table, empty or not, has keys its pages
  // of pageSize cannot branch over (see the .cpp for temporary tables).
  void CheckKeysFitPage(int32_t pageSize) const;

  // The stored tree's order and links (20028 to 20034).
  void CheckIntegrity(int32_t sessionID);
  // Appends every page of the stored tree and counts the entries of its
  // leaves; a damaged page, a root flag out of place or a page reached
  // twice raises 20079.
  void CollectPages(int32_t sessionID, std::vector<int32_t>& pages, int64_t& leafEntryCount);
  // As assertions, beyond CheckIntegrity: every page sound, leaves on one
  // level, no page but the root empty, the links of each level in tree
  // order, separators bounding their subtrees, no page held.
  void CheckInvariants(int32_t sessionID);
  // Pages obtained and not yet given back.
  int32_t HeldPageCount() const { return FHeldPages.load(); }
  int32_t KeyPathCacheCount();
  // Fills the empty index (an empty root, or none yet) at once: the keys
  // (KeySize bytes each, back to back, one per record id) are sorted
  // stably, so that equal keys keep the order given, as inserts one by one
  // would; then the leaves are written in order, filled evenly, and the
  // levels above them up to the root, which keeps its page. 20072 when the
  // index holds entries. (btree_bulk_build.cpp)
  void BuildFromKeys(int32_t sessionID, std::span<const uint8_t> keys, std::span<const TADLRecordID> recordIDs);

  // The leaf controller's word that the session's delete took an entry
  // off the leaf and left the tree's shape as it was: the leaf is
  // remembered for the deletes that follow.
  void NoteDeleteLeaf(const TADLBTreePage& leaf);
  // The leaf controller's word that the session's insert put the last
  // entry of the tree on the leaf, the last one, and left the tree's shape
  // as it was.
  void NoteAppendLeaf(const TADLBTreePage& leaf);

private:
  // The table's field definitions; 20044 without them.
  const TADLFieldDefs& FieldDefs() const;
  // The key of a record buffer of the table.
  TADLBTreeKey MakeKey(const uint8_t* recordBuffer) const;
  uint32_t State() const;
  void BuildKeyRef(const TADLIndexDef& aIndexDef);
  // The key layout comparing keyFieldCount parts: the own one when that is
  // all parts, else a copy in `partial`.
  const TADLBTreeKeyRef& LayoutFor(int32_t keyFieldCount, std::optional<TADLBTreeKeyRef>& partial) const;
  TADLBTreePage LoadRoot(int32_t sessionID, const TADLBTreeKeyRef* keyRef = nullptr);
  // The leaf of the path's entry, which it must hold; 20068 otherwise.
  TADLBTreePage LoadPathLeaf(int32_t sessionID, const TADLKeyPath& keyPath, const TADLBTreeKeyRef* keyRef = nullptr);
  // A scan's step to the entry its current position names, from what the
  // scan read ahead on that leaf or from the leaf, which is then read ahead
  // when readAhead: false when the entry lies past the range, else its
  // record id into recordID.
  bool StepToEntry(int32_t sessionID, TADLBTreeSearchInfo& info, bool forward, TADLSearchCondition condition,
                   bool readAhead, TADLRecordID& recordID);
  // The first or last entry matching the condition, into keyPath, and its
  // reference into reference when given.
  bool FindByCondition(int32_t sessionID, const TADLScanSearchCondition& condition, bool first,
                       TADLKeyPath& keyPath, uint8_t* reference = nullptr);
  bool Locate(int32_t sessionID, const TADLRecordID& recordID, const uint8_t* recordBuffer, TADLKeyPath& keyPath);
  // A delete on a leaf the session's deletes remembered, without the
  // search from the root, with the entries of the next records right after
  // it there; how many records it took, 0 when no leaf may serve (see
  // FDeleteLeaves).
  int32_t DeleteOnKnownLeaf(int32_t sessionID, std::span<const uint8_t> key, const uint8_t* reference,
                            std::span<const uint8_t* const> nextRecords, std::span<const TADLRecordID> nextRecordIDs);
  // The remembered leaves still describe the tree as the session sees it.
  bool DeleteLeavesCurrent(int32_t sessionID) const;
  // count entries left the remembered leaves' neighbour pageNo.
  void NoteNeighbourShrunk(int32_t pageNo, int32_t count);
  // An entry of the key in the tree (the uniqueness test).
  bool HoldsKey(int32_t sessionID, std::span<const uint8_t> key);
  // The leaf PrepareInsertRecord found for the key, with its path into
  // keyPath, while the tree and the table are as they were then; -1
  // otherwise. A place serves one insert only.
  int32_t TakeInsertPlace(int32_t sessionID, std::span<const uint8_t> key, TADLKeyPath& keyPath);
  // The last leaf, held, when the key goes after every entry of the tree
  // and the leaf takes it without a split; an empty page otherwise (see
  // FAppendLeaf).
  TADLBTreePage AppendLeaf(int32_t sessionID, std::span<const uint8_t> key);
  bool AppendLeafCurrent(int32_t sessionID) const;
  // The end of a step at the path's entry, which becomes the session's
  // cached position and navigationInfo's record (ReadStepRecord). Its
  // leaf is copied into FStepLeaf first when loadLeaf or the copy there is
  // not that leaf as the session now sees it (StepLeafHolds).
  void FinishStep(int32_t sessionID, TADLNavigationInfo& navigationInfo, const TADLKeyPath& path, bool forward,
                  bool loadLeaf);
  // Under the index's lock: FStepLeaf is the session's copy of the leaf of
  // item, as the tree and the table still are, and holds its entry.
  bool StepLeafHolds(int32_t sessionID, const TADLKeyPathItem& item) const;
  // Under the index's lock: navigationInfo takes the record id of entry
  // entryNo of FStepLeaf, key its key there; the record id of the entry
  // after it the way forward says (PageNo -1 when the leaf ends there).
  TADLRecordID TakeStepEntry(TADLNavigationInfo& navigationInfo, int32_t entryNo, bool forward,
                             std::span<const uint8_t>& key) const;
  // The leaf a lookup of the key tries before a descent from the root
  // (see FLookupLeaf and FLookupRoot); -1 for none.
  int32_t LookupLeafToTry(int32_t sessionID, const TADLBTreeKeyProbe& key);
  // Under the index's lock: FLookupLeaf is the session's, the tree, the
  // table and the session's view of the pages as they were then.
  bool LookupLeafCurrent(int32_t sessionID) const;
  // Under the index's lock: the same of FLookupRoot, and it is the root.
  bool LookupRootCurrent(int32_t sessionID) const;
  // After a descent from root to the leaf of path: that leaf, and a copy of
  // the root when its children are leaves and no copy of it serves yet.
  void NoteLookup(int32_t sessionID, const TADLBTreePage& root, const TADLKeyPath& path);
  // FindFirstRecord's equal key on that leaf alone; nullopt when the leaf
  // cannot tell (the key at or beyond either end of it).
  std::optional<bool> FindOnLeaf(int32_t sessionID, int32_t leafPageNo, const TADLBTreeKeyProbe& key,
                                 TADLRecordID& recordID);
  // Reads the record the step reached, the following one fetched ahead.
  void ReadStepRecord(int32_t sessionID, TADLNavigationInfo& navigationInfo, const TADLRecordID& following);
  // One step along a level's links for MoveToNext (forward) / MoveToPrior.
  bool Move(int32_t sessionID, TADLKeyPath& keyPath, bool forward);
  // Counts entries leaf by leaf along the links (cycles end as corruption).
  int64_t CountVisible(const TADLBTreePage& leaf, int32_t lastEntry, const TADLVisibleRecords* visibleRecords) const;
  void CheckSubtree(int32_t sessionID, int32_t pageNo, int32_t level, std::vector<std::vector<int32_t>>& levels,
                    const std::vector<uint8_t>* lower, const std::vector<uint8_t>* upper);

  // Record numbers from the leaf directory (btree_bulk_build.cpp): for a
  // table whose pages are unshared, the leaves in order with the entries
  // before each, built by one walk along the leaves and kept while the tree
  // and the table stay unchanged. Both answer false when the directory
  // cannot serve (a shared table).
  bool RecordIDByRecNoFromDirectory(int32_t sessionID, int64_t recNo, TADLRecordID& recordID);
  bool RecNoFromDirectory(int32_t sessionID, const TADLKeyPath& path, int64_t& recNo);
  void RefreshLeafDirectory(int32_t sessionID);
  // The directory describes the tree as it is for the session.
  bool LeafDirectoryCurrent(int32_t sessionID) const;
  // After an insert into a tree the directory described: the entries
  // before the later leaves grow by one when the new entry's leaf did not
  // split; otherwise the directory is made again when next asked.
  void KeepLeafDirectoryAfterInsert(int32_t sessionID, std::span<const uint8_t> key, const uint8_t* reference);

  std::unique_ptr<TADLBTreeKeyRef> FKeyRef;
  // What a copy kept from the tree is valid for: the session that made it,
  // and the tree, the table and that session's view of the pages as they
  // were then (CurrentView).
  struct TView {
    int32_t SessionID = -1;
    uint64_t TreeChangeCount = 0;
    uint64_t TableChangeCount = 0;
    uint64_t PageViewCount = 0;
    bool operator==(const TView&) const = default;
  };
  TView CurrentView(int32_t sessionID) const;
  struct TLeafDirectory {
    bool Valid = false;
    int32_t SessionID = -1;
    uint64_t TreeChangeCount = 0;
    uint64_t TableChangeCount = 0;
    std::vector<int32_t> Leaves;          // page numbers in key order
    std::vector<int64_t> EntriesBefore;   // per leaf, then the total
    std::vector<int32_t> LeafOrdinal;     // by page number, -1: no leaf
  } FLeafDirectory;
  TADLReadWriteThreadSyncBySingleCriticalSection FThreadSync;
  TADLKeyPathCache FKeyPathCache;
  // The leaf of the last step through the index, its entries copied: the
  // steps after it on that leaf take their record ids and keys from here
  // instead of loading the page, while it is the session's and the tree,
  // the table and the session's view of the pages are as they were then.
  // Guarded by FThreadSync, like the cache whose paths lead to it.
  struct TStepLeaf {
    TView View;
    int32_t PageNo = -1;
    int32_t EntryCount = 0;
    int32_t EntrySize = 0;
    std::vector<uint8_t> Entries;
  } FStepLeaf;
  // The leaf of the last key lookup (FindFirstRecord). Keys looked up in
  // order, or in a small table, land on one leaf again and again: while the
  // last two did, the next lookup searches that leaf first, and descends
  // from the root only when its key lies at either end of it. The leaf
  // serves while it is the session's and the tree, the table and the
  // session's view of the pages are as they were then. Guarded by
  // FThreadSync.
  struct TLookupLeaf {
    TView View;
    int32_t PageNo = -1;
    bool Repeats = false;
  } FLookupLeaf;
  // The root's entries, copied when a lookup found its children to be
  // leaves: keys looked up in no order pick their leaf here and load the
  // leaf alone. Like FLookupLeaf, it serves while it is the session's and
  // the tree, the table and the session's view of the pages are as they
  // were then. Guarded by FThreadSync.
  struct TLookupRoot {
    TView View;
    int32_t PageNo = -1;
    int32_t EntryCount = 0;
    int32_t EntrySize = 0;
    int32_t KeySize = 0;
    std::vector<uint8_t> Entries;
  } FLookupRoot;
  std::atomic<int32_t> FHeldPages{0};
  // Deletes mostly land on leaves that deletes before them took entries
  // off: in index order (a range) the leaf of the one before, in the order
  // of another index (a cascade's referencing records by their primary key)
  // a handful of leaves that the next such run meets again. Those leaves
  // are remembered with their first and last keys as they were then, and a
  // delete whose key lies in that range (or beyond the end of a leaf
  // without a neighbour there) starts on that leaf. It takes the entry only
  // if the leaf holds that key with that record id, the entry's one place
  // in the tree; else it searches from the root. A leaf serves only while
  // the tree is still the one its delete saw, but for other such deletes of
  // the session: any other change of the tree, another session's delete,
  // or a change of the pages behind the index (a rollback, a cancelled
  // change, another process's commit; see PageViewCount) forgets them all.
  // Changes run under the table's write lock, which guards these too.
  uint64_t FTreeChangeCount = 0;
  // A leaf's neighbours stay while it is remembered, and only lose
  // entries, to the deletes that keep the leaves: once a delete found that
  // neither could take the leaf's entries, MergeFreeFrom is the fewest the
  // leaf may keep for that to hold (INT32_MAX: not known), raised by what
  // each delete takes off a neighbour, so that the next deletes need not
  // look at them again.
  struct TDeleteLeaf {
    int32_t PageNo = -1;
    bool Leftmost = false;
    bool Rightmost = false;
    std::vector<uint8_t> FirstKey;
    std::vector<uint8_t> LastKey;
    int32_t LeftPageNo = -1;
    int32_t RightPageNo = -1;
    int32_t MergeFreeFrom = INT32_MAX;
  };
  struct TDeleteLeaves {
    static constexpr std::size_t Capacity = 64;
    int32_t SessionID = -1;
    uint64_t TreeChangeCount = 0;
    uint64_t PageViewCount = 0;
    std::vector<TDeleteLeaf> Leaves;  // in key order
  } FDeleteLeaves;
  // The place of the insert a unique check prepared: the check and the
  // insert run in one write of the table, so the counts say whether
  // anything changed the tree between them.
  struct TInsertPlace {
    int32_t SessionID = -1;
    int32_t LeafPageNo = -1;
    uint64_t TreeChangeCount = 0;
    uint64_t TableChangeCount = 0;
    std::vector<uint8_t> Key;
    TADLKeyPath Path;
  } FInsertPlace;
  // Keys inserted in ascending order go after the last entry of the tree,
  // on its last leaf: that leaf is remembered with the tree's change count,
  // the page cache's modification that changed it and the table's state.
  // While the tree count stays, no other change of the tree came between;
  // while the modification runs, or was applied (the state one on) and only
  // the session's next one started since, no rollback, cancel or other
  // session's change did; the state rules out another process's commit.
  // The leaf is then still the last one and holds the key it last took,
  // and a key above that one needs no search from the root. It holds
  // across operations: the inserts of a transaction, and, unlike the delete
  // leaves (whose page view moves with every apply), one insert after
  // another outside one.
  struct TAppendLeaf {
    int32_t SessionID = -1;
    int32_t PageNo = -1;
    uint64_t TreeChangeCount = 0;
    uint64_t Modification = 0;
    uint32_t State = 0;
    std::vector<uint8_t> LastKey;
  } FAppendLeaf;
};

}  // namespace adl
