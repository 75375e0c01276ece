// TADLTemporaryTableData: the fast row path. Appended records skip the
// per-row index work while the table fills; each index is built once from
// the sorted keys of every record when a read first needs it. BLOB values
// of appended records go to the BLOB file directly, and are read back by
// reference.
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/compress/compressed_blob_stream.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/stream/stream_helpers.h"
#include "engine/storage/temporary/record_memory_budget.h"
#include "engine/storage/temporary/temporary_table_data.h"
#include "engine/table/btree/btree_index.h"
#include "engine/table/data/blob_value_stream.h"
#include "engine/table/data/record_bitmap.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index_manager.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/little_endian.h"
#include "rtl/base/scope_guard.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace adl {
namespace {

// A BLOB item's head in the BLOB file (temporary_table_data.cpp).
constexpr int32_t FastPathBLOBItemHeadSize = 4 + 8 + 8;
// The low bytes of count UTF-16 code units at wide into narrow; false when
// a unit is 256 or more (narrow then holds nothing of use).
bool Narrow(const uint8_t* wide, std::size_t count, uint8_t* narrow) {
  // The tail loop below goes on from wherever the block loop stops: of 20 units, 16 go as one
  // block and 4 singly. Without SSE2 the tail loop does them all.
  std::size_t i = 0;
#if defined(__SSE2__)
  // The units are little-endian, so this mask keeps the high byte of each one, which must be zero
  // for the unit to fit in a byte.
  const __m128i highBytes = _mm_set1_epi16(static_cast<int16_t>(0xFF00));
  __m128i high = _mm_setzero_si128();
  // Written as a subtraction, which cannot wrap since i never passes count.
  for (; count - i >= 16; i += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wide + 2 * i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wide + 2 * i + 16));
    // High bytes are only gathered here and tested once after the loop, so the loop has no branch
    // on the data; the price is that a wide unit near the start still runs through every block.
    high = _mm_or_si128(high, _mm_and_si128(_mm_or_si128(a, b), highBytes));
    // Units below 256 pack as they are; a wider one fails the test below.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(narrow + i), _mm_packus_epi16(a, b));
  }
  // Each zero byte of the gathered bits compares equal and sets one of 16 mask bits, so 0xFFFF
  // means no high byte was set. With fewer than 16 units the value is still all zero and passes.
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(high, _mm_setzero_si128())) != 0xFFFF) return false;
#endif
  uint8_t rest = 0;
  for (; i < count; ++i) {
    narrow[i] = wide[2 * i];
    rest |= wide[2 * i + 1];
  }
  return rest == 0;
}

// The wide text of count narrowed bytes: each byte a UTF-16 code unit. The
// narrow bytes may lie in the upper half of the wide ones: each block is
// read before the widening reaches its place.
void Widen(const uint8_t* narrow, std::size_t count, uint8_t* wide) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // With narrow at wide + count, the block at i is read from wide + count + i and written up to
  // wide + 2i + 32. As i + 16 <= count, that end never passes count + i + 16, where the next
  // unread narrow byte lies.
  for (; count - i >= 16; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(narrow + i));
    // Both halves come from the register loaded above. This store may already overwrite the narrow
    // bytes of this same block, so they must not be read again for the second half.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(wide + 2 * i), _mm_unpacklo_epi8(bytes, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(wide + 2 * i + 16), _mm_unpackhi_epi8(bytes, zero));
  }
#endif
  for (; i < count; ++i) {
    // The byte is copied out first because for the last unit wide[2 * i + 1] is the very place
    // narrow[i] was read from.
    const uint8_t byte = narrow[i];
    wide[2 * i] = byte;
    wide[2 * i + 1] = 0;
  }
}

}  // namespace

// ---- Appending --------------------------------------------------------------

bool TADLTemporaryTableData::Indexed() const {
  return IndexManager() != nullptr && IndexManager()->IndexDefs().Count() > 0;
}

// A row may skip index work when there is no index to keep, when the indexes are still to be built
// anyway, or when the table is empty and they can be made pending. Otherwise built indexes cover
// the rows and each new one must go through InsertRecord.
bool TADLTemporaryTableData::AppendsPlainly() const {
  return !Indexed() || IndexesPending() || RequireRecordManager(10134).GetRecordCount() == 0;
}

bool TADLTemporaryTableData::AppendRecord(TADLCursor& cursor) {
  TADLTemporaryRecordManager& records = RequireRecordManager(10134);
  if (!AppendsPlainly()) return InsertRecord(cursor);
  uint8_t* recordBuffer = cursor.CurrentRecordBuffer();
  if (recordBuffer == nullptr) throw EADLException(10135, msg::SNilPointer);
  TADLRecordID recordID;
  // A refused record returns before the pending list or the cursor is touched.
  if (!records.AddRecord(recordBuffer, recordID, -1)) return false;
  // Reached with the first row of an empty indexed table: every index becomes pending at once, and
  // later rows find the list filled and skip this. Index changes still open are applied first, so
  // they do not mix with the later build.
  if (Indexed() && !IndexesPending()) {
    ApplyPendingIndexChanges();
    for (const TADLIndexDef* def : IndexManager()->IndexDefs()) FPendingIndexIDs.push_back(def->ObjectID());
    FPendingSessionID = CursorSessionID(cursor);
  }
  // The cursor is left on the appended record, so neither end flag may stay set from its earlier
  // position.
  cursor.CurrentRecordID = recordID;
  cursor.FirstPosition = false;
  cursor.LastPosition = false;
  return true;
}

void TADLTemporaryTableData::AppendBLOBValue(uint8_t* recordBuffer, int32_t fieldNo, std::span<const uint8_t> value) {
  const TADLFieldDef& def = *FieldManager()->FieldDefs().GetDef(fieldNo);
  // An empty value is stored as null and writes no item, so it cannot be told from a null when
  // read back.
  if (value.empty()) {
    TableRecordView(recordBuffer).SetFieldNull(fieldNo, true);
    return;
  }
  if (def.BLOBCompressionAlgorithm() == acaNone) {
    // Narrowing declines a value of odd length or one with a unit of 256 or more, having written
    // nothing; the value is then stored plainly by the next statement.
    if (def.BaseFieldType() == bftWideClob && AppendNarrowedBLOBValue(recordBuffer, fieldNo, value)) return;
    WriteBLOBItem(recordBuffer, fieldNo, 0, static_cast<int64_t>(value.size()), value, nullptr, 0);
    return;
  }
  // A compressed value is made as a BLOB stream would make it.
  TADLBLOBDescriptor descriptor;
  descriptor.BlockSize = def.BLOBBlockSize();
  descriptor.CompressionAlgorithm = static_cast<uint8_t>(def.BLOBCompressionAlgorithm());
  descriptor.CompressionMode = def.BLOBCompressionMode();
  TADLBLOBValueStream stream(std::make_unique<TADLTemporaryStream>(), descriptor, true);
  StreamWriteBuffer(value.data(), static_cast<int64_t>(value.size()), stream, 10145);
  const TADLBLOBDescriptor& written = stream.BLOBDescriptor();
  // The item head has only four bytes for the block count, so a larger count is raised here before
  // the cast below would cut it.
  if (written.NumBlocks > INT32_MAX) rtl::RaiseIntOverflow();
  WriteBLOBItem(recordBuffer, fieldNo, static_cast<int32_t>(written.NumBlocks), written.UncompressedSize, {},
                &stream.CompressedStream(), stream.CompressedSize());
}

// ---- BLOB values by reference -----------------------------------------------

void TADLTemporaryTableData::KeepBLOBFileInMemory(int64_t newSize) {
  // The memory limit grows in steps of 4 MiB, so that a run of small values does not reserve
  // memory anew for each one.
  constexpr int64_t Step = int64_t{4} << 20;
  TADLTemporaryStream& file = *FBLOBFile;
  const int64_t limit = file.MemoryLimit();
  if (!file.InMemory() || newSize <= limit) return;
  // The excess is rounded up to whole steps. With a limit of 1 MiB and a new size of 6 MiB the
  // excess is 5 MiB, room becomes 8 MiB and the limit 9 MiB.
  const int64_t room = (newSize - limit + Step - 1) / Step * Step;
  // The range test comes first because SetMemoryLimit takes 32 bits; when it fails, nothing has
  // been reserved. On either refusal the old limit simply stays.
  if (limit + room > INT32_MAX || !ReserveTemporaryRecordMemory(room)) return;
  // This tally is what ReleaseBLOBFileMemory hands back, so it must grow by exactly the amount
  // reserved.
  FBLOBFileReservedBytes += room;
  file.SetMemoryLimit(static_cast<int32_t>(limit + room));
}

void TADLTemporaryTableData::ReleaseBLOBFileMemory() noexcept {
  if (FBLOBFileReservedBytes > 0) ReleaseTemporaryRecordMemory(FBLOBFileReservedBytes);
  // Zeroed so that a second call gives nothing back twice.
  FBLOBFileReservedBytes = 0;
}

bool TADLTemporaryTableData::AppendNarrowedBLOBValue(uint8_t* recordBuffer, int32_t fieldNo,
                                                     std::span<const uint8_t> value) {
  if (value.size() % 2 != 0) return false;
  const std::size_t count = value.size() / 2;
  // The buffer only grows and is reused from value to value, so it may be longer than count; the
  // span written below is cut to count.
  if (FNarrowBuffer.size() < count) FNarrowBuffer.resize(count);
  if (!Narrow(value.data(), count, FNarrowBuffer.data())) return false;
  // The head keeps both sizes: a text of three units has an uncompressed size of 6 and a stored
  // size of 3. ReadBLOBItemHead checks this ratio of two to one.
  WriteBLOBItem(recordBuffer, fieldNo, NarrowedItemMark, static_cast<int64_t>(value.size()),
                {FNarrowBuffer.data(), count}, nullptr, 0);
  // Counted only after the write, so a write that raises leaves the count as it was.
  ++FNarrowedBLOBItems;
  return true;
}

// The record holds just the eight-byte position of the item in the BLOB file; the sizes come from
// the item's head. False means the field is null, and item is then unchanged.
bool TADLTemporaryTableData::GetBLOBItem(const uint8_t* recordBuffer, int32_t fieldNo, TBLOBItem& item) const {
  const TADLFieldDefs& defs = FieldManager()->FieldDefs();
  const TADLConstRecordView record({recordBuffer, static_cast<std::size_t>(defs.GetMemoryRecordBufferSize())}, defs);
  if (record.IsFieldNull(fieldNo)) return false;
  const TADLFieldDef& def = *defs.GetDef(fieldNo);
  ReadBLOBItemHead(rtl::ReadLE<int64_t>(record.FieldBytes(def), 0), item);
  // The head does not say whether the value is compressed; only the field definition does. This
  // must follow ReadBLOBItemHead, which sets the flag to false.
  item.Compressed = def.BLOBCompressionAlgorithm() != acaNone;
  const bool plain = !item.Compressed && !item.Narrowed;
  // Narrowing is used only for fields without compression, so both flags together mean a bad item.
  // A plain item stores its value as it is, so its two sizes must agree.
  if ((item.Compressed && item.Narrowed) || (plain && item.CompressedSize != item.UncompressedSize))
    throw EADLException(10142, msg::SInvalidDataSize, {item.CompressedSize});
  return true;
}

void TADLTemporaryTableData::ReadBLOBItemHead(int64_t position, TBLOBItem& item) const {
  TADLTemporaryStream& blobFile = RequireBLOBFile(10140);
  uint8_t head[FastPathBLOBItemHeadSize];
  // In memory the head is read where it lies, unless it runs across chunks.
  const TADLChunkedMemoryStream* memory = blobFile.InMemory() ? blobFile.MemoryStream() : nullptr;
  if (const uint8_t* inPlace = memory ? memory->Contiguous(position, FastPathBLOBItemHeadSize) : nullptr) {
    std::memcpy(head, inPlace, FastPathBLOBItemHeadSize);
  } else {
    StreamSetPosition(blobFile, 10141, position);
    StreamReadBuffer(head, FastPathBLOBItemHeadSize, blobFile, 10142);
  }
  // The head is 20 bytes: block count at 0, uncompressed size at 4, stored size at 12. The value
  // follows directly, so an item at 100 has its bytes from 120.
  item.NumBlocks = rtl::ReadLE<int32_t>(head, 0);
  item.UncompressedSize = rtl::ReadLE<int64_t>(head, 4);
  item.CompressedSize = rtl::ReadLE<int64_t>(head, 12);
  item.Position = position + FastPathBLOBItemHeadSize;
  item.Compressed = false;
  item.Narrowed = item.NumBlocks == NarrowedItemMark;
  if (item.CompressedSize < 0 || item.UncompressedSize < 0 ||
      (item.Narrowed && item.UncompressedSize != 2 * item.CompressedSize))
    throw EADLException(10142, msg::SInvalidDataSize, {item.CompressedSize});
  // Compared by subtraction, so that a huge stored size cannot overflow a sum. Negative sizes have
  // been ruled out above.
  if (item.CompressedSize > blobFile.Size() - item.Position)
    throw EADLException(10142, msg::SInvalidDataSize, {item.CompressedSize});
}

// An empty span means the value cannot be had in place, and the caller must read it another way. A
// narrowed item gives one because its stored bytes are not the value's own.
std::span<const uint8_t> TADLTemporaryTableData::BLOBItemBytes(const TBLOBItem& item) const {
  if (item.Narrowed) return {};
  return StoredItemBytes(item);
}

// The span points into the memory of the BLOB file and copies nothing. It is empty for compressed
// items, for a file on disk and for bytes that run across chunks. For a narrowed item it holds the
// narrow bytes, which the caller has to widen.
std::span<const uint8_t> TADLTemporaryTableData::StoredItemBytes(const TBLOBItem& item) const {
  if (item.Compressed || !FBLOBFile || !FBLOBFile->InMemory()) return {};
  const uint8_t* bytes = FBLOBFile->MemoryStream()->Contiguous(item.Position, item.CompressedSize);
  if (bytes == nullptr) return {};
  return {bytes, static_cast<std::size_t>(item.CompressedSize)};
}

// False means that take was not called: there is no current record, the field is null, or the
// value is compressed.
bool TADLTemporaryTableData::ReadStoredBLOB(TADLCursor& cursor, int32_t fieldNo, const TADLBLOBBytesSink& take) {
  const uint8_t* recordBuffer = cursor.CurrentRecordBuffer();
  TBLOBItem item;
  if (recordBuffer == nullptr || !GetBLOBItem(recordBuffer, fieldNo, item) || item.Compressed) return false;
  const std::span<const uint8_t> inPlace = StoredItemBytes(item);
  // Comparing sizes, rather than testing for an empty span, lets an item of stored size zero count
  // as found in place.
  if (inPlace.size() == static_cast<std::size_t>(item.CompressedSize)) {
    if (!item.Narrowed) {
      take(inPlace);
      return true;
    }
    const auto wideSize = static_cast<std::size_t>(item.UncompressedSize);
    // The sink is given a view of this shared buffer, which the next narrowed value overwrites, so
    // it must use or copy the bytes before it returns.
    if (FWideBuffer.size() < wideSize) FWideBuffer.resize(wideSize);
    Widen(inPlace.data(), inPlace.size(), FWideBuffer.data());
    take({FWideBuffer.data(), wideSize});
    return true;
  }
  // Across a chunk edge or on disk: read once.
  std::vector<uint8_t> value;
  ReadBLOBItem(item, fieldNo, value);
  // Here the bytes live in a local vector and are gone once this method returns.
  take(value);
  return true;
}

void TADLTemporaryTableData::ReadBLOBItem(const TBLOBItem& item, int32_t fieldNo, std::vector<uint8_t>& value) {
  TADLTemporaryStream& blobFile = RequireBLOBFile(10140);
  value.resize(static_cast<std::size_t>(item.UncompressedSize));
  if (!item.Compressed) {
    StreamSetPosition(blobFile, 10141, item.Position);
    if (value.empty()) return;
    if (!item.Narrowed) {
      StreamReadBuffer(value.data(), item.CompressedSize, blobFile, 10142);
      return;
    }
    // The narrow bytes are read into the upper half and widened there.
    uint8_t* narrow = value.data() + item.CompressedSize;
    // For a stored size of 3 the value has 6 bytes: the narrow ones are read into places 3 to 5
    // and widened into 0 to 5, with no second buffer.
    StreamReadBuffer(narrow, item.CompressedSize, blobFile, 10142);
    Widen(narrow, static_cast<std::size_t>(item.CompressedSize), value.data());
    return;
  }
  // The field is looked up for compressed items only, since its definition holds the compression
  // settings. Other items may therefore come with a field number that is not valid.
  const TADLFieldDef& def = *FieldManager()->FieldDefs().GetDef(fieldNo);
  TADLBLOBDescriptor descriptor;
  descriptor.BlockSize = def.BLOBBlockSize();
  descriptor.CompressionAlgorithm = static_cast<uint8_t>(def.BLOBCompressionAlgorithm());
  descriptor.CompressionMode = def.BLOBCompressionMode();
  descriptor.NumBlocks = item.NumBlocks;
  descriptor.UncompressedSize = item.UncompressedSize;
  auto host = std::make_unique<TADLTemporaryStream>();
  // The compressed bytes are copied to a stream of their own, which the value stream takes over
  // and decompresses from.
  host->LoadFromStreamWithPosition(blobFile, item.Position, item.CompressedSize);
  TADLBLOBValueStream stream(std::move(host), descriptor, false);
  stream.SetPosition(0);
  if (!value.empty()) StreamReadBuffer(value.data(), static_cast<int64_t>(value.size()), stream, 10142);
}

// ---- Building the pending indexes -------------------------------------------

void TADLTemporaryTableData::BuildPendingIndexes(int32_t sessionID) {
  while (IndexesPending()) BuildIndex(sessionID, FPendingIndexIDs.front());
}

// A restricted view needs every pending index. Otherwise only the index applied to the cursor is
// built, and a cursor with no index applied builds none.
void TADLTemporaryTableData::BuildIndexesForRead(TADLCursor& cursor) {
  if (!IndexesPending()) return;
  const int32_t sessionID = CursorSessionID(cursor);
  if (cursor.IsViewRestricted()) {
    BuildPendingIndexes(sessionID);
  } else if (cursor.IsIndexApplied() &&
             std::find(FPendingIndexIDs.begin(), FPendingIndexIDs.end(), cursor.IndexID()) != FPendingIndexIDs.end()) {
    BuildIndex(sessionID, cursor.IndexID());
  }
}

// The keys lie in one flat array in record order: with a key size of 12, the key of record 3
// starts at byte 36. The caller must hand the array to GiveBackKeys when done.
std::vector<uint8_t> TADLTemporaryTableData::RecordKeys(const TADLBTreeKeyRef& keyRef) {
  TADLTemporaryRecordManager& records = RequireRecordManager(10134);
  const auto keySize = static_cast<std::size_t>(keyRef.KeySize());
  const int64_t count = records.GetRecordCount();
  const std::size_t keyBytes = static_cast<std::size_t>(count) * keySize;
  std::vector<uint8_t> keys =
      FStoragePool != nullptr ? FStoragePool->TakeKeyBytes(keyBytes) : std::vector<uint8_t>(keyBytes);
  // One buffer serves all the records. The view refers to it, so it must keep its size while the
  // loop runs.
  std::vector<uint8_t> record(static_cast<std::size_t>(GetRecordBufferSize()));
  const TADLConstRecordView view(record, FieldManager()->FieldDefs());
  rtl::OnFailure(
      [&] {
        for (int64_t recordNo = 0; recordNo < count; ++recordNo) {
          if (!records.ReadRecord(record.data(), recordNo)) throw EADLException(10135, msg::SNilPointer);
          const auto at = static_cast<std::size_t>(recordNo) * keySize;
          keyRef.MakeKeyFromRecordBuffer(view, std::span(keys).subspan(at, keySize));
        }
      },
      [&] { GiveBackKeys(keys); });
  return keys;
}

void TADLTemporaryTableData::GiveBackKeys(std::vector<uint8_t>& keys) noexcept {
  // Without a pool nothing is done here and the vector frees its own memory.
  if (FStoragePool != nullptr) FStoragePool->GiveBackKeyBytes(keys);
}

bool TADLTemporaryTableData::SortRecordsByPendingIndex(std::u16string_view indexName) {
  // Every index must still be pending: a built one holds the old numbers.
  const TADLIndexDefs& defs = IndexManager()->IndexDefs();
  const TADLIndexDef* def = defs.GetIndexDefByName(indexName);
  // Equal counts mean that all indexes are pending. The search after that makes sure that the
  // named one is in the list.
  if (def == nullptr || RequireRecordManager(10134).TempPageRecordCount() > 0 ||
      FPendingIndexIDs.size() != static_cast<std::size_t>(defs.Count()) ||
      std::find(FPendingIndexIDs.begin(), FPendingIndexIDs.end(), def->ObjectID()) == FPendingIndexIDs.end())
    return false;
  auto* index = dynamic_cast<TADLBTreeIndex*>(&IndexManager()->OpenIndex(def->ObjectID()));
  if (index == nullptr) return false;
  std::vector<uint8_t> keys = RecordKeys(index->KeyRef());
  // The index's own order: equal keys keep their record order, as in the
  // index built from them.
  const std::vector<uint32_t> order =
      rtl::Finally([&] { return index->KeyRef().StableOrder(keys); }, [&] { GiveBackKeys(keys); });
  // The index stays pending. When it is built later, its keys are read again under the new record
  // numbers.
  return TemporaryRecordManager()->RenumberRecords(order);
}

void TADLTemporaryTableData::BuildIndex(int32_t sessionID, int32_t indexID) {
  TADLTemporaryRecordManager& records = RequireRecordManager(10134);
  TADLIndexDef* def = IndexManager()->EditIndexDefs().GetDefByObjectId(indexID);
  if (def == nullptr) {
    // The index is gone, but its number must still leave the list: BuildPendingIndexes takes the
    // front entry until the list is empty and would otherwise never end.
    std::erase(FPendingIndexIDs, indexID);
    return;
  }
  // The index pages change as one batch: applied after the build,
  // cancelled when it fails, when the index goes back to its empty root
  // and stays pending.
  ApplyPendingIndexChanges();
  // Kept so that a failed build can put the definition back to the empty root.
  const int32_t rootPageNo = def->RootPageNo();
  // The key array goes back to the pool for the next build however this
  // one ends.
  std::vector<uint8_t> keys;
  try {
    auto* index = dynamic_cast<TADLBTreeIndex*>(&IndexManager()->OpenIndex(indexID));
    if (index == nullptr) throw EADLException(20044, msg::SPointerIsNil);
    keys = RecordKeys(index->KeyRef());
    // Record IDs run parallel to the keys: entry n belongs to the key at n times the key size.
    std::vector<TADLRecordID> recordIDs(static_cast<std::size_t>(records.GetRecordCount()));
    for (std::size_t at = 0; at < recordIDs.size(); ++at)
      recordIDs[at] = TADLTemporaryRecordManager::RecordIDOf(static_cast<int64_t>(at));
    index->BuildFromKeys(sessionID, keys, recordIDs);
    // The build may move the root, so the definition takes the new page number before the changes
    // are applied.
    def->SetRootPageNo(index->RootPageNo());
    ApplyChanges(CurrentTableState(), dbstNone, 0);
  } catch (...) {
    GiveBackKeys(keys);
    CancelChanges();
    def->SetRootPageNo(rootPageNo);
    // Closing the index drops the state the failed build left in it; the next attempt opens it
    // again with the restored root.
    IndexManager()->CloseIndex(indexID);
    throw;
  }
  GiveBackKeys(keys);
  // Removed only after success. A build that raises never gets here, so the index stays in the
  // list and a later read tries again.
  std::erase(FPendingIndexIDs, indexID);
}

// ---- Operations that need the indexes (and every row still to come) ----------

TADLGetRecordResult TADLTemporaryTableData::GetRecordBuffer(TADLCursor& cursor, TADLGetRecordMode getRecordMode) {
  // A read never raises: a build that fails answers as a failed read.
  try {
    // Rows come before indexes, so that the build covers the rows just pulled; a row arriving
    // after it would need index work of its own.
    PullRowsForRead(cursor, getRecordMode);
    BuildIndexesForRead(cursor);
  } catch (const rtl::Exception& e) {
    cursor.SetErrorMessage(e.Message());
    // The exception itself is kept beside its message, so the cursor holds more than the text of
    // the failure.
    cursor.SetReadFailure(std::current_exception());
    return grrError;
  } catch (const std::bad_alloc&) {
    cursor.SetErrorMessage(u"Out of memory");
    return grrError;
  }
  // This call stands outside the try block, so only failures in pulling rows and building indexes
  // become grrError here.
  return TADLTableData::GetRecordBuffer(cursor, getRecordMode);
}

int64_t TADLTemporaryTableData::GetRecordCount(TADLCursor& cursor, bool internalCall) {
  CompletePendingRows();
  // A plain count needs all the rows but no index; only a restricted view has the indexes built.
  if (cursor.IsViewRestricted()) BuildPendingIndexes(CursorSessionID(cursor));
  return TADLTableData::GetRecordCount(cursor, internalCall);
}

void TADLTemporaryTableData::SetRecNo(TADLCursor& cursor, int64_t recNo) {
  CompletePendingRows();
  BuildIndexesForRead(cursor);
  TADLTableData::SetRecNo(cursor, recNo);
}

int64_t TADLTemporaryTableData::GetRecNo(TADLCursor& cursor) {
  // Unlike SetRecNo, this pulls no further rows and only builds what the cursor's order or
  // restriction needs.
  BuildIndexesForRead(cursor);
  return TADLTableData::GetRecNo(cursor);
}

bool TADLTemporaryTableData::FindRecord(TADLCursor& cursor, TADLExpression* searchExpression,
                                        const TADLScanSearchCondition* keyCondition, bool restart, bool goForward,
                                        TADLRecordID* resultRecordID, TADLRecordBitmap* recordBitmap,
                                        bool internalCall, bool stopAtFirstFoundRecord) {
  CompletePendingRows();
  // All pending indexes are built here, not just the applied one, and only after the last row is
  // in. Locate does the same.
  BuildPendingIndexes(CursorSessionID(cursor));
  return TADLTableData::FindRecord(cursor, searchExpression, keyCondition, restart, goForward, resultRecordID,
                                   recordBitmap, internalCall, stopAtFirstFoundRecord);
}

bool TADLTemporaryTableData::Locate(TADLCursor& cursor, TADLExpression* searchExpression) {
  CompletePendingRows();
  BuildPendingIndexes(CursorSessionID(cursor));
  return TADLTableData::Locate(cursor, searchExpression);
}

bool TADLTemporaryTableData::FindKey(TADLCursor& cursor, TADLSearchCondition searchCondition) {
  CompletePendingRows();
  // A key search works on the cursor's own index, so other pending indexes can wait unless the
  // view is restricted.
  BuildIndexesForRead(cursor);
  return TADLTableData::FindKey(cursor, searchCondition);
}

// ---- Saving narrowed items widened ------------------------------------------

TADLTemporaryTableData::TWidenedBLOBFile TADLTemporaryTableData::PlanWidenedBLOBFile() const {
  // The file holds nothing but items, each appended behind the last.
  TADLTemporaryStream& blobFile = RequireBLOBFile(10140);
  TWidenedBLOBFile plan;
  TBLOBItem item;
  // Each step goes to the end of the current item. Sizes below zero raise in ReadBLOBItemHead, so
  // the position grows by at least the head size and the loop ends.
  for (int64_t position = 0; position < blobFile.Size(); position = item.Position + item.CompressedSize) {
    ReadBLOBItemHead(position, item);
    // Positions are added in rising order, which the binary search in RepointBLOBFields relies on.
    plan.From.push_back(position);
    // The new position is the size planned so far. If a narrowed item of 3 stored bytes comes
    // first, the second item moves from 23 to 26, because the first now takes 20 + 6 bytes.
    plan.To.push_back(plan.Size);
    plan.Size += FastPathBLOBItemHeadSize + (item.Narrowed ? item.UncompressedSize : item.CompressedSize);
  }
  return plan;
}

void TADLTemporaryTableData::RepointBLOBFields(uint8_t* recordBuffer, const TWidenedBLOBFile& plan) const {
  const TADLFieldDefs& defs = FieldManager()->FieldDefs();
  const TADLRecordView record = TableRecordView(recordBuffer);
  for (int32_t fieldNo = 0; fieldNo < defs.Count(); ++fieldNo) {
    const TADLFieldDef& def = *defs.GetDef(fieldNo);
    if (!IsBLOBFieldType(def.BaseFieldType()) || record.IsFieldNull(fieldNo)) continue;
    const std::span<uint8_t> place = record.FieldBytes(def);
    const int64_t position = rtl::ReadLE<int64_t>(place, 0);
    const auto found = std::lower_bound(plan.From.begin(), plan.From.end(), position);
    // A field must point exactly at the start of an item; a position between two items is an error
    // and is not rounded to the next.
    if (found == plan.From.end() || *found != position) throw EADLException(10142, msg::SInvalidDataSize, {position});
    // The buffer is changed in place, so it must pass through here only once: a new position
    // looked up again would be taken for an old one.
    rtl::WriteLE<int64_t>(place, 0, plan.To[static_cast<std::size_t>(found - plan.From.begin())]);
  }
}

void TADLTemporaryTableData::WriteWidenedBLOBFile(rtl::TStream& stream, const TWidenedBLOBFile& plan) {
  std::vector<uint8_t> value;
  // Items are written in the order of the plan and with the sizes it counted, so that each one
  // lands at its planned position, measured from where the stream stood at the start.
  for (const int64_t position : plan.From) {
    TBLOBItem item;
    ReadBLOBItemHead(position, item);
    // A narrowed item goes as an uncompressed value of its wide bytes.
    uint8_t head[FastPathBLOBItemHeadSize];
    // The mark gives way to 0, and both sizes below become the wide size, so the item later passes
    // the size check for plain values in GetBLOBItem.
    rtl::WriteLE<int32_t>(head, 0, item.Narrowed ? 0 : item.NumBlocks);
    rtl::WriteLE<int64_t>(head, 4, item.UncompressedSize);
    rtl::WriteLE<int64_t>(head, 12, item.Narrowed ? item.UncompressedSize : item.CompressedSize);
    StreamWriteBuffer(head, FastPathBLOBItemHeadSize, stream, 10145);
    if (item.Narrowed) {
      ReadBLOBItem(item, -1, value);  // a narrowed item needs no field
    } else {
      // Any other item is copied as stored. A compressed value stays compressed and keeps its
      // block count.
      value.resize(static_cast<std::size_t>(item.CompressedSize));
      StreamSetPosition(*FBLOBFile, 10141, item.Position);
      StreamReadBuffer(value.data(), item.CompressedSize, *FBLOBFile, 10142);
    }
    StreamWriteBuffer(value.data(), static_cast<int64_t>(value.size()), stream, 10145);
  }
}

}  // namespace adl
