/*
 * Keeps one table's rows, index pages and BLOB values for as long as cursors use it, and deletes
 * them when the last one closes. A BLOB value is appended to the BLOB file first and its position
 * goes into the record buffer; InsertRecord then stores that buffer and enters it in the indexes.
 * Three kinds of work can be outstanding: rows still to come, indexes left unbuilt by appends, and
 * index changes not yet committed. Saving settles them in that order, while emptying or deleting
 * the table drops the first two. Loading reads back exactly the order in which saving wrote.
 */
#include "engine/storage/temporary/temporary_table_data.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "engine/core/compress/compressed_blob_stream.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/stream_form.h"
#include "engine/core/session/session.h"
#include "engine/core/stream/engine_stream_over.h"
#include "engine/storage/temporary/temporary_database_data.h"
#include "engine/table/data/blob_value_stream.h"
#include "engine/table/data/record_bitmap.h"
#include "engine/table/manager/constraint_manager.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index_manager.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/little_endian.h"

namespace adl {
namespace {

// A BLOB item's head in the BLOB file.
constexpr int32_t TemporaryBLOBItemHeadSize = 4 + 8 + 8;
// The BLOB file size of the table stream.
constexpr int32_t BLOBFileSizeWriteCode = 11194;
// Used for reading the size, for refusing an impossible one and for finding too few bytes behind
// it.
constexpr int32_t BLOBFileSizeReadCode = 11195;

// A cursor without a session gives -1 instead of a null dereference.
int32_t SessionIDOf(const TADLCursor& cursor) {
  return cursor.Session() != nullptr ? cursor.Session()->SessionID() : -1;
}

// An empty list gives 0, so a table without indexes adds nothing to the maximum. With fields 1 to
// 3 and indexes 4 and 5 the result over both lists is 5, and the next id given is 6.
int32_t HighestObjectId(const TADLMetaObjectDefs& defs) {
  int32_t highest = 0;
  for (int32_t i = 0; i < defs.Count(); ++i) highest = std::max(highest, defs.GetDef(i)->ObjectID());
  return highest;
}

}  // namespace

TADLTemporaryTableData::TADLTemporaryTableData(TADLDatabaseData* aDatabaseData, int32_t recordsPerPage,
                                               int32_t allocRecordsBy)
    : TADLTableData(aDatabaseData), FRecordsPerPage(recordsPerPage), FAllocRecordsBy(allocRecordsBy) {
  SetInMemory(false);
  SetTemporary(true);
  // The page manager sits in the first base class, so it already exists here, before the body
  // runs, and outlives the table cache that uses it.
  UseOwnPageManager(FPageManager.get());
  // A table in another kind of database leaves both pointers null: its BLOB files are then made
  // afresh and its definitions are built by the base class.
  if (auto* database = dynamic_cast<TADLTemporaryDatabaseData*>(aDatabaseData)) {
    FStoragePool = &database->StoragePool();
    FDefinitionsCache = &database->ResultDefinitions();
    FPageManager->UseStoragePool(FStoragePool);
  }
}

// Destroying the members alone would free the BLOB file, but would neither return its room in the
// memory budget nor offer the file to the pool.
TADLTemporaryTableData::~TADLTemporaryTableData() {
  DropPendingRows();
  DropBLOBFile();
}

// The error code tells which caller found no manager. The static cast behind
// TemporaryRecordManager holds because CreateRecordManager installs that type and no other.
TADLTemporaryRecordManager& TADLTemporaryTableData::RequireRecordManager(int32_t errorCode) const {
  if (RecordManager() == nullptr) throw EADLException(errorCode, msg::SNilPointer);
  return *TemporaryRecordManager();
}

TADLTemporaryStream& TADLTemporaryTableData::RequireBLOBFile(int32_t errorCode) const {
  if (!FBLOBFile) throw EADLException(errorCode, msg::SNilPointer);
  return *FBLOBFile;
}

// The old file is dropped before a new one is taken, so the pool can hand the same memory straight
// back, emptied. BLOBFieldsPresent must already describe the current fields: without BLOB fields
// the table ends with no file, and RequireBLOBFile raises.
void TADLTemporaryTableData::ResetBLOBFile() {
  DropBLOBFile();
  if (!BLOBFieldsPresent()) return;
  FBLOBFile = FStoragePool != nullptr ? FStoragePool->TakeBLOBFile() : std::make_unique<TADLTemporaryStream>();
}

// Can be called when there is no file. The pool takes the pointer out of FBLOBFile whether or not
// it keeps the file, so the reset at the end frees something only for a table without a pool.
void TADLTemporaryTableData::DropBLOBFile() noexcept {
  ReleaseBLOBFileMemory();
  FNarrowedBLOBItems = 0;
  if (FStoragePool != nullptr) FStoragePool->GiveBackBLOBFile(FBLOBFile);
  FBLOBFile.reset();
}

template <typename Work>
void TADLTemporaryTableData::WithCacheChanges(Work work) {
  // Inserts waiting for their commit share the cache with work. They are committed first, because
  // the cancel below drops every uncommitted change and would take their index entries with it.
  ApplyPendingIndexChanges();
  try {
    work();
    ApplyChanges(CurrentTableState(), dbstNone, 0);
  } catch (...) {
    // Reached when work raises and also when the commit after it does; the caller gets the
    // original exception.
    CancelChanges();
    throw;
  }
}

// The count returns to 0 only after the commit has succeeded, so a commit that raises leaves the
// inserts counted as pending.
void TADLTemporaryTableData::ApplyPendingIndexChanges() {
  if (FPendingIndexInserts == 0) return;
  ApplyChanges(CurrentTableState(), dbstNone, 0);
  FPendingIndexInserts = 0;
}

void TADLTemporaryTableData::RestoreIndexesAfterFailedInsert(TADLCursor& cursor, int64_t failedRecordNo) {
  // The cancel drops the earlier inserts of the batch too, and the roots
  // the batch made: the indexes start again from the batch's first state.
  CancelChanges();
  // Roots are matched to indexes by position in the list. That holds because AddIndex and
  // DeleteIndex go through WithCacheChanges, which ends the batch before the list changes. Each
  // index is closed after its root is put back, so that none goes on from a root page the cancel
  // dropped.
  TADLIndexDefs& defs = IndexManager()->EditIndexDefs();
  for (int32_t i = 0; i < defs.Count(); ++i) {
    defs.GetDef(i)->SetRootPageNo(FBatchRootPageNos[static_cast<std::size_t>(i)]);
    IndexManager()->CloseIndex(defs.GetDef(i)->ObjectID());
  }
  // Each pending insert stands for one record, and the numbers are consecutive. With record 2350
  // failing and 350 inserts pending, the batch began at 2000, so 2000 to 2349 are entered again
  // and 2350 is left out.
  const int64_t firstRecordNo = failedRecordNo - FPendingIndexInserts;
  FPendingIndexInserts = 0;
  // The index manager takes the record from the cursor, whose own buffer holds the failed record.
  // The cursor is therefore lent a local buffer for the replay, and its buffer and record id are
  // put back below, also when the replay fails in one of the caught ways.
  uint8_t* const savedBuffer = cursor.CurrentRecordBuffer();
  const TADLRecordID savedRecordID = cursor.CurrentRecordID;
  try {
    std::vector<uint8_t> record(static_cast<std::size_t>(GetRecordBufferSize()));
    cursor.SetCurrentRecordBuffer(record.data());
    for (int64_t recordNo = firstRecordNo; recordNo < failedRecordNo; ++recordNo) {
      if (!TemporaryRecordManager()->ReadRecord(record.data(), recordNo))
        throw EADLException(10135, msg::SNilPointer);
      // The index entry takes its record id from the cursor, so the id must move along with the
      // buffer.
      cursor.CurrentRecordID = TADLTemporaryRecordManager::RecordIDOf(recordNo);
      IndexManager()->InsertRecord(cursor);
    }
    ApplyChanges(CurrentTableState(), dbstNone, 0);
  } catch (const rtl::Exception&) {
    // Not raised again: InsertRecord rethrows the first failure once this returns, and the table's
    // failure flag stands for this second one.
    CancelChanges();
    SetTableFailureFlag(true);
  } catch (const std::bad_alloc&) {
    CancelChanges();
    SetTableFailureFlag(true);
  }
  cursor.SetCurrentRecordBuffer(savedBuffer);
  cursor.CurrentRecordID = savedRecordID;
}

int32_t TADLTemporaryTableData::NewObjectId() {
  // Checked before the increment, since overflowing a signed integer is undefined. The highest
  // value can still be given out once.
  if (FLastObjectId == std::numeric_limits<int32_t>::max()) rtl::RaiseRangeError();
  return ++FLastObjectId;
}

std::shared_ptr<TADLSharedTableDefinitions> TADLTemporaryTableData::BuildSharedDefinitions(
    const TADLFieldDefs& fieldDefs, const TADLIndexDefs& indexDefs, const TADLConstraintDefs& constraintDefs) {
  if (FDefinitionsCache == nullptr) return TADLTableData::BuildSharedDefinitions(fieldDefs, indexDefs, constraintDefs);
  return FDefinitionsCache->Take(fieldDefs, indexDefs, constraintDefs);
}

std::shared_ptr<const TADLFieldDefs> TADLTemporaryTableData::KeptFieldDefs(TADLFieldDefs& numbered) {
  if (FDefinitionsCache == nullptr) return nullptr;
  numbered.RecalcFieldOffsets();
  return FDefinitionsCache->KeptFieldDefs(numbered);
}

void TADLTemporaryTableData::CreateRecordManager() {
  // The old manager and its records go before the new one is allocated, so the two never take
  // memory together. The record size comes from the current field layout, so the fields must be in
  // place.
  SetRecordManager(nullptr);
  SetRecordManager(std::make_unique<TADLTemporaryRecordManager>(GetRecordBufferSize(), FRecordsPerPage,
                                                                FAllocRecordsBy));
}

// ---- Creating, opening, closing and deleting --------------------------------

void TADLTemporaryTableData::CreateTable(TADLCursor& cursor, TADLFieldDefs& fieldDefs, TADLIndexDefs& indexDefs,
                                         TADLConstraintDefs& constraintDefs) {
  if (fieldDefs.Count() == 0) throw EADLException(10132, msg::SNoFieldsSpecified);
  SetTableName(cursor.TableName());
  CheckFieldDefs(fieldDefs);
  CheckIndexDefs(indexDefs);
  CheckConstraintDefs(constraintDefs);
  // Foreign keys are refused before any manager is built, so a refused definition leaves no
  // half-made table.
  for (const TADLConstraintDef* def : constraintDefs)
    if (def->ConstraintType() == ctFK) throw EADLException(11426, msg::STemporaryForeignKeys);
  InitFieldManager(fieldDefs);
  InitIndexManager(indexDefs);
  InitConstraintManager(constraintDefs);
  // Comes after InitFieldManager, because the size of a record buffer follows from the fields.
  CreateRecordManager();
  InitCursorRecordLayout(cursor);
  ResetBLOBFile();
  // The time the table data was made, a moment ago: reading the clock
  // again (a time zone conversion) would cost each result as much again.
  SetCreationDate(TableState().LastModificationDate);
}

void TADLTemporaryTableData::OpenTable(TADLCursor& cursor) {
  SetTableName(cursor.TableName());
  TADLTableData::OpenTable(cursor);
}

void TADLTemporaryTableData::CloseTable(TADLCursor& cursor) {
  // The rows still to come are appended through one of the cursors: the
  // others must have them before it goes; with the last one they go.
  if (RowsPending()) {
    // The closing cursor is still in the list here: a count of 2 means one other reader that still
    // needs the rows, a count of 1 means nobody will read them.
    if (CursorList().size() > 1)
      CompletePendingRows();
    else
      DropPendingRows();
  }
  TADLTableData::CloseTable(cursor);
  // Looked at again after the base class has let the cursor go. A cursor still creating the table
  // keeps it alive, as it may be closed and opened again on the way.
  if (CursorList().empty() && !cursor.Flags().CreateTableStarted) DeleteTable(*cursor.Session(), true, false);
}

void TADLTemporaryTableData::DeleteTable(TADLBaseSession& session, bool /*cascade*/, bool designMode) {
  if (!designMode && !CursorList().empty()) throw EADLException(20017, msg::SCannotDeleteTableOpen, {TableName()});
  DropPendingRows();
  // No build may be tried later for indexes that are dropped below.
  FPendingIndexIDs.clear();
  WithCacheChanges([&] {
    // Either manager may be absent, for instance when creation stopped before making it.
    if (IndexManager() != nullptr) IndexManager()->DropAllIndexes(session.SessionID());
    if (RecordManager() != nullptr) RecordManager()->Empty(session.SessionID());
    DropBLOBFile();
  });
  // In design mode with cursors still open, the contents are gone but the page manager stays open
  // and the table stays in its database's list.
  if (designMode && !CursorList().empty()) return;
  FPageManager->Close();
  DatabaseData()->DeleteTableData(*this);
}

void TADLTemporaryTableData::EmptyTable(TADLCursor& cursor, bool /*skipFKCheck*/) {
  DropPendingRows();
  // An emptied index is complete for a table without records, so nothing is left to build.
  FPendingIndexIDs.clear();
  ResetBLOBFile();
  WithCacheChanges([&] {
    EmptyAllIndexes(SessionIDOf(cursor));
    RequireRecordManager(10134).Empty(SessionIDOf(cursor));
    IncrementTableState(ltoEmpty);
  });
}

// ---- Indexes ----------------------------------------------------------------

void TADLTemporaryTableData::AddIndex(TADLIndexDef& indexDef, TADLCursor& cursor) {
  // Every row must be in, and the older indexes built, before the new index is made; rows appended
  // afterwards would have to be entered in it separately.
  CompletePendingRows();
  BuildPendingIndexes(CursorSessionID(cursor));
  WithCacheChanges([&] {
    IndexManager()->CreateIndex(cursor, indexDef);
    IncrementTableMetaDataState(ltoAddIndex);
  });
}

void TADLTemporaryTableData::DeleteIndex(int32_t indexID, TADLCursor& cursor) {
  WithCacheChanges([&] {
    IndexManager()->DropIndex(SessionIDOf(cursor), indexID);
    IncrementTableMetaDataState(ltoDeleteIndex);
  });
  // Done only after the drop is committed: if it raises, the index still exists and stays listed
  // as pending. An index that was not pending is simply not found.
  std::erase(FPendingIndexIDs, indexID);
}

// ---- Record ids -------------------------------------------------------------

int64_t TADLTemporaryTableData::GetBitmapRecNoByRecordID(const TADLRecordID& recordID) {
  return TADLTemporaryRecordManager::RecordNoOf(recordID);
}

TADLRecordID TADLTemporaryTableData::GetRecordIDByBitmapRecNo(int64_t recordNo) {
  return TADLTemporaryRecordManager::RecordIDOf(recordNo);
}

int32_t TADLTemporaryTableData::CompareRecordID(const TADLRecordID& recordID1, const TADLRecordID& recordID2) {
  // Compared rather than subtracted: record numbers are wider than the result, and a difference of
  // 4294967296 cut to 32 bits would be 0 and look equal.
  const int64_t n1 = TADLTemporaryRecordManager::RecordNoOf(recordID1);
  const int64_t n2 = TADLTemporaryRecordManager::RecordNoOf(recordID2);
  return n1 == n2 ? 0 : (n1 > n2 ? 1 : -1);
}

void TADLTemporaryTableData::InternalSetRecNo(TADLCursor& cursor, int64_t recNo) {
  RequireRecordManager(10136);
  // Callers count from 1, records from 0: 7 becomes record 6, while 1, 0 and negative numbers all
  // become record 0.
  cursor.CurrentRecordID = TADLTemporaryRecordManager::RecordIDOf(recNo <= 1 ? 0 : recNo - 1);
}

int64_t TADLTemporaryTableData::InternalGetRecNo(TADLCursor& cursor) {
  RequireRecordManager(10137);
  return TADLTemporaryRecordManager::RecordNoOf(cursor.CurrentRecordID) + 1;
}

// ---- Records ----------------------------------------------------------------

bool TADLTemporaryTableData::InsertRecord(TADLCursor& cursor) {
  TADLTemporaryRecordManager& records = RequireRecordManager(10134);
  // Must come before the record is added. A build takes the keys of all stored records, so
  // building afterwards would enter the new record once there and a second time through the insert
  // below.
  BuildPendingIndexes(CursorSessionID(cursor));
  uint8_t* recordBuffer = cursor.CurrentRecordBuffer();
  if (recordBuffer == nullptr) throw EADLException(10135, msg::SNilPointer);
  // Taken before the cursor moves to the new record, for the bitmap's synchronisation at the end.
  const TADLSavedPosition savedPosition = cursor.SavePosition();
  TADLRecordID recordID;
  if (!records.AddRecord(recordBuffer, recordID, -1)) return false;
  cursor.CurrentRecordID = recordID;
  if (Indexed()) {
    // First insert of a batch: the root pages are noted in index order, as the state
    // RestoreIndexesAfterFailedInsert goes back to.
    if (FPendingIndexInserts == 0) {
      FBatchRootPageNos.clear();
      for (const TADLIndexDef* def : IndexManager()->IndexDefs()) FBatchRootPageNos.push_back(def->RootPageNo());
    }
    try {
      IndexManager()->InsertRecord(cursor);
    } catch (...) {
      RestoreIndexesAfterFailedInsert(cursor, TADLTemporaryRecordManager::RecordNoOf(recordID));
      throw;
    }
    // With 1000 records per allocation, the insert that raises the count from 999 to 1000 commits
    // the whole batch.
    if (++FPendingIndexInserts >= FAllocRecordsBy) ApplyPendingIndexChanges();
  }
  cursor.FirstPosition = false;
  cursor.LastPosition = false;
  auto* bitmap = static_cast<TADLRecordBitmap*>(cursor.RecordBitmap());
  if (bitmap != nullptr && bitmap->Active()) SyncCursorAfterInsert(cursor, savedPosition);
  return true;
}

void TADLTemporaryTableData::DeleteVisibleRecords(TADLCursor& /*cursor*/) {
  throw EADLException(11301, msg::SOperationNotSupported);
}

// ---- What a temporary table does not have -----------------------------------

void TADLTemporaryTableData::RenameTable(TADLCursor& /*cursor*/, std::u16string_view /*newTableName*/) {
  throw EADLException(11301, msg::SOperationNotSupported);
}

void TADLTemporaryTableData::RenameField(TADLCursor& /*cursor*/, std::u16string_view /*fieldName*/,
                                         std::u16string_view /*newFieldName*/) {
  throw EADLException(11301, msg::SOperationNotSupported);
}

void TADLTemporaryTableData::AddForeignKey(TADLCursor& /*cursor*/, const TADLConstraintDefForeignKey& /*def*/) {
  throw EADLException(11426, msg::STemporaryForeignKeys);
}

TADLConstraintDefForeignKeyAction* TADLTemporaryTableData::AddForeignKeyAction(
    TADLCursor& /*cursor*/, const TADLConstraintDefForeignKey& /*constraintDef*/,
    std::u16string_view /*referencedTableName*/, int32_t /*referencedTableObjectID*/) {
  throw EADLException(11426, msg::STemporaryForeignKeys);
}

void TADLTemporaryTableData::DeleteConstraint(TADLCursor& /*cursor*/, std::u16string_view /*name*/,
                                              bool /*cascade*/, bool /*fkPartialDelete*/) {
  throw EADLException(11301, msg::SOperationNotSupported);
}

// ---- BLOB values ------------------------------------------------------------

std::unique_ptr<TADLCompressedBLOBStream> TADLTemporaryTableData::InternalCreateBlobStream(
    TADLCursor& cursor, bool toInsert, int32_t fieldNo, TADLBLOBOpenMode openMode) {
  TADLTemporaryStream& blobFile = RequireBLOBFile(10140);
  const TADLFieldDef& def = *FieldManager()->FieldDefs().GetDef(fieldNo);
  TADLBLOBDescriptor descriptor;
  descriptor.BlockSize = def.BLOBBlockSize();
  descriptor.CompressionAlgorithm = static_cast<uint8_t>(def.BLOBCompressionAlgorithm());
  descriptor.CompressionMode = def.BLOBCompressionMode();
  // The caller gets a private copy of the value, so writing to the stream leaves the BLOB file
  // alone until WriteBLOBFieldToRecordBuffer appends the result as a new item.
  auto host = std::make_unique<TADLTemporaryStream>();
  uint8_t* recordBuffer = cursor.CurrentRecordBuffer();
  // A value about to be replaced is not read. The null buffer is tested before the record view
  // looks into it.
  const bool empty = toInsert || openMode == bomWrite || recordBuffer == nullptr ||
                     TableRecordView(recordBuffer).IsFieldNull(fieldNo);
  if (!empty) {
    // The slot holds the position of the item's head, not of its bytes: for an item at 100 the
    // 20-byte head fills 100 to 119 and the value starts at 120.
    const int64_t position = rtl::ReadLE<int64_t>(TableRecordView(recordBuffer).FieldBytes(def), 0);
    StreamSetPosition(blobFile, 10141, position);
    uint8_t head[TemporaryBLOBItemHeadSize];
    StreamReadBuffer(head, TemporaryBLOBItemHeadSize, blobFile, 10142);
    descriptor.NumBlocks = rtl::ReadLE<int32_t>(head, 0);
    descriptor.UncompressedSize = rtl::ReadLE<int64_t>(head, 4);
    const int64_t compressedSize = rtl::ReadLE<int64_t>(head, 12);
    if (def.BLOBCompressionAlgorithm() == acaNone && descriptor.NumBlocks == NarrowedItemMark) {
      // The stream has the value as it is, wide.
      TBLOBItem item;
      ReadBLOBItemHead(position, item);
      std::vector<uint8_t> wide;
      ReadBLOBItem(item, fieldNo, wide);
      StreamWriteBuffer(wide.data(), static_cast<int64_t>(wide.size()), *host, 10145);
      // The mark is known only inside the BLOB file and must not reach the stream, which now holds
      // a plain wide value.
      descriptor.NumBlocks = 0;
    } else {
      // The size was read from the item itself, so it is checked against what the file still holds
      // before it decides how much is copied. The file now stands just behind the head, where the
      // copy starts.
      StreamRequireBytes(blobFile, compressedSize, 10142);
      host->LoadFromStreamWithPosition(blobFile, blobFile.Position(), compressedSize);
    }
  }
  return std::make_unique<TADLBLOBValueStream>(std::move(host), descriptor, empty);
}

void TADLTemporaryTableData::WriteBLOBFieldToRecordBuffer(TADLCursor& cursor, int32_t fieldNo,
                                                          TADLCompressedBLOBStream& blobStream) {
  RequireBLOBFile(10144);
  // An untouched value keeps its slot, which still points at the item written earlier.
  if (!blobStream.Modified()) return;
  uint8_t* recordBuffer = cursor.CurrentRecordBuffer();
  if (recordBuffer == nullptr) throw EADLException(10135, msg::SNilPointer);
  // An empty value becomes NULL and adds no item to the file.
  if (blobStream.Size() == 0) {
    TableRecordView(recordBuffer).SetFieldNull(fieldNo, true);
    return;
  }
  const TADLBLOBDescriptor& descriptor = blobStream.BLOBDescriptor();
  // The item's head has only 4 signed bytes for the block count.
  if (descriptor.NumBlocks > INT32_MAX) rtl::RaiseIntOverflow();
  WriteBLOBItem(recordBuffer, fieldNo, static_cast<int32_t>(descriptor.NumBlocks), descriptor.UncompressedSize, {},
                &blobStream.CompressedStream(), blobStream.CompressedSize());
}

void TADLTemporaryTableData::WriteBLOBItem(uint8_t* recordBuffer, int32_t fieldNo, int32_t numBlocks,
                                           int64_t uncompressedSize, std::span<const uint8_t> bytes,
                                           rtl::TStream* host, int64_t hostSize) {
  TADLTemporaryStream& blobFile = RequireBLOBFile(10144);
  const TADLRecordView record = TableRecordView(recordBuffer);
  const int64_t position = blobFile.Size();
  StreamSetPosition(blobFile, 10422, position);
  // The value comes from host when there is one, otherwise from bytes; hostSize counts only in the
  // first case.
  const int64_t compressedSize = host != nullptr ? hostSize : static_cast<int64_t>(bytes.size());
  // Grown first, so that a large file moves from memory to disk once the
  // budget gives it no more room; on disk the appends grow it.
  if (blobFile.InMemory()) {
    // Room in the budget is asked for before the file grows. Appending 50 bytes at position 100
    // needs a size of 100 + 20 + 50 = 170.
    KeepBLOBFileInMemory(position + TemporaryBLOBItemHeadSize + compressedSize);
    blobFile.SetSize(position + TemporaryBLOBItemHeadSize + compressedSize);
  }
  uint8_t head[TemporaryBLOBItemHeadSize];
  rtl::WriteLE<int32_t>(head, 0, numBlocks);
  rtl::WriteLE<int64_t>(head, 4, uncompressedSize);
  rtl::WriteLE<int64_t>(head, 12, compressedSize);
  StreamWriteBuffer(head, TemporaryBLOBItemHeadSize, blobFile, 10145);
  if (host != nullptr) {
    // The host stream may stand anywhere after being written, and its value begins at 0.
    host->SetPosition(0);
    blobFile.CopyFrom(*host, compressedSize);
  } else {
    StreamWriteBuffer(bytes.data(), compressedSize, blobFile, 10145);
  }
  // The field is changed last, so a write that raises leaves the record pointing at its earlier
  // value.
  rtl::WriteLE<int64_t>(record.FieldBytes(*FieldManager()->FieldDefs().GetDef(fieldNo)), 0, position);
  record.SetFieldNull(fieldNo, false);
}

// ---- Table stream -----------------------------------------------------------

void TADLTemporaryTableData::SaveTableToStream(rtl::TStream& stream, TADLCompressionAlgorithm compressionAlgorithm,
                                               uint8_t compressionMode, int32_t blockSize,
                                               bool skipCheckIsTableOpened) {
  CompletePendingRows();
  TADLTableData::SaveTableToStream(stream, compressionAlgorithm, compressionMode, blockSize, skipCheckIsTableOpened);
  // No cursor is at hand here, so the builds run under the session whose appends left the indexes
  // pending. The commit that follows puts the latest index changes into the pages before they are
  // saved.
  BuildPendingIndexes(FPendingSessionID);
  ApplyPendingIndexChanges();
  FieldManager()->SaveToStream(stream);
  // Narrowed items are saved wide: the saved form does not know them.
  const bool widen = FNarrowedBLOBItems > 0;
  // Made before the records are written, since their BLOB fields must carry the positions in the
  // saved file. A narrowed item at 0 with 5 bytes ends at 25; widened to 10 bytes it ends at 30,
  // so the next item moves from 25 to 30.
  const TWidenedBLOBFile plan = widen ? PlanWidenedBLOBFile() : TWidenedBLOBFile{};
  AsEngineStream(stream, [&](TADLStream& engineStream) {
    IndexManager()->SaveToStream(engineStream);
    if (widen)
      RequireRecordManager(10134).SaveToStream(engineStream, [&](uint8_t* record) { RepointBLOBFields(record, plan); });
    else
      RequireRecordManager(10134).SaveToStream(engineStream);
  });
  const int64_t blobFileSize = widen ? plan.Size : FBLOBFile ? FBLOBFile->Size() : 0;
  SaveScalarToStream(blobFileSize, stream, BLOBFileSizeWriteCode);
  const int64_t position = stream.Position();
  if (widen)
    WriteWidenedBLOBFile(stream, plan);
  else if (FBLOBFile)
    FBLOBFile->SaveToStream(stream);
  // Sets the end explicitly, so the stream stands right behind the BLOB bytes wherever the write
  // left it.
  stream.SetPosition(position + blobFileSize);
}

void TADLTemporaryTableData::LoadTableFromStream(TADLCursor& cursor, rtl::TStream& stream) {
  DropPendingRows();
  TADLTableData::LoadTableFromStream(cursor, stream);
  auto* database = static_cast<TADLTemporaryDatabaseData*>(DatabaseData());
  // The stream brings no name, so one is generated and taken under the lock of the database, which
  // other sessions share. The lock is released on the failing path too.
  database->Lock(true);
  try {
    SetTableName(database->GenerateTableName());
  } catch (...) {
    database->Unlock();
    throw;
  }
  database->Unlock();
  cursor.SetTableName(TableName());

  auto fieldManager = std::make_unique<TADLBaseFieldManager>(this, nullptr);
  fieldManager->LoadFromStream(stream);
  TADLFieldDefs& fieldDefs = fieldManager->EditFieldDefs();
  // The record manager made below sizes its buffers from this layout.
  fieldDefs.RecalcFieldOffsets();
  bool blobFields = false;
  for (const TADLFieldDef* def : fieldDefs) {
    if (!IsBLOBFieldType(def->BaseFieldType())) continue;
    blobFields = true;
    // Streams opened on the field take this block size as it is, so zero or less is refused while
    // loading.
    if (def->BLOBBlockSize() <= 0) throw EADLException(11333, msg::SBLOBBlockSizeZero, {def->Name()});
  }
  SetFieldManager(std::move(fieldManager));
  SetBLOBFieldsPresent(blobFields);
  // Starts out empty, as the stream carries no constraints.
  SetConstraintManager(std::make_unique<TADLBaseConstraintManager>(this));
  SetIndexManager(std::make_unique<TADLBaseIndexManager>(this));
  AsEngineStream(stream, [&](TADLStream& engineStream) {
    IndexManager()->LoadFromStream(engineStream);
    // Placed between the two loads because the records follow the indexes in the stream; by now
    // the fields are set, which the record size needs.
    CreateRecordManager();
    TemporaryRecordManager()->LoadFromStream(engineStream);
  });
  // Ids given later must differ from the loaded ones.
  FLastObjectId = std::max(HighestObjectId(FieldManager()->FieldDefs()), HighestObjectId(IndexManager()->IndexDefs()));

  int64_t blobFileSize = 0;
  LoadScalarFromStream(blobFileSize, stream, BLOBFileSizeReadCode);
  // A BLOB file needs BLOB fields to refer into it, and its bytes must be
  // there.
  if (blobFileSize < 0 || (blobFileSize > 0 && !blobFields))
    throw EADLException(BLOBFileSizeReadCode, msg::SInvalidDataSize, {blobFileSize});
  StreamRequireBytes(stream, blobFileSize, BLOBFileSizeReadCode);
  // Also sets the count of narrowed items to 0, which fits the loaded bytes, as they were saved
  // wide. A size above 0 has passed the check for BLOB fields, so the file exists when it is
  // filled below.
  ResetBLOBFile();
  if (blobFileSize > 0) {
    const int64_t position = stream.Position();
    FBLOBFile->LoadFromStreamWithPosition(stream, position, blobFileSize);
    stream.SetPosition(position + blobFileSize);
  }
}

}  // namespace adl
