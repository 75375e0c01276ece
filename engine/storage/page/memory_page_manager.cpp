/*
 * Keeps pages in memory as a list of equal-sized buffers indexed by page number, beside a bitmap
 * of the numbers in use. Adding a page picks a number, grows a full map, makes sure the buffer
 * exists and lends it to the page object, which then works on the storage directly. Removing
 * clears the bit and leaves the buffer. Snapshots and images carry bitmap, counts and page bytes
 * together, and a load checks them in locals before the manager takes them over. One lock covers
 * this state, taken shared for lookups and exclusively for changes to the map or the buffer list.
 */
#include "engine/storage/page/memory_page_manager.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/stream/engine_stream.h"
#include "engine/core/stream/stream_helpers.h"
#include "engine/core/system/constants.h"
#include "engine/storage/page/page_snapshot.h"
#include "engine/storage/page/page_write_check.h"
#include "engine/storage/temporary/temporary_storage_pool.h"
#include "rtl/base/assert.h"
#include "rtl/base/byte_io.h"
#include "rtl/base/exceptions.h"

namespace adl {

namespace {

constexpr int32_t SnapshotWriteCode = 20063;
constexpr int32_t SnapshotReadCode = 20064;

// The fields ahead of the bitmap in the snapshot.
struct TSnapshotHead {
  int32_t AllocatedPageCount = 0;
  int32_t LastAllocatedPageNo = 0;
  int32_t AllocateBy = 0;
  uint16_t PageSize = 0;
  uint16_t PageHeaderSize = 0;
  int32_t PageCount = 0;

  static constexpr std::size_t Size = 20;

  // The stored bytes carry no tags, so ReadFields has to take the same fields in the same order
  // and widths.
  constexpr void WriteFields(rtl::TByteWriter& w) const {
    w.Write(AllocatedPageCount);
    w.Write(LastAllocatedPageNo);
    w.Write(AllocateBy);
    w.Write(PageSize);
    w.Write(PageHeaderSize);
    w.Write(PageCount);
  }
  void ReadFields(rtl::TByteReader& r) {
    AllocatedPageCount = r.Read<int32_t>();
    LastAllocatedPageNo = r.Read<int32_t>();
    AllocateBy = r.Read<int32_t>();
    PageSize = r.Read<uint16_t>();
    PageHeaderSize = r.Read<uint16_t>();
    PageCount = r.Read<int32_t>();
  }
};

// Runs WriteFields at compile time and compares the bytes produced with Size: 4 + 4 + 4 + 2 + 2 +
// 4 = 20. A field added without updating Size stops the build.
static_assert(rtl::StoredSizeOf<64>([](rtl::TByteWriter& w) { TSnapshotHead{}.WriteFields(w); }) ==
              TSnapshotHead::Size);

}  // namespace

TADLMemoryPageManager::TADLMemoryPageManager()
    : TADLPageManager(TCacheCreation::OnFirstUse), FThreadSync(false, this, "TADLMemoryPageManager", "Pages") {
  SetPageSizes(MemoryPageSize, 0);
}

TADLMemoryPageManager::~TADLMemoryPageManager() {
  // Without a pool the blocks are released with the vector. Either way, no page object may go on
  // using a lent buffer after this.
  if (FStoragePool != nullptr) FStoragePool->GiveBackPages(FDataPtrs, PageSize());
}

void TADLMemoryPageManager::Close() {
  if (PageCount() > 0) throw EADLException(20023, msg::SIndexPagesNotReleased);
}

int32_t TADLMemoryPageManager::AllocatedPageCount() const {
  TADLThreadSyncGuard guard(FThreadSync, false);
  return FAllocatedPageCount;
}

int32_t TADLMemoryPageManager::LastAllocatedPageNo() const {
  TADLThreadSyncGuard guard(FThreadSync, false);
  return FLastAllocatedPageNo;
}

int32_t TADLMemoryPageManager::DataPtrCount() const {
  TADLThreadSyncGuard guard(FThreadSync, false);
  return static_cast<int32_t>(FDataPtrs.size());
}

bool TADLMemoryPageManager::IsPageAllocated(int32_t pageNo) const {
  TADLThreadSyncGuard guard(FThreadSync, false);
  return IsAllocatedUnlocked(pageNo);
}

// The caller already holds the lock, as InternalWritePage does. The range tests come first so that
// GetBit sees only numbers inside the map.
bool TADLMemoryPageManager::IsAllocatedUnlocked(int32_t pageNo) const {
  return pageNo >= 0 && pageNo < FAllocatedPageMap.Size() && FAllocatedPageMap.GetBit(pageNo);
}

// The list is filled from 0 upwards without gaps, so comparing with its size is enough. With 3
// buffers and a map of 50, numbers 0 to 2 have storage and 3 to 49 do not.
bool TADLMemoryPageManager::HasStorage(int32_t pageNo) const {
  return pageNo >= 0 && static_cast<std::size_t>(pageNo) < FDataPtrs.size();
}

uint8_t* TADLMemoryPageManager::StorageOf(int32_t pageNo) const {
  if (pageNo < 0 || static_cast<std::size_t>(pageNo) >= FDataPtrs.size()) rtl::RaiseRangeError();
  return FDataPtrs[static_cast<std::size_t>(pageNo)].Data();
}

int32_t TADLMemoryPageManager::DirectAddPage() {
  TADLThreadSyncGuard guard(FThreadSync, true);
  int32_t pageNo = 0;
  // Find also sees numbers that were never handed out, so the branch below runs only when the map
  // is full or empty. The first page finds an empty map, takes 0 and grows it to 50 bits; with
  // those 50 in use, the next takes 49 + 1 = 50 and grows it to 100.
  if (!FAllocatedPageMap.Find(false, pageNo)) {
    pageNo = FAllocatedPageCount == 0 ? 0 : FLastAllocatedPageNo + 1;
    if (pageNo >= FAllocatedPageCount) {
      int32_t grown = 0;
      if (__builtin_add_overflow(FAllocatedPageCount, FAllocateBy, &grown)) rtl::RaiseIntOverflow();
      FAllocatedPageMap.SetSize(grown);
      FAllocatedPageCount = grown;
    }
  }
  ++FPageCount;
  // Catches a last number that does not fit a full map, which a loaded snapshot can bring, as
  // loading checks only its range. With 50 bits set and a last number of 10, the choice would be
  // 11, which is in use.
  if (pageNo < FPageCount - 1 && FAllocatedPageMap.GetBit(pageNo))
    throw EADLException(20037, msg::SNotReleasedPageAllocated);
  FAllocatedPageMap.SetBit(pageNo, true);
  // Buffers are made as numbers are first handed out, not a map step at a
  // time: a query result with an index of a page or two zeroes no more.
  while (FDataPtrs.size() <= static_cast<std::size_t>(pageNo))
    FDataPtrs.push_back(FStoragePool != nullptr ? FStoragePool->TakePage(PageSize()) : TADLMemoryBlock(PageSize(), true));
  // Reusing a freed low number must not pull this back: it stays the highest number handed out.
  FLastAllocatedPageNo = std::max(FLastAllocatedPageNo, pageNo);
  return pageNo;
}

void TADLMemoryPageManager::InitPage(TADLPage* aPage) {
  // Shared mode is enough to look up a buffer, but the lock is needed because DirectAddPage may be
  // extending the list at the same time.
  TADLThreadSyncGuard guard(FThreadSync, false);
  // A number of the map never handed out has no storage to lend: the page
  // gets a buffer of its own, which nothing reads or writes back, as the
  // number is not in use.
  if (!HasStorage(aPage->PageNo()) && aPage->PageNo() >= 0 && aPage->PageNo() < FAllocatedPageCount) {
    if (!aPage->OwnBuffer()) aPage->AllocPageBuffer();
    return;
  }
  // Numbers that are negative or beyond both the map and the buffers end here with a range error.
  uint8_t* storage = StorageOf(aPage->PageNo());
  // The private buffer is released before its pointer is replaced. The page is then marked as not
  // owning its buffer, which is how InternalWritePage knows there is nothing to copy.
  if (aPage->OwnBuffer()) aPage->FreeAndNilPageBuffer();
  aPage->SetPageBuffer(storage, false, PageSize());
}

void TADLMemoryPageManager::InternalAddPage(TADLPage* aPage) {
  // DirectAddPage releases the lock before InitPage takes it again. The number is already marked
  // in use by then, so another add cannot pick it in between, and its buffer exists.
  aPage->SetPageNo(DirectAddPage());
  InitPage(aPage);
}

void TADLMemoryPageManager::InternalRemovePage(int32_t pageNo) {
  TADLThreadSyncGuard guard(FThreadSync, true);
  // There is no test that the number is in use. Removing a free one would lower the count without
  // clearing a bit, and the two would no longer agree.
  --FPageCount;
  FAllocatedPageMap.SetBit(pageNo, false);
}

void TADLMemoryPageManager::InternalReadPage(TADLPage* aPage) {
  if (!IsPageAllocated(aPage->PageNo())) throw EADLException(10392, msg::SNotReleasedPageAllocated);
  InitPage(aPage);
}

void TADLMemoryPageManager::InternalWritePage(TADLPage* aPage) {
  // Comes before the first use of aPage, since this is where a nil page is turned away.
  CheckPageToWrite(aPage, 12294, 12295, "TADLMemoryPageManager", this);
  TADLThreadSyncGuard guard(FThreadSync, false);
  if (!IsAllocatedUnlocked(aPage->PageNo())) throw EADLException(10393, msg::SNotReleasedPageAllocated);
  // A lent buffer is the storage itself; a private one is copied back.
  if (aPage->OwnBuffer())
    std::memcpy(StorageOf(aPage->PageNo()), aPage->PageBuffer(), static_cast<std::size_t>(PageSize()));
}

void TADLMemoryPageManager::SaveToStream(TADLStream& stream) {
  // Held until the last page is written, so that the counts, the bitmap and the buffers in the
  // snapshot describe the same moment.
  TADLThreadSyncGuard guard(FThreadSync, false);
  TSnapshotHead head{FAllocatedPageCount, FLastAllocatedPageNo, FAllocateBy, PageSize(), PageHeaderSize(), FPageCount};
  std::array<uint8_t, TSnapshotHead::Size> bytes{};
  rtl::TByteWriter writer(bytes);
  head.WriteFields(writer);
  StreamWriteBuffer(bytes.data(), bytes.size(), stream, SnapshotWriteCode);
  FAllocatedPageMap.SaveToStream(stream);
  // Numbers never handed out have no buffer yet: their bytes are zeros.
  const std::vector<uint8_t> zeros(static_cast<std::size_t>(PageSize()));
  for (int32_t pageNo = 0; pageNo < FAllocatedPageCount; ++pageNo)
    StreamWriteBuffer(HasStorage(pageNo) ? StorageOf(pageNo) : zeros.data(), PageSize(), stream, SnapshotWriteCode);
}

void TADLMemoryPageManager::LoadFromStream(TADLStream& stream) {
  std::array<uint8_t, TSnapshotHead::Size> bytes{};
  StreamReadBuffer(bytes.data(), bytes.size(), stream, SnapshotReadCode);
  rtl::TByteReader reader(bytes);
  TSnapshotHead head;
  head.ReadFields(reader);
  CheckSnapshotPageSizes(*this, head.PageSize, head.PageHeaderSize, SnapshotReadCode);
  // The growth step is this manager's constant; another would only come
  // from damage, and a huge one would make the next page allocate gigabytes.
  if (head.AllocateBy != AllocateByDefault) RaiseInvalidSnapshot(SnapshotReadCode, u"AllocateBy");
  // An empty map must have last number 0, the value a new manager starts with; a map of 50 accepts
  // 0 to 49.
  const bool lastInMap = head.AllocatedPageCount == 0 ? head.LastAllocatedPageNo == 0
                                                      : head.LastAllocatedPageNo >= 0 &&
                                                            head.LastAllocatedPageNo < head.AllocatedPageCount;
  if (!lastInMap) RaiseInvalidSnapshot(SnapshotReadCode, u"LastAllocatedPageNo");
  TADLBitsArray map;
  map.LoadFromStream(stream);
  CheckSnapshotPageMap(map, head.AllocatedPageCount, head.PageCount, SnapshotReadCode);
  // Asked before any page buffer is made, so a large stored count in a short stream fails here and
  // not after a large allocation. The product is taken in 64 bits because count times page size
  // can exceed 32.
  StreamRequireBytes(stream, int64_t{head.AllocatedPageCount} * PageSize(), SnapshotReadCode);
  std::vector<TADLMemoryBlock> data;
  data.reserve(static_cast<std::size_t>(head.AllocatedPageCount));
  for (int32_t pageNo = 0; pageNo < head.AllocatedPageCount; ++pageNo) {
    data.emplace_back(PageSize());
    StreamReadBuffer(data.back().Data(), PageSize(), stream, SnapshotReadCode);
  }

  // Reading is finished, so the lock is held just for the exchange. The swap leaves the old
  // buffers in data, which goes away on return, so pages must not still be using them.
  TADLThreadSyncGuard guard(FThreadSync, true);
  CopyPageMap(map, FAllocatedPageMap);
  FDataPtrs.swap(data);
  FAllocatedPageCount = head.AllocatedPageCount;
  FLastAllocatedPageNo = head.LastAllocatedPageNo;
  FAllocateBy = head.AllocateBy;
  FPageCount = head.PageCount;
}

void TADLMemoryPageManager::SaveImage(TImage& image) const {
  TADLThreadSyncGuard guard(FThreadSync, false);
  CopyPageMap(FAllocatedPageMap, image.Map);
  image.AllocatedPageCount = FAllocatedPageCount;
  image.LastAllocatedPageNo = FLastAllocatedPageNo;
  image.PageCount = FPageCount;
  const auto pageSize = static_cast<std::size_t>(PageSize());
  // Sized for the whole map and zeroed, so numbers without a buffer read as zeros. With 50 numbers
  // and 3 buffers, 3 pages are copied and 47 stay zero.
  image.Data.assign(static_cast<std::size_t>(FAllocatedPageCount) * pageSize, 0);
  for (int32_t pageNo = 0; pageNo < FAllocatedPageCount && HasStorage(pageNo); ++pageNo)
    std::memcpy(image.Data.data() + static_cast<std::size_t>(pageNo) * pageSize, StorageOf(pageNo), pageSize);
}

void TADLMemoryPageManager::RestoreImage(const TImage& image) {
  TADLThreadSyncGuard guard(FThreadSync, true);
  const auto pageSize = static_cast<std::size_t>(PageSize());
  // A number without a buffer was never handed out, then or since.
  for (int32_t pageNo = 0; pageNo < image.AllocatedPageCount && HasStorage(pageNo); ++pageNo)
    std::memcpy(StorageOf(pageNo), image.Data.data() + static_cast<std::size_t>(pageNo) * pageSize, pageSize);
  // The map may shrink here while the buffer list does not. If it had grown from 50 to 100 since
  // the image, buffers from 50 up stay and serve those numbers when they are handed out again.
  CopyPageMap(image.Map, FAllocatedPageMap);
  FAllocatedPageCount = image.AllocatedPageCount;
  FLastAllocatedPageNo = image.LastAllocatedPageNo;
  FPageCount = image.PageCount;
}

void TADLMemoryPageManager::CheckInvariants() const {
  TADLThreadSyncGuard guard(FThreadSync, false);
  FAllocatedPageMap.CheckInvariants();
  ADL_ASSERT(FAllocatedPageMap.Size() == FAllocatedPageCount);
  ADL_ASSERT(FAllocatedPageMap.NonZeroBitCount() == FPageCount);
  for (const TADLMemoryBlock& block : FDataPtrs) ADL_ASSERT(block.Data() != nullptr);
  // The reverse need not hold: a freed number keeps its buffer, and after RestoreImage there may
  // be buffers beyond the map.
  for (int32_t pageNo = 0; pageNo < FAllocatedPageCount; ++pageNo)
    ADL_ASSERT(!FAllocatedPageMap.GetBit(pageNo) || HasStorage(pageNo));
  ADL_ASSERT(FAllocatedPageCount == 0 ? FLastAllocatedPageNo == 0
                                      : FLastAllocatedPageNo >= 0 && FLastAllocatedPageNo < FAllocatedPageCount);
  ADL_ASSERT(FAllocateBy > 0);
}

}  // namespace adl
