/*
 * Keeps a whole table in memory and moves it to and from one stream: a fixed head, a few plain
 * fields, then a body that may be compressed. Records live in the record manager's slots, their
 * BLOB data in blocks named by handles, and index pages in the table's own page manager behind a
 * cache. Work that changes pages runs inside WithCacheChanges, which applies or cancels it as a
 * whole. A transaction takes an image of all of this at its start, and a rollback puts that image
 * back in a fixed order. Blocks must be released before the slots naming them are emptied or
 * replaced.
 */
#include "engine/storage/memory/memory_table_data.h"

#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/compress/codecs.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/stream_form.h"
#include "engine/core/record/blob_handles.h"
#include "engine/core/session/session.h"
#include "engine/core/stream/engine_stream_over.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/core/value/block.h"
#include "engine/storage/memory/memory_database_data.h"
#include "engine/table/btree/btree_index.h"
#include "engine/table/data/table_state.h"
#include "engine/table/manager/constraint_manager.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index_manager.h"
#include "engine/table/manager/sequence_manager.h"
#include "rtl/base/assert.h"
#include "rtl/base/byte_io.h"
#include "rtl/base/little_endian.h"
#include "rtl/base/scope_guard.h"
#include "rtl/time/date_time.h"

namespace adl {
namespace {

// An item in the stream is the first 12 bytes of the value block, an 8-byte data length and then
// the data. A block of 112 bytes has 100 data bytes and takes 20 + 100 = 120 bytes in the stream.
constexpr int32_t BLOBItemHeadSize = 4 + 8 + 8;
// Length of the leading part of a value block, which is copied unchanged between block and stream.
// The data starts right behind it.
constexpr int64_t BLOBBlockHeadSize = 12;
// No zlib stream inflates to more than this many times its own size.
constexpr int64_t ZLIBMaxRatio = 1032;
// Streams before this version have no creation date, state and comment.
constexpr double CommentVersion = 5.0;

// The fixed head of a table stream.
struct TTableStreamHead {
  char Signature[4] = {};
  double Version = 0;
  // Must lie in 0 to the int32 maximum when loaded, because the loader counts records in an
  // int32_t.
  int64_t RecordCount = 0;
  // Stays 0 for an uncompressed body; otherwise the exact size the body must unpack to.
  int64_t UncompressedSize = 0;
  // Written as 0 by SaveTableToStream and not used by the load.
  int64_t BlockCount = 0;
  // For a compressed body this is the number of packed bytes that follow the plain fields. For an
  // uncompressed one it is just the caller's block size, and the load does not use it.
  int32_t BlockSize = 0;
  uint8_t CompressionAlgorithm = 0;
  uint8_t CompressionMode = 0;

  // Fields are written one at a time, so padding in the struct never reaches the stream. The order
  // must match ReadFields exactly. It is constexpr so that the size check below can run it at
  // compile time.
  constexpr void WriteFields(rtl::TByteWriter& writer) const {
    for (char c : Signature) writer.Write<uint8_t>(static_cast<uint8_t>(c));
    writer.Write<double>(Version);
    writer.Write<int64_t>(RecordCount);
    writer.Write<int64_t>(UncompressedSize);
    writer.Write<int64_t>(BlockCount);
    writer.Write<int32_t>(BlockSize);
    writer.Write<uint8_t>(CompressionAlgorithm);
    writer.Write<uint8_t>(CompressionMode);
  }
  void ReadFields(rtl::TByteReader& reader) {
    for (char& c : Signature) c = static_cast<char>(reader.Read<uint8_t>());
    Version = reader.Read<double>();
    RecordCount = reader.Read<int64_t>();
    UncompressedSize = reader.Read<int64_t>();
    BlockCount = reader.Read<int64_t>();
    BlockSize = reader.Read<int32_t>();
    CompressionAlgorithm = reader.Read<uint8_t>();
    CompressionMode = reader.Read<uint8_t>();
  }
};

// Ties the field list to the published head size: 4 + 8 + 8 + 8 + 8 + 4 + 1 + 1 = 42 bytes. Adding
// or resizing a field without changing HeadSize stops the build.
static_assert(rtl::StoredSizeOf<64>([](rtl::TByteWriter& w) { TTableStreamHead{}.WriteFields(w); }) ==
              TADLMemoryTableData::HeadSize);

// Only reads; the values are unchecked until CheckSignatureAndVersion and the later range checks
// have seen them.
TTableStreamHead ReadHead(rtl::TStream& stream) {
  uint8_t bytes[TADLMemoryTableData::HeadSize];
  StreamReadBuffer(bytes, sizeof bytes, stream, 10160);
  rtl::TByteReader reader(bytes);
  TTableStreamHead head;
  head.ReadFields(reader);
  return head;
}

// The step through uint8_t keeps bytes above 0x7F from being sign-extended where char is signed:
// 0xFF becomes U+00FF, not U+FFFF.
std::u16string SignatureText(const char (&signature)[4]) {
  std::u16string text;
  for (char c : signature) text.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
  return text;
}

// Refuses versions outside 1.02 to 16.0 (and NaN) with the code of the
// band they fall in.
void CheckVersion(double version) {
  // The first test is negated on purpose: every comparison with NaN is false, so NaN ends up there
  // with 10162. The other bands are tested in rising order, so 1.01 passes the 1.0001 test and
  // gets 10454.
  int32_t code = 0;
  if (!(version <= 16.0001))
    code = 10162;
  else if (version < 1.0001)
    code = 10443;
  else if (version < 1.010001)
    code = 10454;
  else if (version < 1.020001)
    code = 10455;
  if (code != 0) throw EADLException(code, msg::SInvalidVersion, {version, TADLMemoryTableData::Version});
}

// The signature goes first, so a stream of some other kind is reported as that and not as a table
// with an odd version.
void CheckSignatureAndVersion(const TTableStreamHead& head) {
  constexpr auto& Signature = TADLMemoryTableData::Signature;
  if (std::memcmp(head.Signature, Signature, sizeof Signature) != 0)
    throw EADLException(10161, msg::SInvalidSignature, {SignatureText(head.Signature), SignatureText(Signature)});
  CheckVersion(head.Version);
}

// The id under which a table going away drops its content: no session of
// a memory database has it.
constexpr int32_t DestroyingSessionID = 0;

// Holds a table's own write lock, and its cursor-list lock when asked.
class TTableWriteLock {
public:
  // Takes the table lock before the cursor-list lock. If the second one fails the constructor has
  // not finished, so the destructor will not run and the first lock must be given back here.
  TTableWriteLock(TADLTableData& table, bool cursorList) : FTable(table), FCursorList(cursorList) {
    FTable.LockThreadSync(true);
    if (!FCursorList) return;
    try {
      FTable.LockCursorList(true);
    } catch (...) {
      FTable.UnlockThreadSync();
      throw;
    }
  }
  // Unlocks in the reverse order of the constructor.
  ~TTableWriteLock() {
    if (FCursorList) FTable.UnlockCursorList();
    FTable.UnlockThreadSync();
  }
  // A copy would release the same locks a second time.
  TTableWriteLock(const TTableWriteLock&) = delete;
  TTableWriteLock& operator=(const TTableWriteLock&) = delete;

private:
  TADLTableData& FTable;
  bool FCursorList;
};

// A head value that no saved table has.
[[noreturn]] void RaiseInvalidHead(int64_t value) { throw EADLException(10160, msg::SInvalidDataSize, {value}); }

// The head, then the fields that are never compressed.
void WriteHead(rtl::TStream& stream, const TTableStreamHead& head, const TADLMemoryTableData& table) {
  // The order of the fields here is the one LoadTableFromStream reads: name, creation date, state,
  // comment, last object id. They stay outside the compressed body, so the name can be read
  // without unpacking anything, as CheckTableStreamHead does.
  uint8_t bytes[TADLMemoryTableData::HeadSize];
  rtl::TByteWriter writer(bytes);
  head.WriteFields(writer);
  StreamWriteBuffer(bytes, TADLMemoryTableData::HeadSize, stream, 10156);
  SaveWideStringToStream(table.TableName(), stream, 10157);
  SaveScalarToStream(table.CreationDate(), stream, 11982);
  uint8_t state[TableStateStoredSize];
  rtl::TByteWriter stateWriter(state);
  WriteTableState(table.TableState(), stateWriter);
  StreamWriteBuffer(state, TableStateStoredSize, stream, 11983);
  SaveWideStringToStream(table.Comment(), stream, 11962);
  SaveScalarToStream(table.DatabaseData()->ObjectIdSequence().LastValue(), stream, 10416);
}

// The compressed body, decompressed into a stream at position 0.
std::unique_ptr<TADLMemoryStream> Unpack(rtl::TStream& stream, const TTableStreamHead& head) {
  // Here BlockSize is the packed size, so zero or less cannot describe a body.
  if (head.BlockSize <= 0) RaiseInvalidHead(head.BlockSize);
  // The decoder takes its sizes as int32_t, which sets the upper limit.
  if (head.UncompressedSize <= 0 || head.UncompressedSize > std::numeric_limits<int32_t>::max())
    RaiseInvalidHead(head.UncompressedSize);
  // Makes sure the stream really holds the packed bytes before a buffer of that size is allocated.
  StreamRequireBytes(stream, head.BlockSize, 10160);
  // The decoder takes the declared size for its one allocation: a size no
  // zlib stream of the body's bytes inflates to is refused first.
  if (head.CompressionAlgorithm == acaZLIB && head.UncompressedSize > head.BlockSize * ZLIBMaxRatio)
    RaiseInvalidHead(head.UncompressedSize);
  std::vector<uint8_t> packed(static_cast<std::size_t>(head.BlockSize));
  StreamReadBuffer(packed.data(), head.BlockSize, stream, 10160);
  std::vector<uint8_t> plain;
  // Goes in as the expected size and comes back as the size produced. Both must agree, so a body
  // that unpacks short is refused as well.
  auto plainSize = static_cast<int32_t>(head.UncompressedSize);
  if (!DecompressBuffer(head.CompressionAlgorithm, packed.data(), head.BlockSize, plainSize, plain) ||
      plainSize != head.UncompressedSize)
    RaiseInvalidHead(head.UncompressedSize);
  auto body = std::make_unique<TADLMemoryStream>();
  body->WriteBuffer(plain.data(), plainSize);
  body->SetPosition(0);
  return body;
}

}  // namespace

// All that a rollback needs to bring the table back to the start of the transaction. It is made by
// KeepTransactionStart and used up by EndTransactionWrites.
struct TADLMemoryTableData::TTransactionImage {
  TADLMemoryPageManager::TImage Pages;
  TADLMemoryRecordManager::TImage Records;
  // Copies of the records' BLOB blocks, in ForEachBLOBSlot order.
  std::vector<ValueBlockPtr> Blocks;
  // Last values in the order of the sequence definitions, matched by position when they are
  // restored.
  std::vector<int64_t> SequenceValues;
  // Each index's root page as the open index and its definition had it: an
  // index's first page is made by its first insert, which a rollback takes
  // back with the pages.
  struct TIndexRoot {
    int32_t IndexID;
    int32_t DefinitionRoot;
    int32_t OpenRoot;
  };
  std::vector<TIndexRoot> IndexRoots;
  // The metadata state when the image was taken. A different value at rollback means the
  // definitions have changed and the image no longer fits the table.
  uint8_t MetaDataState = 0;
};

// The page manager is passed on as a plain pointer and stays owned by FPageManager. No record
// manager exists yet; that is why many methods test for null or go through RequireRecordManager.
TADLMemoryTableData::TADLMemoryTableData(TADLDatabaseData* aDatabaseData, int32_t allocRecordsBy)
    : TADLAdvancedTableData(aDatabaseData), FAllocRecordsBy(allocRecordsBy) {
  SetInMemory(true);
  SetTemporary(false);
  UseOwnPageManager(FPageManager.get());
  SetLockManager(std::make_unique<TADLTableLockManager>(this, false));
}

// Walks a copy of the cursor list, since closing a cursor can change the list itself. Indexes and
// records are then dropped as one cache change. Nothing of the two caught kinds may leave a
// destructor, so a failure only ends the clean-up early.
TADLMemoryTableData::~TADLMemoryTableData() {
  try {
    const std::vector<TADLCursor*> cursors = CursorList();
    for (TADLCursor* cursor : cursors) cursor->CloseTable();
    WithCacheChanges([&] {
      if (IndexManager() != nullptr) IndexManager()->DropAllIndexes(DestroyingSessionID);
      ReleaseAllRecords(DestroyingSessionID);
    });
  } catch (const rtl::Exception&) {
    // The table goes all the same; its pages and records with it.
  } catch (const std::bad_alloc&) {
  }
}

// The caller passes its own error code, so the exception shows which operation met a table without
// records.
TADLMemoryRecordManager& TADLMemoryTableData::RequireRecordManager(int32_t errorCode) const {
  if (RecordManager() == nullptr) throw EADLException(errorCode, msg::SNilPointer);
  return *MemoryRecordManager();
}

template <typename Work>
void TADLMemoryTableData::WithCacheChanges(Work work) {
  // Applying is inside the try block too: if either the work or the apply step throws, the cached
  // changes are cancelled and the caller sees the original exception. The table state is read
  // after the work, so a state the work has incremented is the one applied.
  try {
    work();
    ApplyChanges(CurrentTableState(), dbstNone, 0);
  } catch (...) {
    CancelChanges();
    throw;
  }
}

void TADLMemoryTableData::CreateRecordManager() {
  // The old manager is removed first, so if the new one cannot be built the table is left with
  // none and not with one made for another record size. The field definitions must be in place
  // before this, because the record size comes from them.
  SetRecordManager(nullptr);
  SetRecordManager(std::make_unique<TADLMemoryRecordManager>(this, GetRecordBufferSize(), FAllocRecordsBy));
}

// ---- Creating, opening, closing and deleting --------------------------------

void TADLMemoryTableData::CreateTable(TADLCursor& cursor, TADLFieldDefs& fieldDefs, TADLIndexDefs& indexDefs,
                                      TADLConstraintDefs& constraintDefs) {
  // All definitions are checked before InstallManagers, so a refused one leaves the managers as
  // they were.
  if (fieldDefs.Count() == 0) throw EADLException(11989, msg::SNoFieldsSpecified);
  SetTableName(cursor.TableName());
  CheckFieldDefs(fieldDefs);
  CheckIndexDefs(indexDefs);
  CheckConstraintDefs(constraintDefs);
  InstallManagers(cursor, fieldDefs, indexDefs, constraintDefs);
  // The referenced tables learn of the new keys, so that their changes run
  // the keys' actions.
  if (ConstraintManager()->ConstraintDefs().ForeignKeysExists()) CreateForeignKeyActions(cursor);
  SetComment(cursor.Comment());
  SetCreationDate(rtl::Now());
}

void TADLMemoryTableData::OpenTable(TADLCursor& cursor) {
  SetTableName(cursor.TableName());
  const int32_t sessionID = CursorSessionID(cursor);
  // The table lock is taken before the cursor list is touched: X for an exclusive cursor, IS for a
  // shared one. CloseTable looks at the same Exclusive flag to release the matching lock, so the
  // flag must not change in between.
  if (cursor.Flags().Exclusive) {
    if (!TryToLockTableX(sessionID))
      throw EADLException(11912, msg::SCannotLockTableShort, {u"X", TableName(), sessionID});
  } else if (!TryToLockTableIS(sessionID)) {
    throw EADLException(11913, msg::SCannotLockTableShort, {u"IS", TableName(), sessionID});
  }
  LockCursorList(true);
  try {
    TADLTableData::OpenTable(cursor);
  } catch (...) {
    UnlockCursorList();
    // The cursor did not get opened, so nobody would call CloseTable for it; its table lock has to
    // go back here.
    cursor.Flags().Exclusive ? TryToUnlockTableX(sessionID) : TryToUnlockTableIS(sessionID);
    throw;
  }
  SetTableOpened(true);
  UnlockCursorList();
}

void TADLMemoryTableData::CloseTable(TADLCursor& cursor) {
  // A cursor without a session has no session id under which a lock could be released, so this
  // step is skipped for it.
  if (cursor.Session() != nullptr) {
    const int32_t sessionID = cursor.Session()->SessionID();
    cursor.Flags().Exclusive ? TryToUnlockTableX(sessionID) : TryToUnlockTableIS(sessionID);
  }
  LockCursorList(true);
  try {
    TADLTableData::CloseTable(cursor);
  } catch (...) {
    // The opened flag follows the cursor list even when the base close fails: it is cleared only
    // when no cursor is left.
    if (CursorList().empty()) SetTableOpened(false);
    UnlockCursorList();
    throw;
  }
  if (CursorList().empty()) SetTableOpened(false);
  UnlockCursorList();
  Cache()->ClearSharedCache();
}

void TADLMemoryTableData::DeleteTable(TADLBaseSession& session, bool cascade, bool designMode) {
  // When this check returns true the method ends at once: no lock is taken and no data is dropped.
  if (static_cast<TADLMemoryDatabaseData*>(DatabaseData())->CheckDeleteTableOrView(TableName(), cascade)) return;
  const int32_t sessionID = session.SessionID();
  // The X lock keeps other sessions out while indexes and records go. If a later step throws, the
  // lock is released and the table is not marked deleted.
  if (!TryToLockTableX(sessionID)) throw EADLException(11893, msg::STableNotExclusive, {TableName()});
  try {
    if (ConstraintManager() != nullptr) TADLTableData::DeleteTable(session, cascade, designMode);
    // Indexes go before records, and both belong to one cache change, so a failure cancels the
    // page changes of this step together.
    WithCacheChanges([&] {
      if (IndexManager() != nullptr && IndexManager()->IndexDefs().Count() > 0)
        IndexManager()->DropAllIndexes(sessionID);
      ReleaseAllRecords(sessionID);
    });
  } catch (...) {
    TryToUnlockTableX(sessionID);
    throw;
  }
  // Marked while the X lock is held: a cursor that found the table before
  // and waits to open it refuses it once it gets its lock.
  MarkDeleted();
  TryToUnlockTableX(sessionID);
}

void TADLMemoryTableData::EmptyTable(TADLCursor& cursor, bool skipFKCheck) {
  // Emptying is refused inside a transaction, before anything is touched.
  if (cursor.Session() != nullptr && cursor.Session()->InTransaction())
    throw EADLException(10836, msg::SCursorInsideTransaction);
  // Foreign keys with delete actions would have to act on each record, which emptying the table as
  // a whole does not do. The caller can pass skipFKCheck to go past this.
  if (!skipFKCheck && ConstraintManager()->ConstraintDefs().GetForeignKeysActionsDeleteExists())
    throw EADLException(11494, msg::SCannotEmptyTableDeleteActions, {TableName()});
  const int32_t sessionID = CursorSessionID(cursor);
  WithCacheChanges([&] {
    TADLTableData::EmptyTable(cursor, skipFKCheck);
    ReleaseAllRecords(sessionID);
    // Must stay inside the work, since WithCacheChanges reads the table state right after it and
    // applies that value.
    IncrementTableState(ltoEmpty);
  });
}

void TADLMemoryTableData::RenameTable(TADLCursor& cursor, std::u16string_view newTableName) {
  // The cursor must have a session, which is dereferenced here. The name is checked before the
  // base class changes anything.
  if (DatabaseData()->TableExists(*cursor.Session(), newTableName))
    throw EADLException(11491, msg::SCannotRenameTableExists, {TableName(), std::u16string(newTableName)});
  TADLTableData::RenameTable(cursor, newTableName);
}

void TADLMemoryTableData::AddForeignKey(TADLCursor& cursor, const TADLConstraintDefForeignKey& constraintDef) {
  TADLTableData::AddForeignKey(cursor, constraintDef);
}

void TADLMemoryTableData::DeleteConstraint(TADLCursor& cursor, std::u16string_view name, bool cascade,
                                           bool fkPartialDelete) {
  // The removal may drop a primary key's index: its pages are this table
  // cache's, which has no parent to take them.
  TTableWriteLock lock(*this, false);
  WithCacheChanges([&] { TADLTableData::DeleteConstraint(cursor, name, cascade, fkPartialDelete); });
}

void TADLMemoryTableData::RenameReferenceTableName(TADLCursor& cursor, std::u16string_view oldName,
                                                   std::u16string_view newName) {
  TADLTableData::RenameReferenceTableName(cursor, oldName, newName);
}

void TADLMemoryTableData::RenameField(TADLCursor& cursor, std::u16string_view fieldName,
                                      std::u16string_view newFieldName) {
  TADLTableData::RenameField(cursor, fieldName, newFieldName);
}

TADLConstraintDefForeignKeyAction* TADLMemoryTableData::AddForeignKeyAction(
    TADLCursor& cursor, const TADLConstraintDefForeignKey& constraintDef, std::u16string_view referencedTableName,
    int32_t referencedTableObjectID) {
  return TADLTableData::AddForeignKeyAction(cursor, constraintDef, referencedTableName, referencedTableObjectID);
}

// ---- Indexes ----------------------------------------------------------------

void TADLMemoryTableData::AddIndex(TADLIndexDef& indexDef, TADLCursor& cursor) {
  // Takes the cursor-list lock as well, unlike EmptyIndex and the methods for all indexes. The
  // transaction test comes after the locks, so its answer still holds when the work starts; -1
  // means that no session has a transaction on the table.
  TTableWriteLock lock(*this, true);
  if (TransactionSessionID() != -1) throw EADLException(10834, msg::SCursorInsideTransaction);
  WithCacheChanges([&] { TADLTableData::AddIndex(indexDef, cursor); });
}

void TADLMemoryTableData::DeleteIndex(int32_t indexID, TADLCursor& cursor) {
  // Same locks and same transaction test as AddIndex, for the same reasons.
  TTableWriteLock lock(*this, true);
  if (TransactionSessionID() != -1) throw EADLException(10835, msg::SCursorInsideTransaction);
  WithCacheChanges([&] { TADLTableData::DeleteIndex(indexID, cursor); });
}

void TADLMemoryTableData::EmptyIndex(int32_t indexID, int32_t sessionID) {
  TTableWriteLock lock(*this, false);
  WithCacheChanges([&] { TADLTableData::EmptyIndex(indexID, sessionID); });
}

void TADLMemoryTableData::DeleteAllIndexes(TADLCursor& cursor) {
  TTableWriteLock lock(*this, false);
  WithCacheChanges([&] { TADLTableData::DeleteAllIndexes(cursor); });
}

void TADLMemoryTableData::EmptyAllIndexes(int32_t sessionID) {
  TTableWriteLock lock(*this, false);
  WithCacheChanges([&] { TADLTableData::EmptyAllIndexes(sessionID); });
}

// ---- Records ----------------------------------------------------------------

int32_t TADLMemoryTableData::CompareRecordID(const TADLRecordID& recordID1, const TADLRecordID& recordID2) {
  // Only the slot in PageNo counts. The numbers are compared and not subtracted, since a
  // difference of two int32_t values can overflow.
  return recordID1.PageNo == recordID2.PageNo ? 0 : (recordID1.PageNo > recordID2.PageNo ? 1 : -1);
}

void TADLMemoryTableData::InternalSetRecNo(TADLCursor& cursor, int64_t recNo) {
  // Record numbers start at 1 and the manager counts from 0. With three live records, number 4
  // becomes 3, which is outside [0, 3), so -1 comes back and the cursor stays where it is.
  const int64_t slot = RequireRecordManager(10074).GetRecordIDByRecNo(recNo - 1);
  if (slot != -1) cursor.CurrentRecordID = {static_cast<int32_t>(slot), 0};
}

int64_t TADLMemoryTableData::InternalGetRecNo(TADLCursor& cursor) {
  // The reverse of InternalSetRecNo. In a table that never had a deletion, slot 4 gives record
  // number 5.
  return RequireRecordManager(10033).GetRecNoByRecordID(cursor.CurrentRecordID.PageNo);
}

void TADLMemoryTableData::ReleaseAllRecords(int32_t sessionID) {
  TADLMemoryRecordManager* records = MemoryRecordManager();
  if (records == nullptr) return;
  // Blocks are released while the slots can still be walked; after Empty no live slot is left to
  // find their handles in. Tables without BLOB fields skip the walk.
  if (BLOBFieldsPresent()) {
    for (int32_t slot = records->NextLiveSlot(-1, true); slot >= 0; slot = records->NextLiveSlot(slot, true))
      ClearBLOBFieldsInRecordBuffer(records->SlotBuffer(slot));
  }
  records->Empty(sessionID);
}

// ---- Transactions -----------------------------------------------------------

template <typename Visit>
void TADLMemoryTableData::ForEachBLOBSlot(Visit visit) {
  // Visits the non-NULL BLOB slots by rising record slot and, within a record, by field order. The
  // transaction image stores blocks without any key and relies on this order being the same when
  // it is taken and when it is restored. The visitor gets the stored bytes themselves and may
  // change them.
  TADLMemoryRecordManager* records = MemoryRecordManager();
  if (!BLOBFieldsPresent() || records == nullptr) return;
  const TADLFieldDefs& defs = FieldManager()->FieldDefs();
  for (int32_t slot = records->NextLiveSlot(-1, true); slot >= 0; slot = records->NextLiveSlot(slot, true)) {
    const TADLRecordView view = TableRecordView(records->SlotBuffer(slot));
    for (int32_t i = 0; i < defs.Count(); ++i) {
      const TADLFieldDef& field = *defs.GetDef(i);
      if (IsBLOBFieldType(field.BaseFieldType()) && !view.IsFieldNull(i)) visit(view.FieldBytes(field));
    }
  }
}

void TADLMemoryTableData::KeepTransactionStart(int32_t /*sessionID*/) {
  TADLMemoryRecordManager* records = MemoryRecordManager();
  // Only the first call of a transaction takes the image. Later calls find it and return, so it
  // keeps showing the start and not some state in between.
  if (FTransactionImage || records == nullptr) return;
  auto image = std::make_unique<TTransactionImage>();
  FPageManager->SaveImage(image->Pages);
  records->SaveImage(image->Records);
  ForEachBLOBSlot([&](std::span<uint8_t> slot) {
    // The bytes are copied because the live block may be released during the transaction, and a
    // handle alone would not bring it back. The new block is owned by the image before it is
    // filled, so nothing leaks if a later step throws.
    const void* block = BLOBHandles().Find(ReadBLOBHandle(slot));
    if (block == nullptr) throw EADLException(10118, msg::SNilPointer);
    const int64_t size = ValueBlockSize(block);
    image->Blocks.push_back(AllocValueBlock(size));
    std::memcpy(image->Blocks.back().get(), block, static_cast<std::size_t>(size));
  });
  image->SequenceValues = SequenceValues();
  if (TADLBaseIndexManager* indexes = IndexManager()) {
    for (int32_t i = 0; i < indexes->IndexDefs().Count(); ++i) {
      const TADLIndexDef& def = *indexes->IndexDefs().GetIndexDef(i);
      // The open index keeps a definition of its own, so its root can differ from the manager's.
      // If the index is not open, the definition's root stands for both.
      const TADLIndex* index = indexes->FindOpenIndex(def.ObjectID());
      image->IndexRoots.push_back(
          {def.ObjectID(), def.RootPageNo(), index != nullptr ? index->IndexDef()->RootPageNo() : def.RootPageNo()});
    }
  }
  image->MetaDataState = TableState().TableMetaDataState;
  // Set last: if anything above throws, no half-filled image stays behind.
  FTransactionImage = std::move(image);
}

std::vector<int64_t> TADLMemoryTableData::SequenceValues() const {
  std::vector<int64_t> values;
  if (SequenceManager() == nullptr) return values;
  for (const TADLSequenceDef* def : SequenceManager()->SequenceDefs()) values.push_back(def->LastValue());
  return values;
}

void TADLMemoryTableData::RestoreSequenceValues(const std::vector<int64_t>& values) {
  if (SequenceManager() == nullptr) return;
  TADLSequenceDefs& defs = SequenceManager()->SequenceDefs();
  // Values are matched by position only. If sequences were added or removed since, the counts
  // differ and nothing is written, so no sequence gets another one's value.
  if (static_cast<std::size_t>(defs.Count()) != values.size()) return;
  for (int32_t i = 0; i < defs.Count(); ++i) defs.GetDef(i)->SetLastValue(values[static_cast<std::size_t>(i)]);
}

void TADLMemoryTableData::RestoreIndexRoots(const TTransactionImage& image) {
  TADLBaseIndexManager* indexes = IndexManager();
  if (indexes == nullptr) return;
  for (const TTransactionImage::TIndexRoot& root : image.IndexRoots) {
    // Both lookups may return null, for an index that is gone or not open; that part is then
    // skipped.
    if (TADLIndexDef* def = indexes->EditIndexDefs().GetDefByObjectId(root.IndexID)) def->SetRootPageNo(root.DefinitionRoot);
    if (TADLIndex* index = indexes->FindOpenIndex(root.IndexID)) {
      index->IndexDef()->SetRootPageNo(root.OpenRoot);
      // The open index must forget what it cached, since the pages beneath it have been replaced.
      index->ClearIndexCache(-1);
    }
  }
}

// A single change keeps only the sequence values. CancelChangeInPlace puts those back and touches
// neither records nor pages.
void TADLMemoryTableData::KeepChangeStart(int32_t /*sessionID*/) { FChangeStartSequenceValues = SequenceValues(); }

void TADLMemoryTableData::CancelChangeInPlace(int32_t /*sessionID*/) {
  RestoreSequenceValues(FChangeStartSequenceValues);
}

void TADLMemoryTableData::EndTransactionWrites(int32_t sessionID, bool rollback) {
  // Taken out of the member on commit as well as on rollback, so the next transaction can take a
  // new image. On commit it is simply freed at the end of this method.
  const std::unique_ptr<TTransactionImage> image = std::move(FTransactionImage);
  // New definitions have pages and records of another form than the image.
  if (!rollback || !image || MemoryRecordManager() == nullptr ||
      image->MetaDataState != TableState().TableMetaDataState)
    return;
  // The present records must give up their blocks while their handles are still in the slots;
  // RestoreImage overwrites those slots.
  ReleaseAllRecords(sessionID);
  MemoryRecordManager()->RestoreImage(image->Records);
  std::size_t next = 0;
  // The restored slots carry handles from the start of the transaction, whose blocks may be gone.
  // Each slot gets a new handle for its copied block, in the order the copies were made. The
  // modified mark is cleared because the record now owns that block.
  ForEachBLOBSlot([&](std::span<uint8_t> slot) {
    ADL_ASSERT(next < image->Blocks.size());
    WriteBLOBHandle(slot, BLOBHandles().Add(std::move(image->Blocks[next++])));
    SetBLOBSlotModified(slot, false);
  });
  // Pages come back first, then the index roots that point into them.
  FPageManager->RestoreImage(image->Pages);
  RestoreSequenceValues(image->SequenceValues);
  RestoreIndexRoots(*image);
  // Pages holding a buffer of their own show what the transaction left.
  Cache()->ClearAllSharedPages();
}

// ---- Table stream -----------------------------------------------------------

void TADLMemoryTableData::SaveTableToStream(rtl::TStream& stream, TADLCompressionAlgorithm compressionAlgorithm,
                                            uint8_t compressionMode, int32_t blockSize,
                                            bool skipCheckIsTableOpened) {
  TTableWriteLock lock(*this, false);
  TADLTableData::SaveTableToStream(stream, compressionAlgorithm, compressionMode, blockSize, skipCheckIsTableOpened);
  TTableStreamHead head;
  std::memcpy(head.Signature, Signature, sizeof Signature);
  head.Version = Version;
  head.RecordCount = RequireRecordManager(10196).GetRecordCount();
  head.BlockSize = blockSize;
  head.CompressionAlgorithm = compressionAlgorithm;
  // Mode 0 is stored as 1, and the compressor is given that same value, so head and body agree.
  head.CompressionMode = compressionMode == 0 ? 1 : compressionMode;
  // Without compression the body goes straight into the target stream behind the head, so BLOB
  // positions in it count from the start of that stream and not of the body.
  if (compressionAlgorithm == acaNone) {
    WriteHead(stream, head, *this);
    SaveBody(stream);
    return;
  }
  // The body is compressed in one piece, so the head that precedes it is
  // written once its sizes are known.
  TADLMemoryStream body;
  SaveBody(body);
  // The compressor takes its input size as int32_t, so a larger body is refused before the cast.
  if (body.Size() > std::numeric_limits<int32_t>::max())
    throw EADLException(10156, msg::SInvalidDataSize, {body.Size()});
  std::vector<uint8_t> packed;
  int32_t packedSize = 0;
  if (compressionAlgorithm > acaPPM)
    throw EADLException(12246, msg::SInvalidCompressionAlgorithm, {static_cast<int32_t>(compressionAlgorithm)});
  // Compressed with the mode the head names.
  if (!CompressBuffer(compressionAlgorithm, head.CompressionMode, body.Buffer(), static_cast<int32_t>(body.Size()),
                      packed, packedSize))
    throw EADLException(12247, msg::SInvalidCompressionMode, {static_cast<int32_t>(compressionMode)});
  head.UncompressedSize = body.Size();
  head.BlockSize = packedSize;
  WriteHead(stream, head, *this);
  StreamWriteBuffer(packed.data(), packedSize, stream, 10156);
}

// Writes the parts in the order LoadBody reads them: sequences, fields, constraints, indexes,
// record layout, then each record followed by its BLOB items.
void TADLMemoryTableData::SaveBody(rtl::TStream& body) {
  TADLMemoryRecordManager& records = RequireRecordManager(10196);
  SaveSequencesToStream(body);
  FieldManager()->SaveToStream(body);
  ConstraintManager()->SaveToStream(body);
  AsEngineStream(body, [&](TADLStream& engineBody) { IndexManager()->SaveToStream(engineBody); });
  // An empty table stores nothing after the indexes, not even the record layout; LoadBody stops at
  // the same point.
  if (records.GetRecordCount() == 0) return;
  AsEngineStream(body, [&](TADLStream& engineBody) { records.SaveToStream(engineBody); });
  const TADLFieldDefs& defs = FieldManager()->FieldDefs();
  const int32_t recordSize = records.RecordBufferSize();
  std::vector<uint8_t> record(static_cast<std::size_t>(recordSize));
  std::vector<const uint8_t*> blocks;
  for (int32_t slot = records.NextLiveSlot(-1, true); slot >= 0; slot = records.NextLiveSlot(slot, true)) {
    // Works on a copy, because the BLOB slots are overwritten with stream positions below and the
    // live record must keep its handles.
    std::memcpy(record.data(), records.SlotBuffer(slot), record.size());
    const TADLRecordView view = TableRecordView(record.data());
    // The first item follows the record, each takes its head and data.
    int64_t position = body.Position() + recordSize;
    blocks.clear();
    for (int32_t i = 0; i < defs.Count(); ++i) {
      const TADLFieldDef& field = *defs.GetDef(i);
      if (!IsBLOBFieldType(field.BaseFieldType()) || view.IsFieldNull(i)) continue;
      const std::span<uint8_t> slotBytes = view.FieldBytes(field);
      const auto* block = static_cast<const uint8_t*>(BLOBHandles().Find(ReadBLOBHandle(slotBytes)));
      if (block == nullptr) throw EADLException(10196, msg::SNilPointer);
      blocks.push_back(block);
      // The stored slot names the position of its item instead of a handle. For a 50-byte record
      // written at 1000, the first item is at 1050; if its block has 112 bytes, the next item is
      // at 1050 + 20 + 112 - 12 = 1170.
      rtl::WriteLE<int64_t>(slotBytes, 0, position);
      position += BLOBItemHeadSize + ValueBlockSize(block) - BLOBBlockHeadSize;
    }
    StreamWriteBuffer(record.data(), recordSize, body, BLOBFieldsPresent() ? 10197 : 10200);
    for (const uint8_t* block : blocks) {
      const int64_t compressedSize = ValueBlockSize(block) - BLOBBlockHeadSize;
      uint8_t head[BLOBItemHeadSize];
      // The block's own head is copied as it is and the data length put behind it, so the reader
      // knows how large a block to allocate.
      std::memcpy(head, block, BLOBBlockHeadSize);
      rtl::WriteLE<int64_t>(head, BLOBBlockHeadSize, compressedSize);
      StreamWriteBuffer(head, BLOBItemHeadSize, body, 10198);
      StreamWriteBuffer(block + BLOBBlockHeadSize, compressedSize, body, 10199);
    }
  }
}

void TADLMemoryTableData::LoadTableFromStream(TADLCursor& cursor, rtl::TStream& stream) {
  TTableWriteLock lock(*this, false);
  TADLTableData::LoadTableFromStream(cursor, stream);
  // Kept because the stream's name replaces the table's name early on; a failure before the body
  // puts this one back.
  const std::u16string cursorTableName = cursor.TableName();
  // What the table held goes: its BLOB blocks, and the cache's pages, which
  // lend the page manager's buffers that the snapshot replaces.
  ReleaseAllRecords(CursorSessionID(cursor));
  SetIndexManager(std::make_unique<TADLBaseIndexManager>(this));
  Cache()->ClearAllSharedPages();
  // The sequence manager has to exist before the field manager, which is given it.
  InitSequenceManager();
  SetFieldManager(std::make_unique<TADLBaseFieldManager>(this, SequenceManager()));
  if (ConstraintManager() == nullptr) SetConstraintManager(std::make_unique<TADLBaseConstraintManager>(this));

  std::unique_ptr<TADLMemoryStream> unpacked;
  try {
    const TTableStreamHead head = ReadHead(stream);
    CheckSignatureAndVersion(head);
    std::u16string name;
    LoadWideStringFromStream(name, stream, 10163);
    SetTableName(name);
    if (head.Version >= CommentVersion) {
      double creationDate = 0;
      LoadScalarFromStream(creationDate, stream, 11980);
      SetCreationDate(creationDate);
      uint8_t state[TableStateStoredSize];
      StreamReadBuffer(state, TableStateStoredSize, stream, 11981);
      rtl::TByteReader stateReader(state);
      TableState() = ReadTableState(stateReader);
      std::u16string comment;
      LoadWideStringFromStream(comment, stream, 11963);
      SetComment(comment);
    } else {
      SetComment({});
    }
    int64_t lastObjectID = 0;
    LoadScalarFromStream(lastObjectID, stream, 10417);
    TADLSequenceDef& objectIDs = DatabaseData()->ObjectIdSequence();
    // The shared object id sequence only moves forward. If the database is at 40 and the stream
    // says 25, it stays at 40; with 60 it goes to 60, so new ids do not repeat those in the loaded
    // table.
    if (lastObjectID > objectIDs.LastValue()) objectIDs.SetLastValue(lastObjectID);
    if (head.RecordCount < 0 || head.RecordCount > std::numeric_limits<int32_t>::max())
      RaiseInvalidHead(head.RecordCount);
    FLoadedRecordCount = static_cast<int32_t>(head.RecordCount);
    if (head.CompressionAlgorithm != acaNone) unpacked = Unpack(stream, head);
  } catch (...) {
    // Nothing of the body has been read yet, so restoring the name is enough and the table is not
    // deleted.
    SetTableName(cursorTableName);
    throw;
  }

  try {
    LoadBody(unpacked ? *unpacked : stream);
    CheckLoadedIndexes(CursorSessionID(cursor));
    cursor.SetComment(Comment());
  } catch (...) {
    // The unpacked body is no longer needed and its memory is freed before the clean-up starts.
    unpacked.reset();
    if (cursor.Session() != nullptr) {
      try {
        // A table with a half-read body is dropped. The rethrow after the inner block still
        // reports the load's exception, because the inner one has been handled by then.
        DeleteTable(*cursor.Session(), true, false);
      } catch (const rtl::Exception&) {
        // The load's own failure is the one reported.
      }
    }
    throw;
  }
}

void TADLMemoryTableData::LoadBody(rtl::TStream& body) {
  LoadSequencesFromStream(body);
  FieldManager()->LoadFromStream(body);
  TADLFieldDefs& defs = FieldManager()->EditFieldDefs();
  // Offsets must be right before CreateRecordManager, which fixes the slot size from them, and
  // before any record is read through a view.
  defs.RecalcFieldOffsets();
  ConstraintManager()->LoadFromStream(body);
  AsEngineStream(body, [&](TADLStream& engineBody) { IndexManager()->LoadFromStream(engineBody); });
  bool blobFields = false;
  for (const TADLFieldDef* def : defs) blobFields = blobFields || IsBLOBFieldType(def->BaseFieldType());
  // Set before the first record is read; LoadRecord and the release of blocks both depend on it.
  SetBLOBFieldsPresent(blobFields);
  CreateRecordManager();
  if (FLoadedRecordCount == 0) return;
  TADLMemoryRecordManager& records = *MemoryRecordManager();
  AsEngineStream(body, [&](TADLStream& engineBody) { records.LoadFromStream(engineBody); });
  // From here on the number of live slots equals FLoadedRecordCount, so the loop below finds a
  // slot for each record.
  records.CheckLoadedLayout(FLoadedRecordCount);
  const int32_t recordSize = records.RecordBufferSize();
  // The product is formed in 64 bits, since two int32_t factors can exceed 32. It covers the fixed
  // part of the records only; BLOB items are checked one by one as they are read.
  StreamRequireBytes(body, static_cast<int64_t>(FLoadedRecordCount) * recordSize, 10201);
  std::vector<uint8_t> record(static_cast<std::size_t>(recordSize));
  // Empty until the first BLOB item is met, then shared by all records of this load.
  std::optional<int64_t> positionDelta;
  int32_t recordPos = -1;
  int32_t placed = 0;
  try {
    for (; placed < FLoadedRecordCount; ++placed) {
      LoadRecord(body, record.data(), positionDelta);
      try {
        records.AddLoadedRecord(record.data(), recordPos);
      } catch (...) {
        // The record never reached a slot, so its new blocks are named only by this buffer and
        // must be released from it.
        ClearBLOBFieldsInRecordBuffer(record.data());
        throw;
      }
    }
  } catch (...) {
    // The live slots after the records placed hold no record yet: only the
    // placed ones give their blocks back, then nothing is left to release.
    int32_t slot = -1;
    // If the load stops after 2 of 5 records, the bitmap already shows 5 live slots, but only the
    // first 2 hold data. Walking all of them would read handles out of unfilled slots.
    for (int32_t n = 0; n < placed; ++n) {
      slot = records.NextLiveSlot(slot, true);
      ClearBLOBFieldsInRecordBuffer(records.SlotBuffer(slot));
    }
    // Leaves no live slots, so the DeleteTable call after a failed load finds no records to
    // release.
    records.Empty(-1);
    throw;
  }
}

// The index pages are taken as stored. Without this walk a damaged page
// would be met only by the first change to the table or by its drop,
// which then fails as well.
void TADLMemoryTableData::CheckLoadedIndexes(int32_t sessionID) {
  try {
    for (const TADLIndexDef* def : IndexManager()->IndexDefs()) {
      // Walks the whole tree for its checks alone; the collected pages and the entry count are
      // thrown away. An index of another kind is skipped.
      auto* index = dynamic_cast<TADLBTreeIndex*>(&IndexManager()->OpenIndex(def->ObjectID()));
      if (index == nullptr) continue;
      std::vector<int32_t> pages;
      int64_t entries = 0;
      index->CollectPages(sessionID, pages, entries);
    }
  } catch (...) {
    // An empty manager takes the place of the damaged indexes, so the DeleteTable that follows has
    // no index to drop and does not meet the bad page again.
    SetIndexManager(std::make_unique<TADLBaseIndexManager>(this));
    throw;
  }
}

void TADLMemoryTableData::LoadRecord(rtl::TStream& body, uint8_t* recordBuffer,
                                     std::optional<int64_t>& positionDelta) {
  const int32_t recordSize = MemoryRecordManager()->RecordBufferSize();
  StreamReadBuffer(recordBuffer, recordSize, body, 10201);
  if (!BLOBFieldsPresent()) return;
  const TADLFieldDefs& defs = FieldManager()->FieldDefs();
  const TADLRecordView view = TableRecordView(recordBuffer);
  // Items follow the record in field order; the blocks are the record's
  // once every item is read.
  std::vector<std::pair<int32_t, ValueBlockPtr>> items;
  for (int32_t i = 0; i < defs.Count(); ++i) {
    const TADLFieldDef& field = *defs.GetDef(i);
    if (!IsBLOBFieldType(field.BaseFieldType()) || view.IsFieldNull(i)) continue;
    const int64_t stored = rtl::ReadLE<int64_t>(view.FieldBytes(field), 0);
    const int64_t actual = body.Position();
    // A stream may be read at another offset than it was written at, for example after unpacking.
    // The first item fixes the shift: stored 1050 and found at 50 gives 1000, and an item stored
    // as 1170 must then be found at 170. Any other distance means that items and records do not
    // line up.
    if (!positionDelta) positionDelta = stored - actual;
    if (stored - actual != *positionDelta)
      throw EADLException(10202, msg::SCannotSetStreamPosition, {stored, actual, body.Size()});
    uint8_t head[BLOBItemHeadSize];
    StreamReadBuffer(head, BLOBItemHeadSize, body, 10203);
    const int64_t compressedSize = rtl::ReadLE<int64_t>(head, BLOBBlockHeadSize);
    if (compressedSize < 0) throw EADLException(10204, msg::SInvalidDataSize, {compressedSize});
    // The length is checked against what the stream still holds before a block of that size is
    // allocated.
    StreamRequireBytes(body, compressedSize, 10204);
    ValueBlockPtr block = AllocValueBlock(BLOBBlockHeadSize + compressedSize);
    auto* bytes = static_cast<uint8_t*>(block.get());
    std::memcpy(bytes, head, BLOBBlockHeadSize);
    StreamReadBuffer(bytes + BLOBBlockHeadSize, compressedSize, body, 10204);
    items.emplace_back(i, std::move(block));
  }
  // Until here the slots hold stream positions and the blocks belong to the list. If reading an
  // item throws, the list frees its blocks and no handle has been given out.
  for (auto& [fieldNo, block] : items) {
    const std::span<uint8_t> slot = view.FieldBytes(*defs.GetDef(fieldNo));
    // Clears the stored position first, so none of its bytes stay in the slot beside the handle.
    std::memset(slot.data(), 0, slot.size());
    WriteBLOBHandle(slot, BLOBHandles().Add(std::move(block)));
    SetBLOBSlotModified(slot, false);
  }
}

std::u16string CheckTableStreamHead(rtl::TStream& stream) {
  // Only looks at the head: it returns the table name and puts the stream back where it was, also
  // when a check throws, so the caller can go on to load from the same place.
  const int64_t position = stream.Position();
  std::u16string name;
  rtl::Finally(
      [&] {
        const TTableStreamHead head = ReadHead(stream);
        CheckSignatureAndVersion(head);
        LoadWideStringFromStream(name, stream, 10163);
      },
      [&] { stream.SetPosition(position); });
  return name;
}

}  // namespace adl
