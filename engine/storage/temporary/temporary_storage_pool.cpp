#include "engine/storage/temporary/temporary_storage_pool.h"

#include <cstring>
#include <memory>
#include <utility>

#include "engine/core/system/constants.h"

namespace adl {

TADLMemoryBlock TADLTemporaryStoragePool::TakePage(int32_t pageSize) {
  {
    std::lock_guard lock(FMutex);
    if (!FPages.empty() && FPageSize == pageSize) {
      TADLMemoryBlock page = std::move(FPages.back());
      FPages.pop_back();
      std::memset(page.Data(), 0, static_cast<std::size_t>(pageSize));
      return page;
    }
  }
  return TADLMemoryBlock(pageSize, true);
}

void TADLTemporaryStoragePool::GiveBackPages(std::vector<TADLMemoryBlock>& pages, int32_t pageSize) noexcept {
  std::vector<TADLMemoryBlock> freed;
  {
    std::lock_guard lock(FMutex);
    // Buffers of another size replace the kept ones: the newest results
    // are the likeliest shape of the next.
    if (FPageSize != pageSize) {
      freed.swap(FPages);
      FPageSize = pageSize;
    }
    for (TADLMemoryBlock& page : pages) {
      if (FPages.size() >= MaxPages) break;
      try {
        FPages.push_back(std::move(page));
      } catch (...) {
        break;  // not kept: freed with the rest below
      }
    }
  }
  pages.clear();
}

std::vector<uint8_t> TADLTemporaryStoragePool::TakeKeyBytes(std::size_t size) {
  std::vector<uint8_t> bytes;
  {
    std::lock_guard lock(FMutex);
    bytes.swap(FKeyBytes);
  }
  bytes.resize(size);
  return bytes;
}

void TADLTemporaryStoragePool::GiveBackKeyBytes(std::vector<uint8_t>& bytes) noexcept {
  if (bytes.capacity() > MaxKeyBytes) return;
  // The smaller array is freed once the lock is let go.
  std::lock_guard lock(FMutex);
  if (bytes.capacity() > FKeyBytes.capacity()) FKeyBytes.swap(bytes);
}

std::unique_ptr<TADLTemporaryStream> TADLTemporaryStoragePool::TakeBLOBFile() {
  {
    std::lock_guard lock(FMutex);
    if (FBLOBFile) return std::move(FBLOBFile);
  }
  return std::make_unique<TADLTemporaryStream>();
}

void TADLTemporaryStoragePool::GiveBackBLOBFile(std::unique_ptr<TADLTemporaryStream>& file) noexcept {
  // Declared before the lock: a file not kept is freed once it is let go.
  std::unique_ptr<TADLTemporaryStream> freed = std::move(file);
  // Emptied, a file in memory holds its first chunk only: a result whose
  // values grew past one chunk leaves that chunk whole for the next, which
  // then fills it without regrowing it or faulting its pages in anew.
  if (!freed || EncryptionInUse || !freed->EmptyInMemory()) return;
  std::lock_guard lock(FMutex);
  if (!FBLOBFile) FBLOBFile = std::move(freed);
}

void TADLTemporaryStoragePool::Clear() noexcept {
  std::vector<TADLMemoryBlock> pages;
  std::vector<uint8_t> keyBytes;
  std::unique_ptr<TADLTemporaryStream> blobFile;
  std::lock_guard lock(FMutex);
  pages.swap(FPages);
  keyBytes.swap(FKeyBytes);
  blobFile.swap(FBLOBFile);
}

std::size_t TADLTemporaryStoragePool::KeptPageCount() const {
  std::lock_guard lock(FMutex);
  return FPages.size();
}

bool TADLTemporaryStoragePool::BLOBFileKept() const {
  std::lock_guard lock(FMutex);
  return FBLOBFile != nullptr;
}

std::size_t TADLTemporaryStoragePool::KeptKeyBytes() const {
  std::lock_guard lock(FMutex);
  return FKeyBytes.capacity();
}

}  // namespace adl
