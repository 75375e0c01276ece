// TADLReadAhead: the records a cursor has read ahead of its position, in its
// order, under the table lock of one read.
//
// Outside a transaction every read of a shared disk table takes the table
// lock between processes and reloads the table's stored state: system calls
// that cost far more than the read itself. A cursor that moves on in one
// direction therefore has its table read up to a batch of records in one go
// (TADLAdvancedTableData::GetRecordBufferReadingAhead) and its next reads in
// the same direction served from here, without a lock, while all of these
// hold:
//  - the table data's change count is the one the batch was taken at: no
//    record of the table was changed through this process since (by any
//    session, committed or not), no transaction on it ended, its
//    definitions stayed, and no read of this process found another
//    process's commit;
//  - the cursor stands on the record served last, reads in the same
//    direction and index, in the same session, outside a transaction, with
//    no filter or range;
//  - the batch is at most MaxAge milliseconds old.
// Anything else drops the batch and the read goes to the table. So every
// change made through this process is seen by the next read of every
// cursor; another process's commit is seen by the first read of the next
// batch, at most MaxRecords reads or MaxAge ms later; and each batch is one
// consistent view of the table, read under one table lock.
//
// A Locate or a key search keeps the one record it has found and read the
// same way (mode grmCurrent), for the re-read of the current record that
// usually follows (into whichever record buffer the caller reads it): so
// the caller sees the record of the search's lock. A key search on a cursor
// with a filter or range keeps the record it found in the view, read under
// the same lock (ViewTested): the re-read of a view restricted as it was
// then (its cursor drops what it kept when its filter or range changes) is
// served the same way, neither read nor tested again.
//
// A batch holds MinRecords records after a move elsewhere, and twice as many
// as the one before when the cursor read that one to its end, up to
// MaxRecords (and MaxBytes of records): a cursor that steps once and moves
// away reads little it does not need, a long scan takes few locks.
//
// The batch's buffer is not cleared before it is read into, and a batch
// that goes leaves its buffer (up to MaxBytes) to the next one its thread
// starts: a statement's new cursor then reads ahead without allocating and
// first touching a fresh buffer. The buffer of an encrypted database's
// records is wiped before it is left.
//
// Thread-safety: none; each cursor owns one and uses it on its own thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/record/record_id.h"

namespace adl {

class TADLReadAhead {
public:
  static constexpr int32_t MinRecords = 16;
  static constexpr int32_t MaxRecords = 512;
  static constexpr int32_t MaxBytes = 256 * 1024;
  static constexpr uint32_t MaxAge = 50;

  // A new batch after the record the cursor has just read in mode, which
  // holds recordSize bytes of record data; the owner and changeCount
  // identify the table and its state.
  void Start(const TADLCursor& cursor, TADLGetRecordMode mode, const void* owner, uint64_t changeCount,
             int32_t recordSize);
  // A slot for the next record, holding the bytes of the record before it
  // (the cursor's for the first), as when one buffer is read into again and
  // again; nullptr when the batch is full.
  uint8_t* NextSlot(const uint8_t* cursorRecord);
  // Keeps the slot last handed out, read as the record recordID.
  void Keep(const TADLRecordID& recordID);
  // Keeps the record the cursor stands on, just read into its current record
  // buffer, for its next read in mode grmCurrent; replaces any batch.
  void KeepCurrent(const TADLCursor& cursor, const void* owner, uint64_t changeCount, int32_t recordSize);
  // The same in two steps: the room for recordSize bytes the record is read
  // into (any batch dropped), then the record kept as the one the cursor
  // stands on; viewTested: it passed the cursor's filter and range.
  uint8_t* PrepareCurrent(int32_t recordSize);
  void KeepPrepared(const TADLCursor& cursor, const void* owner, uint64_t changeCount, bool viewTested);
  // Serves the cursor's read in mode when the batch holds it (see above):
  // the record's bytes go into the cursor's current record buffer and the
  // cursor stands on it.
  bool Serve(TADLCursor& cursor, TADLGetRecordMode mode, const void* owner, uint64_t changeCount);
  void Clear();

  TADLReadAhead() = default;
  ~TADLReadAhead();
  TADLReadAhead(const TADLReadAhead&) = delete;
  TADLReadAhead& operator=(const TADLReadAhead&) = delete;

  // Records kept and not served yet.
  int32_t Waiting() const { return FCount - FServed; }

private:
  // Where the records were read from and under which view of the table:
  // what Serve compares a later read with.
  void TakeFrom(const TADLCursor& cursor, TADLGetRecordMode mode, const void* owner, uint64_t changeCount);

  // Room for bytes records, kept or taken from the thread's spare buffer.
  void Reserve(std::size_t bytes);
  uint8_t* Record(int32_t index) const { return FRecords.get() + static_cast<std::size_t>(index) * FRecordSize; }

  std::unique_ptr<uint8_t[]> FRecords;
  std::size_t FRecordsSize = 0;
  std::vector<TADLRecordID> FRecordIDs;
  int32_t FRecordSize = 0;
  int32_t FCapacity = 0;
  int32_t FCount = 0;
  int32_t FServed = 0;
  // The batch was read to its end by reads that went on in its direction.
  bool FReadThrough = false;
  // The kept current record passed the cursor's filter and range.
  bool FViewTested = false;
  // Where the cursor stands when the next record is served.
  TADLRecordID FPosition;
  TADLGetRecordMode FMode = grmCurrent;
  int32_t FIndexID = -1;
  const void* FOwner = nullptr;
  TADLBaseSession* FSession = nullptr;
  uint64_t FChangeCount = 0;
  uint32_t FTakenAt = 0;
};

}  // namespace adl
