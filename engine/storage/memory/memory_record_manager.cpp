/*
 * Stores the fixed-size records of an in-memory table in one contiguous block, where a record's
 * slot number is its id (PageNo, with PageItemNo 0). A bitmap marks the slots that hold no record,
 * and FFirstRecordID and FLastRecordID bound the live ones. Adding goes after the last live slot,
 * deleting sets a bit without moving other records, and navigation and record numbers come from
 * the bitmap, with a short cut for numbers while FNoRecordsDeleted is set. A load runs in a fixed
 * order: LoadFromStream, CheckLoadedLayout, then AddLoadedRecord for each stored record. Nothing
 * here takes a lock.
 */
#include "engine/storage/memory/memory_record_manager.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/stream_form.h"
#include "engine/core/record/record_buffer.h"
#include "engine/core/stream/engine_stream.h"
#include "engine/core/system/memory_manager.h"
#include "engine/table/data/table_data.h"
#include "engine/table/manager/field_manager.h"
#include "rtl/base/assert.h"
#include "rtl/base/exceptions.h"

namespace adl {
namespace {

// For each byte value of the delete bitmap, its clear bits: the live slots
// among its eight.
constexpr std::array<uint8_t, 256> BitsTable = [] {
  std::array<uint8_t, 256> table{};
  for (int value = 0; value < 256; ++value)
    table[static_cast<std::size_t>(value)] = static_cast<uint8_t>(8 - std::popcount(static_cast<unsigned>(value)));
  return table;
}();

void FreeBuffer(uint8_t*& buffer) {
  // The field is cleared before the block is freed, so that an exception from the memory manager
  // cannot leave it pointing at freed memory.
  void* block = buffer;
  buffer = nullptr;
  if (block != nullptr) EngineMemoryManager->FreeAndNilMem(block);
}

// Grows (or first allocates) an engine-memory block to size bytes, old
// content kept, the tail not cleared.
void GrowBuffer(uint8_t*& buffer, int64_t size) {
  // Reallocating may move the block, so pointers taken from SlotBuffer before a growth must not be
  // used after it.
  void* block = buffer;
  if (block == nullptr)
    block = EngineMemoryManager->GetMem(size);
  else
    EngineMemoryManager->ReallocMem(block, size, false);
  buffer = static_cast<uint8_t*>(block);
}

}  // namespace

TADLMemoryRecordManager::TADLMemoryRecordManager(TADLTableData* aTableData, int32_t recordBufferSize,
                                                 int32_t allocRecordsBy)
    : LTableData(aTableData), FAllocRecordsBy(allocRecordsBy) {
  if (recordBufferSize <= 0) throw EADLException(10011, msg::SInvalidRecordSize, {recordBufferSize});
  SetRecordBufferSize(recordBufferSize);
}

TADLMemoryRecordManager::~TADLMemoryRecordManager() {
  try {
    Empty(-1);
  } catch (const rtl::Exception&) {
    // An overrun found while freeing: the buffers are gone all the same.
  }
}

// ---- Slots ------------------------------------------------------------------

bool TADLMemoryRecordManager::IsSlotDeleted(int32_t slot) const {
  // Slot 10 is bit 2 of byte 1, mask 0x04. A set bit means no record: deleted, or never used.
  ADL_ASSERT(slot >= 0 && slot < FAllocatedRecordCount);
  return (FDeleteFlagBuffer[slot / 8] & (1u << (slot % 8))) != 0;
}

void TADLMemoryRecordManager::SetSlotDeleted(int32_t slot, bool deleted) {
  uint8_t& byte = FDeleteFlagBuffer[slot / 8];
  const auto bit = static_cast<uint8_t>(1u << (slot % 8));
  byte = deleted ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
}

uint8_t* TADLMemoryRecordManager::SlotBuffer(int32_t slot) const {
  // Widened to 64 bits before multiplying: slot 3000000 with 1000-byte records lies at offset
  // 3000000000, past the int32_t range.
  return FRecordBuffer + static_cast<int64_t>(slot) * FRecordBufferSize;
}

void TADLMemoryRecordManager::Reallocate(int32_t newCount) {
  GrowRecords(newCount);
  GrowBitmap(newCount);
}

// Capacity is the number of slots with record room. After a load it may stay below
// FAllocatedRecordCount, the number of slots in the bitmap.
void TADLMemoryRecordManager::GrowRecords(int32_t capacity) {
  GrowBuffer(FRecordBuffer, static_cast<int64_t>(capacity) * FRecordBufferSize);
  FCapacity = capacity;
}

void TADLMemoryRecordManager::GrowBitmap(int32_t newCount) {
  // Going from 10 to 20 slots takes the bitmap from 2 to 3 bytes: only byte 2 is filled, as slots
  // 10 to 15 are already marked empty in byte 1.
  const int64_t oldBitmapSize = BitmapSize();
  const int64_t newBitmapSize = (static_cast<int64_t>(newCount) + 7) / 8;
  GrowBuffer(FDeleteFlagBuffer, newBitmapSize);
  // New slots hold no record. The spare bits of the old last byte are set
  // already: every byte starts out all set.
  std::memset(FDeleteFlagBuffer + oldBitmapSize, 0xFF, static_cast<std::size_t>(newBitmapSize - oldBitmapSize));
  FAllocatedRecordCount = newCount;
}

// Gives the nearest live slot strictly after or before slot, or -1 when there is none. The start
// is clamped to the first and last record, so slot may lie outside them.
int32_t TADLMemoryRecordManager::NextLiveSlot(int32_t slot, bool forward) const {
  if (FRecordCount == 0) return -1;
  if (forward) {
    for (int64_t s = std::max<int64_t>(static_cast<int64_t>(slot) + 1, FFirstRecordID); s <= FLastRecordID; ++s) {
      // A byte of 0xFF holds no record and is passed whole: from slot 8, adding 7 gives 15 and the
      // loop's own step gives 16. The backward loop mirrors this from bit 7.
      if (s % 8 == 0 && FDeleteFlagBuffer[s / 8] == 0xFF) {
        s += 7;
        continue;
      }
      if (!IsSlotDeleted(static_cast<int32_t>(s))) return static_cast<int32_t>(s);
    }
  } else {
    for (int64_t s = std::min<int64_t>(static_cast<int64_t>(slot) - 1, FLastRecordID); s >= FFirstRecordID; --s) {
      if (s % 8 == 7 && FDeleteFlagBuffer[s / 8] == 0xFF) {
        s -= 7;
        continue;
      }
      if (!IsSlotDeleted(static_cast<int32_t>(s))) return static_cast<int32_t>(s);
    }
  }
  return -1;
}

// Spare bits count as deleted, so they add nothing: ten live slots are the bytes 0x00 and 0xFC,
// which give 8 + 2.
int64_t TADLMemoryRecordManager::CountLiveSlots() const {
  int64_t live = 0;
  for (int64_t byte = 0; byte < BitmapSize(); ++byte) live += BitsTable[FDeleteFlagBuffer[byte]];
  return live;
}

// ---- Record operations ------------------------------------------------------

void TADLMemoryRecordManager::Empty(int32_t /*sessionID*/) {
  // The counters go to zero before the buffers are freed, so an exception while freeing leaves no
  // count that promises slots. FNoRecordsDeleted keeps its value.
  FAllocatedRecordCount = 0;
  FCapacity = 0;
  FRecordCount = 0;
  FFirstRecordID = 0;
  FLastRecordID = 0;
  FreeBuffer(FDeleteFlagBuffer);
  FreeBuffer(FRecordBuffer);
}

bool TADLMemoryRecordManager::AddRecord(uint8_t* recordBuffer, TADLRecordID& recordID, int32_t /*sessionID*/) {
  // New records go behind the last live one, never into a gap before it. With live slots 0, 3 and
  // 5 the next is 6; after 5 is deleted it is 4.
  const int64_t slot = FRecordCount == 0 ? 0 : static_cast<int64_t>(FLastRecordID) + 1;
  if (slot > std::numeric_limits<int32_t>::max()) return false;
  try {
    if (slot >= FAllocatedRecordCount) {
      int64_t newCount = slot + 1;
      if (FAllocRecordsBy > 0 && FAllocatedRecordCount == 0) {
        newCount = std::max<int64_t>(FAllocRecordsBy, newCount);
      } else if (FAllocRecordsBy > 0) {
        // Growth is reckoned in bytes: the step CalcReallocDelta proposes, but at least the bytes
        // up to the new slot, so the division yields enough slots. With 100-byte records and 10
        // slots, a step of 250 bytes adds 2 slots.
        const int64_t delta = std::max(CalcReallocDelta((slot + 1) * FRecordBufferSize),
                                       (slot - FAllocatedRecordCount + 1) * FRecordBufferSize);
        newCount = FAllocatedRecordCount + delta / FRecordBufferSize;
      }
      Reallocate(static_cast<int32_t>(std::min<int64_t>(newCount, std::numeric_limits<int32_t>::max())));
    } else if (slot >= FCapacity) {
      // A loaded table has record room up to its last slot only.
      GrowRecords(FAllocatedRecordCount);
    }
  } catch (const rtl::Exception&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  const auto newSlot = static_cast<int32_t>(slot);
  std::memcpy(SlotBuffer(newSlot), recordBuffer, static_cast<std::size_t>(FRecordBufferSize));
  SetSlotDeleted(newSlot, false);
  if (FRecordCount == 0) FFirstRecordID = FLastRecordID = newSlot;
  ++FRecordCount;
  FFirstRecordID = std::min(FFirstRecordID, newSlot);
  FLastRecordID = std::max(FLastRecordID, newSlot);
  recordID = {newSlot, 0};
  return true;
}

void TADLMemoryRecordManager::SaveImage(TImage& image) const {
  // Records are copied up to the last live slot, with the gaps between them, so that every slot
  // keeps its number. Slots behind it need only their bits.
  const int64_t slots = FRecordCount == 0 ? 0 : static_cast<int64_t>(FLastRecordID) + 1;
  image.Records.assign(FRecordBuffer, FRecordBuffer + slots * FRecordBufferSize);
  image.Bitmap.assign(FDeleteFlagBuffer, FDeleteFlagBuffer + BitmapSize());
  image.AllocatedRecordCount = FAllocatedRecordCount;
  image.FirstRecordID = FFirstRecordID;
  image.LastRecordID = FLastRecordID;
  image.RecordCount = FRecordCount;
  image.NoRecordsDeleted = FNoRecordsDeleted;
}

void TADLMemoryRecordManager::RestoreImage(const TImage& image) {
  Empty(-1);
  if (image.AllocatedRecordCount > 0) {
    Reallocate(image.AllocatedRecordCount);
    std::memcpy(FDeleteFlagBuffer, image.Bitmap.data(), image.Bitmap.size());
    if (!image.Records.empty()) std::memcpy(FRecordBuffer, image.Records.data(), image.Records.size());
  }
  FFirstRecordID = image.FirstRecordID;
  FLastRecordID = image.LastRecordID;
  FRecordCount = image.RecordCount;
  FNoRecordsDeleted = image.NoRecordsDeleted;
}

bool TADLMemoryRecordManager::UpdateRecord(uint8_t* recordBuffer, const TADLRecordID& recordID,
                                           int32_t /*sessionID*/) {
  const int32_t slot = recordID.PageNo;
  // A deleted slot still holds the handles of blocks released with it.
  if (FRecordCount == 0 || slot < FFirstRecordID || slot > FLastRecordID || IsSlotDeleted(slot)) return false;
  try {
    // The old record must still be in the slot here: its BLOB handles are needed to clear the
    // replaced values, and the copy below overwrites them.
    RewriteBLOBValues(recordBuffer, SlotBuffer(slot));
  } catch (const rtl::Exception&) {
    return false;
  }
  std::memcpy(SlotBuffer(slot), recordBuffer, static_cast<std::size_t>(FRecordBufferSize));
  return true;
}

void TADLMemoryRecordManager::RewriteBLOBValues(uint8_t* sourceRecordBuffer, uint8_t* destRecordBuffer) {
  if (!LTableData->BLOBFieldsPresent()) return;
  const TADLFieldDefs& defs = LTableData->FieldManager()->FieldDefs();
  const TADLConstRecordView source({sourceRecordBuffer, static_cast<std::size_t>(FRecordBufferSize)}, defs);
  const TADLConstRecordView dest({destRecordBuffer, static_cast<std::size_t>(FRecordBufferSize)}, defs);
  for (int32_t i = 0; i < defs.Count(); ++i) {
    const TADLFieldDef& field = *defs.GetDef(i);
    // An old value is cleared only when the new record drops or replaces it. An unmodified one is
    // left alone, since the new record still refers to it.
    if (!IsBLOBFieldType(field.BaseFieldType()) || dest.IsFieldNull(i)) continue;
    if (source.IsFieldNull(i) || LTableData->IsBLOBModified(sourceRecordBuffer, field))
      LTableData->ClearBLOBFieldInRecordBuffer(destRecordBuffer, i);
  }
  // The modified marks belong to the buffer that UpdateRecord copies into the slot next, so they
  // are reset first to keep them out of the stored record.
  for (const TADLFieldDef* field : defs)
    if (IsBLOBFieldType(field->BaseFieldType())) LTableData->SetBLOBModified(false, sourceRecordBuffer, *field);
}

bool TADLMemoryRecordManager::DeleteRecord(const TADLRecordID& recordID, int32_t sessionID) {
  const int32_t slot = recordID.PageNo;
  if (FRecordCount == 0 || slot < FFirstRecordID || slot > FLastRecordID || IsSlotDeleted(slot)) return false;
  // Deleting the last record frees all slots, so the other branch still has a live record and
  // NextLiveSlot finds one.
  if (--FRecordCount == 0) {
    Empty(sessionID);
  } else {
    SetSlotDeleted(slot, true);
    if (slot == FFirstRecordID) FFirstRecordID = NextLiveSlot(slot, true);
    if (slot == FLastRecordID) FLastRecordID = NextLiveSlot(slot, false);
  }
  FNoRecordsDeleted = false;
  return true;
}

bool TADLMemoryRecordManager::IsRecordExists(TADLRecordID& recordID, int32_t /*sessionID*/) {
  const int32_t slot = recordID.PageNo;
  return FRecordCount > 0 && slot >= 0 && slot < FAllocatedRecordCount && !IsSlotDeleted(slot);
}

void TADLMemoryRecordManager::GetRecordBuffer(TADLNavigationInfo& info) {
  if (FRecordCount == 0) {
    info.GetRecordResult = grrEOF;
    return;
  }
  int32_t slot = -1;
  TADLGetRecordResult result = grrError;
  const bool forward = info.GetRecordMode == grmNext;
  // These flags mean standing before the first or behind the last record. Moving inwards gives the
  // record at that end and clears both flags, moving outwards gives grrBOF or grrEOF, and
  // grmCurrent has no record to read.
  if (info.FirstPosition || info.LastPosition) {
    if (info.GetRecordMode == grmCurrent) {
      result = grrError;
    } else if (info.FirstPosition == forward) {
      slot = forward ? FFirstRecordID : FLastRecordID;
      result = grrOK;
      info.FirstPosition = info.LastPosition = false;
    } else {
      result = forward ? grrEOF : grrBOF;
    }
  } else if (info.GetRecordMode == grmCurrent) {
    slot = info.RecordID.PageNo;
    const bool live = slot >= FFirstRecordID && slot <= FLastRecordID && !IsSlotDeleted(slot);
    result = live ? grrOK : grrError;
  } else {
    slot = NextLiveSlot(info.RecordID.PageNo, forward);
    result = slot >= 0 ? grrOK : (forward ? grrEOF : grrBOF);
  }
  info.GetRecordResult = result;
  info.RecordID.PageItemNo = 0;
  // A failed step leaves PageNo alone, so the caller keeps its last slot.
  if (result != grrOK) return;
  info.RecordID.PageNo = slot;
  if (info.RecordBuffer == nullptr) throw EADLException(10019, msg::SErrorRetrievingRecord);
  std::memcpy(info.RecordBuffer, SlotBuffer(slot), static_cast<std::size_t>(FRecordBufferSize));
}

int64_t TADLMemoryRecordManager::GetApproximateRecNo(const TADLRecordID& recordID, int32_t /*sessionID*/) {
  const int32_t slot = recordID.PageNo;
  if (FRecordCount == 0 || slot < FFirstRecordID || slot > FLastRecordID) return -1;
  // A single record has FFirstRecordID equal to FLastRecordID, and the division below would be by
  // zero.
  if (FRecordCount == 1) return 1;
  // Interpolates between the bounds without reading the bitmap, exact at both ends. With bounds 0
  // and 9 and 4 records, slot 6 gives 6 / 9 * 3 = 2, so record 3.
  const double ratio = static_cast<double>(slot - FFirstRecordID) / static_cast<double>(FLastRecordID - FFirstRecordID);
  return static_cast<int64_t>(std::nearbyint(ratio * static_cast<double>(FRecordCount - 1))) + 1;
}

// ---- Record numbers ---------------------------------------------------------

int64_t TADLMemoryRecordManager::GetRecNoByRecordID(int64_t slot) const {
  // Record numbers count from 1. Whole bytes come from BitsTable, the last one bit by bit: with
  // slots 2 and 9 deleted, slot 10 has 7 live slots in byte 0 plus 8 and 10, so it is record 9.
  if (slot < 0 || slot >= FAllocatedRecordCount) return -1;
  if (FNoRecordsDeleted) return slot + 1;
  int64_t recNo = 0;
  for (int64_t byte = 0; byte < slot / 8; ++byte) recNo += BitsTable[FDeleteFlagBuffer[byte]];
  for (int64_t s = slot / 8 * 8; s <= slot; ++s)
    if (!IsSlotDeleted(static_cast<int32_t>(s))) ++recNo;
  return recNo;
}

// The reverse of GetRecNoByRecordID, but k counts from 0. With slot 2 deleted, k = 7 passes byte 0
// with its 7 live slots and stops at slot 8.
int64_t TADLMemoryRecordManager::GetRecordIDByRecNo(int64_t k) const {
  if (k < 0 || k >= FRecordCount) return -1;
  if (FNoRecordsDeleted) return k;
  int64_t live = 0;
  int64_t byte = 0;
  const int64_t bitmapSize = BitmapSize();
  // Whole bytes while their live slots keep the count at or below k.
  while (byte < bitmapSize && live + BitsTable[FDeleteFlagBuffer[byte]] <= k)
    live += BitsTable[FDeleteFlagBuffer[byte++]];
  if (byte * 8 >= FAllocatedRecordCount)
    throw EADLException(10457, msg::SInvalidBitNo, {byte * 8, FAllocatedRecordCount});
  // No end test is needed: this byte has more live slots than are still to be passed.
  for (int64_t s = byte * 8;; ++s) {
    if (!IsSlotDeleted(static_cast<int32_t>(s)) && live++ == k) return s;
  }
}

// ---- Stream form ------------------------------------------------------------

void TADLMemoryRecordManager::SaveToStream(TADLStream& stream) {
  SaveScalarToStream(FAllocatedRecordCount, stream, 10444);
  SaveScalarToStream<uint8_t>(FNoRecordsDeleted ? 255 : 0, stream, 10445);
  SaveScalarToStream(FFirstRecordID, stream, 10446);
  SaveScalarToStream(FLastRecordID, stream, 10447);
  if (FAllocatedRecordCount > 0) StreamWriteBuffer(FDeleteFlagBuffer, BitmapSize(), stream, 10448);
}

void TADLMemoryRecordManager::LoadFromStream(TADLStream& stream) {
  int32_t allocated = 0;
  uint8_t noRecordsDeleted = 0;
  int32_t first = 0;
  int32_t last = 0;
  LoadScalarFromStream(allocated, stream, 10449);
  LoadScalarFromStream(noRecordsDeleted, stream, 10450);
  LoadScalarFromStream(first, stream, 10451);
  LoadScalarFromStream(last, stream, 10452);
  // Checked before Empty, as is the bitmap's length, so a bad head or a short stream leaves the
  // present records untouched.
  const bool slotsValid = allocated > 0 ? (first >= 0 && first <= last && last < allocated)
                                        : (allocated == 0 && first == 0 && last == 0);
  if (!slotsValid) throw EADLException(10453, msg::SInvalidDataSize, {allocated});
  const int64_t bitmapSize = (static_cast<int64_t>(allocated) + 7) / 8;
  StreamRequireBytes(stream, bitmapSize, 10453);
  Empty(-1);
  if (allocated > 0) {
    // Record room comes with CheckLoadedLayout, once the records are known
    // to agree with the bitmap.
    GrowBitmap(allocated);
    StreamReadBuffer(FDeleteFlagBuffer, bitmapSize, stream, 10453);
    // Spare bits of the last byte name no slot.
    if (allocated % 8 != 0)
      FDeleteFlagBuffer[bitmapSize - 1] |= static_cast<uint8_t>(0xFF << (allocated % 8));
  }
  FNoRecordsDeleted = noRecordsDeleted != 0;
  FFirstRecordID = first;
  FLastRecordID = last;
  FLoadingRecordInfo = {};
}

void TADLMemoryRecordManager::CheckLoadedLayout(int64_t recordCount) const {
  // The bits must give exactly recordCount live slots, both bounds must be live, and no live slot
  // may lie outside them. Bounds 2 and 6 with 4 records mean one deleted slot between them.
  const int64_t live = CountLiveSlots();
  bool valid = live == recordCount;
  if (valid && recordCount > 0) {
    valid = !IsSlotDeleted(FFirstRecordID) && !IsSlotDeleted(FLastRecordID) &&
            GetRecNoByRecordID(FLastRecordID) - GetRecNoByRecordID(FFirstRecordID) + 1 == live;
    // Numbers by slot while no record was deleted: slots 0 .. count - 1.
    if (FNoRecordsDeleted) valid = valid && FFirstRecordID == 0 && FLastRecordID == recordCount - 1;
  }
  if (!valid) throw EADLException(10453, msg::SInvalidDataSize, {recordCount});
}

void TADLMemoryRecordManager::StepLoadingCursor() {
  if (++FLoadingRecordInfo.BitNo > 7) {
    FLoadingRecordInfo.BitNo = 0;
    ++FLoadingRecordInfo.ByteNo;
  }
  if (FLoadingRecordInfo.ByteNo >= BitmapSize())
    throw EADLException(10454, msg::SInvalidRecordNo, {FLoadingRecordInfo.ByteNo});
}

// recordPos is -1 for the first record and then carries the last slot used from call to call.
// Stored records come without gaps, so deleted slots are skipped here: with a bitmap byte of 0x05
// the first record goes to slot 1 and the second to slot 3.
void TADLMemoryRecordManager::AddLoadedRecord(uint8_t* recordBuffer, int32_t& recordPos) {
  // Room up to the last live slot: the slots after it hold nothing until
  // records are added, so a stored slot count cannot ask for more.
  if (recordPos == -1 && FLastRecordID >= FCapacity) GrowRecords(FLastRecordID + 1);
  ++FRecordCount;
  if (recordPos == -1) {
    FLoadingRecordInfo = {};
    recordPos = 0;
    if (!FNoRecordsDeleted && BitmapSize() == 0) throw EADLException(10454, msg::SInvalidRecordNo, {0});
  } else {
    ++recordPos;
    if (!FNoRecordsDeleted) StepLoadingCursor();
  }
  if (!FNoRecordsDeleted) {
    while ((FDeleteFlagBuffer[FLoadingRecordInfo.ByteNo] & (1u << FLoadingRecordInfo.BitNo)) != 0) {
      ++recordPos;
      StepLoadingCursor();
    }
  }
  if (recordPos < 0 || recordPos >= FCapacity)
    throw EADLException(10847, msg::SInvalidRecordNo, {FAllocatedRecordCount});
  std::memcpy(SlotBuffer(recordPos), recordBuffer, static_cast<std::size_t>(FRecordBufferSize));
}

// ---- Invariants -------------------------------------------------------------

void TADLMemoryRecordManager::CheckInvariants() const {
  ADL_ASSERT(FAllocatedRecordCount >= 0 && FRecordCount >= 0 && FRecordCount <= FAllocatedRecordCount);
  ADL_ASSERT(FCapacity <= FAllocatedRecordCount && (FRecordCount == 0 || FLastRecordID < FCapacity));
  if (FRecordCount == 0) {
    ADL_ASSERT(FFirstRecordID == 0 && FLastRecordID == 0);
    return;
  }
  ADL_ASSERT(FFirstRecordID >= 0 && FFirstRecordID <= FLastRecordID && FLastRecordID < FAllocatedRecordCount);
  ADL_ASSERT(!IsSlotDeleted(FFirstRecordID) && !IsSlotDeleted(FLastRecordID));
  ADL_ASSERT(CountLiveSlots() == FRecordCount);
  // Fails when a live slot lies outside the bounds: the numbers of the first and last record would
  // then span fewer than FRecordCount.
  ADL_ASSERT(GetRecNoByRecordID(FLastRecordID) - GetRecNoByRecordID(FFirstRecordID) + 1 == FRecordCount);
}

}  // namespace adl
