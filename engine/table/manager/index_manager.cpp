/*
 * Keeps two things in step: the index definitions and the index objects opened on them on demand.
 * Record changes and navigation open what is missing and leave it open, while dropping, emptying
 * and comparing go through WithIndexOpened, which closes the index afterwards. A new root page
 * number travels from the index object back into the definition, since later openings start from
 * the definition. Changes made here to the definitions move FDefinitionsStamp, which is how
 * holders of copies learn that theirs are stale.
 */
#include "engine/table/manager/index_manager.h"

#include <algorithm>
#include <exception>

#include "engine/core/cursor/cursor.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/session/session.h"
#include "engine/core/stream/engine_stream.h"
#include "engine/table/btree/btree_index.h"
#include "engine/table/data/table_data.h"
#include "engine/table/database/database_data.h"
#include "engine/table/manager/index.h"
#include "engine/table/manager/record_manager.h"
#include "engine/table/page/page_arrays.h"
#include "engine/table/page/page_manager.h"
#include "rtl/base/scope_guard.h"

namespace adl {

TADLBaseIndexManager::TADLBaseIndexManager(TADLTableData* aTableData) : LTableData(aTableData) {}

// An explicit loop fixes the order in which the indexes are freed, which the vector's own
// destructor does not promise.
TADLBaseIndexManager::~TADLBaseIndexManager() {
  while (!FOpenIndexList.empty()) FOpenIndexList.erase(FOpenIndexList.begin());
}

void TADLBaseIndexManager::LoadFromStream(TADLStream& stream) {
  // Moved on before and after: also a load that fails part-way is a change.
  FDefinitionsStamp.NoteChange();
  FIndexDefs.LoadFromStream(stream);
  FDefinitionsStamp.NoteChange();
  LTableData->PageManager()->LoadFromStream(stream);
}

void TADLBaseIndexManager::SaveToStream(TADLStream& stream) {
  // LoadFromStream reads these two parts in the same order, so neither side can be changed alone.
  FIndexDefs.SaveToStream(stream);
  LTableData->PageManager()->SaveToStream(stream);
}

void TADLBaseIndexManager::CreateIndexDefs(const TADLIndexDefs& aIndexDefs) {
  FIndexDefs.Assign(aIndexDefs);
  FDefinitionsStamp.NoteChange();
}

bool TADLBaseIndexManager::IsIndexExists(const TADLWideStringList* fieldNames, const TADLWideStringList* ascDescList,
                                         const TADLWideStringList* caseSensitivityList) const {
  return FIndexDefs.IsIndexExists(fieldNames, ascDescList, caseSensitivityList);
}

int32_t TADLBaseIndexManager::FindIndex(const TADLWideStringList* fieldNames, const TADLWideStringList* ascDescList,
                                        const TADLWideStringList* caseSensitivityList) const {
  return FIndexDefs.FindIndex(fieldNames, ascDescList, caseSensitivityList);
}

void TADLBaseIndexManager::ClearIndexCache(int32_t sessionID) {
  for (const auto& index : FOpenIndexList) index->ClearIndexCache(sessionID);
}

// ---- Open indexes -----------------------------------------------------------

TADLIndex* TADLBaseIndexManager::FindOpenIndex(int32_t indexID) const {
  // An id is found at most once, since OpenIndex searches here before InternalOpenIndex appends.
  for (const auto& index : FOpenIndexList)
    if (index->IndexDef()->ObjectID() == indexID) return index.get();
  return nullptr;
}

TADLIndex& TADLBaseIndexManager::OpenIndex(int32_t indexID) {
  if (TADLIndex* index = FindOpenIndex(indexID)) return *index;
  return InternalOpenIndex(indexID);
}

// Opening an index and building a new one both get their object here, so an override changes the
// index type for both.
std::unique_ptr<TADLIndex> TADLBaseIndexManager::CreateIndexObject() {
  return std::make_unique<TADLBTreeIndex>(this, LTableData);
}

TADLIndex& TADLBaseIndexManager::InternalOpenIndex(int32_t indexID) {
  const TADLIndexDef* def = FIndexDefs.GetDefByObjectId(indexID);
  if (def == nullptr) throw EADLException(20018, msg::SIndexNotFound);
  std::unique_ptr<TADLIndex> index = CreateIndexObject();
  // The object is listed only after it has opened: if this throws, the unique_ptr frees it and the
  // open list stays as it was.
  index->OpenIndex(*def);
  // The list holds pointers, so the reference returned below survives later growth of the vector;
  // it ends when the index is closed.
  FOpenIndexList.push_back(std::move(index));
  return *FOpenIndexList.back();
}

void TADLBaseIndexManager::CloseIndex(int32_t indexID) {
  auto it = std::find_if(FOpenIndexList.begin(), FOpenIndexList.end(),
                         [&](const auto& index) { return index->IndexDef()->ObjectID() == indexID; });
  if (it != FOpenIndexList.end()) FOpenIndexList.erase(it);
}

template <typename Work>
auto TADLBaseIndexManager::WithIndexOpened(int32_t indexID, Work work) {
  // The close goes by id, not by reference, so it also works when OpenIndex itself threw:
  // CloseIndex then finds nothing to erase. The result of work is handed on to the caller.
  return rtl::Finally([&] { return work(OpenIndex(indexID)); }, [&] { CloseIndex(indexID); });
}

// ---- Creating and dropping ----------------------------------------------

int32_t TADLBaseIndexManager::CreateIndex(TADLCursor& cursor, TADLIndexDef& indexDef) {
  indexDef.SetObjectID(LTableData->NewObjectId());
  // The definition is listed before the build has given it a root page. BuildIndex finds this copy
  // again by the new id and either overwrites it or deletes it.
  FIndexDefs.AddCreated()->Assign(indexDef);
  FDefinitionsStamp.NoteChange();
  BuildIndex(cursor, indexDef);
  return indexDef.ObjectID();
}

void TADLBaseIndexManager::BuildIndex(TADLCursor& cursor, TADLIndexDef& indexDef) {
  const int32_t indexID = indexDef.ObjectID();
  rtl::OnFailure(
      [&] {
        // This object serves the build alone and is never listed; the next use opens the index
        // from the finished definition.
        std::unique_ptr<TADLIndex> index = CreateIndexObject();
        index->CreateIndex(cursor, indexDef);
        // The build reads through the cursor: the root page it gave is a
        // change after those reads.
        FIndexDefs.GetDefByObjectId(indexID)->Assign(indexDef);
        FDefinitionsStamp.NoteChange();
      },
      [&] {
        int32_t defNo = FIndexDefs.GetDefNumberByObjectId(indexID);
        if (defNo >= 0) FIndexDefs.Delete(defNo);
        // CreateIndex had already listed the definition and moved the stamp, so a copy taken since
        // then could contain the deleted one.
        FDefinitionsStamp.NoteChange();
      });
}

void TADLBaseIndexManager::DropIndex(int32_t sessionID, int32_t indexID) {
  // Opening needs the definition, so that can go only after the pages are freed. The false gives
  // up the root page as well, where EmptyIndex passes true to keep it.
  WithIndexOpened(indexID, [&](TADLIndex& index) { index.DropIndex(sessionID, false); });
  FIndexDefs.Delete(FIndexDefs.GetDefNumberByObjectId(indexID));
  FDefinitionsStamp.NoteChange();
}

// Takes the first definition each time, because each drop shortens the list. A drop that throws
// ends the loop with the remaining indexes still defined.
void TADLBaseIndexManager::DropAllIndexes(int32_t sessionID) {
  while (FIndexDefs.Count() > 0) DropIndex(sessionID, FIndexDefs.GetDef(0)->ObjectID());
}

void TADLBaseIndexManager::EmptyIndex(int32_t sessionID, int32_t indexID) {
  // The root page stays, so the definition's root page number still holds and the stamp need not
  // move.
  WithIndexOpened(indexID, [&](TADLIndex& index) { index.DropIndex(sessionID, true); });
}

void TADLBaseIndexManager::EmptyAllIndexes(int32_t sessionID) {
  for (int32_t i = 0; i < FIndexDefs.Count(); ++i) EmptyIndex(sessionID, FIndexDefs.GetDef(i)->ObjectID());
}

void TADLBaseIndexManager::CreateAllIndexes(int32_t sessionID) {
  const int32_t count = FIndexDefs.Count();
  if (count == 0) return;
  TADLPageArray pages;
  LTableData->AddPages(pages, count, false, sessionID, dbstIndex, LTableData->CurrentTableState(), true);
  // Each index's creation gives its definition a root page: a change, also
  // when a later one fails.
  rtl::Finally(
      [&] {
        // Page i goes to definition i: three definitions use up the three pages allocated above.
        // CreateIndex is given the manager's own definition, not a copy, so the root page number
        // lands in the list directly.
        for (int32_t i = 0; i < count; ++i) {
          TADLIndexDef& def = *FIndexDefs.GetDef(i);
          WithIndexOpened(def.ObjectID(),
                          [&](TADLIndex& index) { index.CreateIndex(sessionID, pages.GetItem(i), def); });
        }
      },
      [&] { FDefinitionsStamp.NoteChange(); });
}

// ---- Records ----------------------------------------------------------------

void TADLBaseIndexManager::GetRecordBuffer(int32_t sessionID, TADLNavigationInfo& navigationInfo) {
  TADLIndex& index = OpenIndex(navigationInfo.IndexID);
  // When the index can step from a position it already knows, the current record is not read at
  // all.
  if (index.StepFromKnownPosition(sessionID, navigationInfo)) return;
  // The read of the current record works on a copy, so its mode and result do not overwrite the
  // step the caller asked for.
  TADLNavigationInfo current = navigationInfo;
  current.GetRecordResult = grrOK;
  // A current record that has gone is no end: the index steps on from the
  // key it found there. Only an index that cannot reports the failed read.
  std::exception_ptr readFailure;
  // A step from either end needs no current key, and with CurrentRecordRead set the read is
  // skipped as well.
  if (!navigationInfo.FirstPosition && !navigationInfo.LastPosition && !navigationInfo.CurrentRecordRead) {
    current.GetRecordMode = grmCurrent;
    try {
      LTableData->RecordManager()->GetRecordBuffer(current);
    } catch (const rtl::Exception&) {
      readFailure = std::current_exception();
    }
  }
  index.GetRecordBuffer(sessionID, navigationInfo);
  // The stored exception surfaces only if the index step ends in grrError; with any other result
  // it is dropped.
  if (readFailure && navigationInfo.GetRecordResult == grrError) std::rethrow_exception(readFailure);
}

void TADLBaseIndexManager::InsertRecord(TADLCursor& cursor) {
  for (TADLIndexDef* def : FIndexDefs) {
    TADLIndex& index = OpenIndex(def->ObjectID());
    index.InsertRecord(cursor);
    index.ClearIndexCache(-1);
    // An empty index got its first root page.
    if (index.IndexDef()->RootPageNo() != def->RootPageNo()) {
      // The index object works on a definition of its own, so a new root page must be copied into
      // the listed one, or a later opening would start from the old number. The stamp moves only
      // in this case, and other insertions leave the cursors' copies valid.
      def->SetRootPageNo(index.IndexDef()->RootPageNo());
      FDefinitionsStamp.NoteChange();
    }
  }
}

void TADLBaseIndexManager::UpdateRecord(TADLCursor& cursor) {
  for (const TADLIndexDef* def : FIndexDefs) {
    TADLIndex& index = OpenIndex(def->ObjectID());
    index.UpdateRecord(cursor);
    index.ClearIndexCache(-1);
  }
}

void TADLBaseIndexManager::DeleteRecord(TADLCursor& cursor) {
  TADLNavigationInfo stored;
  stored.SessionID = cursor.Session() != nullptr ? cursor.Session()->SessionID() : -1;
  stored.GetRecordMode = grmCurrent;
  stored.RecordID = cursor.CurrentRecordID;
  // The stored record replaces whatever the cursor's current record buffer held before the call.
  stored.RecordBuffer = cursor.CurrentRecordBuffer();
  LTableData->RecordManager()->GetRecordBuffer(stored);
  if (stored.GetRecordResult == grrError) return;
  for (const TADLIndexDef* def : FIndexDefs) {
    TADLIndex& index = OpenIndex(def->ObjectID());
    index.DeleteRecord(cursor);
    index.ClearIndexCache(-1);
  }
}

void TADLBaseIndexManager::DeleteStoredRecord(TADLCursor& cursor, std::span<const uint8_t* const> nextRecords,
                                              std::span<const TADLRecordID> nextRecordIDs,
                                              std::vector<int32_t>& ahead) {
  // The first call turns the empty vector into one zero per definition; later calls find it at
  // that size and keep their counts.
  ahead.resize(static_cast<std::size_t>(FIndexDefs.Count()), 0);
  std::size_t i = 0;
  for (const TADLIndexDef* def : FIndexDefs) {
    int32_t& taken = ahead[i++];
    // This index removed the record's entry during an earlier call, so it is passed over and one
    // count is used up.
    if (taken > 0) {
      --taken;
      continue;
    }
    TADLIndex& index = OpenIndex(def->ObjectID());
    // The run includes the current record, hence the minus one: a result of 4 stores 3, and the
    // next three records skip this index.
    taken = index.DeleteRecordRun(cursor, nextRecords, nextRecordIDs) - 1;
    index.ClearIndexCache(-1);
  }
}

int32_t TADLBaseIndexManager::CompareRecordBuffersByIndex(int32_t indexID, const uint8_t* buffer1,
                                                          const uint8_t* buffer2, int32_t indexFieldCount) {
  // The definition is needed here only to replace 0 by the full column count. With any other
  // count, an id without a definition is reported by the opening below, as 20018 instead of 11497.
  if (indexFieldCount == 0) {
    const TADLIndexDef* def = FIndexDefs.GetDefByObjectId(indexID);
    if (def == nullptr) throw EADLException(11497, msg::SCannotFindIndexByID, {indexID});
    indexFieldCount = def->ColumnCount();
  }
  return WithIndexOpened(indexID, [&](TADLIndex& index) {
    return index.CompareRecordBuffersByIndex(buffer1, buffer2, indexFieldCount);
  });
}

}  // namespace adl
