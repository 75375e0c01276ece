// TADLTemporaryRecordManager: the records of a temporary table, insert only.
//
// Records (numbered from 0 in insertion order, unless renumbered while all
// are in memory) go into memory buffers of AllocRecordsBy ×
// RecordBufferSize bytes while no record has spilled and the process-wide
// budget for temporary records (record_memory_budget.h)
// has room for a new buffer and the memory manager gives it. The first
// buffers are small, each as large as those before it together, until they
// hold a full buffer's worth, so that the many small results take memory
// for what they hold without copying a record twice (the budget is asked
// for each); later buffers are full from the start. Once one
// record has spilled, every later one spills too. In a buffer a record is
// kept packed, its runs of zero bytes left out (the unused ends of
// fixed-width text fields are most of a wide result row), or as it is when
// packing would not make it shorter; a record that no longer fits the last
// buffer starts the next. Record n − CachedRecordCount of the spilled ones
// lies in the spill file (spill_file.h) at that number × RecordBufferSize;
// the file is created on first need and deleted when the records go, and a
// spilled record is read with one small read of its own bytes.
//
// The packed form is record_packing.h's.
//
// A record id holds n as a 48-bit unsigned number: the low 32 bits in
// PageNo, the high 16 in PageItemNo.
//
// Stream form, little-endian: RecordBufferSize (4), RecordCount (8),
// RecordsPerPage (4), PageSize (4), AllocRecordsBy (4), then the
// RecordCount records unpacked, back to back in number order. Loading
// checks the record size and buffer step against this manager's (the
// table's), the record count against the bytes left, and raises the read
// codes.
//
// Reads never raise: a record that cannot be read answers false (grrError).
// Not thread-safe: the temporary table serialises its use.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/core/system/memory_manager.h"
#include "engine/storage/temporary/spill_file.h"
#include "engine/table/manager/record_manager.h"

namespace adl {

class TADLTemporaryRecordManager : public TADLBaseRecordManager {
public:
  // 10124 "Invalid record size" for a record size or buffer step below 1;
  // recordsPerPage 0 is taken as 1.
  TADLTemporaryRecordManager(int32_t recordBufferSize, int32_t recordsPerPage, int32_t allocRecordsBy);
  // Gives every buffer back and deletes the spill file, raising nothing.
  ~TADLTemporaryRecordManager() override;

  void Empty(int32_t sessionID) override;
  // The record into the last buffer, a new buffer or the spill file; false
  // (nothing stored) on any failure.
  bool AddRecord(uint8_t* recordBuffer, TADLRecordID& recordID, int32_t sessionID) override;
  bool IsRecordExists(TADLRecordID& recordID, int32_t sessionID) override;
  void GetRecordBuffer(TADLNavigationInfo& navigationInfo) override;
  // n + 1, or -1 for a number past the records.
  int64_t GetApproximateRecNo(const TADLRecordID& recordID, int32_t sessionID) override;
  void LoadFromStream(TADLStream& stream) override;
  void SaveToStream(TADLStream& stream) override;
  // The same with every record changed by edit on its way out (the
  // records themselves stay as they are).
  void SaveToStream(TADLStream& stream, const std::function<void(uint8_t*)>& edit);

  // Copies record recordNo into buffer; false when it cannot be read.
  bool ReadRecord(uint8_t* buffer, int64_t recordNo);

  // Renumbers the records: the one numbered order[n] becomes number n.
  // Only while every record is in memory, else false and nothing changes;
  // order holds each number once.
  bool RenumberRecords(std::span<const uint32_t> order);

  static int64_t RecordNoOf(const TADLRecordID& recordID);
  static TADLRecordID RecordIDOf(int64_t recordNo);

  int32_t RecordsPerPage() const { return FRecordsPerPage; }
  int32_t PageSize() const { return FPageSize; }
  int32_t AllocRecordsBy() const { return FAllocRecordsBy; }
  int64_t CachedRecordCount() const { return FCachedRecordCount; }
  // The room of the buffers in unpacked records.
  int64_t AllocatedRecordCount() const;
  int64_t TempPageRecordCount() const { return FTempPageRecordCount; }
  // nullptr until the first record spills.
  TADLSpillFile* TempPageFile() const { return FTempPageFile.get(); }

  // The counts add up (cached + spilled = records), every cached record
  // lies within its buffer, spilling began only once buffers ran out, and
  // the spill file holds exactly the spilled records.
  void CheckInvariants() const;

private:
  // One memory buffer and the bytes it holds of the budget.
  class TRecordBlock {
  public:
    TRecordBlock(TADLMemoryBlock block, int64_t size) : FBlock(std::move(block)), FSize(size) {}
    TRecordBlock(TRecordBlock&& other) noexcept;
    TRecordBlock& operator=(TRecordBlock&&) = delete;
    ~TRecordBlock();
    uint8_t* Data() const { return FBlock.Data(); }
    int64_t Size() const { return FSize; }

  private:
    TADLMemoryBlock FBlock;
    int64_t FSize;
  };

  // Where a cached record lies: Length == RecordBufferSize for one kept
  // as it is, less for a packed one.
  struct TRecordPlace {
    int64_t Offset;
    int32_t Buffer;
    int32_t Length;
  };

  // The size of a full buffer: AllocRecordsBy records.
  int64_t BufferBytes() const { return int64_t{FAllocRecordsBy} * FRecordBufferSize; }
  // The bytes of every buffer together.
  int64_t AllocatedBytes() const;
  // The first buffer holds FirstBufferRecords records, and each next one as
  // much as those before it until they hold a full buffer's worth; full
  // buffers follow. A small result takes memory for what it holds, and no
  // record is ever copied to a larger buffer.
  static constexpr int64_t FirstBufferRecords = 8;
  // Room for length more bytes in the last buffer, a buffer appended when
  // it lacks it; false when the budget or the memory manager refuse.
  bool MakeRoom(int64_t length);
  // The size of the next buffer to append, for a record of length bytes.
  int64_t NextBufferBytes(int64_t length) const;
  // Appends a buffer of bytes when the budget and the memory manager give
  // one.
  bool TryAddBuffer(int64_t bytes);
  // Puts the record into the buffers, packed when that is shorter; false,
  // storing nothing, when it needs a buffer that cannot be had.
  bool CacheRecord(const uint8_t* recordBuffer);
  void CopyCachedRecord(int64_t recordNo, uint8_t* buffer) const;
  TADLSpillFile& SpillFile();
  // Frees the buffers and the spill file and zeroes the counts; raises
  // nothing.
  void Clear() noexcept;

  int32_t FRecordsPerPage;
  int32_t FPageSize;
  int64_t FCachedRecordCount = 0;
  // Bytes used of the last buffer.
  int64_t FLastBufferUsed = 0;
  int64_t FTempPageRecordCount = 0;
  std::unique_ptr<TADLSpillFile> FTempPageFile;
  int32_t FAllocRecordsBy;
  std::vector<TRecordBlock> FBufferList;
  std::vector<TRecordPlace> FPlaces;  // of the cached records, by number
  std::vector<uint8_t> FPacked;       // a record packed aside
};

}  // namespace adl
