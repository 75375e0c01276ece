/*
 * Keeps what the cursors of one table share: its managers for sequences, fields, indexes,
 * constraints and records, its state counters and the list of attached cursors. For a new table
 * the Check routines refuse unusable definitions, and InstallManagers builds the managers in the
 * order in which they depend on one another. OpenTable then lists a cursor and makes the two
 * record caches, which CloseTable drops with the last cursor. SharedDefinitions hands out one
 * snapshot of the definitions until a stamp shows an edit. Some routines accept a manager that is
 * not there yet; others, such as the sequence streams, need it installed.
 */
#include "engine/table/data/table_data.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/stream_form.h"
#include "engine/core/session/session.h"
#include "engine/core/text/name_hash.h"
#include "engine/table/data/find_record_cache.h"
#include "engine/table/data/record_buffer_cache.h"
#include "engine/table/database/database_data.h"
#include "engine/table/manager/constraint_manager.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index.h"
#include "engine/table/manager/index_manager.h"
#include "engine/table/manager/record_manager.h"
#include "engine/table/manager/sequence_manager.h"
#include "rtl/base/assert.h"
#include "rtl/base/scope_guard.h"
#include "rtl/text/text_case.h"
#include "rtl/time/date_time.h"

namespace adl {
namespace {

// A sequence's stored form takes at least: name length 4, ObjectID 4,
// DataType 1, four 8-byte values, Cycled 1.
constexpr int32_t SequenceDefMinStoredSize = 4 + 4 + 1 + 4 * 8 + 1;

// The name hashes of a new table's definitions, to find a repeated name:
// one sorted array rather than a tree node a name, since every temporary
// result is checked as it is made.
class TNameHashes {
public:
  // Reserves room for the whole definition list, so the inserts of one check do not reallocate.
  explicit TNameHashes(int32_t count) { FHashes.reserve(static_cast<std::size_t>(count)); }
  // False when hash is already in.
  bool Insert(uint32_t hash) {
    // The first hash not below the new one is either its equal or the place where it belongs. With
    // 3 and 9 held, 5 lands before 9 and returns true; a second 9 finds itself and returns false.
    const auto at = std::lower_bound(FHashes.begin(), FHashes.end(), hash);
    if (at != FHashes.end() && *at == hash) return false;
    FHashes.insert(at, hash);
    return true;
  }

private:
  // Ascending and without repeats; the binary search in Insert relies on both.
  std::vector<uint32_t> FHashes;
};

}  // namespace

// The database data must not be null: its page manager is fetched for the base class before a
// member is set.
TADLTableData::TADLTableData(TADLDatabaseData* aDatabaseData)
    : TADLIndexedTable(aDatabaseData->PageManager()),
      FThreadSync(false, this, "TADLTableData", "Main"),
      FDatabaseData(aDatabaseData),
      FCursorListThreadSync(false, this, "TADLTableData", "CursorList") {
  FTableState.LastModificationDate = rtl::Now();
}

TADLTableData::~TADLTableData() {
  // A cursor still holding it would go on with a freed table data.
  ADL_ASSERT(HoldCount() == 0);
}

void TADLTableData::LetGo() {
  // Read first: once the hold is back, another holder may free the object.
  TADLDatabaseData* databaseData = FDatabaseData;
  if (ReleaseHold()) databaseData->FreeDeletedTableData();
}

// A cursor without a session counts as session -1 wherever a session number is needed.
int32_t TADLTableData::CursorSessionID(const TADLCursor& cursor) {
  return cursor.Session() != nullptr ? cursor.Session()->SessionID() : -1;
}

const TADLFieldDefs* TADLTableData::IndexFieldDefs() const {
  return FFieldManager ? &FFieldManager->FieldDefs() : nullptr;
}

// Returns the cached snapshot while the field, index and constraint stamps all match, else builds
// and caches a new one. A manager not yet installed is compared through a default stamp and
// contributes an empty list, so installing it later is judged by its stamp like an edit.
std::shared_ptr<const TADLSharedTableDefinitions> TADLTableData::SharedDefinitions() {
  const TADLDefinitionsStamp none;
  const TADLDefinitionsStamp& fieldStamp = FFieldManager ? FFieldManager->DefinitionsStamp() : none;
  const TADLDefinitionsStamp& indexStamp = FIndexManager ? FIndexManager->DefinitionsStamp() : none;
  const TADLDefinitionsStamp& constraintStamp = FConstraintManager ? FConstraintManager->DefinitionsStamp() : none;
  // Held through the build as well, so threads that ask at the same time do not each build a
  // snapshot or replace the cached pointer under one another.
  std::lock_guard lock(FSharedDefinitionsLock);
  if (FSharedDefinitions && FSharedDefinitions->FieldStamp.Matches(fieldStamp) &&
      FSharedDefinitions->IndexStamp.Matches(indexStamp) &&
      FSharedDefinitions->ConstraintStamp.Matches(constraintStamp))
    return FSharedDefinitions;
  // The stamps go before the copies: an edit in between fails the next
  // comparison.
  const TADLDefinitionsStamp takenFields = fieldStamp;
  const TADLDefinitionsStamp takenIndexes = indexStamp;
  const TADLDefinitionsStamp takenConstraints = constraintStamp;
  const TADLFieldDefs noFields;
  const TADLIndexDefs noIndexes;
  const TADLConstraintDefs noConstraints;
  auto definitions = BuildSharedDefinitions(
      FFieldManager ? FFieldManager->FieldDefs() : noFields, FIndexManager ? FIndexManager->IndexDefs() : noIndexes,
      FConstraintManager ? std::as_const(*FConstraintManager).ConstraintDefs() : noConstraints);
  // The snapshot gets the stamps taken before the copying, not the current ones. If an edit slips
  // in during the build, the stored stamp is already behind and the next call builds again.
  definitions->FieldStamp = takenFields;
  definitions->IndexStamp = takenIndexes;
  definitions->ConstraintStamp = takenConstraints;
  // Only the cached pointer is replaced. Whoever still holds the former snapshot keeps it alive
  // and unchanged through its own shared pointer.
  FSharedDefinitions = definitions;
  return definitions;
}

std::shared_ptr<TADLSharedTableDefinitions> TADLTableData::BuildSharedDefinitions(
    const TADLFieldDefs& fieldDefs, const TADLIndexDefs& indexDefs, const TADLConstraintDefs& constraintDefs) {
  return TADLSharedTableDefinitions::Build(fieldDefs, indexDefs, constraintDefs);
}

// ---- State counters ---------------------------------------------------------

void TADLTableData::IncrementTableState(TADLLastTableOperation lastTableOperation) {
  NoteChange();
  // After MaxStateCounter32 the counter starts again at 0. A reader can therefore test whether the
  // state differs from one it remembers, but not whether it is greater.
  FTableState.TableState = FTableState.TableState == MaxStateCounter32 ? 0 : FTableState.TableState + 1;
  FTableState.LastTableOperation = lastTableOperation;
  FTableState.LastModificationDate = rtl::Now();
}

void TADLTableData::IncrementTableMetaDataState(TADLLastTableOperation lastTableOperation) {
  NoteChange();
  // Wraps like the table state but already after MaxStateCounter8, so equal values mean no change
  // only if fewer than a full round of changes lies between them.
  FTableState.TableMetaDataState =
      FTableState.TableMetaDataState == MaxStateCounter8 ? 0 : FTableState.TableMetaDataState + 1;
  FTableState.LastModificationDate = rtl::Now();
  FTableState.LastTableOperation = lastTableOperation;
}

// Touches bit 0 alone and keeps the other flags: 6 becomes 7 when set and 6 again when cleared.
void TADLTableData::SetTableFailureFlag(bool value) {
  if (value)
    FTableState.TableFailureFlags |= 1;
  else
    FTableState.TableFailureFlags &= static_cast<uint16_t>(~1u);
}

uint32_t TADLTableData::GetRandomState() const { return GetRandomStateValue(); }

uint8_t TADLTableData::GetRandomByteState() const {
  uint32_t value = GetRandomStateValue();
  uint32_t shift = GetRandomStateValue() % 32;
  return static_cast<uint8_t>(value >> shift);
}

// ---- Managers ---------------------------------------------------------------

void TADLTableData::SetRecordManager(std::unique_ptr<TADLBaseRecordManager> value) {
  FRecordManager = std::move(value);
}
void TADLTableData::ReadBatchEnding() {
  // Does nothing while no record manager is installed, so a batch may end on a table that has
  // none.
  if (FRecordManager) FRecordManager->ReadBatchEnding();
}
void TADLTableData::SetFieldManager(std::unique_ptr<TADLBaseFieldManager> value) { FFieldManager = std::move(value); }
void TADLTableData::SetIndexManager(std::unique_ptr<TADLBaseIndexManager> value) { FIndexManager = std::move(value); }
void TADLTableData::SetConstraintManager(std::unique_ptr<TADLBaseConstraintManager> value) {
  FConstraintManager = std::move(value);
}
void TADLTableData::SetSequenceManager(std::unique_ptr<TADLBaseSequenceManager> value) {
  FSequenceManager = std::move(value);
}

int32_t TADLTableData::NewObjectId() { return FDatabaseData->GetNewObjectId(); }

// Writes the new IDs into the caller's own definitions. The Init routines call it before they copy
// or share them, so that the caller's list and the manager's agree on the IDs.
void TADLTableData::AssignNewObjectIds(TADLMetaObjectDefs& defs) {
  for (int32_t i = 0; i < defs.Count(); ++i) defs.GetDef(i)->SetObjectID(NewObjectId());
}

void TADLTableData::InitSequenceManager() { FSequenceManager = std::make_unique<TADLBaseSequenceManager>(FDatabaseData); }

// Installs the field manager either on definitions that KeptFieldDefs lets it share or, when that
// returns null, on a copy of its own. The sequence manager must exist already, because its pointer
// is passed to the constructor.
void TADLTableData::InitFieldManager(TADLFieldDefs& fieldDefs) {
  AssignNewObjectIds(fieldDefs);
  std::shared_ptr<const TADLFieldDefs> kept = KeptFieldDefs(fieldDefs);
  // Asked before the move below, which leaves the pointer null in both cases.
  const bool copy = kept == nullptr;
  FFieldManager = std::make_unique<TADLBaseFieldManager>(this, FSequenceManager.get(), std::move(kept));
  if (copy) {
    TADLFieldDefs& defs = FFieldManager->EditFieldDefs();
    defs.Assign(fieldDefs);
    // The offsets are computed on the copy, since GetRecordBufferSize and InitCursorRecordLayout
    // read them from the manager's definitions.
    defs.RecalcFieldOffsets();
  }
  // Cleared first, so that a table set up again without BLOB fields does not keep the old answer.
  FBLOBFieldsPresent = false;
  for (const TADLFieldDef* def : FFieldManager->FieldDefs()) {
    if (!IsBLOBFieldType(def->BaseFieldType())) continue;
    FBLOBFieldsPresent = true;
    // A BLOB field with block size 0 is refused with 10421. The field manager is already installed
    // by then, so the caller must give up the half-made table.
    if (def->BLOBBlockSize() == 0) throw EADLException(10421, msg::SBLOBBlockSizeZero, {def->Name()});
  }
}

// The former manager is destroyed before the new one is made, so the two never exist side by side.
// A failure in between leaves the table without an index manager.
void TADLTableData::InitIndexManager(TADLIndexDefs& indexDefs) {
  FIndexManager.reset();
  AssignNewObjectIds(indexDefs);
  FIndexManager = std::make_unique<TADLBaseIndexManager>(this);
  FIndexManager->CreateIndexDefs(indexDefs);
}

void TADLTableData::InitConstraintManager(TADLConstraintDefs& constraintDefs) {
  FConstraintManager.reset();
  AssignNewObjectIds(constraintDefs);
  FConstraintManager = std::make_unique<TADLBaseConstraintManager>(this);
  FConstraintManager->EditConstraintDefs().Assign(constraintDefs);
  // Runs after Assign because it works on the manager's own copy of the constraints, and the names
  // for unnamed ones are filled in last.
  FConstraintManager->LinkObjectIds();
  FConstraintManager->FillConstraintAutoNames();
}

// The order matters. The field manager is given the sequence manager, the autoincrement sequences
// need both of them, and the layout check at the end reads the finished field definitions.
void TADLTableData::InstallManagers(TADLCursor& cursor, TADLFieldDefs& fieldDefs, TADLIndexDefs& indexDefs,
                                    TADLConstraintDefs& constraintDefs) {
  InitSequenceManager();
  InitFieldManager(fieldDefs);
  InitIndexManager(indexDefs);
  InitConstraintManager(constraintDefs);
  CreateAutoincSequences();
  CreateRecordManager();
  InitCursorRecordLayout(cursor);
}

// Makes one sequence for every autoincrement field, with the limits, start, step and cycling taken
// from the field. The sequence's object ID is then stored in the field, and SaveSequencesToStream
// finds the sequence by that ID alone.
void TADLTableData::CreateAutoincSequences() {
  for (TADLFieldDef* field : FFieldManager->EditFieldDefs()) {
    if (!IsAutoIncAdvancedFieldType(field->AdvancedFieldType())) continue;
    std::u16string name = FSequenceManager->GenerateSequenceName(true, field->Name(), FTableName);
    TADLSequenceDef* sequence = FSequenceManager->SequenceDefs().AddCreated();
    sequence->SetName(name);
    // The ID must be set before the end of the loop body, where it is copied into the field.
    sequence->SetObjectID(NewObjectId());
    sequence->SetDataType(field->BaseFieldType());
    sequence->SetMinValue(field->AutoincMinValue());
    sequence->SetMaxValue(field->AutoincMaxValue());
    sequence->SetLastValue(field->AutoincInitialValue());
    sequence->SetIncrement(field->AutoincIncrement());
    sequence->SetCycled(field->AutoincCycled());
    field->SetSequenceDefObjectId(sequence->ObjectID());
  }
}

void TADLTableData::InitCursorRecordLayout(TADLCursor& cursor) {
  // The cursor lays its buffers out from its own copy of the definitions;
  // they must be the table's.
  const TADLFieldDefs* cursorDefs = cursor.FieldDefs();
  // A cursor without definitions has no layout to compare yet, so it passes unchecked.
  if (cursorDefs == nullptr || cursorDefs->Count() == 0) return;
  // The first field must start at the same offset on both sides, and the cursor's record may be
  // longer than the table's but not shorter.
  ADL_ASSERT(cursor.FieldValuesOffset() == FFieldManager->FieldDefs().GetDef(0)->MemoryOffset());
  ADL_ASSERT(cursor.RecordSize() >= GetRecordBufferSize());
}

// The size is where the last field ends: at offset 20 with 4 bytes it gives 24. This holds only
// while the fields lie in memory in list order, so offsets must be recalculated after the list
// changes.
int32_t TADLTableData::GetRecordBufferSize() const {
  if (!FFieldManager || FFieldManager->FieldDefs().Count() == 0) throw EADLException(10131, msg::SNoFieldsSpecified);
  const TADLFieldDefs& defs = FFieldManager->FieldDefs();
  const TADLFieldDef* last = defs.GetDef(defs.Count() - 1);
  return last->MemoryOffset() + last->MemoryDataSize();
}

// ---- Definitions of a new table ---------------------------------------------

void TADLTableData::SetTableName(std::u16string_view value) {
  // A temporary table is named as it is made, then again by its creation
  // and its open: the same name keeps its hash.
  if (!FTableName.empty() && value == FTableName) return;
  FTableName = value;
  // The hash must follow every change of the name; both are set here together.
  FTableNameCRC = GetNameHashW(value, true);
}

void TADLTableData::RaiseCreateTableError(int32_t code, std::u16string_view text, std::u16string_view name) const {
  throw EADLException(code, text, {FTableName, name});
}

// Demands at least one field, a name for each, and no name twice. Repeats are found through
// NameCRC, so the empty name is refused first and gets its own error.
void TADLTableData::CheckFieldDefs(const TADLFieldDefs& fieldDefs) const {
  if (fieldDefs.Count() == 0) throw EADLException(11429, msg::SCreateTableNoFields, {FTableName});
  TNameHashes names(fieldDefs.Count());
  for (const TADLFieldDef* def : fieldDefs) {
    if (def->Name().empty()) throw EADLException(11432, msg::SCreateTableUnnamedField, {FTableName});
    if (!names.Insert(def->NameCRC()))
      RaiseCreateTableError(11430, msg::SCreateTableDuplicateField, rtl::WideUpperCase(def->Name()));
  }
}

void TADLTableData::CheckIndexDefs(const TADLIndexDefs& indexDefs) const {
  TNameHashes names(indexDefs.Count());
  int32_t primaryCount = 0;
  for (const TADLIndexDef* def : indexDefs) {
    if (def->Name().empty()) throw EADLException(11433, msg::SCreateTableUnnamedIndex, {FTableName});
    if (def->ColumnCount() == 0) RaiseCreateTableError(11434, msg::SCreateTableNoIndexFields, def->Name());
    if (!names.Insert(def->NameCRC()))
      RaiseCreateTableError(11428, msg::SCreateTableDuplicateIndex, rtl::WideUpperCase(def->Name()));
    if (def->Primary()) ++primaryCount;
  }
  // Counted over the whole list and judged last, so a naming or column error in an index is
  // reported before a second primary index.
  if (primaryCount > 1) throw EADLException(11427, msg::SCreateTableMultiplePrimary, {FTableName});
}

void TADLTableData::CheckConstraintDefs(const TADLConstraintDefs& constraintDefs) const {
  TNameHashes names(constraintDefs.Count());
  for (const TADLConstraintDef* def : constraintDefs) {
    // An unnamed constraint is allowed, and several of them do not clash: InitConstraintManager
    // calls FillConstraintAutoNames for them later.
    if (def->Name().empty()) continue;
    if (!names.Insert(def->NameCRC()))
      RaiseCreateTableError(11431, msg::SCreateTableDuplicateConstraint, rtl::WideUpperCase(def->Name()));
  }
}

// ---- Sequences in streams ---------------------------------------------------

void TADLTableData::SaveSequencesToStream(rtl::TStream& stream) const {
  // Each sequence once, so that the count and the entries agree even where
  // two fields share one.
  std::vector<const TADLSequenceDef*> sequences;
  for (const TADLFieldDef* field : FFieldManager->FieldDefs()) {
    if (!IsAutoIncAdvancedFieldType(field->AdvancedFieldType())) continue;
    const TADLSequenceDef* sequence = &FSequenceManager->GetSequenceDef(field->SequenceDefObjectId());
    if (std::find(sequences.begin(), sequences.end(), sequence) == sequences.end()) sequences.push_back(sequence);
  }
  // The count goes ahead of the entries, in the order LoadSequencesFromStream reads them. Two
  // fields on one sequence and a third on another give a count of 2.
  SaveScalarToStream(static_cast<int32_t>(sequences.size()), stream, 10205);
  for (const TADLSequenceDef* sequence : sequences) sequence->SaveToStream(stream);
}

void TADLTableData::LoadSequencesFromStream(rtl::TStream& stream) {
  TADLSequenceDefs& defs = FSequenceManager->SequenceDefs();
  // The loaded sequences replace the present ones rather than join them. If the stream fails
  // halfway, the former ones are already gone.
  defs.Clear();
  // The count reader is given the least size of an entry, 42 bytes, along with the error code.
  int32_t count = LoadCountFromStream(stream, SequenceDefMinStoredSize, 10218);
  for (int32_t i = 0; i < count; ++i) defs.AddCreated()->LoadFromStream(stream);
}

// ---- Indexes ----------------------------------------------------------------

std::u16string TADLTableData::FindIndex(const TADLWideStringList* fieldNamesList,
                                        const TADLWideStringList* ascDescList,
                                        const TADLWideStringList* caseSensitivityList) const {
  // An empty name means that no index fits or that there is no index manager. An ID found without
  // a definition behind it is an inconsistency and raises 11384 instead.
  if (!FIndexManager) return {};
  int32_t indexID = FIndexManager->FindIndex(fieldNamesList, ascDescList, caseSensitivityList);
  if (indexID == -1) return {};
  const TADLIndexDef* def = FIndexManager->IndexDefs().GetDefByObjectId(indexID);
  if (def == nullptr) throw EADLException(11384, msg::SCannotFindIndexByID, {indexID});
  return def->Name();
}

int32_t TADLTableData::CompareRecordBuffersByIndex(int32_t indexID, const uint8_t* buffer1, const uint8_t* buffer2,
                                                   int32_t indexFieldCount) {
  // A field count of 0 asks for the full key and becomes the index's column count; on a
  // three-column index, 0 and 3 compare alike. A smaller count compares only that many fields.
  if (indexFieldCount == 0) {
    const TADLIndexDef* def = FIndexManager->IndexDefs().GetDefByObjectId(indexID);
    if (def == nullptr) throw EADLException(11497, msg::SCannotFindIndexByID, {indexID});
    indexFieldCount = def->ColumnCount();
  }
  return FIndexManager->OpenIndex(indexID).CompareRecordBuffersByIndex(buffer1, buffer2, indexFieldCount);
}

void TADLTableData::EmptyIndex(int32_t indexID, int32_t sessionID) {
  FIndexManager->EmptyIndex(sessionID, indexID);
  IncrementTableState(ltoEmptyIndex);
}

void TADLTableData::DeleteAllIndexes(TADLCursor& cursor) {
  // The loop takes the first index until the list is empty, so it ends only if DeleteIndex removes
  // the definition or throws.
  if (!FIndexManager) return;
  while (FIndexManager->IndexDefs().Count() > 0) DeleteIndex(FIndexManager->IndexDefs().GetDef(0)->ObjectID(), cursor);
}

void TADLTableData::EmptyAllIndexes(int32_t sessionID) {
  if (FIndexManager) FIndexManager->EmptyAllIndexes(sessionID);
}

// ---- Cursors ----------------------------------------------------------------

bool TADLTableData::CheckCannotOpenExclusive(const TADLCursor* cursor) {
  // Only a request for exclusive use can be refused here. Other cursors of the same session do not
  // stand in the way, nor do cursors without a session: for session 3, a list of 3 and 3 gives
  // false, while 3 and 5 gives true.
  if (cursor == nullptr || !cursor->Flags().Exclusive) return false;
  const int32_t sessionID = CursorSessionID(*cursor);
  TADLThreadSyncGuard guard(FCursorListThreadSync, false);
  return std::any_of(FCursorList.begin(), FCursorList.end(), [&](const TADLCursor* other) {
    return other->Session() != nullptr && other->Session()->SessionID() != sessionID;
  });
}

TADLCursor* TADLTableData::FindSessionCursor(const TADLBaseSession& session) {
  TADLThreadSyncGuard guard(FCursorListThreadSync, false);
  // Sessions are compared by address, not by number, and the first listed cursor of the session is
  // returned.
  const auto found = std::find_if(FCursorList.begin(), FCursorList.end(),
                                  [&](const TADLCursor* cursor) { return cursor->Session() == &session; });
  return found != FCursorList.end() ? *found : nullptr;
}

void TADLTableData::OpenTable(TADLCursor& cursor) {
  // A cursor that looked the table up before another one dropped it.
  if (IsDeleted()) throw EADLException(12434, msg::STableDoesNotExist, {FTableName});
  // A table without fields (10131) or any other failure here leaves the
  // cursor off the list: the caller frees it, and the list must not keep it.
  if (!FRecordBufferCache) FRecordBufferCache = std::make_unique<TADLRecordBufferCache>(GetRecordBufferSize());
  if (!FFindRecordCache) FFindRecordCache = std::make_unique<TADLFindRecordCache>(this);
  // Listed only after the caches exist, so a failure in making them needs no undoing. A failure in
  // the steps that follow takes the cursor off again.
  FCursorList.push_back(&cursor);
  rtl::OnFailure(
      [&] {
        cursor.UpdateTableDefinitions();
        cursor.SetComment(FComment);
      },
      [&] { std::erase(FCursorList, &cursor); });
}

// Takes the cursor off the list first, so that the loop and the tests below see only the cursors
// that remain.
void TADLTableData::CloseTable(TADLCursor& cursor) {
  std::erase(FCursorList, &cursor);
  if (cursor.Session() != nullptr && FIndexManager && FIndexManager->IndexDefs().Count() > 0) {
    const int32_t sessionID = cursor.Session()->SessionID();
    bool sessionStillHere = false;
    bool exclusive = false;
    for (const TADLCursor* other : FCursorList) {
      if (other->Session() == nullptr) continue;
      if (other->Session()->SessionID() == sessionID)
        sessionStillHere = true;
      else if (other->Flags().Exclusive)
        exclusive = true;
    }
    // The session's index cache is kept while another of its cursors is still open here. With two
    // cursors of session 3, the first close leaves the cache and the second clears it.
    if (!sessionStillHere) FIndexManager->ClearIndexCache(sessionID);
    FExclusive = exclusive;
  }
  // The caches serve the open cursors together, so they go with the last one; the next OpenTable
  // makes them anew.
  if (FCursorList.empty()) {
    FRecordBufferCache.reset();
    FFindRecordCache.reset();
  }
  // Raised last on purpose of order: a cursor without a session is reported, but it is already off
  // the list and the caches are settled.
  if (cursor.Session() == nullptr) throw EADLException(11631, msg::SNilPointer);
}

bool TADLTableData::IsRecordExists(TADLCursor& cursor) {
  // The record manager gets a copy, so the cursor's own position cannot change through this call.
  TADLRecordID recordID = cursor.CurrentRecordID;
  return FRecordManager->IsRecordExists(recordID, CursorSessionID(cursor));
}

// ---- Table streams ----------------------------------------------------------

void TADLTableData::LoadTableFromStream(TADLCursor& /*cursor*/, rtl::TStream& /*stream*/) {
  // This level reads nothing from the stream. It only refuses while a cursor is on the list, so
  // the loading cursor itself must not have been opened on the table yet.
  if (!FCursorList.empty()) throw EADLException(10152, msg::SCannotLoadTableOpen, {FTableName});
}

void TADLTableData::SaveTableToStream(rtl::TStream& /*stream*/, TADLCompressionAlgorithm /*compressionAlgorithm*/,
                                      uint8_t /*compressionMode*/, int32_t /*blockSize*/,
                                      bool skipCheckIsTableOpened) {
  // As with loading, only the precondition is checked here and nothing is written. A caller that
  // passes skipCheckIsTableOpened may save while cursors are open.
  if (!skipCheckIsTableOpened && !FCursorList.empty())
    throw EADLException(10153, msg::SCannotSaveTableOpen, {FTableName});
}

}  // namespace adl
