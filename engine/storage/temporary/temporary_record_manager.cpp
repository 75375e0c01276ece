#include "engine/storage/temporary/temporary_record_manager.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/stream_form.h"
#include "engine/core/stream/engine_stream.h"
#include "engine/core/system/constants.h"
#include "engine/storage/temporary/record_memory_budget.h"
#include "rtl/base/assert.h"
#include "rtl/base/exceptions.h"

namespace adl {
namespace {

// Write and read codes of the stream's fields.
constexpr int32_t RecordBufferSizeCodes[] = {11215, 11217};
constexpr int32_t RecordCountCodes[] = {11216, 11218};
constexpr int32_t RecordsPerPageCodes[] = {11208, 11219};
constexpr int32_t PageSizeCodes[] = {11209, 11220};
constexpr int32_t AllocRecordsByCodes[] = {11213, 11224};
constexpr int32_t FullBufferCodes[] = {11211, 11222};
constexpr int32_t LastBufferCodes[] = {11210, 11221};
constexpr int Write = 0;
constexpr int Read = 1;

constexpr int64_t MaxRecordNo = (int64_t{1} << 48) - 1;

}  // namespace

// ---- Buffers ----------------------------------------------------------------

TADLTemporaryRecordManager::TRecordBlock::TRecordBlock(TRecordBlock&& other) noexcept
    : FBlock(std::move(other.FBlock)), FSize(std::exchange(other.FSize, 0)) {}

TADLTemporaryRecordManager::TRecordBlock::~TRecordBlock() {
  if (FBlock.Data() == nullptr) return;
  // Records of encrypted databases do not stay behind in freed memory.
  if (EncryptionInUse) std::memset(FBlock.Data(), 0, static_cast<std::size_t>(FSize));
  ReleaseTemporaryRecordMemory(FSize);
}

bool TADLTemporaryRecordManager::TryAddBuffer() {
  const int64_t bytes = BufferBytes();
  if (!ReserveTemporaryRecordMemory(bytes)) return false;
  try {
    FBufferList.emplace_back(TADLMemoryBlock(bytes), bytes);
  } catch (const rtl::Exception&) {
    ReleaseTemporaryRecordMemory(bytes);
    return false;
  } catch (const std::bad_alloc&) {
    ReleaseTemporaryRecordMemory(bytes);
    return false;
  }
  FAllocatedRecordCount += FAllocRecordsBy;
  return true;
}

uint8_t* TADLTemporaryRecordManager::RecordInBuffer(int64_t recordNo) const {
  ADL_ASSERT(recordNo >= 0 && recordNo < FAllocatedRecordCount);
  return FBufferList[static_cast<std::size_t>(recordNo / FAllocRecordsBy)].Data() +
         (recordNo % FAllocRecordsBy) * FRecordBufferSize;
}

TADLSpillFile& TADLTemporaryRecordManager::SpillFile() {
  if (!FTempPageFile) FTempPageFile = std::make_unique<TADLSpillFile>();
  return *FTempPageFile;
}

// ---- Life -------------------------------------------------------------------

TADLTemporaryRecordManager::TADLTemporaryRecordManager(int32_t recordBufferSize, int32_t recordsPerPage,
                                                       int32_t allocRecordsBy)
    : FRecordsPerPage(recordsPerPage == 0 ? 1 : recordsPerPage), FAllocRecordsBy(allocRecordsBy) {
  if (recordBufferSize <= 0) throw EADLException(10124, msg::SInvalidRecordSize, {recordBufferSize});
  if (allocRecordsBy <= 0) throw EADLException(10124, msg::SInvalidAllocBy, {allocRecordsBy});
  SetRecordBufferSize(recordBufferSize);
  FPageSize = static_cast<int32_t>(std::min<int64_t>(int64_t{FRecordsPerPage} * recordBufferSize, INT32_MAX));
}

TADLTemporaryRecordManager::~TADLTemporaryRecordManager() { Clear(); }

void TADLTemporaryRecordManager::Clear() noexcept {
  FBufferList.clear();
  FTempPageFile.reset();
  FRecordCount = 0;
  FCachedRecordCount = 0;
  FAllocatedRecordCount = 0;
  FTempPageRecordCount = 0;
}

void TADLTemporaryRecordManager::Empty(int32_t /*sessionID*/) { Clear(); }

// ---- Records ----------------------------------------------------------------

int64_t TADLTemporaryRecordManager::RecordNoOf(const TADLRecordID& recordID) {
  return static_cast<int64_t>(static_cast<uint32_t>(recordID.PageNo)) | (int64_t{recordID.PageItemNo} << 32);
}

TADLRecordID TADLTemporaryRecordManager::RecordIDOf(int64_t recordNo) {
  return {static_cast<int32_t>(static_cast<uint32_t>(recordNo)), static_cast<uint16_t>(recordNo >> 32)};
}

bool TADLTemporaryRecordManager::AddRecord(uint8_t* recordBuffer, TADLRecordID& recordID, int32_t /*sessionID*/) {
  if (FRecordCount >= MaxRecordNo) return false;
  try {
    if (FTempPageRecordCount == 0 && (FCachedRecordCount < FAllocatedRecordCount || TryAddBuffer())) {
      std::memcpy(RecordInBuffer(FCachedRecordCount), recordBuffer, static_cast<std::size_t>(FRecordBufferSize));
      ++FCachedRecordCount;
    } else {
      SpillFile().Append(recordBuffer, FRecordBufferSize);
      ++FTempPageRecordCount;
    }
  } catch (const rtl::Exception&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  recordID = RecordIDOf(FRecordCount);
  ++FRecordCount;
  return true;
}

bool TADLTemporaryRecordManager::ReadRecord(uint8_t* buffer, int64_t recordNo) {
  if (recordNo < 0 || recordNo >= FRecordCount) return false;
  if (recordNo < FCachedRecordCount) {
    std::memcpy(buffer, RecordInBuffer(recordNo), static_cast<std::size_t>(FRecordBufferSize));
    return true;
  }
  if (!FTempPageFile) return false;
  try {
    FTempPageFile->ReadAt((recordNo - FCachedRecordCount) * FRecordBufferSize, buffer, FRecordBufferSize);
    return true;
  } catch (const rtl::Exception&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool TADLTemporaryRecordManager::IsRecordExists(TADLRecordID& recordID, int32_t /*sessionID*/) {
  return RecordNoOf(recordID) < FRecordCount;
}

int64_t TADLTemporaryRecordManager::GetApproximateRecNo(const TADLRecordID& recordID, int32_t /*sessionID*/) {
  const int64_t recordNo = RecordNoOf(recordID);
  return recordNo < FRecordCount ? recordNo + 1 : -1;
}

void TADLTemporaryRecordManager::GetRecordBuffer(TADLNavigationInfo& info) {
  if (FRecordCount == 0) {
    info.GetRecordResult = grrEOF;
    return;
  }
  const TADLGetRecordMode mode = info.GetRecordMode;
  int64_t recordNo = RecordNoOf(info.RecordID);
  TADLGetRecordResult result = grrOK;
  if (info.FirstPosition) {
    result = mode == grmNext ? grrOK : (mode == grmPrior ? grrBOF : grrError);
    recordNo = 0;
    if (result == grrOK) info.FirstPosition = false;
  } else if (info.LastPosition) {
    result = mode == grmPrior ? grrOK : (mode == grmNext ? grrEOF : grrError);
    recordNo = FRecordCount - 1;
    if (result == grrOK) info.LastPosition = false;
  } else if (mode == grmCurrent) {
    if (recordNo >= FRecordCount) result = grrError;
  } else if (mode == grmNext) {
    if (recordNo >= FRecordCount - 1)
      result = grrEOF;
    else
      ++recordNo;
  } else if (recordNo <= 0) {
    result = grrBOF;
  } else {
    --recordNo;
  }
  if (result == grrOK && !ReadRecord(info.RecordBuffer, recordNo)) result = grrError;
  info.RecordID = RecordIDOf(recordNo);
  info.GetRecordResult = result;
}

// ---- Stream form ------------------------------------------------------------

void TADLTemporaryRecordManager::SaveToStream(TADLStream& stream) {
  SaveScalarToStream(FRecordBufferSize, stream, RecordBufferSizeCodes[Write]);
  SaveScalarToStream(FRecordCount, stream, RecordCountCodes[Write]);
  SaveScalarToStream(FRecordsPerPage, stream, RecordsPerPageCodes[Write]);
  SaveScalarToStream(FPageSize, stream, PageSizeCodes[Write]);
  SaveScalarToStream(FAllocRecordsBy, stream, AllocRecordsByCodes[Write]);
  for (int64_t first = 0; first < FCachedRecordCount; first += FAllocRecordsBy) {
    const int64_t remaining = FRecordCount - first;
    const int64_t count = std::min<int64_t>(remaining, FAllocRecordsBy);
    const int32_t code = remaining > FAllocRecordsBy ? FullBufferCodes[Write] : LastBufferCodes[Write];
    StreamWriteBuffer(RecordInBuffer(first), count * FRecordBufferSize, stream, code);
  }
  if (FTempPageRecordCount > 0) FTempPageFile->CopyTo(stream);
}

void TADLTemporaryRecordManager::LoadFromStream(TADLStream& stream) {
  int32_t recordBufferSize = 0;
  int64_t recordCount = 0;
  int32_t recordsPerPage = 0;
  int32_t pageSize = 0;
  int32_t allocRecordsBy = 0;
  LoadScalarFromStream(recordBufferSize, stream, RecordBufferSizeCodes[Read]);
  // Records of another layout would be read as this table's.
  if (recordBufferSize != FRecordBufferSize)
    throw EADLException(RecordBufferSizeCodes[Read], msg::SInvalidRecordSize, {recordBufferSize});
  LoadScalarFromStream(recordCount, stream, RecordCountCodes[Read]);
  LoadScalarFromStream(recordsPerPage, stream, RecordsPerPageCodes[Read]);
  LoadScalarFromStream(pageSize, stream, PageSizeCodes[Read]);
  LoadScalarFromStream(allocRecordsBy, stream, AllocRecordsByCodes[Read]);
  // A step of 0 would never place a record; another step than the table's
  // would size buffers from the stream.
  if (allocRecordsBy != FAllocRecordsBy)
    throw EADLException(AllocRecordsByCodes[Read], msg::SInvalidAllocBy, {allocRecordsBy});
  // The records must be in the stream before anything is made for them.
  const int64_t bytesLeft = stream.Size() - stream.Position();
  const bool fits = recordCount >= 0 && recordCount <= bytesLeft / FRecordBufferSize;
  StreamRequireBytes(stream, fits ? recordCount * FRecordBufferSize : INT64_MAX, RecordCountCodes[Read]);

  Clear();
  FRecordsPerPage = recordsPerPage;
  FPageSize = pageSize;
  while (FRecordCount < recordCount) {
    const int64_t remaining = recordCount - FRecordCount;
    if (!TryAddBuffer()) {
      SpillFile().AppendFrom(stream, remaining * FRecordBufferSize);
      FTempPageRecordCount = remaining;
      FRecordCount = recordCount;
      return;
    }
    const int64_t count = std::min<int64_t>(remaining, FAllocRecordsBy);
    const int32_t code = remaining > FAllocRecordsBy ? FullBufferCodes[Read] : LastBufferCodes[Read];
    StreamReadBuffer(RecordInBuffer(FRecordCount), count * FRecordBufferSize, stream, code);
    FRecordCount += count;
    FCachedRecordCount = FRecordCount;
  }
}

// ---- Invariants -------------------------------------------------------------

void TADLTemporaryRecordManager::CheckInvariants() const {
  ADL_ASSERT(FRecordBufferSize > 0 && FAllocRecordsBy > 0);
  ADL_ASSERT(FCachedRecordCount + FTempPageRecordCount == FRecordCount);
  ADL_ASSERT(FCachedRecordCount >= 0 && FCachedRecordCount <= FAllocatedRecordCount);
  ADL_ASSERT(FAllocatedRecordCount == static_cast<int64_t>(FBufferList.size()) * FAllocRecordsBy);
  // Records spill only once the buffers are full.
  ADL_ASSERT(FTempPageRecordCount == 0 || FCachedRecordCount == FAllocatedRecordCount);
  ADL_ASSERT(FTempPageRecordCount == 0 ||
             (FTempPageFile && FTempPageFile->Size() == FTempPageRecordCount * FRecordBufferSize));
}

}  // namespace adl
