/*
 * Manages one page's buffer and its use state. The buffer is either owned, and freed with the
 * page, or borrowed, and FOwnBuffer decides how freeing and enlarging treat it. The use state
 * packs a use count and a deleted mark into one atomic word, so that Release and MarkDeleted can
 * see in a single step whether a deleted page has no users left.
 */
#include "engine/table/page/page.h"

#include <cstring>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/sync/wait_timing.h"
#include "engine/core/system/constants.h"
#include "engine/core/system/memory_manager.h"
#include "engine/table/page/page_manager.h"
#include "rtl/base/assert.h"

namespace adl {

void TADLPageReadHint::Fetch(uintptr_t buffer, int32_t pageSize) const {
  if (buffer == 0) return;
  constexpr int32_t LineSize = 64;
  const auto at = [buffer](int32_t offset) {
    return reinterpret_cast<const void*>(buffer + static_cast<uint32_t>(offset));
  };
  __builtin_prefetch(at(0));
  if (Offset > 0 && Offset < pageSize) __builtin_prefetch(at(Offset));
  // With TailBytes 130 and a larger page, back takes 1, 65 and 129: the line of the last byte and
  // the two before it.
  for (int32_t back = 1; back <= TailBytes && back <= pageSize; back += LineSize)
    __builtin_prefetch(at(pageSize - back));
}

TADLPage::TADLPage(TADLPageManager* aPageManager, TADLCache* aCache)
    : FLastAccessTime(GetCurrentTicks()), LPageManager(aPageManager), LCache(aCache) {
  if (aPageManager == nullptr) throw EADLException(11867, msg::SNilPointer);
  FPageHeaderSize = aPageManager->PageHeaderSize();
  FPageSize = aPageManager->PageSize();
}

TADLPage::~TADLPage() {
  if (FOwnBuffer) FreeAndNilPageBuffer();
}

void TADLPage::SetPageBuffer(uint8_t* buffer, bool ownBuffer, int32_t bufferSize) {
  ADL_ASSERT(buffer == nullptr || bufferSize >= FPageSize);
  FPageBuffer = buffer;
  FOwnBuffer = ownBuffer;
  FBufferSize = buffer ? bufferSize : 0;
}

void TADLPage::SetUseCount(int32_t value) {
  ADL_ASSERT(value >= 0);
  uint32_t state = FUseState.load();
  // A failed exchange reloads state, so a deleted mark set by another thread in the meantime is
  // kept.
  while (!FUseState.compare_exchange_weak(state, (state & DeletedBit) | static_cast<uint32_t>(value))) {
  }
}

bool TADLPage::Release() {
  uint32_t state = FUseState.load();
  do {
    // At a count of zero the subtraction below would run into the deleted bit.
    if ((state & ~DeletedBit) == 0) return false;
  } while (!FUseState.compare_exchange_weak(state, state - 1));
  // Here state is the value before the decrement, so this is true only for the release that ended
  // the last use of a deleted page.
  return state == (DeletedBit | 1u);
}

bool TADLPage::MarkDeleted() {
  // The result is the state before the mark: true means no use was held, otherwise the last
  // Release reports true.
  return (FUseState.fetch_or(DeletedBit) & ~DeletedBit) == 0;
}

void TADLPage::AllocPageBuffer() {
  auto* buffer = static_cast<uint8_t*>(EngineMemoryManager->AllocMem(FPageSize));
  // The old buffer goes only after the new one exists, so an allocation that throws leaves the
  // page unchanged.
  if (FOwnBuffer) FreeAndNilPageBuffer();
  SetPageBuffer(buffer, true, FPageSize);
  WriteDiskPageHeader(Buffer(), FreshDiskPageHeader());
}

void TADLPage::FreeAndNilPageBuffer() {
  if (FPageBuffer != nullptr && FOwnBuffer) {
    // The wipe covers FBufferSize, since EnlargePageBuffer may have made the buffer longer than a
    // page.
    if (EncryptionInUse) std::memset(FPageBuffer, 0, static_cast<std::size_t>(FBufferSize));
    void* buffer = FPageBuffer;
    EngineMemoryManager->FreeAndNilMem(buffer);
  }
  FPageBuffer = nullptr;
  FBufferSize = 0;
}

void TADLPage::ClearPageBuffer() {
  if (FPageBuffer != nullptr) std::memset(FPageBuffer, 0, static_cast<std::size_t>(FPageSize));
}

void TADLPage::EnlargePageBuffer(int32_t newSize) {
  if (FPageBuffer == nullptr) throw EADLException(20038, msg::SInvalidPageBufferNil);
  if (newSize < FPageSize) throw EADLException(20039, msg::SInvalidPageModification);
  if (FOwnBuffer) {
    void* buffer = FPageBuffer;
    EngineMemoryManager->ReallocMem(buffer, newSize, false);
    FPageBuffer = static_cast<uint8_t*>(buffer);
    FBufferSize = newSize;
    return;
  }
  // A borrowed buffer is not resized; the page moves to an owned copy. Only the first FPageSize
  // bytes are carried over, and the rest is not set here.
  auto* buffer = static_cast<uint8_t*>(EngineMemoryManager->GetMem(newSize));
  std::memcpy(buffer, FPageBuffer, static_cast<std::size_t>(FPageSize));
  SetPageBuffer(buffer, true, newSize);
}

bool TADLPage::IsHeaderCorrupted() const {
  if (FPageBuffer == nullptr) return true;
  if (FPageHeaderSize == 0) return false;
  // Index pages other than system pages are not tested for the signature.
  if (FStateType == dbstIndex && !LPageManager->IsSystemPage(FPageNo)) return false;
  return !HasPageSignature(Buffer());
}

void TADLPage::CheckInvariants() const {
  ADL_ASSERT(FPageBuffer == nullptr || FBufferSize >= FPageSize);
  ADL_ASSERT(FPageHeaderSize >= 0 && FPageHeaderSize < FPageSize);
  ADL_ASSERT(!FUpdated || FSessionID != -1);
  ADL_ASSERT(static_cast<int32_t>(FUseState.load() & ~DeletedBit) >= 0);
}

}  // namespace adl
