// TADLTemporaryRecordManager: the records of a temporary table, insert only.
//
// Record n (0-based, in insertion order) lies in memory buffers of
// AllocRecordsBy records each while n < CachedRecordCount, at
// (n mod AllocRecordsBy) × RecordBufferSize of buffer n div AllocRecordsBy;
// every later record lies in the spill file at (n − CachedRecordCount) ×
// RecordBufferSize. A new buffer is taken while no record has spilled and
// the process-wide budget for temporary records (record_memory_budget.h)
// has room for it and the memory manager gives it; once one record has
// spilled, every later one spills too. The spill file (spill_file.h) is
// created on first need and deleted when the records go; a spilled record
// is read with one small read of its own bytes.
//
// A record id holds n as a 48-bit unsigned number: the low 32 bits in
// PageNo, the high 16 in PageItemNo.
//
// Stream form, little-endian: RecordBufferSize (4), RecordCount (8),
// RecordsPerPage (4), PageSize (4), AllocRecordsBy (4), then the
// RecordCount records back to back in number order. Loading checks the
// record size and buffer step against this manager's (the table's), the
// record count against the bytes left, and raises the read codes.
//
// Reads never raise: a record that cannot be read answers false (grrError).
// Not thread-safe: the temporary table serialises its use.
#pragma once

#include <cstdint>
#include <memory>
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

  // Copies record recordNo into buffer; false when it cannot be read.
  bool ReadRecord(uint8_t* buffer, int64_t recordNo);

  static int64_t RecordNoOf(const TADLRecordID& recordID);
  static TADLRecordID RecordIDOf(int64_t recordNo);

  int32_t RecordsPerPage() const { return FRecordsPerPage; }
  int32_t PageSize() const { return FPageSize; }
  int32_t AllocRecordsBy() const { return FAllocRecordsBy; }
  int64_t CachedRecordCount() const { return FCachedRecordCount; }
  int64_t AllocatedRecordCount() const { return FAllocatedRecordCount; }
  int64_t TempPageRecordCount() const { return FTempPageRecordCount; }
  // nullptr until the first record spills.
  TADLSpillFile* TempPageFile() const { return FTempPageFile.get(); }

  // The counts add up (cached + spilled = records, cached within the
  // buffers' room), the buffers' room is theirs, and the spill file holds
  // exactly the spilled records.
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

  private:
    TADLMemoryBlock FBlock;
    int64_t FSize;
  };

  int64_t BufferBytes() const { return int64_t{FAllocRecordsBy} * FRecordBufferSize; }
  // Appends a buffer when the budget and the memory manager give one.
  bool TryAddBuffer();
  uint8_t* RecordInBuffer(int64_t recordNo) const;
  TADLSpillFile& SpillFile();
  // Frees the buffers and the spill file and zeroes the counts; raises
  // nothing.
  void Clear() noexcept;

  int32_t FRecordsPerPage;
  int32_t FPageSize;
  int64_t FCachedRecordCount = 0;
  int64_t FAllocatedRecordCount = 0;
  int64_t FTempPageRecordCount = 0;
  std::unique_ptr<TADLSpillFile> FTempPageFile;
  int32_t FAllocRecordsBy;
  std::vector<TRecordBlock> FBufferList;
};

}  // namespace adl
