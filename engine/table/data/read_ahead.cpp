/*
 * Holds a batch of records a cursor read beyond its position and hands them out one by one while
 * the cursor and the table still match what was noted when the batch was taken. Start opens a
 * batch, then NextSlot and Keep alternate to fill it, and Serve empties it from the front. A
 * single record found by a search goes through PrepareCurrent and KeepPrepared instead and is
 * served in mode grmCurrent. Buffers pass from one object to the next through a spare slot of the
 * thread.
 */
#include "engine/table/data/read_ahead.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/core/session/session.h"
#include "engine/core/system/constants.h"
#include "rtl/base/assert.h"
#include "rtl/base/system.h"

namespace adl {
namespace {

// The buffer the last batch to go on this thread left behind.
struct TSpareBuffer {
  std::unique_ptr<uint8_t[]> Data;
  std::size_t Size = 0;
};
thread_local TSpareBuffer Spare;

}  // namespace

TADLReadAhead::~TADLReadAhead() {
  // The spare is replaced just by a larger buffer, so a thread ends up keeping the largest one
  // within MaxBytes.
  if (FRecords == nullptr || FRecordsSize > static_cast<std::size_t>(MaxBytes) || FRecordsSize <= Spare.Size) return;
  if (EncryptionInUse) std::memset(FRecords.get(), 0, FRecordsSize);
  Spare.Data = std::move(FRecords);
  Spare.Size = FRecordsSize;
}

void TADLReadAhead::Reserve(std::size_t bytes) {
  // Growing does not carry the old bytes over, so room is reserved before the first record is
  // written.
  if (bytes <= FRecordsSize) return;
  if (bytes <= Spare.Size) {
    FRecords = std::move(Spare.Data);
    // Zeroing Spare.Size together with the move keeps the spare from promising room it no longer
    // has.
    FRecordsSize = std::exchange(Spare.Size, 0);
    return;
  }
  FRecords = std::make_unique_for_overwrite<uint8_t[]>(bytes);
  FRecordsSize = bytes;
}

void TADLReadAhead::Start(const TADLCursor& cursor, TADLGetRecordMode mode, const void* owner, uint64_t changeCount,
                          int32_t recordSize) {
  ADL_ASSERT(recordSize > 0 && (mode == grmNext || mode == grmPrior));
  FRecordSize = recordSize;
  // With 1000-byte records the limit is 262144 / 1000 = 262, so a long scan takes 16, 32, 64, 128,
  // 256 and then 262 records. A record larger than MaxBytes still gets one slot.
  const int32_t limit = std::clamp(MaxBytes / recordSize, 1, MaxRecords);
  FCapacity = std::min(FReadThrough && FCapacity > 0 ? 2 * FCapacity : MinRecords, limit);
  FReadThrough = false;
  Reserve(static_cast<std::size_t>(FCapacity) * static_cast<std::size_t>(recordSize));
  FRecordIDs.resize(static_cast<std::size_t>(FCapacity));
  FCount = 0;
  FServed = 0;
  TakeFrom(cursor, mode, owner, changeCount);
}

void TADLReadAhead::TakeFrom(const TADLCursor& cursor, TADLGetRecordMode mode, const void* owner,
                             uint64_t changeCount) {
  FPosition = cursor.CurrentRecordID;
  FMode = mode;
  FIndexID = cursor.IndexID();
  FOwner = owner;
  FSession = cursor.Session();
  FChangeCount = changeCount;
  FTakenAt = rtl::GetCoarseTickCount();
}

uint8_t* TADLReadAhead::NextSlot(const uint8_t* cursorRecord) {
  if (FCount >= FCapacity) return nullptr;
  // The slot is not counted until Keep, so a read that fails after this leaves the batch as it
  // was.
  uint8_t* slot = Record(FCount);
  const uint8_t* before = FCount == 0 ? cursorRecord : slot - FRecordSize;
  std::memcpy(slot, before, static_cast<std::size_t>(FRecordSize));
  return slot;
}

void TADLReadAhead::Keep(const TADLRecordID& recordID) {
  ADL_ASSERT(FCount < FCapacity);
  FRecordIDs[static_cast<std::size_t>(FCount++)] = recordID;
}

void TADLReadAhead::KeepCurrent(const TADLCursor& cursor, const void* owner, uint64_t changeCount,
                                int32_t recordSize) {
  ADL_ASSERT(cursor.CurrentRecordBuffer() != nullptr);
  std::memcpy(PrepareCurrent(recordSize), cursor.CurrentRecordBuffer(), static_cast<std::size_t>(recordSize));
  KeepPrepared(cursor, owner, changeCount, false);
}

uint8_t* TADLReadAhead::PrepareCurrent(int32_t recordSize) {
  ADL_ASSERT(recordSize > 0);
  Clear();
  FRecordSize = recordSize;
  Reserve(static_cast<std::size_t>(recordSize));
  return FRecords.get();
}

void TADLReadAhead::KeepPrepared(const TADLCursor& cursor, const void* owner, uint64_t changeCount,
                                 bool viewTested) {
  ADL_ASSERT(FRecordSize > 0 && FRecords != nullptr);
  FRecordIDs.assign(1, cursor.CurrentRecordID);
  FCount = 1;
  FViewTested = viewTested;
  TakeFrom(cursor, grmCurrent, owner, changeCount);
}

bool TADLReadAhead::Serve(TADLCursor& cursor, TADLGetRecordMode mode, const void* owner, uint64_t changeCount) {
  if (FCount == 0) return false;
  // The session pointer is compared before it is followed, and FCount above 0 means that TakeFrom
  // has set it.
  const bool holds = mode == FMode && owner == FOwner && changeCount == FChangeCount &&
                     cursor.Session() == FSession && !FSession->InTransaction() && cursor.IndexID() == FIndexID &&
                     (!cursor.IsViewRestricted() || FViewTested) && cursor.CurrentRecordBuffer() != nullptr &&
                     !cursor.FirstPosition && !cursor.LastPosition &&
                     cursor.CurrentRecordID == FPosition && rtl::GetCoarseTickCount() - FTakenAt <= MaxAge;
  // The batch goes as a whole on the first mismatch. Running out while all else holds is what lets
  // Start double the capacity.
  if (!holds || FServed == FCount) {
    // A record a Locate kept says nothing of how far a scan reads.
    const bool readThrough = holds && mode != grmCurrent;
    Clear();
    FReadThrough = readThrough;
    return false;
  }
  const std::size_t served = static_cast<std::size_t>(FServed++);
  std::memcpy(cursor.CurrentRecordBuffer(), Record(static_cast<int32_t>(served)), static_cast<std::size_t>(FRecordSize));
  // The position moves along with the cursor, so the next call can tell whether the cursor was
  // moved elsewhere in between.
  FPosition = FRecordIDs[served];
  cursor.CurrentRecordID = FPosition;
  return true;
}

void TADLReadAhead::Clear() {
  FReadThrough = false;
  FViewTested = false;
  FCount = 0;
  FServed = 0;
  FOwner = nullptr;
  FSession = nullptr;
}

}  // namespace adl
