/*
 * Stores a temporary table's records in two runs: the first FCachedRecordCount in memory buffers,
 * found through FPlaces, and the rest unpacked in a spill file. AddRecord offers a record to
 * CacheRecord, which packs it and gets space through MakeRoom, and turns to the spill file when
 * that fails. ReadRecord picks the run by comparing the number with FCachedRecordCount, so the
 * cached run must stop growing once something has spilled. GetRecordBuffer turns cursor moves into
 * record numbers and reads through ReadRecord. Saving writes both runs as one sequence, and
 * loading fills them again by the same rule.
 */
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
#include "engine/storage/temporary/record_packing.h"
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

// The largest number 48 bits hold. AddRecord refuses once the count reaches it, so the highest
// number given out is one less.
constexpr int64_t MaxRecordNo = (int64_t{1} << 48) - 1;

}  // namespace

// ---- Buffers ----------------------------------------------------------------

TADLTemporaryRecordManager::TRecordBlock::TRecordBlock(TRecordBlock&& other) noexcept
    : FBlock(std::move(other.FBlock)), FSize(std::exchange(other.FSize, 0)) {}

TADLTemporaryRecordManager::TRecordBlock::~TRecordBlock() {
  // A block whose memory was moved away, as when the buffer list grows, has nothing to give back;
  // its new owner returns the bytes to the budget.
  if (FBlock.Data() == nullptr) return;
  // Records of encrypted databases do not stay behind in freed memory.
  if (EncryptionInUse) std::memset(FBlock.Data(), 0, static_cast<std::size_t>(FSize));
  ReleaseTemporaryRecordMemory(FSize);
}

int64_t TADLTemporaryRecordManager::AllocatedBytes() const {
  int64_t bytes = 0;
  for (const TRecordBlock& buffer : FBufferList) bytes += buffer.Size();
  return bytes;
}

int64_t TADLTemporaryRecordManager::AllocatedRecordCount() const { return AllocatedBytes() / FRecordBufferSize; }

bool TADLTemporaryRecordManager::MakeRoom(int64_t length) {
  // FLastBufferUsed describes the last buffer alone, so what is left of it is given up once
  // another is appended.
  if (!FBufferList.empty() && FBufferList.back().Size() - FLastBufferUsed >= length) return true;
  return TryAddBuffer(NextBufferBytes(length));
}

// With records of 100 bytes and FAllocRecordsBy 50, a full buffer is 5000 bytes. The buffers then
// take 800, 800, 1600 and 1800 bytes, which makes 5000 together, and from there on 5000 each. The
// fourth is cut from 3200 to 1800 so that the small ones end at exactly one full buffer's worth.
int64_t TADLTemporaryRecordManager::NextBufferBytes(int64_t length) const {
  if (FBufferList.empty()) return std::min(BufferBytes(), std::max(FirstBufferRecords * FRecordBufferSize, length));
  const int64_t allocated = AllocatedBytes();
  // Below a full buffer's worth the memory doubles; then full buffers follow.
  if (allocated < BufferBytes()) return std::max(length, std::min(allocated, BufferBytes() - allocated));
  return BufferBytes();
}

bool TADLTemporaryRecordManager::TryAddBuffer(int64_t bytes) {
  // The budget is charged before the memory is asked for. Until a TRecordBlock exists to return
  // the bytes in its destructor, both handlers must do so themselves.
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
  FLastBufferUsed = 0;
  return true;
}

bool TADLTemporaryRecordManager::CacheRecord(const uint8_t* recordBuffer) {
  // Where the last buffer has room for the whole record, the record is
  // packed straight into it; else aside first, as its packed form may
  // still fit.
  const bool inPlace = !FBufferList.empty() && FBufferList.back().Size() - FLastBufferUsed >= FRecordBufferSize;
  if (!inPlace && FPacked.empty()) FPacked.resize(static_cast<std::size_t>(FRecordBufferSize));
  uint8_t* packed = inPlace ? FBufferList.back().Data() + FLastBufferUsed : FPacked.data();
  // A result of 0 means that packing did not pay, and the record is kept raw at full length. A
  // 200-byte record packed to 60 takes 60 bytes, an unpackable one 200.
  const int64_t packedLength = PackRecordBytes(recordBuffer, FRecordBufferSize, packed);
  const int64_t length = packedLength > 0 ? packedLength : FRecordBufferSize;
  if (!inPlace && !MakeRoom(length)) return false;
  // Recorded before any count moves: if push_back throws, AddRecord can answer false and the next
  // record simply reuses the same bytes.
  FPlaces.push_back({FLastBufferUsed, static_cast<int32_t>(FBufferList.size() - 1), static_cast<int32_t>(length)});
  uint8_t* to = FBufferList.back().Data() + FLastBufferUsed;
  // A raw record overwrites whatever the packing attempt left there. One packed aside is copied
  // in, and one packed in place already lies where it belongs.
  if (packedLength == 0)
    std::memcpy(to, recordBuffer, static_cast<std::size_t>(length));
  else if (!inPlace)
    std::memcpy(to, packed, static_cast<std::size_t>(length));
  FLastBufferUsed += length;
  ++FCachedRecordCount;
  return true;
}

// The number is not checked here; callers compare it with FCachedRecordCount first.
void TADLTemporaryRecordManager::CopyCachedRecord(int64_t recordNo, uint8_t* buffer) const {
  const TRecordPlace& place = FPlaces[static_cast<std::size_t>(recordNo)];
  const uint8_t* stored = FBufferList[static_cast<std::size_t>(place.Buffer)].Data() + place.Offset;
  // The length alone tells the two forms apart, which is why a packed record must be shorter than
  // a raw one.
  if (place.Length == FRecordBufferSize)
    std::memcpy(buffer, stored, static_cast<std::size_t>(FRecordBufferSize));
  else
    UnpackRecordBytes(stored, buffer, FRecordBufferSize);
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
  // Multiplied in 64 bits and capped: 100000 records of 50000 bytes would give 5000000000, which
  // becomes INT32_MAX. No record is placed by this value; it is reported and streamed.
  FPageSize = static_cast<int32_t>(std::min<int64_t>(int64_t{FRecordsPerPage} * recordBufferSize, INT32_MAX));
}

TADLTemporaryRecordManager::~TADLTemporaryRecordManager() { Clear(); }

// Dropping the buffers also returns their bytes to the budget through TRecordBlock. Record size
// and buffer step stay, so the manager can be filled again.
void TADLTemporaryRecordManager::Clear() noexcept {
  FBufferList.clear();
  FPlaces.clear();
  FTempPageFile.reset();
  FRecordCount = 0;
  FCachedRecordCount = 0;
  FLastBufferUsed = 0;
  FTempPageRecordCount = 0;
}

void TADLTemporaryRecordManager::Empty(int32_t /*sessionID*/) { Clear(); }

// ---- Records ----------------------------------------------------------------

int64_t TADLTemporaryRecordManager::RecordNoOf(const TADLRecordID& recordID) {
  // PageNo is signed, so it passes through uint32_t to keep its top bit from spreading into the
  // high half. Record 3000000000 has PageNo -1294967296 and PageItemNo 0; record 4294967298 has
  // PageNo 2 and PageItemNo 1.
  return static_cast<int64_t>(static_cast<uint32_t>(recordID.PageNo)) | (int64_t{recordID.PageItemNo} << 32);
}

TADLRecordID TADLTemporaryRecordManager::RecordIDOf(int64_t recordNo) {
  return {static_cast<int32_t>(static_cast<uint32_t>(recordNo)), static_cast<uint16_t>(recordNo >> 32)};
}

bool TADLTemporaryRecordManager::AddRecord(uint8_t* recordBuffer, TADLRecordID& recordID, int32_t /*sessionID*/) {
  if (FRecordCount >= MaxRecordNo) return false;
  try {
    // The spill count is tested first, so the buffers are not tried again even if a small packed
    // record would fit. With 100 records cached and 5 spilled, the next is number 105 and is
    // looked for in the file; cached, it would sit at place 100 and be read as the wrong record.
    if (FTempPageRecordCount > 0 || !CacheRecord(recordBuffer)) {
      SpillFile().Append(recordBuffer, FRecordBufferSize);
      ++FTempPageRecordCount;
    }
  } catch (const rtl::Exception&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The id and the count follow the store, so a failed add uses up no number.
  recordID = RecordIDOf(FRecordCount);
  ++FRecordCount;
  return true;
}

bool TADLTemporaryRecordManager::RenumberRecords(std::span<const uint32_t> order) {
  if (FTempPageRecordCount > 0) return false;
  ADL_ASSERT(order.size() == FPlaces.size());
  // Only the places are reordered; the record bytes stay where they are. With order {2, 0, 1} the
  // old record 2 becomes 0, 0 becomes 1 and 1 becomes 2. The new list is built aside, so running
  // out of memory leaves the old numbering intact.
  std::vector<TRecordPlace> places;
  places.reserve(FPlaces.size());
  for (const uint32_t recordNo : order) places.push_back(FPlaces[recordNo]);
  FPlaces = std::move(places);
  return true;
}

bool TADLTemporaryRecordManager::ReadRecord(uint8_t* buffer, int64_t recordNo) {
  if (recordNo < 0 || recordNo >= FRecordCount) return false;
  if (recordNo < FCachedRecordCount) {
    CopyCachedRecord(recordNo, buffer);
    return true;
  }
  if (!FTempPageFile) return false;
  try {
    // With 100 records cached and 200 bytes a record, record 103 is the fourth spilled one and
    // starts at byte 600.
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
  // FirstPosition stands before record 0: next gives that record, prior is BOF, and current is an
  // error as there is no record to stand on. The flag stays set unless the move succeeds.
  // LastPosition mirrors this after the last record.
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
    // With 10 records, next from number 9 answers EOF and leaves the number at 9. A number beyond
    // the records ends the same way.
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
  // Written for BOF, EOF and errors too, so the caller's id then names the record where the move
  // stopped.
  info.RecordID = RecordIDOf(recordNo);
  info.GetRecordResult = result;
}

// ---- Stream form ------------------------------------------------------------

void TADLTemporaryRecordManager::SaveToStream(TADLStream& stream) { SaveToStream(stream, nullptr); }

void TADLTemporaryRecordManager::SaveToStream(TADLStream& stream, const std::function<void(uint8_t*)>& edit) {
  SaveScalarToStream(FRecordBufferSize, stream, RecordBufferSizeCodes[Write]);
  SaveScalarToStream(FRecordCount, stream, RecordCountCodes[Write]);
  SaveScalarToStream(FRecordsPerPage, stream, RecordsPerPageCodes[Write]);
  SaveScalarToStream(FPageSize, stream, PageSizeCodes[Write]);
  SaveScalarToStream(FAllocRecordsBy, stream, AllocRecordsByCodes[Write]);
  // Records are unpacked into this one copy, and edit works on it, not on the stored bytes.
  std::vector<uint8_t> record(static_cast<std::size_t>(FRecordBufferSize));
  // Spilled records go as they lie in the spill file, unless each is to be
  // edited.
  const int64_t recordsOneByOne = edit ? FRecordCount : FCachedRecordCount;
  for (int64_t recordNo = 0; recordNo < recordsOneByOne; ++recordNo) {
    // The codes of a buffer of AllocRecordsBy records: the last one's own.
    const int64_t remaining = FRecordCount - recordNo / FAllocRecordsBy * FAllocRecordsBy;
    // With 250 records and a step of 100, records 0 to 199 use the full-buffer code and 200 to 249
    // the last-buffer code. With exactly 200, the last-buffer code starts at 100. This affects the
    // code handed on, not the bytes written.
    const int32_t code = remaining > FAllocRecordsBy ? FullBufferCodes[Write] : LastBufferCodes[Write];
    if (recordNo < FCachedRecordCount)
      CopyCachedRecord(recordNo, record.data());
    else
      FTempPageFile->ReadAt((recordNo - FCachedRecordCount) * FRecordBufferSize, record.data(), FRecordBufferSize);
    if (edit) edit(record.data());
    StreamWriteBuffer(record.data(), FRecordBufferSize, stream, code);
  }
  // The spill file already has the stream's layout, unpacked and in number order, so it can follow
  // the cached records in one copy.
  if (!edit && FTempPageRecordCount > 0) FTempPageFile->CopyTo(stream);
}

void TADLTemporaryRecordManager::LoadFromStream(TADLStream& stream) {
  // The header goes into locals and is checked before Clear, so a stream refused up to there
  // leaves the present records untouched.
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
  // Dividing the bytes left avoids overflow from a huge count. With 1000 bytes left and records of
  // 200, a count up to 5 fits; 6 or -1 asks for INT64_MAX bytes instead, so that the check fails
  // with the record count's code.
  const bool fits = recordCount >= 0 && recordCount <= bytesLeft / FRecordBufferSize;
  StreamRequireBytes(stream, fits ? recordCount * FRecordBufferSize : INT64_MAX, RecordCountCodes[Read]);

  Clear();
  FRecordsPerPage = recordsPerPage;
  FPageSize = pageSize;
  std::vector<uint8_t> record(static_cast<std::size_t>(FRecordBufferSize));
  while (FRecordCount < recordCount) {
    const int64_t remaining = recordCount - FRecordCount;
    const int32_t code =
        recordCount - FRecordCount / FAllocRecordsBy * FAllocRecordsBy > FAllocRecordsBy ? FullBufferCodes[Read]
                                                                                          : LastBufferCodes[Read];
    StreamReadBuffer(record.data(), FRecordBufferSize, stream, code);
    // The record that finds no room has already been read, so it is appended from memory and the
    // rest go straight from stream to file. At 700 of 1000 records, remaining is 300: one from
    // record, 299 through AppendFrom. Returning here keeps later records out of the buffers.
    if (!CacheRecord(record.data())) {
      SpillFile().Append(record.data(), FRecordBufferSize);
      SpillFile().AppendFrom(stream, (remaining - 1) * FRecordBufferSize);
      FTempPageRecordCount = remaining;
      FRecordCount = recordCount;
      return;
    }
    ++FRecordCount;
  }
}

// ---- Invariants -------------------------------------------------------------

void TADLTemporaryRecordManager::CheckInvariants() const {
  ADL_ASSERT(FRecordBufferSize > 0 && FAllocRecordsBy > 0);
  ADL_ASSERT(FCachedRecordCount + FTempPageRecordCount == FRecordCount);
  ADL_ASSERT(FCachedRecordCount == static_cast<int64_t>(FPlaces.size()));
  // Without buffers the used count must be 0, or MakeRoom and CacheRecord would start from a stale
  // position.
  ADL_ASSERT(FLastBufferUsed >= 0 && FLastBufferUsed <= (FBufferList.empty() ? 0 : FBufferList.back().Size()));
  for (const TRecordBlock& buffer : FBufferList) ADL_ASSERT(buffer.Size() > 0 && buffer.Size() <= BufferBytes());
  for (const TRecordPlace& place : FPlaces) {
    ADL_ASSERT(place.Buffer >= 0 && static_cast<std::size_t>(place.Buffer) < FBufferList.size());
    ADL_ASSERT(place.Length > 0 && place.Length <= FRecordBufferSize);
    ADL_ASSERT(place.Offset >= 0 &&
               place.Offset + place.Length <= FBufferList[static_cast<std::size_t>(place.Buffer)].Size());
  }
  // Records spill only once a buffer could not be had.
  ADL_ASSERT(FTempPageRecordCount == 0 || FCachedRecordCount == 0 || !FBufferList.empty());
  // Spilled records are stored unpacked, so the file's size must be an exact multiple;
  // ReadRecord's offsets depend on it.
  ADL_ASSERT(FTempPageRecordCount == 0 ||
             (FTempPageFile && FTempPageFile->Size() == FTempPageRecordCount * FRecordBufferSize));
}

}  // namespace adl
