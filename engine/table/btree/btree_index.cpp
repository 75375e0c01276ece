#include "engine/table/btree/btree_index.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <iterator>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/record/record_buffer.h"
#include "engine/core/session/session.h"
#include "engine/table/btree/btree_controller.h"
#include "engine/table/btree/btree_leaf.h"
#include "engine/table/data/indexed_table.h"
#include "engine/table/data/storage_cursors.h"
#include "engine/table/manager/record_manager.h"
#include "engine/table/page/page_manager.h"
#include "rtl/base/assert.h"
#include "rtl/base/little_endian.h"
#include "rtl/base/scope_guard.h"

namespace adl {
namespace {

constexpr std::size_t ReferenceBytes = TADLRecordID::StoredSize;

using TReference = std::array<uint8_t, ReferenceBytes>;

TReference ReferenceOf(const TADLRecordID& recordID) {
  TReference reference;
  rtl::WriteLE<int32_t>(reference, 0, recordID.PageNo);
  rtl::WriteLE<uint16_t>(reference, 4, recordID.PageItemNo);
  return reference;
}

TADLRecordID RecordIDOf(std::span<const uint8_t, ReferenceBytes> reference) {
  return {rtl::ReadLE<int32_t>(reference, 0), rtl::ReadLE<uint16_t>(reference, 4)};
}

TADLRecordID RecordIDAt(const TADLBTreePage& leaf, int32_t position) {
  return RecordIDOf(std::span<const uint8_t, ReferenceBytes>(leaf.GetPReference(position), ReferenceBytes));
}

int32_t SessionOf(const TADLCursor& cursor) { return cursor.Session() != nullptr ? cursor.Session()->SessionID() : -1; }

TADLKeyPath& PathOf(TADLIndexPosition& position) {
  ADL_ASSERT(dynamic_cast<TADLBTreeIndexPosition*>(&position) != nullptr);
  return static_cast<TADLBTreeIndexPosition&>(position).KeyPath;
}

}  // namespace

TADLBTreeIndex::TADLBTreeIndex(TADLBaseIndexManager* aIndexManager, TADLIndexedTable* aTableData)
    : TADLIndex(aIndexManager, aTableData) {}

TADLBTreeIndex::~TADLBTreeIndex() = default;

// ---- Layout, keys and pages ---------------------------------------------

int32_t TADLBTreeIndex::RootPageNo() const { return FIndexDef ? FIndexDef->RootPageNo() : -1; }

const TADLBTreeKeyRef& TADLBTreeIndex::KeyRef() const {
  if (!FKeyRef) throw EADLException(20044, msg::SPointerIsNil);
  return *FKeyRef;
}

const TADLFieldDefs& TADLBTreeIndex::FieldDefs() const {
  const TADLFieldDefs* fieldDefs = LTableData->IndexFieldDefs();
  if (fieldDefs == nullptr) throw EADLException(20044, msg::SPointerIsNil);
  return *fieldDefs;
}

void TADLBTreeIndex::BuildKeyRef(const TADLIndexDef& aIndexDef) {
  auto keyRef = std::make_unique<TADLBTreeKeyRef>();
  keyRef->Assign(aIndexDef, &FieldDefs());
  keyRef->SetReferenceSize(ReferenceBytes);
  FKeyRef = std::move(keyRef);
}

TADLBTreeKey TADLBTreeIndex::MakeKey(const uint8_t* recordBuffer) const {
  const TADLFieldDefs& fieldDefs = FieldDefs();
  std::size_t size = recordBuffer != nullptr ? static_cast<std::size_t>(fieldDefs.GetMemoryRecordBufferSize()) : 0;
  TADLBTreeKey key(static_cast<std::size_t>(KeyRef().KeySize()));
  KeyRef().MakeKeyFromRecordBuffer(TADLConstRecordView({recordBuffer, size}, fieldDefs), key.Bytes());
  return key;
}

const TADLBTreeKeyRef& TADLBTreeIndex::LayoutFor(int32_t keyFieldCount,
                                                 std::optional<TADLBTreeKeyRef>& partial) const {
  const TADLBTreeKeyRef& own = KeyRef();
  if (keyFieldCount == own.PartCount()) return own;
  partial.emplace(own);
  partial->SetCompareFieldCount(keyFieldCount);
  return *partial;
}

uint32_t TADLBTreeIndex::State() const { return LTableData->CurrentTableState(); }

int32_t TADLBTreeIndex::PageBound(bool known) const {
  TADLTableCache* cache = LTableData->Cache();
  if (cache == nullptr || !cache->PageManager()->DiskPageManager()) return INT32_MAX;
  TADLPageManager* pages = cache->PageManager();
  return known ? pages->KnownPageCount() : pages->PageCount();
}

void TADLBTreeIndex::RaiseCorrupted(int32_t pageNo, std::u16string_view damage) const {
  std::u16string name = FIndexDef ? FIndexDef->Name() : std::u16string();
  throw EADLException(20079, msg::SIndexCorrupted, {name, damage, pageNo});
}

bool TADLBTreeIndex::KeysFitPage(int32_t keySize, int32_t pageSize) {
  // A leaf entry's record id is the longer reference.
  return 2 * (static_cast<int64_t>(keySize) + static_cast<int64_t>(ReferenceBytes)) <=
         pageSize - TADLBTreePage::HeaderSize;
}

void TADLBTreeIndex::CheckKeysFitPage(int32_t pageSize) const {
  // Longer keys would fill pages past their end. Temporary tables are left
  // out: an aggregate's list of values, long texts too, is one, filled one
  // by one; a build at once still refuses such keys.
  if (!LTableData->IndexPagesUnshared() && !KeysFitPage(KeyRef().KeySize(), pageSize)) RaiseKeyTooLong(pageSize);
}

void TADLBTreeIndex::RaiseKeyTooLong(int32_t pageSize) const {
  const int32_t longest = (pageSize - TADLBTreePage::HeaderSize) / 2 - static_cast<int32_t>(ReferenceBytes);
  throw EADLException(20082, msg::SIndexKeyTooLong,
                      {FIndexDef ? FIndexDef->Name() : std::u16string(), KeyRef().KeySize(), longest});
}

TADLBTreePage TADLBTreeIndex::NewPage(int32_t sessionID, const TADLBTreeKeyRef* keyRef) {
  const TADLBTreeKeyRef* layout = keyRef != nullptr ? keyRef : &KeyRef();
  TADLPage* page = LTableData->AddPage(sessionID, dbstIndex, State(), false);
  ++FHeldPages;
  return TADLBTreePage(this, layout, sessionID, page);
}

TADLBTreePage TADLBTreeIndex::LoadPage(int32_t sessionID, int32_t pageNo, const TADLBTreeKeyRef* keyRef) {
  const TADLBTreeKeyRef* layout = keyRef != nullptr ? keyRef : &KeyRef();
  if (pageNo < 0) RaiseCorrupted(pageNo, msg::SIndexDamageLink);
  if (pageNo >= PageBound(true) && pageNo >= PageBound()) RaiseCorrupted(pageNo, msg::SIndexDamageLink);
  TADLPage* held = LTableData->GetPage(sessionID, pageNo, dbstIndex, State(), true, false, false);
  ++FHeldPages;
  TADLBTreePage page(this, layout, sessionID, held);
  std::u16string_view damage = page.Damage(layout->KeySize(), PageBound(true));
  if (!damage.empty()) damage = page.Damage(layout->KeySize(), PageBound());
  if (!damage.empty()) RaiseCorrupted(pageNo, damage);
  return page;
}

void TADLBTreeIndex::ReleasePage(TADLPage* page) noexcept {
  --FHeldPages;
  try {
    LTableData->PutPage(page);
  } catch (...) {
    // Giving a page back only fails on a lock timeout; the page then stays
    // held until its cache goes, and a destructor must not raise.
  }
}

void TADLBTreeIndex::FreePage(int32_t sessionID, int32_t pageNo) {
  LTableData->RemovePage(sessionID, pageNo, dbstIndex, State());
}

void TADLBTreeIndex::UpdatePage(int32_t sessionID, TADLPage* page) {
  LTableData->UpdatePage(sessionID, page, dbstIndex, State(), false);
}

TADLBTreePage TADLBTreeIndex::LoadRoot(int32_t sessionID, const TADLBTreeKeyRef* keyRef) {
  TADLBTreePage root = LoadPage(sessionID, RootPageNo(), keyRef);
  if (!root.IsRoot()) RaiseCorrupted(root.PageNo(), msg::SIndexDamageLevel);
  return root;
}

// ---- Creating, opening and dropping -------------------------------------

void TADLBTreeIndex::ClearIndexCache(int32_t sessionID) {
  // Every change of the table clears every path: mostly there is none.
  if (sessionID == -1 && !FKeyPathCache.HoldsPaths()) return;
  TADLThreadSyncGuard lock(FThreadSync, true);
  FKeyPathCache.Clear(sessionID);
}

int32_t TADLBTreeIndex::KeyPathCacheCount() {
  TADLThreadSyncGuard lock(FThreadSync, false);
  return FKeyPathCache.Count();
}

void TADLBTreeIndex::OpenIndex(const TADLIndexDef& aIndexDef) {
  ++FTreeChangeCount;
  TADLIndex::OpenIndex(aIndexDef);
  BuildKeyRef(*FIndexDef);
}

void TADLBTreeIndex::CreateIndex(int32_t sessionID, int32_t pageNo, TADLIndexDef& aIndexDef) {
  ++FTreeChangeCount;
  TADLIndex::CreateIndex(sessionID, pageNo, aIndexDef);
  if (!FKeyRef) BuildKeyRef(*FIndexDef);
  // A page of this modification: it holds nothing to check yet.
  TADLPage* held = LTableData->GetPage(sessionID, pageNo, dbstIndex, State(), true, false, false);
  ++FHeldPages;
  TADLBTreePage root(this, FKeyRef.get(), sessionID, held);
  CheckKeysFitPage(root.PageSize());
  root.BeginChange();
  root.InitAsRoot(FKeyRef->KeySize());
  aIndexDef.SetRootPageNo(pageNo);
  FIndexDef->SetRootPageNo(pageNo);
}

void TADLBTreeIndex::CreateIndex(TADLCursor& cursor, TADLIndexDef& aIndexDef) {
  ++FTreeChangeCount;
  TADLIndex::CreateIndex(cursor, aIndexDef);
  BuildKeyRef(*FIndexDef);
  TADLStorageCursors& cursors = StorageCursors();
  const int32_t sessionID = SessionOf(cursor);
  {
    TADLBTreePage root = NewPage(sessionID);
    CheckKeysFitPage(root.PageSize());
    root.InitAsRoot(FKeyRef->KeySize());
    aIndexDef.SetRootPageNo(root.PageNo());
    FIndexDef->SetRootPageNo(root.PageNo());
  }
  std::unique_ptr<TADLCursor> reader = cursors.CreateCursor(cursor.Session(), cursor.Flags().InMemory,
                                                            cursor.TableName());
  cursors.OpenTable(*reader, *LTableData);
  // Every record's key, then the tree at once from the sorted keys: each
  // page is written once instead of searched and split per record.
  const auto keySize = static_cast<std::size_t>(FKeyRef->KeySize());
  const TADLFieldDefs& fieldDefs = FieldDefs();
  const auto recordSize = static_cast<std::size_t>(fieldDefs.GetMemoryRecordBufferSize());
  std::vector<uint8_t> keys;
  std::vector<TADLRecordID> recordIDs;
  uint8_t* recordBuffer = reader->AllocateRecordBuffer();
  rtl::Finally(
      [&] {
        reader->SetCurrentRecordBuffer(recordBuffer);
        reader->InternalFirst();
        while (reader->GetRecordBuffer(grmNext) == grrOK) {
          keys.resize(keys.size() + keySize);
          KeyRef().MakeKeyFromRecordBuffer(TADLConstRecordView({reader->CurrentRecordBuffer(), recordSize}, fieldDefs),
                                           std::span(keys).last(keySize));
          recordIDs.push_back(reader->CurrentRecordID);
        }
      },
      [&] {
        reader->SetCurrentRecordBuffer(nullptr);
        reader->FreeRecordBuffer(recordBuffer);
      });
  BuildFromKeys(sessionID, keys, recordIDs);
}

void TADLBTreeIndex::DropIndex(int32_t sessionID, bool emptyIndex) {
  ++FTreeChangeCount;
  if (RootPageNo() == -1) return;
  TADLKeyPath path;
  TADLBTreePage root = LoadRoot(sessionID);
  root.FreeAllPages(emptyIndex ? root.PageNo() : -1, path);
  if (emptyIndex) {
    root.BeginChange();
    root.InitAsRoot(KeyRef().KeySize());
  } else {
    root.Release();
    FIndexDef->SetRootPageNo(-1);
  }
  ClearIndexCache(-1);
}

// ---- Record maintenance -------------------------------------------------

void TADLBTreeIndex::InsertRecord(int32_t sessionID, const uint8_t* recordBuffer, const TADLRecordID& recordID) {
  const bool directoryCurrent = LeafDirectoryCurrent(sessionID);
  const TADLBTreeKey key = MakeKey(recordBuffer);
  TADLKeyPath path;
  const int32_t leafPageNo = TakeInsertPlace(sessionID, key, path);
  TADLBTreePage appendLeaf = leafPageNo < 0 ? AppendLeaf(sessionID, key) : TADLBTreePage();
  ++FTreeChangeCount;
  if (RootPageNo() == -1) {
    TADLBTreePage root = NewPage(sessionID);
    root.InitAsRoot(KeyRef().KeySize());
    FIndexDef->SetRootPageNo(root.PageNo());
  }
  TReference reference = ReferenceOf(recordID);
  if (appendLeaf) {
    appendLeaf.InsertLeafEntry(key, reference.data(), path);
  } else if (leafPageNo >= 0) {
    TADLBTreePage leaf = LoadPage(sessionID, leafPageNo);
    ADL_ASSERT(leaf.IsLeaf());
    leaf.InsertLeafEntry(key, reference.data(), path);
  } else {
    LoadRoot(sessionID).InsertLeafEntry(key, reference.data(), path);
  }
  if (directoryCurrent) KeepLeafDirectoryAfterInsert(sessionID, key, reference.data());
}

void TADLBTreeIndex::DeleteRecord(int32_t sessionID, const uint8_t* recordBuffer, const TADLRecordID& recordID) {
  DeleteRecords(sessionID, recordBuffer, recordID, {}, {});
}

int32_t TADLBTreeIndex::DeleteRecords(int32_t sessionID, const uint8_t* recordBuffer, const TADLRecordID& recordID,
                                      std::span<const uint8_t* const> nextRecords,
                                      std::span<const TADLRecordID> nextRecordIDs) {
  ++FTreeChangeCount;
  const TADLBTreeKey key = MakeKey(recordBuffer);
  TReference reference = ReferenceOf(recordID);
  if (const int32_t taken = DeleteOnKnownLeaf(sessionID, key, reference.data(), nextRecords, nextRecordIDs)) {
    // Each record taken counts as a delete of its own.
    FTreeChangeCount += static_cast<uint64_t>(taken - 1);
    FDeleteLeaves.TreeChangeCount = FTreeChangeCount;
    return taken;
  }
  TADLKeyPath path;
  if (RootPageNo() == -1 || !LoadRoot(sessionID).DeleteLeafEntry(key, reference.data(), path))
    throw EADLException(20027, msg::SIndexEntryNotFound);
  return 1;
}

bool TADLBTreeIndex::DeleteLeavesCurrent(int32_t sessionID) const {
  // The delete under way has moved the tree's count once already.
  return FDeleteLeaves.SessionID == sessionID && FDeleteLeaves.TreeChangeCount + 1 == FTreeChangeCount &&
         FDeleteLeaves.PageViewCount == LTableData->PageViewCount();
}

int32_t TADLBTreeIndex::DeleteOnKnownLeaf(int32_t sessionID, std::span<const uint8_t> key, const uint8_t* reference,
                                          std::span<const uint8_t* const> nextRecords,
                                          std::span<const TADLRecordID> nextRecordIDs) {
  std::vector<TDeleteLeaf>& leaves = FDeleteLeaves.Leaves;
  if (leaves.empty() || !DeleteLeavesCurrent(sessionID)) return 0;
  const TADLBTreeKeyRef& keyRef = KeyRef();
  // Of the leaves in key order, the last one starting at or before the key
  // is the one whose range may hold it.
  const auto after = std::partition_point(leaves.begin(), leaves.end(), [&](const TDeleteLeaf& known) {
    return known.Leftmost || keyRef.CompareKeys(known.FirstKey, key) <= 0;
  });
  if (after == leaves.begin()) return 0;
  TDeleteLeaf& known = *std::prev(after);
  if (!known.Rightmost && keyRef.CompareKeys(key, known.LastKey) > 0) return 0;
  TADLBTreePage leaf = LoadPage(sessionID, known.PageNo);
  if (!leaf.IsLeaf()) return 0;
  TADLBTreeLeafController controller(leaf);
  const int32_t position = controller.FindEntryToDelete(key, reference);
  if (position < 0) return 0;
  // The next records' entries count while each lies right after the one
  // before: the records of one key in the order of their ids, as a
  // cascade's referencing records come.
  int32_t run = 1;
  for (std::size_t next = 0; next < nextRecords.size() && position + run < leaf.EntryCount(); ++next, ++run) {
    // The record id first: it tells without building the key, as in the
    // order of another index, where nothing follows.
    const TReference nextReference = ReferenceOf(nextRecordIDs[next]);
    if (!TADLBTreeKeyRef::CompareReferences(leaf.GetPReference(position + run), nextReference.data(),
                                            leaf.ReferenceSize()) ||
        !controller.KeyMatch(position + run, TADLBTreeKeyProbe(keyRef, MakeKey(nextRecords[next])), scEqual))
      break;
  }
  // A run whose end would merge goes one delete at a time, the merge to
  // the search from the root, as its deletes one by one would.
  if (!controller.DeleteOnLeaf(position, run, &known.MergeFreeFrom)) {
    if (run == 1 || !controller.DeleteOnLeaf(position, 1, &known.MergeFreeFrom)) return 0;
    run = 1;
  }
  NoteNeighbourShrunk(known.PageNo, run);
  return run;
}

void TADLBTreeIndex::NoteNeighbourShrunk(int32_t pageNo, int32_t count) {
  for (TDeleteLeaf& leaf : FDeleteLeaves.Leaves)
    if ((leaf.LeftPageNo == pageNo || leaf.RightPageNo == pageNo) && leaf.MergeFreeFrom != INT32_MAX)
      leaf.MergeFreeFrom += count;
}

void TADLBTreeIndex::NoteDeleteLeaf(const TADLBTreePage& leaf) {
  std::vector<TDeleteLeaf>& leaves = FDeleteLeaves.Leaves;
  if (!DeleteLeavesCurrent(leaf.SessionID()) || leaves.size() >= TDeleteLeaves::Capacity) leaves.clear();
  FDeleteLeaves.SessionID = leaf.SessionID();
  FDeleteLeaves.TreeChangeCount = FTreeChangeCount;
  FDeleteLeaves.PageViewCount = LTableData->PageViewCount();
  std::erase_if(leaves, [&](const TDeleteLeaf& known) { return known.PageNo == leaf.PageNo(); });
  NoteNeighbourShrunk(leaf.PageNo(), 1);
  const int32_t count = leaf.EntryCount();
  if (count < 2) return;
  const TADLBTreeKeyRef& keyRef = KeyRef();
  const std::span<const uint8_t> first = leaf.Key(0);
  const bool leftmost = leaf.LeftPageNo() == -1;
  const auto place = std::partition_point(leaves.begin(), leaves.end(), [&](const TDeleteLeaf& known) {
    return known.Leftmost || (!leftmost && keyRef.CompareKeys(known.FirstKey, first) <= 0);
  });
  TDeleteLeaf& noted = *leaves.insert(place, TDeleteLeaf{});
  noted.PageNo = leaf.PageNo();
  noted.Leftmost = leftmost;
  noted.Rightmost = leaf.RightPageNo() == -1;
  noted.FirstKey.assign(first.begin(), first.end());
  noted.LastKey.assign(leaf.Key(count - 1).begin(), leaf.Key(count - 1).end());
  noted.LeftPageNo = leaf.LeftPageNo();
  noted.RightPageNo = leaf.RightPageNo();
}

void TADLBTreeIndex::NoteAppendLeaf(const TADLBTreePage& leaf) {
  const TADLTableCache* cache = LTableData->Cache();
  FAppendLeaf.SessionID = leaf.SessionID();
  FAppendLeaf.PageNo = cache != nullptr && cache->ActiveSessionID() == leaf.SessionID() ? leaf.PageNo() : -1;
  FAppendLeaf.TreeChangeCount = FTreeChangeCount;
  FAppendLeaf.Modification = cache != nullptr ? cache->Modification() : 0;
  FAppendLeaf.State = State();
  const std::span<const uint8_t> last = leaf.Key(leaf.EntryCount() - 1);
  FAppendLeaf.LastKey.assign(last.begin(), last.end());
}

bool TADLBTreeIndex::AppendLeafCurrent(int32_t sessionID) const {
  const TADLTableCache* cache = LTableData->Cache();
  if (FAppendLeaf.PageNo < 0 || FAppendLeaf.SessionID != sessionID || FAppendLeaf.TreeChangeCount != FTreeChangeCount ||
      cache == nullptr)
    return false;
  const int32_t active = cache->ActiveSessionID();
  const uint64_t noted = FAppendLeaf.Modification;
  if (active == sessionID && cache->Modification() == noted) return State() == FAppendLeaf.State;
  // Applied since (the commit moved the table's state on by one), and no
  // modification but the session's running one started after it.
  const uint64_t after = active == -1 ? cache->Modification() : cache->PreviousModification();
  return (active == -1 || active == sessionID) && after == noted && cache->AppliedModification() == noted &&
         State() == FAppendLeaf.State + 1;
}

TADLBTreePage TADLBTreeIndex::AppendLeaf(int32_t sessionID, std::span<const uint8_t> key) {
  if (!AppendLeafCurrent(sessionID) || RootPageNo() == -1 || KeyRef().CompareKeys(key, FAppendLeaf.LastKey) <= 0)
    return {};
  TADLBTreePage leaf = LoadPage(sessionID, FAppendLeaf.PageNo);
  // The counts vouch for the page; its own links and last key must agree.
  const int32_t count = leaf.EntryCount();
  if (!leaf.IsLeaf() || leaf.RightPageNo() != -1 || leaf.IsRoot() != (leaf.PageNo() == RootPageNo()) || count == 0 ||
      !std::ranges::equal(leaf.Key(count - 1), FAppendLeaf.LastKey) || !leaf.HasRoom())
    return {};
  return leaf;
}

void TADLBTreeIndex::UpdateRecord(int32_t sessionID, const uint8_t* oldRecordBuffer,
                                  const uint8_t* newRecordBuffer, const TADLRecordID& recordID) {
  if (KeyRef().CompareKeys(MakeKey(oldRecordBuffer), MakeKey(newRecordBuffer)) == 0) return;
  DeleteRecord(sessionID, oldRecordBuffer, recordID);
  InsertRecord(sessionID, newRecordBuffer, recordID);
}

void TADLBTreeIndex::InsertRecord(TADLCursor& cursor) {
  InsertRecord(SessionOf(cursor), cursor.CurrentRecordBuffer(), cursor.CurrentRecordID);
}

void TADLBTreeIndex::DeleteRecord(TADLCursor& cursor) {
  DeleteRecord(SessionOf(cursor), cursor.CurrentRecordBuffer(), cursor.CurrentRecordID);
}

int32_t TADLBTreeIndex::DeleteRecordRun(TADLCursor& cursor, std::span<const uint8_t* const> nextRecords,
                                        std::span<const TADLRecordID> nextRecordIDs) {
  return DeleteRecords(SessionOf(cursor), cursor.CurrentRecordBuffer(), cursor.CurrentRecordID, nextRecords,
                       nextRecordIDs);
}

void TADLBTreeIndex::UpdateRecord(TADLCursor& cursor) {
  UpdateRecord(SessionOf(cursor), cursor.EditRecordBuffer(), cursor.CurrentRecordBuffer(), cursor.CurrentRecordID);
}

bool TADLBTreeIndex::CanInsertRecord(int32_t sessionID, const uint8_t* recordBuffer) {
  if (RootPageNo() == -1 || !(FIndexDef->Unique() || FIndexDef->Primary())) return true;
  return !HoldsKey(sessionID, MakeKey(recordBuffer));
}

bool TADLBTreeIndex::HoldsKey(int32_t sessionID, std::span<const uint8_t> key) {
  TADLKeyPath path;
  return LoadRoot(sessionID).FindByCondition(true, TADLBTreeKeyProbe(KeyRef(), key), scEqual, path);
}

bool TADLBTreeIndex::PrepareInsertRecord(int32_t sessionID, const uint8_t* recordBuffer) {
  FInsertPlace.LeafPageNo = -1;
  if (RootPageNo() == -1 || !(FIndexDef->Unique() || FIndexDef->Primary())) return true;
  const TADLBTreeKey key = MakeKey(recordBuffer);
  // A key after the last entry has no equal; the insert finds the leaf again.
  if (AppendLeaf(sessionID, key)) return true;
  TADLKeyPath path;
  int32_t leafPageNo = -1;
  const TADLInsertPlace place = LoadRoot(sessionID).FindInsertPlace(key, path, leafPageNo);
  // The place holds also where only the full search can rule out an equal key.
  if (place == TADLInsertPlace::Duplicate || (place == TADLInsertPlace::Unknown && HoldsKey(sessionID, key)))
    return false;
  FInsertPlace.SessionID = sessionID;
  FInsertPlace.LeafPageNo = leafPageNo;
  FInsertPlace.TreeChangeCount = FTreeChangeCount;
  FInsertPlace.TableChangeCount = LTableData->ChangeCount();
  const std::span<const uint8_t> bytes = key;
  FInsertPlace.Key.assign(bytes.begin(), bytes.end());
  FInsertPlace.Path = path;
  return true;
}

int32_t TADLBTreeIndex::TakeInsertPlace(int32_t sessionID, std::span<const uint8_t> key, TADLKeyPath& keyPath) {
  const int32_t leafPageNo = std::exchange(FInsertPlace.LeafPageNo, -1);
  if (leafPageNo < 0 || FInsertPlace.SessionID != sessionID || FInsertPlace.TreeChangeCount != FTreeChangeCount ||
      FInsertPlace.TableChangeCount != LTableData->ChangeCount() || !std::ranges::equal(FInsertPlace.Key, key))
    return -1;
  keyPath = FInsertPlace.Path;
  return leafPageNo;
}

bool TADLBTreeIndex::CanUpdateRecord(int32_t sessionID, const uint8_t* oldRecordBuffer,
                                     const uint8_t* newRecordBuffer) {
  if (KeyRef().CompareKeys(MakeKey(oldRecordBuffer), MakeKey(newRecordBuffer)) == 0) return true;
  return CanInsertRecord(sessionID, newRecordBuffer);
}

// ---- Positions and movement ---------------------------------------------

bool TADLBTreeIndex::Locate(int32_t sessionID, const TADLRecordID& recordID, const uint8_t* recordBuffer,
                            TADLKeyPath& keyPath) {
  keyPath.Clear();
  if (RootPageNo() == -1) return false;
  const TADLBTreeKey key = MakeKey(recordBuffer);
  TReference reference = ReferenceOf(recordID);
  return LoadRoot(sessionID).FindEntry(key, reference.data(), keyPath);
}

bool TADLBTreeIndex::FindByCondition(int32_t sessionID, const TADLScanSearchCondition& condition, bool first,
                                     TADLKeyPath& keyPath, uint8_t* reference) {
  keyPath.Clear();
  std::optional<TADLBTreeKeyRef> partial;
  const TADLBTreeKeyRef& layout = LayoutFor(condition.KeyFieldCount, partial);
  const TADLBTreeKey key = MakeKey(condition.KeyRecordBuffer);
  return LoadRoot(sessionID, &layout)
      .FindByCondition(first, TADLBTreeKeyProbe(layout, key), condition.Condition, keyPath, reference);
}

bool TADLBTreeIndex::MoveToFirst(int32_t sessionID, TADLKeyPath& keyPath) {
  keyPath.Clear();
  return RootPageNo() != -1 && LoadRoot(sessionID).GetFirstPosition(keyPath);
}

bool TADLBTreeIndex::MoveToLast(int32_t sessionID, TADLKeyPath& keyPath) {
  keyPath.Clear();
  return RootPageNo() != -1 && LoadRoot(sessionID).GetLastPosition(keyPath);
}

bool TADLBTreeIndex::MoveToNext(int32_t sessionID, TADLKeyPath& keyPath) { return Move(sessionID, keyPath, true); }

bool TADLBTreeIndex::MoveToPrior(int32_t sessionID, TADLKeyPath& keyPath) { return Move(sessionID, keyPath, false); }

bool TADLBTreeIndex::Move(int32_t sessionID, TADLKeyPath& keyPath, bool forward) {
  if (keyPath.Count() == 0) throw EADLException(20069, msg::SIndexInvalidPosition);
  int32_t last = keyPath.Count() - 1;
  int32_t level = last;
  for (; level >= 0; --level) {
    const TADLKeyPathItem& item = keyPath.Item(level);
    if (forward ? item.EntryNo < item.EntryCount - 1 : item.EntryNo > 0) break;
  }
  if (level < 0) return false;
  keyPath.Item(level).EntryNo += forward ? 1 : -1;
  if (level == last) return true;

  // Each level below moves to its neighbour, which must be the page the
  // level above now leads to: a link that says otherwise (or runs in a
  // cycle) is damage.
  int32_t expected;
  {
    TADLBTreePage node = LoadPage(sessionID, keyPath.Item(level).PageNo);
    if (node.IsLeaf() || keyPath.Item(level).EntryNo >= node.EntryCount())
      throw EADLException(20069, msg::SIndexInvalidPosition);
    expected = node.ChildPageNo(keyPath.Item(level).EntryNo);
  }
  for (int32_t l = level + 1; l <= last; ++l) {
    TADLKeyPathItem& item = keyPath.Item(l);
    int32_t neighbourNo;
    {
      TADLBTreePage page = LoadPage(sessionID, item.PageNo);
      neighbourNo = forward ? page.RightPageNo() : page.LeftPageNo();
    }
    if (neighbourNo == -1) throw EADLException(forward ? 20070 : 20071, msg::SIndexInvalidPageNumber);
    if (neighbourNo != expected) RaiseCorrupted(item.PageNo, msg::SIndexDamageNeighbour);
    TADLBTreePage neighbour = LoadPage(sessionID, neighbourNo);
    if (neighbour.IsLeaf() != (l == last) || neighbour.EntryCount() == 0)
      RaiseCorrupted(neighbourNo, msg::SIndexDamageLevel);
    int32_t entry = forward ? 0 : neighbour.EntryCount() - 1;
    item = {neighbourNo, entry, neighbour.EntryCount()};
    if (l < last) expected = neighbour.ChildPageNo(entry);
  }
  return true;
}

TADLRecordID TADLBTreeIndex::GetReference(int32_t sessionID, const TADLKeyPath& keyPath) {
  const TADLBTreePage leaf = LoadPathLeaf(sessionID, keyPath);
  return RecordIDAt(leaf, keyPath.Item(keyPath.Count() - 1).EntryNo);
}

TADLBTreePage TADLBTreeIndex::LoadPathLeaf(int32_t sessionID, const TADLKeyPath& keyPath,
                                           const TADLBTreeKeyRef* keyRef) {
  if (keyPath.Count() == 0) throw EADLException(20068, msg::SIndexInvalidPosition);
  const TADLKeyPathItem& item = keyPath.Item(keyPath.Count() - 1);
  TADLBTreePage leaf = LoadPage(sessionID, item.PageNo, keyRef);
  if (!leaf.IsLeaf() || item.EntryNo < 0 || item.EntryNo >= leaf.EntryCount())
    throw EADLException(20068, msg::SIndexInvalidPosition);
  return leaf;
}

void TADLBTreeIndex::GetRecordBuffer(int32_t sessionID, TADLNavigationInfo& navigationInfo) {
  if (navigationInfo.GetRecordMode == grmCurrent) throw EADLException(20053, msg::SIndexInvalidGetRecordMode);
  if (RootPageNo() == -1) {
    navigationInfo.GetRecordResult = grrEOF;
    return;
  }
  const bool edge = navigationInfo.FirstPosition || navigationInfo.LastPosition;
  const bool forward = navigationInfo.GetRecordMode == grmNext;
  TADLKeyPath path;
  std::optional<std::vector<uint8_t>> seenKey;
  {
    TADLThreadSyncGuard lock(FThreadSync, true);
    path = FKeyPathCache.GetKeyPath(sessionID, navigationInfo.RecordID, edge);
    if (const std::vector<uint8_t>* key = FKeyPathCache.KeyOf(sessionID, navigationInfo.RecordID);
        key != nullptr && path.Count() == 0)
      seenKey = *key;
  }
  bool found = true;
  // Set when the search itself landed on the record the step leads to.
  bool stepped = false;
  if (navigationInfo.FirstPosition) {
    found = MoveToFirst(sessionID, path);
  } else if (navigationInfo.LastPosition) {
    found = MoveToLast(sessionID, path);
  } else if (seenKey) {
    // Where the session's cursor stood, by the key it found there: that
    // entry while it is still there, else the first entry past its key the
    // way the step goes (the record went, or its place now holds another).
    const TReference reference = ReferenceOf(navigationInfo.RecordID);
    if (!LoadRoot(sessionID).FindEntry(*seenKey, reference.data(), path)) {
      path.Clear();
      stepped = true;
      if (!LoadRoot(sessionID).FindByCondition(forward, TADLBTreeKeyProbe(KeyRef(), *seenKey),
                                               forward ? scGreater : scLower, path)) {
        navigationInfo.GetRecordResult = forward ? grrEOF : grrBOF;
        navigationInfo.LastPosition = forward;
        navigationInfo.FirstPosition = !forward;
        return;
      }
    }
  } else if (path.Count() == 0) {
    found = Locate(sessionID, navigationInfo.RecordID, navigationInfo.RecordBuffer, path);
  }
  if (!found) {
    navigationInfo.GetRecordResult = grrError;
    return;
  }
  if (!edge && !stepped) {
    if (!(forward ? MoveToNext(sessionID, path) : MoveToPrior(sessionID, path))) {
      navigationInfo.GetRecordResult = forward ? grrEOF : grrBOF;
      navigationInfo.LastPosition = forward;
      navigationInfo.FirstPosition = !forward;
      return;
    }
  }
  FinishStep(sessionID, navigationInfo, path, forward, true);
}

bool TADLBTreeIndex::StepFromKnownPosition(int32_t sessionID, TADLNavigationInfo& navigationInfo) {
  const TADLGetRecordMode mode = navigationInfo.GetRecordMode;
  if ((mode != grmNext && mode != grmPrior) || navigationInfo.FirstPosition || navigationInfo.LastPosition ||
      RootPageNo() == -1)
    return false;
  const bool forward = mode == grmNext;
  TADLKeyPath path;
  std::optional<TADLRecordID> following;
  {
    TADLThreadSyncGuard lock(FThreadSync, true);
    TADLKeyPathCache::TItem* position = FKeyPathCache.FindKeyPath(sessionID, navigationInfo.RecordID);
    if (position == nullptr) return false;
    // A step within the copied leaf moves the cached path in place.
    TADLKeyPathItem& leafItem = position->KeyPath.Item(position->KeyPath.Count() - 1);
    const TADLKeyPathItem next{leafItem.PageNo, leafItem.EntryNo + (forward ? 1 : -1), leafItem.EntryCount};
    if (StepLeafHolds(sessionID, next)) {
      leafItem = next;
      std::span<const uint8_t> key;
      following = TakeStepEntry(navigationInfo, next.EntryNo, forward, key);
      position->RecordID = navigationInfo.RecordID;
      position->Key.assign(key.begin(), key.end());
    } else {
      path = position->KeyPath;
    }
  }
  if (following) {
    ReadStepRecord(sessionID, navigationInfo, *following);
    return true;
  }
  // Past the leaf's end the step loads the pages along the way.
  if (!(forward ? MoveToNext(sessionID, path) : MoveToPrior(sessionID, path))) return false;
  FinishStep(sessionID, navigationInfo, path, forward, false);
  return true;
}

bool TADLBTreeIndex::StepLeafHolds(int32_t sessionID, const TADLKeyPathItem& item) const {
  const TStepLeaf& leaf = FStepLeaf;
  return leaf.PageNo == item.PageNo && leaf.EntryCount == item.EntryCount && item.EntryNo >= 0 &&
         item.EntryNo < item.EntryCount && leaf.View == CurrentView(sessionID);
}

TADLRecordID TADLBTreeIndex::TakeStepEntry(TADLNavigationInfo& navigationInfo, int32_t entryNo, bool forward,
                                           std::span<const uint8_t>& key) const {
  const TStepLeaf& leaf = FStepLeaf;
  const auto entrySize = static_cast<std::size_t>(leaf.EntrySize);
  const auto keySize = static_cast<std::size_t>(KeyRef().KeySize());
  const auto recordIDAt = [&](int32_t no) -> TADLRecordID {
    const std::span<const uint8_t> reference =
        std::span<const uint8_t>(leaf.Entries).subspan(static_cast<std::size_t>(no) * entrySize + keySize);
    return {rtl::ReadLE<int32_t>(reference, 0), rtl::ReadLE<uint16_t>(reference, 4)};
  };
  key = std::span<const uint8_t>(leaf.Entries).subspan(static_cast<std::size_t>(entryNo) * entrySize, keySize);
  navigationInfo.RecordID = recordIDAt(entryNo);
  navigationInfo.FirstPosition = false;
  navigationInfo.LastPosition = false;
  navigationInfo.GetRecordResult = grrOK;
  const int32_t next = entryNo + (forward ? 1 : -1);
  return next >= 0 && next < leaf.EntryCount ? recordIDAt(next) : TADLRecordID{-1, 0};
}

void TADLBTreeIndex::FinishStep(int32_t sessionID, TADLNavigationInfo& navigationInfo, const TADLKeyPath& path,
                                bool forward, bool loadLeaf) {
  const TADLKeyPathItem& item = path.Item(path.Count() - 1);
  // The position goes into the cache before the record is read, under the
  // lock that finds the entry, so that the key comes from the leaf copy
  // while it is there. A read that fails leaves the cursor where it was,
  // and its next step then finds its record without the cache.
  const auto take = [&] {
    std::span<const uint8_t> key;
    const TADLRecordID following = TakeStepEntry(navigationInfo, item.EntryNo, forward, key);
    FKeyPathCache.SetKeyPath(sessionID, navigationInfo.RecordID, path, key);
    return following;
  };
  TADLRecordID following{-1, 0};
  bool taken = false;
  if (!loadLeaf) {
    TADLThreadSyncGuard lock(FThreadSync, true);
    if (StepLeafHolds(sessionID, item)) {
      following = take();
      taken = true;
    }
  }
  if (!taken) {
    const TADLBTreePage leaf = LoadPathLeaf(sessionID, path);
    TADLThreadSyncGuard lock(FThreadSync, true);
    TStepLeaf& copy = FStepLeaf;
    copy.View = CurrentView(sessionID);
    copy.PageNo = leaf.PageNo();
    copy.EntryCount = leaf.EntryCount();
    copy.EntrySize = leaf.EntrySize();
    const uint8_t* entries = leaf.GetPKey(0);
    copy.Entries.assign(entries, entries + static_cast<std::ptrdiff_t>(copy.EntryCount) * copy.EntrySize);
    following = take();
  }
  ReadStepRecord(sessionID, navigationInfo, following);
}

void TADLBTreeIndex::ReadStepRecord(int32_t sessionID, TADLNavigationInfo& navigationInfo,
                                    const TADLRecordID& following) {
  TADLBaseRecordManager* recordManager = LTableData->RecordManager();
  if (recordManager == nullptr) throw EADLException(20044, msg::SPointerIsNil);
  // A reader that goes on in index order reads the following record next:
  // its fetch overlaps the read of this one.
  if (following.PageNo >= 0) recordManager->FetchRecordAhead(sessionID, following);
  const TADLGetRecordMode mode = navigationInfo.GetRecordMode;
  navigationInfo.GetRecordMode = grmCurrent;
  rtl::Finally([&] { recordManager->GetRecordBuffer(navigationInfo); },
               [&] { navigationInfo.GetRecordMode = mode; });
}

std::unique_ptr<TADLIndexPosition> TADLBTreeIndex::CreateIndexPosition() {
  return std::make_unique<TADLBTreeIndexPosition>();
}

bool TADLBTreeIndex::GetIndexPosition(int32_t sessionID, const TADLRecordID& recordID, const uint8_t* recordBuffer,
                                      TADLIndexPosition& position) {
  return Locate(sessionID, recordID, recordBuffer, PathOf(position));
}

int32_t TADLBTreeIndex::CompareRecordPositionsInIndex(const TADLIndexPosition* position1,
                                                      const TADLIndexPosition* position2) {
  if (position1 == nullptr) throw EADLException(10384, msg::SNilPointer);
  if (position2 == nullptr) throw EADLException(10385, msg::SNilPointer);
  return PathOf(const_cast<TADLIndexPosition&>(*position1)).Compare(PathOf(const_cast<TADLIndexPosition&>(*position2)));
}

// ---- Record numbers -----------------------------------------------------

int64_t TADLBTreeIndex::CountVisible(const TADLBTreePage& leaf, int32_t lastEntry,
                                     const TADLVisibleRecords* visibleRecords) const {
  int64_t count = 0;
  for (int32_t i = 0; i <= lastEntry; ++i)
    if (visibleRecords == nullptr || visibleRecords->IsRecordVisible(RecordIDAt(leaf, i))) ++count;
  return count;
}

int64_t TADLBTreeIndex::GetRecNoByRecordID(int32_t sessionID, const TADLRecordID& recordID,
                                           const uint8_t* recordBuffer, const TADLVisibleRecords* visibleRecords) {
  TADLKeyPath path;
  if (!Locate(sessionID, recordID, recordBuffer, path)) return -1;
  if (int64_t recNo = 0; visibleRecords == nullptr && RecNoFromDirectory(sessionID, path, recNo)) return recNo;
  const TADLKeyPathItem& item = path.Item(path.Count() - 1);
  TADLBTreePage leaf = LoadPage(sessionID, item.PageNo);
  int64_t recNo = CountVisible(leaf, item.EntryNo, visibleRecords);
  // Every page of the store at most once: more steps mean the links loop.
  int32_t steps = LTableData->Cache()->PageManager()->PageCount();
  while (leaf.LeftPageNo() != -1) {
    int32_t from = leaf.PageNo();
    leaf = LoadPage(sessionID, leaf.LeftPageNo());
    if (--steps < 0 || !leaf.IsLeaf() || leaf.RightPageNo() != from) RaiseCorrupted(leaf.PageNo(), msg::SIndexDamageCycle);
    recNo += CountVisible(leaf, leaf.EntryCount() - 1, visibleRecords);
  }
  return recNo;
}

TADLRecordID TADLBTreeIndex::GetRecordIDByRecNo(int32_t sessionID, int64_t recNo,
                                                const TADLVisibleRecords* visibleRecords) {
  if (recNo < 1) throw EADLException(20075, msg::SIndexRecNoTooLarge);
  if (TADLRecordID recordID; visibleRecords == nullptr && RecordIDByRecNoFromDirectory(sessionID, recNo, recordID))
    return recordID;
  TADLKeyPath path;
  if (!MoveToFirst(sessionID, path)) throw EADLException(20074, msg::SIndexEmptyRecNo);
  TADLBTreePage leaf = LoadPage(sessionID, path.Item(path.Count() - 1).PageNo);
  int64_t remaining = recNo;
  int32_t steps = LTableData->Cache()->PageManager()->PageCount();
  for (;;) {
    if (visibleRecords == nullptr) {
      if (remaining <= leaf.EntryCount()) return RecordIDAt(leaf, static_cast<int32_t>(remaining - 1));
      remaining -= leaf.EntryCount();
    } else {
      for (int32_t i = 0; i < leaf.EntryCount(); ++i) {
        TADLRecordID recordID = RecordIDAt(leaf, i);
        if (visibleRecords->IsRecordVisible(recordID) && --remaining == 0) return recordID;
      }
    }
    if (leaf.RightPageNo() == -1) throw EADLException(20075, msg::SIndexRecNoTooLarge);
    int32_t from = leaf.PageNo();
    leaf = LoadPage(sessionID, leaf.RightPageNo());
    if (--steps < 0 || !leaf.IsLeaf() || leaf.LeftPageNo() != from) RaiseCorrupted(leaf.PageNo(), msg::SIndexDamageCycle);
  }
}

// ---- Range scans and estimates ------------------------------------------

std::unique_ptr<TADLIndexSearchInfo> TADLBTreeIndex::CreateSearchInfo() {
  return std::make_unique<TADLBTreeSearchInfo>();
}

bool TADLBTreeIndex::FindRecord(int32_t sessionID, bool restart, bool goForward,
                                const TADLScanSearchCondition& startScanCondition,
                                const TADLScanSearchCondition* endScanCondition, const uint8_t* recordBuffer,
                                TADLRecordID& recordID, TADLIndexSearchInfo* searchInfo) {
  if (searchInfo == nullptr) throw EADLException(20077, msg::SPointerIsNil);
  ADL_ASSERT(dynamic_cast<TADLBTreeSearchInfo*>(searchInfo) != nullptr);
  auto& info = static_cast<TADLBTreeSearchInfo&>(*searchInfo);
  if (restart && info.Started) throw EADLException(20078, msg::SIndexInvalidParams);
  if (RootPageNo() == -1) return false;

  // The step below lands on the next record, except where the position is
  // already the first one the scan delivers.
  bool advance = !restart;
  if (restart || !info.Started) {
    TADLKeyPath start;
    if (!FindByCondition(sessionID, startScanCondition, goForward, start)) return false;
    if (restart) {
      info.CurrentPosition = start;
    } else {
      TADLKeyPath own;
      if (!Locate(sessionID, recordID, recordBuffer, own)) return false;
      int32_t order = own.Compare(start);
      if (goForward ? order < 0 : order > 0) {
        info.CurrentPosition = start;
        advance = false;
      } else {
        info.CurrentPosition = own;
      }
    }
    info.EndPosition.reset();
    info.StartKey.reset();
    info.StartLayout.reset();
    info.Ahead.PageNo = -1;
    info.EndPending = restart && endScanCondition == nullptr;
    if (!info.EndPending) {
      TADLKeyPath end;
      const TADLScanSearchCondition& bound = endScanCondition != nullptr ? *endScanCondition : startScanCondition;
      if (!FindByCondition(sessionID, bound, !goForward, end)) return false;
      info.EndPosition = end;
    }
  }
  if (advance && info.EndPending) {
    info.StartKey.emplace(MakeKey(startScanCondition.KeyRecordBuffer));
    LayoutFor(startScanCondition.KeyFieldCount, info.StartLayout);
    info.EndPending = false;
  }
  if (advance && !(goForward ? MoveToNext(sessionID, info.CurrentPosition) : MoveToPrior(sessionID, info.CurrentPosition)))
    return false;
  if (info.EndPosition) {
    int32_t order = info.CurrentPosition.Compare(*info.EndPosition);
    if (goForward ? order > 0 : order < 0) return false;
  }
  if (!StepToEntry(sessionID, info, goForward, startScanCondition.Condition, advance, recordID)) return false;
  if (!info.Started) {
    info.GoForward = goForward;
    info.Started = true;
  }
  return true;
}

bool TADLBTreeIndex::FindFirstRecord(int32_t sessionID, const TADLScanSearchCondition& condition,
                                     TADLRecordID& recordID) {
  if (RootPageNo() == -1) return false;
  std::optional<TADLBTreeKeyRef> partial;
  const TADLBTreeKeyRef& layout = LayoutFor(condition.KeyFieldCount, partial);
  const TADLBTreeKey key = MakeKey(condition.KeyRecordBuffer);
  const TADLBTreeKeyProbe probe(layout, key);
  if (condition.Condition == scEqual) {
    const int32_t leafPageNo = LookupLeafToTry(sessionID, probe);
    if (leafPageNo != -1) {
      const std::optional<bool> found = FindOnLeaf(sessionID, leafPageNo, probe, recordID);
      if (found) return *found;
    }
  }
  TADLKeyPath path;
  // The leaf hands the found entry's reference over while held: no second fetch.
  TReference reference;
  ADL_ASSERT(KeyRef().ReferenceSize() == reference.size());
  TADLBTreePage root = LoadRoot(sessionID, &layout);
  if (!root.FindByCondition(true, probe, condition.Condition, path, reference.data())) return false;
  NoteLookup(sessionID, root, path);
  recordID = RecordIDOf(reference);
  return true;
}

TADLBTreeIndex::TView TADLBTreeIndex::CurrentView(int32_t sessionID) const {
  return {sessionID, FTreeChangeCount, LTableData->ChangeCount(), LTableData->PageViewCount()};
}

bool TADLBTreeIndex::LookupLeafCurrent(int32_t sessionID) const { return FLookupLeaf.View == CurrentView(sessionID); }

bool TADLBTreeIndex::LookupRootCurrent(int32_t sessionID) const {
  return FLookupRoot.PageNo == RootPageNo() && FLookupRoot.View == CurrentView(sessionID);
}

int32_t TADLBTreeIndex::LookupLeafToTry(int32_t sessionID, const TADLBTreeKeyProbe& key) {
  TADLThreadSyncGuard lock(FThreadSync, false);
  if (FLookupLeaf.Repeats && LookupLeafCurrent(sessionID)) return FLookupLeaf.PageNo;
  if (!LookupRootCurrent(sessionID)) return -1;
  // The child a descent tries first (the node's search for an equal key).
  const TLookupRoot& root = FLookupRoot;
  const TADLBTreeEntryRun entries{root.Entries.data(), static_cast<std::size_t>(root.EntrySize),
                                  static_cast<std::size_t>(root.KeySize), root.EntryCount};
  const int32_t child = TADLBTreePageController::LowerBound(entries, key, 1) - 1;
  const int32_t pageNo = rtl::GetLE<int32_t>(entries.Key(child).data() + root.KeySize);
  // A damaged link is left to the descent, which reports it.
  return pageNo >= 0 ? pageNo : -1;
}

void TADLBTreeIndex::NoteLookup(int32_t sessionID, const TADLBTreePage& root, const TADLKeyPath& path) {
  TADLThreadSyncGuard lock(FThreadSync, true);
  TLookupLeaf& leaf = FLookupLeaf;
  const int32_t pageNo = path.Item(path.Count() - 1).PageNo;
  leaf.Repeats = leaf.PageNo == pageNo && LookupLeafCurrent(sessionID);
  leaf.View = CurrentView(sessionID);
  leaf.PageNo = pageNo;
  // Only a root over leaves, its keys whole, is copied.
  if (path.Count() != 2 || root.IsLeaf() || root.HasSuffixes() || root.EntryCount() == 0 ||
      LookupRootCurrent(sessionID))
    return;
  TLookupRoot& copy = FLookupRoot;
  copy.View = leaf.View;
  copy.PageNo = root.PageNo();
  copy.EntryCount = root.EntryCount();
  copy.EntrySize = root.EntrySize();
  copy.KeySize = root.KeyPrefixSize();
  const uint8_t* entries = root.GetPKey(0);
  copy.Entries.assign(entries, entries + static_cast<std::ptrdiff_t>(copy.EntryCount) * copy.EntrySize);
}

std::optional<bool> TADLBTreeIndex::FindOnLeaf(int32_t sessionID, int32_t leafPageNo, const TADLBTreeKeyProbe& key,
                                               TADLRecordID& recordID) {
  TADLBTreePage leaf = LoadPage(sessionID, leafPageNo, &key.KeyRef());
  if (!leaf.IsLeaf()) return std::nullopt;
  TADLBTreeLeafController controller(leaf);
  // An entry below the key before the first one at least the key, both on
  // this leaf: that one is the tree's first at least the key. At either
  // end of the leaf the neighbour may hold it.
  const int32_t lower = controller.LowerBound(key, 0);
  if (lower <= 0 || lower >= leaf.EntryCount()) return std::nullopt;
  if (!controller.KeyMatch(lower, key, scEqual)) return false;
  recordID = RecordIDAt(leaf, lower);
  return true;
}

bool TADLBTreeIndex::StepToEntry(int32_t sessionID, TADLBTreeSearchInfo& info, bool forward,
                                 TADLSearchCondition condition, bool readAhead, TADLRecordID& recordID) {
  const TADLKeyPathItem& item = info.CurrentPosition.Item(info.CurrentPosition.Count() - 1);
  TADLBTreeSearchInfo::TLeafAhead& ahead = info.Ahead;
  const int32_t step = forward ? 1 : -1;
  if (ahead.PageNo == item.PageNo && ahead.Forward == forward && ahead.SessionID == sessionID &&
      ahead.TreeChangeCount == FTreeChangeCount && ahead.TableChangeCount == LTableData->ChangeCount()) {
    const int32_t served = (item.EntryNo - ahead.FirstEntryNo) * step;
    const auto count = static_cast<int32_t>(ahead.RecordIDs.size());
    if (served >= 0 && served < count) {
      recordID = ahead.RecordIDs[static_cast<std::size_t>(served)];
      return true;
    }
    if (served == count && ahead.EndsRange) return false;
  }
  TADLBTreePage leaf = LoadPathLeaf(sessionID, info.CurrentPosition, info.StartLayout ? &*info.StartLayout : nullptr);
  TADLBTreeLeafController controller(leaf);
  std::optional<TADLBTreeKeyProbe> startKey;
  if (info.StartKey) startKey.emplace(controller.KeyRef(), *info.StartKey);
  const auto inRange = [&](int32_t entryNo) { return !startKey || controller.KeyMatch(entryNo, *startKey, condition); };
  if (!inRange(item.EntryNo)) return false;
  recordID = RecordIDAt(leaf, item.EntryNo);
  if (!readAhead) return true;
  // At most this many entries: a scan may stop at any step.
  constexpr std::size_t MaxAhead = 64;
  ahead.PageNo = leaf.PageNo();
  ahead.Forward = forward;
  ahead.FirstEntryNo = item.EntryNo;
  ahead.RecordIDs.clear();
  ahead.RecordIDs.push_back(recordID);
  ahead.EndsRange = false;
  ahead.SessionID = sessionID;
  ahead.TreeChangeCount = FTreeChangeCount;
  ahead.TableChangeCount = LTableData->ChangeCount();
  for (int32_t entryNo = item.EntryNo + step;
       entryNo >= 0 && entryNo < leaf.EntryCount() && ahead.RecordIDs.size() < MaxAhead; entryNo += step) {
    if (!inRange(entryNo)) {
      ahead.EndsRange = true;
      break;
    }
    ahead.RecordIDs.push_back(RecordIDAt(leaf, entryNo));
  }
  return true;
}

int64_t TADLBTreeIndex::GetRangeRecordCount(int32_t sessionID, const TADLScanSearchCondition& startScanCondition,
                                            const TADLScanSearchCondition* endScanCondition) {
  if (RootPageNo() == -1) return 0;
  TADLKeyPath from;
  TADLKeyPath to;
  if (!FindByCondition(sessionID, startScanCondition, true, from) ||
      !FindByCondition(sessionID, endScanCondition != nullptr ? *endScanCondition : startScanCondition, false, to) ||
      from.Compare(to) > 0)
    return 0;
  const TADLKeyPathItem& first = from.Item(from.Count() - 1);
  const TADLKeyPathItem& last = to.Item(to.Count() - 1);
  if (first.PageNo == last.PageNo) return last.EntryNo - first.EntryNo + 1;
  TADLBTreePage leaf = LoadPage(sessionID, first.PageNo);
  int64_t count = leaf.EntryCount() - first.EntryNo;
  // Every page of the store at most once: more steps mean the links loop.
  int32_t steps = LTableData->Cache()->PageManager()->PageCount();
  for (;;) {
    const int32_t prior = leaf.PageNo();
    const int32_t next = leaf.RightPageNo();
    if (next == -1) RaiseCorrupted(prior, msg::SIndexDamageLink);
    leaf = LoadPage(sessionID, next);
    if (--steps < 0 || !leaf.IsLeaf() || leaf.LeftPageNo() != prior) RaiseCorrupted(next, msg::SIndexDamageCycle);
    if (next == last.PageNo) return count + last.EntryNo + 1;
    count += leaf.EntryCount();
  }
}

int32_t TADLBTreeIndex::CompareRecordBuffersByIndex(const uint8_t* buffer1, const uint8_t* buffer2,
                                                    int32_t indexFieldCount) {
  std::optional<TADLBTreeKeyRef> partial;
  return LayoutFor(indexFieldCount, partial).CompareKeys(MakeKey(buffer1), MakeKey(buffer2));
}

bool TADLBTreeIndex::IsFirstKeyColumnNull(const uint8_t* recordBuffer) {
  // The key's NULL flag of a column is the record's (MakeKeyFromRecordBuffer).
  const TADLBTreeKeyRef& key = KeyRef();
  if (key.Parts.empty()) return false;
  const TADLFieldDefs& fieldDefs = FieldDefs();
  const auto size = static_cast<std::size_t>(fieldDefs.GetMemoryRecordBufferSize());
  return TADLConstRecordView({recordBuffer, size}, fieldDefs).IsFieldNull(key.Parts[0].FieldNo);
}

int32_t TADLBTreeIndex::CompareConditions(const TADLScanSearchCondition& condition1,
                                          const TADLScanSearchCondition&) {
  switch (condition1.Condition) {
    case scGreater:
    case scGreaterEqual: return -1;
    case scLower:
    case scLowerEqual: return 1;
    default: return 0;
  }
}

int64_t TADLBTreeIndex::GetApproxRangeRecordCount(int32_t sessionID, int64_t tableRecordCount,
                                                  const TADLScanSearchCondition& rangeCondition1,
                                                  const TADLScanSearchCondition& rangeCondition2) {
  if (RootPageNo() == -1) return 0;
  bool firstIsLower = CompareConditions(rangeCondition1, rangeCondition2) < 0;
  const TADLScanSearchCondition& lower = firstIsLower ? rangeCondition1 : rangeCondition2;
  TADLScanSearchCondition upper;
  upper.Assign(firstIsLower ? rangeCondition2 : rangeCondition1);
  // Both bounds compare as many parts as the lower one.
  upper.KeyFieldCount = lower.KeyFieldCount;
  TADLKeyPath from;
  TADLKeyPath to;
  if (!FindByCondition(sessionID, lower, true, from) || !FindByCondition(sessionID, upper, false, to)) return 0;
  double estimate = std::nearbyint((to.GetApproxRecNoInPercents() - from.GetApproxRecNoInPercents()) *
                                   static_cast<double>(tableRecordCount));
  if (estimate < 0) return 0;
  if (estimate > static_cast<double>(tableRecordCount)) return tableRecordCount;
  return static_cast<int64_t>(estimate);
}

// ---- Checks -------------------------------------------------------------

void TADLBTreeIndex::CheckIntegrity(int32_t sessionID) {
  if (RootPageNo() == -1) return;
  TADLKeyPath path;
  LoadRoot(sessionID).CheckIntegrity(path);
}

void TADLBTreeIndex::CollectPages(int32_t sessionID, std::vector<int32_t>& pages, int64_t& leafEntryCount) {
  if (RootPageNo() == -1) return;
  std::set<int32_t> seen;
  std::vector<int32_t> pending{RootPageNo()};
  while (!pending.empty()) {
    const int32_t pageNo = pending.back();
    pending.pop_back();
    if (!seen.insert(pageNo).second) RaiseCorrupted(pageNo, u"page reached twice");
    pages.push_back(pageNo);
    TADLBTreePage page = LoadPage(sessionID, pageNo);
    if (page.IsRoot() != (pageNo == RootPageNo())) RaiseCorrupted(pageNo, msg::SIndexDamageLevel);
    if (page.IsLeaf())
      leafEntryCount += page.EntryCount();
    else
      for (int32_t i = 0; i < page.EntryCount(); ++i) pending.push_back(page.ChildPageNo(i));
  }
}

void TADLBTreeIndex::CheckSubtree(int32_t sessionID, int32_t pageNo, int32_t level,
                                  std::vector<std::vector<int32_t>>& levels, const std::vector<uint8_t>* lower,
                                  const std::vector<uint8_t>* upper) {
  TADLBTreePage page = LoadPage(sessionID, pageNo);
  page.CheckInvariants(KeyRef().KeySize(), PageBound());
  ADL_ASSERT(page.IsRoot() == (level == 0));
  if (static_cast<int32_t>(levels.size()) <= level) levels.resize(static_cast<std::size_t>(level) + 1);
  levels[static_cast<std::size_t>(level)].push_back(pageNo);
  const TADLBTreeKeyRef& keyRef = KeyRef();
  auto within = [&](std::span<const uint8_t> key) {
    ADL_ASSERT(lower == nullptr || keyRef.CompareKeys(*lower, key) <= 0);
    ADL_ASSERT(upper == nullptr || keyRef.CompareKeys(key, *upper) <= 0);
  };
  if (page.IsLeaf()) {
    for (int32_t i = 0; i < page.EntryCount(); ++i) within(page.Key(i));
    return;
  }
  int32_t count = page.EntryCount();
  std::vector<std::vector<uint8_t>> separators;
  for (int32_t i = 0; i < count; ++i) separators.emplace_back(page.Key(i).begin(), page.Key(i).end());
  std::vector<int32_t> children;
  for (int32_t i = 0; i < count; ++i) children.push_back(page.ChildPageNo(i));
  page.Release();
  for (int32_t i = 1; i < count; ++i) within(separators[static_cast<std::size_t>(i)]);
  for (int32_t i = 0; i < count; ++i) {
    const std::vector<uint8_t>* childLower = i == 0 ? lower : &separators[static_cast<std::size_t>(i)];
    const std::vector<uint8_t>* childUpper = i + 1 < count ? &separators[static_cast<std::size_t>(i) + 1] : upper;
    CheckSubtree(sessionID, children[static_cast<std::size_t>(i)], level + 1, levels, childLower, childUpper);
  }
}

void TADLBTreeIndex::CheckInvariants(int32_t sessionID) {
  ADL_ASSERT(HeldPageCount() == 0);
  if (RootPageNo() == -1) return;
  std::vector<std::vector<int32_t>> levels;
  CheckSubtree(sessionID, RootPageNo(), 0, levels, nullptr, nullptr);
  for (std::size_t level = 0; level < levels.size(); ++level) {
    const std::vector<int32_t>& pages = levels[level];
    for (std::size_t i = 0; i < pages.size(); ++i) {
      TADLBTreePage page = LoadPage(sessionID, pages[i]);
      // Leaves only on the last level, and each level chained in order.
      ADL_ASSERT(page.IsLeaf() == (level + 1 == levels.size()));
      ADL_ASSERT(page.LeftPageNo() == (i == 0 ? -1 : pages[i - 1]));
      ADL_ASSERT(page.RightPageNo() == (i + 1 == pages.size() ? -1 : pages[i + 1]));
    }
  }
  // The step leaf, while it may serve the session, is its leaf as it is.
  TStepLeaf stepLeaf;
  {
    TADLThreadSyncGuard lock(FThreadSync, false);
    if (StepLeafHolds(sessionID, {FStepLeaf.PageNo, 0, FStepLeaf.EntryCount})) stepLeaf = FStepLeaf;
  }
  if (stepLeaf.PageNo != -1) {
    const TADLBTreePage leaf = LoadPage(sessionID, stepLeaf.PageNo);
    ADL_ASSERT(leaf.IsLeaf() && leaf.EntryCount() == stepLeaf.EntryCount && leaf.EntrySize() == stepLeaf.EntrySize);
    ADL_ASSERT(std::equal(stepLeaf.Entries.begin(), stepLeaf.Entries.end(), leaf.GetPKey(0)));
  }
  ADL_ASSERT(HeldPageCount() == 0);
}

}  // namespace adl
