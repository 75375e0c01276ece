// A page store held in memory for the table engine's tests and benchmarks:
// pages live in a map, every read, write, allocation and release is counted
// (writes also in order), and the n-th call of each kind can be made to
// fail. Header size 0 (memory and temporary stores) or 21 (disk stores).
// Safe to call from several threads.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/table/page/page_arrays.h"
#include "engine/table/page/page_manager.h"

namespace adl::test {

class TFakePageManager : public TADLPageManager {
public:
  explicit TFakePageManager(uint16_t pageSize = 4096, uint16_t pageHeaderSize = 0) {
    SetPageSizes(pageSize, pageHeaderSize);
  }

  // Taken for a store in a file, whose writes the cache takes back after a
  // failed apply.
  void SetDisk(bool value) { FDiskPageManager = value; }
  // The board of the processes sharing the store's file; none unless set.
  TADLFileBoard* Board = nullptr;
  TADLFileBoard* FileBoard() const override { return Board; }

  // Calls so far, and the call number (1-based) of each kind that fails; 0
  // for none.
  int Reads = 0, Writes = 0, Allocations = 0, Releases = 0;
  int FailRead = 0, FailWrite = 0, FailAllocation = 0, FailRelease = 0;
  std::vector<int32_t> WriteOrder;
  // The first number and the length of each run DirectWritePages was given.
  std::vector<std::pair<int32_t, int32_t>> WriteRuns;
  // DirectReadPages calls: the first page and the length of the range.
  std::vector<std::pair<int32_t, int32_t>> ReadRuns;
  // The page numbers of the images each NoteStoredImages call was given,
  // and how many pages had been written by then.
  std::vector<std::vector<int32_t>> NotedImages;
  std::vector<std::size_t> WritesBeforeNote;

  // The stored bytes of a page (empty when never written).
  std::vector<uint8_t> Stored(int32_t pageNo) {
    std::lock_guard lock(FLock);
    auto it = FPages.find(pageNo);
    return it == FPages.end() ? std::vector<uint8_t>{} : it->second;
  }
  void Store(int32_t pageNo, const std::vector<uint8_t>& bytes) {
    std::lock_guard lock(FLock);
    FAllocated.insert(pageNo);
    FPages[pageNo] = bytes;
  }
  bool IsAllocated(int32_t pageNo) {
    std::lock_guard lock(FLock);
    return FAllocated.count(pageNo) != 0;
  }
  int32_t AllocatedCount() {
    std::lock_guard lock(FLock);
    return static_cast<int32_t>(FAllocated.size());
  }

  int32_t GetPageCount() override { return AllocatedCount(); }

  int32_t DirectAddPage() override {
    std::lock_guard lock(FLock);
    Count(Allocations, FailAllocation, 20037);
    int32_t pageNo = FLowestFree;
    while (FAllocated.count(pageNo) != 0) ++pageNo;
    FAllocated.insert(pageNo);
    FLowestFree = pageNo + 1;
    return pageNo;
  }
  void InitPage(TADLPage* aPage) override { aPage->AllocPageBuffer(); }
  void InternalAddPage(TADLPage* aPage) override {
    aPage->SetPageNo(DirectAddPage());
    InitPage(aPage);
  }
  void InternalRemovePage(int32_t pageNo) override {
    std::lock_guard lock(FLock);
    Count(Releases, FailRelease, 20023);
    FAllocated.erase(pageNo);
    FPages.erase(pageNo);
    FLowestFree = std::min(FLowestFree, pageNo);
  }
  void InternalReadPage(TADLPage* aPage) override {
    std::lock_guard lock(FLock);
    Count(Reads, FailRead, 10466);
    auto it = FPages.find(aPage->PageNo());
    if (it == FPages.end())
      std::memset(aPage->PageBuffer(), 0, aPage->PageSize());
    else
      std::memcpy(aPage->PageBuffer(), it->second.data(), it->second.size());
  }
  void DirectReadPages(std::span<TADLPage* const> pages) override {
    {
      std::lock_guard lock(FLock);
      ReadRuns.emplace_back(pages.front()->PageNo(), static_cast<int32_t>(pages.size()));
    }
    TADLPageManager::DirectReadPages(pages);
  }
  void NoteStoredImages(std::span<const TADLStoredImage> images) override {
    std::lock_guard lock(FLock);
    NotedImages.emplace_back();
    for (const TADLStoredImage& image : images) NotedImages.back().push_back(image.Image->PageNo());
    WritesBeforeNote.push_back(WriteOrder.size());
  }
  void DirectWritePages(std::span<TADLPage* const> pages) override {
    {
      std::lock_guard lock(FLock);
      WriteRuns.emplace_back(pages.front()->PageNo(), static_cast<int32_t>(pages.size()));
    }
    TADLPageManager::DirectWritePages(pages);
  }
  void InternalWritePage(TADLPage* aPage) override {
    std::lock_guard lock(FLock);
    Count(Writes, FailWrite, 10469);
    if (aPage->IsHeaderCorrupted()) throw EADLException(12295, u"Error - cannot write page");
    FPages[aPage->PageNo()].assign(aPage->PageBuffer(), aPage->PageBuffer() + aPage->PageSize());
    WriteOrder.push_back(aPage->PageNo());
  }

private:
  static void Count(int& calls, int failAt, int32_t code) {
    if (++calls == failAt) throw EADLException(code, u"Injected failure");
  }

  std::mutex FLock;
  std::map<int32_t, std::vector<uint8_t>> FPages;
  std::set<int32_t> FAllocated;
  int32_t FLowestFree = 0;  // every number below it is allocated
};

}  // namespace adl::test
