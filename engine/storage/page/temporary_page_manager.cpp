/*
 * Spreads pages over two stores by number: those below a limit go to an inner memory manager,
 * those from the limit up to a temporary stream. The outer bitmap and counts cover both ranges, so
 * each add or remove in the inner manager is repeated in them. In-memory pages are lent the inner
 * manager's buffers, while spilled pages hold their own and are copied to and from the stream. A
 * snapshot holds the inner manager, the outer bitmap, a fixed tail and the spill bytes, and
 * loading checks that these agree before replacing anything.
 */
#include "engine/storage/page/temporary_page_manager.h"

#include <algorithm>
#include <array>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/stream/engine_stream.h"
#include "engine/core/stream/stream_helpers.h"
#include "engine/storage/page/page_snapshot.h"
#include "engine/storage/page/page_write_check.h"
#include "rtl/base/assert.h"
#include "rtl/base/byte_io.h"
#include "rtl/base/exceptions.h"

namespace adl {

namespace {

constexpr int32_t TemporarySnapshotWriteCode = 20065;
constexpr int32_t TemporarySnapshotReadCode = 20066;

// The fields between the bitmap and the spill data in the snapshot.
struct TSnapshotTail {
  int32_t AllocatedPageCount = 0;
  int32_t MaxMemoryPageCount = 0;
  uint16_t PageSize = 0;
  uint16_t PageHeaderSize = 0;
  int32_t PageCount = 0;
  int64_t SpillSize = 0;

  static constexpr std::size_t Size = 24;

  constexpr void WriteFields(rtl::TByteWriter& w) const {
    w.Write(AllocatedPageCount);
    w.Write(MaxMemoryPageCount);
    w.Write(PageSize);
    w.Write(PageHeaderSize);
    w.Write(PageCount);
    w.Write(SpillSize);
  }
  void ReadFields(rtl::TByteReader& r) {
    AllocatedPageCount = r.Read<int32_t>();
    MaxMemoryPageCount = r.Read<int32_t>();
    PageSize = r.Read<uint16_t>();
    PageHeaderSize = r.Read<uint16_t>();
    PageCount = r.Read<int32_t>();
    SpillSize = r.Read<int64_t>();
  }
};

// The stored fields take 4 + 4 + 2 + 2 + 4 + 8 = 24 bytes; a field added without updating Size
// stops the build.
static_assert(rtl::StoredSizeOf<64>([](rtl::TByteWriter& w) { TSnapshotTail{}.WriteFields(w); }) ==
              TSnapshotTail::Size);

// Bytes of spill area that spill numbers below allocatedPageCount occupy.
int64_t SpillBytesFor(int32_t allocatedPageCount, int32_t maxMemoryPageCount, int32_t pageSize) {
  // Freed spill numbers count too, because a page's place follows from its number. With a limit of
  // 10 and 12 numbers handed out, the area is 2 pages; with 10 or fewer it is 0.
  return allocatedPageCount > maxMemoryPageCount ? (int64_t{allocatedPageCount} - maxMemoryPageCount) * pageSize : 0;
}

// Whether the pages the inner manager holds are exactly the in-memory
// numbers the outer bitmap marks.
bool InnerPagesMatch(const TADLMemoryPageManager& inner, const TADLBitsArray& map, int32_t allocatedPageCount,
                     int32_t maxMemoryPageCount) {
  const int32_t memoryEnd = std::min(allocatedPageCount, maxMemoryPageCount);
  // The inner map grows 50 at a time and the outer one by single numbers, so the inner is often
  // longer. With 3 pages and a limit of 10, numbers 0 to 2 must match the outer bits and 3 to 49
  // must be free in the inner manager.
  const int32_t end = std::max(inner.AllocatedPageCount(), memoryEnd);
  for (int32_t pageNo = 0; pageNo < end; ++pageNo) {
    const bool outer = pageNo < memoryEnd && map.GetBit(pageNo);
    if (inner.IsPageAllocated(pageNo) != outer) return false;
  }
  return true;
}

}  // namespace

TADLTemporaryPageManager::TADLTemporaryPageManager(int32_t maxMemoryPageCount)
    : TADLPageManager(TCacheCreation::OnFirstUse),
      FMaxMemoryPageCount(maxMemoryPageCount),
      FMemoryPageManager(std::make_unique<TADLMemoryPageManager>()) {
  SetPageSizes(TemporaryPageSize, 0);
}

TADLTemporaryPageManager::~TADLTemporaryPageManager() = default;

void TADLTemporaryPageManager::UseStoragePool(TADLTemporaryStoragePool* pool) {
  FStoragePool = pool;
  FMemoryPageManager->UseStoragePool(pool);
}

void TADLTemporaryPageManager::Close() {
  if (PageCount() > 0) throw EADLException(20036, msg::SIndexPagesNotReleased);
  // The inner manager makes its own check for pages in use; if it raises, the spill stream is
  // still there.
  FMemoryPageManager->Close();
  FTempPageFile.reset();
}

bool TADLTemporaryPageManager::IsPageAllocated(int32_t pageNo) const {
  return pageNo >= 0 && pageNo < FAllocatedPageMap.Size() && FAllocatedPageMap.GetBit(pageNo);
}

TADLTemporaryStream& TADLTemporaryPageManager::SpillStream() {
  // Created on first use, so a manager whose pages stay within the limit has no temporary stream.
  if (!FTempPageFile) FTempPageFile = std::make_unique<TADLTemporaryStream>();
  return *FTempPageFile;
}

// Expects a number at or above the limit: with a limit of 4, page 4 is at offset 0 and page 6 at
// two page sizes. The arithmetic is done in 32 bits on purpose, so the spill area keeps the bound
// that LoadFromStream also enforces.
int64_t TADLTemporaryPageManager::SpillOffset(int32_t pageNo) const {
  int32_t index = 0;
  int32_t offset = 0;
  if (__builtin_sub_overflow(pageNo, FMaxMemoryPageCount, &index) ||
      __builtin_mul_overflow(index, int32_t{PageSize()}, &offset))
    rtl::RaiseIntOverflow();
  return offset;
}

int32_t TADLTemporaryPageManager::AddSpillPage() {
  // Takes the number after the highest handed out, so freed spill numbers are not reused. Nothing
  // is marked yet: if the overflow check or the resize raises, the map and counts are unchanged.
  const int32_t pageNo = FAllocatedPageCount;
  int32_t next = 0;
  if (__builtin_add_overflow(pageNo, 1, &next)) rtl::RaiseIntOverflow();
  // The end of the new page: its offset's check covers this one.
  const int64_t end = SpillOffset(next);
  TADLTemporaryStream& spill = SpillStream();
  // The stream may already be long enough, since a loaded snapshot can bring a larger spill area
  // than its pages need.
  if (spill.Size() < end) spill.SetSize(end);
  return pageNo;
}

void TADLTemporaryPageManager::MarkAllocated(int32_t pageNo) {
  // A number reused from the inner manager lies inside the map and leaves its size alone. After
  // adding 0, 1 and 2 and removing 1, the next add gets 1 and the count of numbers stays 3.
  if (pageNo >= FAllocatedPageCount) {
    FAllocatedPageCount = pageNo + 1;
    FAllocatedPageMap.SetSize(FAllocatedPageCount);
  }
  FAllocatedPageMap.SetBit(pageNo, true);
  ++FPageCount;
}

int32_t TADLTemporaryPageManager::DirectAddPage() {
  const int32_t pageNo =
      FAllocatedPageCount < FMaxMemoryPageCount ? FMemoryPageManager->DirectAddPage() : AddSpillPage();
  MarkAllocated(pageNo);
  return pageNo;
}

void TADLTemporaryPageManager::InternalAddPage(TADLPage* aPage) {
  if (FAllocatedPageCount < FMaxMemoryPageCount) {
    FMemoryPageManager->InternalAddPage(aPage);
    MarkAllocated(aPage->PageNo());
    return;
  }
  const int32_t pageNo = AddSpillPage();
  MarkAllocated(pageNo);
  aPage->SetPageNo(pageNo);
  // A page arriving with a lent buffer needs one of its own here, or its bytes would land in the
  // storage of the buffer's lender.
  if (!aPage->OwnBuffer() || aPage->PageBuffer() == nullptr) aPage->AllocPageBuffer();
}

void TADLTemporaryPageManager::InitPage(TADLPage* aPage) {
  if (InMemory(aPage->PageNo()))
    FMemoryPageManager->InitPage(aPage);
  else
    aPage->AllocPageBuffer();
}

void TADLTemporaryPageManager::InternalRemovePage(int32_t pageNo) {
  // The caller passes a number in use, as in the inner manager. For a spilled page just the bit
  // and the count change; its bytes stay in the stream.
  --FPageCount;
  FAllocatedPageMap.SetBit(pageNo, false);
  if (InMemory(pageNo)) FMemoryPageManager->InternalRemovePage(pageNo);
}

void TADLTemporaryPageManager::InternalReadPage(TADLPage* aPage) {
  if (!IsPageAllocated(aPage->PageNo())) throw EADLException(10396, msg::SNotReleasedPageAllocated);
  if (InMemory(aPage->PageNo())) {
    FMemoryPageManager->InternalReadPage(aPage);
    return;
  }
  if (!aPage->OwnBuffer() || aPage->PageBuffer() == nullptr) aPage->AllocPageBuffer();
  TADLTemporaryStream& spill = SpillStream();
  // Reads, writes and snapshots share one stream position, so each transfer has to set it first.
  spill.SetPosition(SpillOffset(aPage->PageNo()));
  spill.ReadBuffer(aPage->PageBuffer(), PageSize());
}

void TADLTemporaryPageManager::InternalWritePage(TADLPage* aPage) {
  CheckPageToWrite(aPage, 12292, 12293, "TADLTemporaryPageManager", this);
  if (!IsPageAllocated(aPage->PageNo())) throw EADLException(10397, msg::SNotReleasedPageAllocated);
  if (InMemory(aPage->PageNo())) {
    FMemoryPageManager->InternalWritePage(aPage);
    return;
  }
  TADLTemporaryStream& spill = SpillStream();
  spill.SetPosition(SpillOffset(aPage->PageNo()));
  spill.WriteBuffer(aPage->PageBuffer(), PageSize());
}

void TADLTemporaryPageManager::SaveToStream(TADLStream& stream) {
  FMemoryPageManager->SaveToStream(stream);
  FAllocatedPageMap.SaveToStream(stream);
  // Without a stream the size is stored as 0, and loading then creates none either.
  const int64_t spillSize = FTempPageFile ? FTempPageFile->Size() : 0;
  TSnapshotTail tail{FAllocatedPageCount, FMaxMemoryPageCount, PageSize(), PageHeaderSize(), FPageCount, spillSize};
  std::array<uint8_t, TSnapshotTail::Size> bytes{};
  rtl::TByteWriter writer(bytes);
  tail.WriteFields(writer);
  StreamWriteBuffer(bytes.data(), bytes.size(), stream, TemporarySnapshotWriteCode);
  if (spillSize > 0) {
    FTempPageFile->SetPosition(0);
    stream.CopyFrom(*FTempPageFile, spillSize);
  }
}

void TADLTemporaryPageManager::LoadFromStream(TADLStream& stream) {
  auto inner = std::make_unique<TADLMemoryPageManager>();
  inner->LoadFromStream(stream);
  // The loaded buffers were made by the load itself. The pool supplies buffers for numbers handed
  // out later and is given the whole list when the inner manager is destroyed.
  inner->UseStoragePool(FStoragePool);
  TADLBitsArray map;
  map.LoadFromStream(stream);
  std::array<uint8_t, TSnapshotTail::Size> bytes{};
  StreamReadBuffer(bytes.data(), bytes.size(), stream, TemporarySnapshotReadCode);
  rtl::TByteReader reader(bytes);
  TSnapshotTail tail;
  tail.ReadFields(reader);
  CheckSnapshotPageSizes(*this, tail.PageSize, tail.PageHeaderSize, TemporarySnapshotReadCode);
  // Checked before the limit is used to divide the numbers between memory and spill below.
  if (tail.MaxMemoryPageCount < 0) RaiseInvalidSnapshot(TemporarySnapshotReadCode, u"MaxMemoryPageCount");
  // Must come before InnerPagesMatch, which tests outer bits by number and needs the map to be as
  // long as the stored count.
  CheckSnapshotPageMap(map, tail.AllocatedPageCount, tail.PageCount, TemporarySnapshotReadCode);
  if (!InnerPagesMatch(*inner, map, tail.AllocatedPageCount, tail.MaxMemoryPageCount))
    RaiseInvalidSnapshot(TemporarySnapshotReadCode, u"MemoryPageManager");
  // Every spill number handed out has its bytes, inside the 32-bit spill area.
  if (tail.SpillSize < SpillBytesFor(tail.AllocatedPageCount, tail.MaxMemoryPageCount, PageSize()) ||
      tail.SpillSize > INT32_MAX)
    RaiseInvalidSnapshot(TemporarySnapshotReadCode, u"SpillSize");
  StreamRequireBytes(stream, tail.SpillSize, TemporarySnapshotReadCode);
  std::unique_ptr<TADLTemporaryStream> spill;
  if (tail.SpillSize > 0) {
    spill = std::make_unique<TADLTemporaryStream>();
    spill->SetSize(tail.SpillSize);
    spill->SetPosition(0);
    spill->CopyFrom(stream, tail.SpillSize);
  }

  // Up to here only locals were filled, so a snapshot refused above leaves the manager as it was.
  // The bitmap copy, which needs memory, comes before the plain assignments and moves.
  CopyPageMap(map, FAllocatedPageMap);
  FAllocatedPageCount = tail.AllocatedPageCount;
  FMaxMemoryPageCount = tail.MaxMemoryPageCount;
  FPageCount = tail.PageCount;
  // Destroys the previous inner manager, so page objects must no longer be using buffers it lent.
  FMemoryPageManager = std::move(inner);
  FTempPageFile = std::move(spill);
}

void TADLTemporaryPageManager::CheckInvariants() const {
  FAllocatedPageMap.CheckInvariants();
  FMemoryPageManager->CheckInvariants();
  ADL_ASSERT(FAllocatedPageMap.Size() == FAllocatedPageCount);
  ADL_ASSERT(FAllocatedPageMap.NonZeroBitCount() == FPageCount);
  ADL_ASSERT(FMaxMemoryPageCount >= 0);
  ADL_ASSERT(InnerPagesMatch(*FMemoryPageManager, FAllocatedPageMap, FAllocatedPageCount, FMaxMemoryPageCount));
  const int64_t spillBytes = SpillBytesFor(FAllocatedPageCount, FMaxMemoryPageCount, PageSize());
  // The stream may be longer than needed but not shorter, and it may be absent while no number has
  // spilled.
  ADL_ASSERT(spillBytes == 0 || (FTempPageFile && FTempPageFile->Size() >= spillBytes));
}

}  // namespace adl
