// Internal files: the stored chain and head byte for byte, sizes at the page
// boundary, shrinking, the compression threshold, regions across pages,
// byte locks at their file offsets, and damaged chains.
#include "engine/storage/internal/internal_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/compress/codecs.h"
#include "engine/core/system/constants.h"
#include "engine/storage/page/disk_page_manager.h"
#include "engine/storage/space/free_space_manager.h"
#include "engine/table/cache/cache.h"
#include "rtl/base/little_endian.h"
#include "support/blocked_locks.h"
#include "support/fake_ticks.h"
#include "support/helper_process.h"
#include "support/raised_error.h"
#include "support/storage_test_util.h"

namespace adl {
namespace {

using Bytes = std::vector<uint8_t>;
using test::CodeOf;

constexpr uint16_t TestPageType = 7;
// A page's data area is 4096 less the 21-byte page header, 4075 bytes. The first page of a chain
// gives 10 of them to the file header, so it holds 4065 bytes of content.
constexpr int32_t DataSize = 4096 - 21;

Bytes Content(std::size_t n, uint8_t seed = 1) {
  Bytes b(n);
  // Without i / 7 the bytes would repeat every 256; with it they repeat every 896. Neither 4075
  // nor 8150 is a multiple of 896, so pages read back in the wrong order give different content.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 31 + i / 7);
  return b;
}

class InternalFileTest : public ::testing::Test {
protected:
  test::TDiskDatabase DB;
  void SetUp() override { DB.Create(); }

  std::unique_ptr<TADLInternalDBFile> NewFile(bool direct = false, bool compressed = false,
                                              TADLCache* cache = nullptr) {
    return std::make_unique<TADLInternalDBFile>(DB.PM.get(), TestPageType, 42, direct, compressed, cache);
  }
  // A stream file holding `content`, written by one object.
  int32_t Store(const Bytes& content, bool compressed = false) {
    auto file = NewFile(false, compressed);
    file->CreateFile(0, 0, dbstNone, 0);
    // This fills the stream in memory; WriteFile below spreads it over the chain.
    file->DataStream()->WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
    file->WriteFile(0, dbstNone, 0);
    file->CheckInvariants();
    return file->StartPageNo();
  }
  // The content another object reads back.
  Bytes Load(int32_t startPageNo, bool compressed = false) {
    auto file = NewFile(false, compressed);
    file->OpenFile(startPageNo);
    file->ReadFile(0, dbstNone, 0);
    file->CheckInvariants();
    TADLMemoryStream& s = *file->DataStream();
    // Copies the bytes out, because the stream is reached through `file`, which is destroyed on
    // return.
    return Bytes(s.Buffer(), s.Buffer() + s.Size());
  }
  Bytes Page(int32_t pageNo) {
    Bytes page(4096);
    DB.PM->ReadPageBuffer(page.data(), pageNo, 0, 4096, true);
    return page;
  }
  TADLDiskPageHeader Header(int32_t pageNo) { return ReadDiskPageHeader(Page(pageNo)); }
  // Changes a stored link behind the file object's back. The other header fields are written back
  // as read, so the link is the one thing wrong with the chain.
  void SetNext(int32_t pageNo, int32_t next) {
    Bytes page = Page(pageNo);
    TADLDiskPageHeader header = ReadDiskPageHeader(page);
    header.NextPageNo = next;
    WriteDiskPageHeader(page, header);
    // Writes the 21 header bytes alone; the page's data stays as it was.
    DB.PM->WritePageBuffer(page.data(), pageNo, 0, 21, true);
  }
  // The chain's page numbers as stored.
  std::vector<int32_t> Chain(int32_t start) {
    std::vector<int32_t> pages;
    // -1 ends a chain. The limit of 100 pages lets the walk end even if the links form a loop.
    for (int32_t p = start; p != -1 && pages.size() < 100; p = Header(p).NextPageNo) pages.push_back(p);
    return pages;
  }
};

TEST_F(InternalFileTest, SizesAroundOnePageAreStoredByteForByte) {
  // An empty file still takes one page, 4065 bytes fill the first page exactly, and 4066 put a
  // single byte on a second page.
  for (int32_t size : {0, DataSize - 10, DataSize - 9}) {
    SCOPED_TRACE(size);
    Bytes content = Content(static_cast<std::size_t>(size));
    int32_t start = Store(content);
    std::vector<int32_t> chain = Chain(start);
    EXPECT_EQ(chain.size(), size == DataSize - 9 ? 2u : 1u);
    Bytes first = Page(start);
    TADLDiskPageHeader header = ReadDiskPageHeader(first);
    EXPECT_EQ(header.PageType, TestPageType);
    EXPECT_EQ(header.ObjectID, 42);
    EXPECT_EQ(std::string(first.begin() + 21, first.begin() + 25), "ADSF");
    // The size field counts the content without the 10 header bytes.
    EXPECT_EQ(rtl::ReadLE<uint32_t>(first, 25), static_cast<uint32_t>(size));
    EXPECT_EQ(first[29], 0);  // algorithm
    EXPECT_EQ(first[30], 0);  // mode
    // At most 4065 bytes are taken, so the range stops at the page end: 31 + 4065 = 4096.
    Bytes stored(first.begin() + 31, first.begin() + 31 + std::min(size, DataSize - 10));
    // Later pages carry no file header, so the 4066th byte directly follows the 21-byte page
    // header.
    if (chain.size() == 2) stored.push_back(Page(chain[1])[21]);
    EXPECT_EQ(stored, content);
    EXPECT_EQ(Load(start), content);
  }
}

TEST_F(InternalFileTest, ShrinkingFromThreePagesToOneGivesTwoBack) {
  auto file = NewFile();
  file->CreateFile(0, 0, dbstNone, 0);
  // 12205 bytes and the 10-byte header make 12215, just under the 12225 that three pages hold.
  Bytes big = Content(3 * DataSize - 20);
  file->DataStream()->WriteBuffer(big.data(), static_cast<int64_t>(big.size()));
  file->WriteFile(0, dbstNone, 0);
  ASSERT_EQ(file->Pages().Count(), 3);
  int32_t start = file->StartPageNo();
  // Taken before shrinking, as the released pages can no longer be reached from the start
  // afterwards.
  std::vector<int32_t> before = Chain(start);
  file->DataStream()->SetSize(100);
  file->WriteFile(0, dbstNone, 0);
  file->CheckInvariants();
  EXPECT_EQ(file->Pages().Count(), 1);
  EXPECT_EQ(file->StartPageNo(), start);
  EXPECT_FALSE(DB.FSM().IsPageMarkedInFile(before[1]));
  EXPECT_FALSE(DB.FSM().IsPageMarkedInFile(before[2]));
  EXPECT_TRUE(DB.FSM().IsPageMarkedInFile(start));
  // The remaining page must store -1 as its next page, or a reader would walk on into a page given
  // back.
  EXPECT_EQ(Chain(start), std::vector<int32_t>{start});
  EXPECT_EQ(Load(start), Bytes(big.begin(), big.begin() + 100));

  // Emptying keeps the start page, so the file can still be opened there; deleting gives that page
  // back too.
  file->EmptyFile(0, dbstNone, 0);
  EXPECT_EQ(Load(start), Bytes());
  file->DeleteFile(0, dbstNone, 0);
  EXPECT_FALSE(DB.FSM().IsPageMarkedInFile(start));
}

TEST_F(InternalFileTest, CompressionStartsAboveTheThreshold) {
  // Pins the constant, so that the sizes below stay on either side of it: 1433 is stored as is,
  // 1434 compressed.
  ASSERT_EQ(InternalFileCompressionThreshold, 1433);
  for (int32_t size : {1433, 1434}) {
    SCOPED_TRACE(size);
    // One repeated byte compresses to far less than a page, so the whole compressed block can be
    // compared within the first page.
    Bytes content(static_cast<std::size_t>(size), 'x');
    int32_t start = Store(content, true);
    Bytes first = Page(start);
    bool compressed = size == 1434;
    EXPECT_EQ(first[29], compressed ? acaZLIB : acaNone);
    EXPECT_EQ(first[30], compressed ? 1 : 0);
    if (compressed) {
      Bytes zlib;
      int32_t zlibSize = 0;
      ASSERT_TRUE(CompressBuffer(acaZLIB, 1, content.data(), size, zlib, zlibSize));
      // A compressed file puts the original size, 4 bytes, before the zlib block, and the size
      // field counts both. The original size is thus at 31 and the block at 35.
      EXPECT_EQ(rtl::ReadLE<uint32_t>(first, 25), static_cast<uint32_t>(zlibSize + 4));
      EXPECT_EQ(rtl::ReadLE<int32_t>(first, 31), 1434);
      EXPECT_EQ(Bytes(first.begin() + 35, first.begin() + 35 + zlibSize), zlib);
    }
    EXPECT_EQ(Load(start, true), content);
  }
}

TEST_F(InternalFileTest, RegionsAcrossAPageAndToItsEnd) {
  auto file = NewFile(true);
  // 8150 bytes and the 10-byte header make 8160, so the third page holds just the last 10 bytes.
  file->CreateFile(2 * DataSize, 0, dbstNone, 0);
  file->CheckInvariants();
  ASSERT_EQ(file->Pages().Count(), 3);
  // Page one holds positions 0 to 4064 and page two 4065 to 8139. The cases put 3 bytes on each
  // side of the first boundary, end exactly at the first and the second boundary, and cover the
  // whole file.
  struct Case {
    int32_t Position, Count;
  } cases[] = {{DataSize - 10 - 3, 6}, {DataSize - 10 - 5, 5}, {2 * DataSize - 10 - 5, 5}, {0, 2 * DataSize}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Position);
    Bytes written = Content(static_cast<std::size_t>(c.Count), static_cast<uint8_t>(c.Position));
    file->DirectWriteBuffer(written.data(), c.Count, c.Position, false);
    Bytes back(written.size());
    file->DirectReadBuffer(back.data(), c.Count, c.Position, false);
    EXPECT_EQ(back, written);
    // The last byte lies where the chain's layout puts it.
    int32_t last = c.Position + c.Count - 1;
    uint8_t stored = 0;
    // Adding the 10 header bytes turns a content position into one in the chain's data. In the
    // first case last is 4067: 4077 / 4075 gives page index 1, remainder 2, so the byte is at
    // offset 23 of the second page.
    DB.PM->ReadPageBuffer(&stored, file->Pages().GetItem((last + 10) / DataSize), 21 + (last + 10) % DataSize, 1,
                          true);
    EXPECT_EQ(stored, written.back());
  }
  // Another object reads only the headers and finds the same bytes.
  auto other = NewFile(true);
  other->OpenFile(file->StartPageNo());
  other->ReadFile(0, dbstNone, 0);
  EXPECT_EQ(other->Size(), static_cast<uint32_t>(2 * DataSize));
  uint8_t byte = 0;
  other->DirectReadBuffer(&byte, 1, DataSize - 10 - 1, false);
  EXPECT_EQ(byte, Content(2 * DataSize, 0)[DataSize - 11]);  // the last case wrote everything

  uint8_t two[2] = {};
  // Position 8149 is the last byte, so a read of two bytes there runs one past the end. It is
  // refused as a whole, with the same code as a negative position.
  EXPECT_EQ(CodeOf([&] { file->DirectReadBuffer(two, 2, 2 * DataSize - 1, false); }), 10649);
  EXPECT_EQ(CodeOf([&] { file->DirectWriteBuffer(two, 2, 3 * DataSize, false); }), 10651);
  EXPECT_EQ(CodeOf([&] { file->DirectReadBuffer(two, 2, -1, false); }), 10649);
  EXPECT_EQ(CodeOf([&] { file->IsRegionLocked(0, 0); }), 10729);
  // A direct file is written by regions; WriteFile refuses it with a code other than the 11850 of
  // a file that was not opened.
  EXPECT_EQ(CodeOf([&] { file->WriteFile(0, dbstNone, 0); }), 11851);
}

TEST_F(InternalFileTest, ByteLocksSitAtTheirFileOffsets) {
  int32_t start = 0;
  {
    // This object uses the page manager, so it goes before the database is closed; the start page
    // number is what the reopened database needs.
    auto file = NewFile(true);
    file->CreateFile(DataSize + 100, 0, dbstNone, 0);
    start = file->StartPageNo();
  }
  DB.PM->CloseDatabase();
  DB.Reopen(false);
  auto file = NewFile(true);
  file->OpenFile(start);
  file->ReadFile(0, dbstNone, 0);
  TADLDatabaseFile& dbFile = DB.PM->DatabaseFile();
  // The first byte, the last on page one (4064), the first on page two (4065) and the last of the
  // file (4174).
  for (int32_t p : {0, DataSize - 11, DataSize - 10, DataSize + 99}) {
    SCOPED_TRACE(p);
    // For p = 4065 the sum is 4075, which gives page index 1 and remainder 0: the first data byte
    // of the second page.
    int64_t offset = DB.PM->GetPageOffset(file->Pages().GetItem((p + 10) / DataSize)) + 21 + (p + 10) % DataSize;
    EXPECT_TRUE(file->LockByte(p));
    EXPECT_TRUE(dbFile.IsByteLocked(offset));
    EXPECT_FALSE(dbFile.IsByteLocked(offset + 1));
    EXPECT_TRUE(file->IsRegionLocked(p, 1));
    EXPECT_TRUE(file->IsByteLocked(p));
    EXPECT_FALSE(file->LockByte(p));  // one attempt, taken already
    EXPECT_TRUE(file->UnlockByte(p));
    EXPECT_FALSE(dbFile.IsByteLocked(offset));
  }
  EXPECT_FALSE(file->IsRegionLocked(0, DataSize + 100));
  EXPECT_EQ(CodeOf([&] { file->LockByte(DataSize + 100); }), 10655);
  EXPECT_EQ(CodeOf([&] { file->LockByte(-1); }), 10655);
  EXPECT_EQ(CodeOf([&] { file->UnlockByte(2 * DataSize); }), 10656);

  // The file lock is on the first byte of the start page, inside the page header, so it cannot
  // meet a content byte's lock, which begins at offset 31.
  EXPECT_TRUE(file->LockFile(true));
  EXPECT_TRUE(file->ExclusiveLock());
  EXPECT_TRUE(dbFile.IsByteLocked(DB.PM->GetPageOffset(start)));
  EXPECT_TRUE(file->UnlockFile(true));
  EXPECT_FALSE(file->ExclusiveLock());
}

TEST_F(InternalFileTest, AFileLockHeldElsewhereIsRefusedAfterTheWaitOrWaitedForUntilItGoes) {
  int32_t start = Store(Content(10));
  DB.PM->CloseDatabase();
  DB.Reopen(false);
  // The helper locks the byte that LockFile uses, the start page's first. Its "locked" answer
  // makes sure the lock is held before this process asks.
  test::THelperProcess other(
      {rtl::WideToUtf8(DB.Name), "lock", std::to_string(DB.PM->GetPageOffset(start))});
  ASSERT_EQ(other.Receive(), "locked");
  auto file = NewFile();
  file->OpenFile(start);
  {
    // The wait runs out at once.
    test::TFastTicks ticks(1000);
    EXPECT_FALSE(file->LockFile(false));
  }
  // Waited for without a limit instead, the lock comes as its holder goes.
  std::atomic<bool> granted{false};
  std::thread waiter([&] {
    file->LockFileUntilGranted(true);
    granted = true;
  });
  while (!SomeoneWaitsOn(DB.Name)) std::this_thread::yield();
  // Checked after the thread is seen waiting, so false means a blocked request and not a thread
  // that has yet to start.
  EXPECT_FALSE(granted.load());
  // The system drops a process's file locks when it ends, which lets the waiter go on.
  other.Kill();
  waiter.join();
  EXPECT_TRUE(granted.load());
  EXPECT_TRUE(file->UnlockFile(true));
  EXPECT_TRUE(file->LockFile(false));
  EXPECT_TRUE(file->UnlockFile(false));
}

TEST_F(InternalFileTest, OpeningAndReadingRefuseBadStarts) {
  auto file = NewFile();
  EXPECT_EQ(CodeOf([&] { file->ReadFile(0, dbstNone, 0); }), 11849);
  // A failed open leaves the object unopened, so the three calls after it are refused too, each
  // with its own code.
  EXPECT_EQ(CodeOf([&] { file->OpenFile(2); }), 10698);
  EXPECT_EQ(CodeOf([&] { file->WriteFile(0, dbstNone, 0); }), 11850);
  EXPECT_EQ(CodeOf([&] { file->EmptyFile(0, dbstNone, 0); }), 11852);
  EXPECT_EQ(CodeOf([&] { file->DeleteFile(0, dbstNone, 0); }), 11835);
  // A page that is not the start of an internal file.
  int32_t start = Store(Content(5));
  Bytes page = Page(start);
  page[21] = 'X';
  DB.PM->WritePageBuffer(page.data(), start, 0, 4096, true);
  // Opening accepts the damaged page; the signature is checked when the file is read.
  file->OpenFile(start);
  EXPECT_EQ(CodeOf([&] { file->ReadFile(0, dbstNone, 0); }), 11847);
}

TEST_F(InternalFileTest, DamagedChainsRaiseInsteadOfLooping) {
  Bytes content = Content(3 * DataSize - 20);
  struct Case {
    const char* Name;
    int Page;     // the chain page whose NextPageNo is changed
    int32_t Next;  // -2: the chain's start; -3: a free page of the file
  } cases[] = {{"loop to the start", 2, -2}, {"loop to itself", 1, 0}, {"system page", 1, 1},
               {"negative", 0, -7}, {"cut short", 1, -1}, {"runs past its size", 2, -3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case damages a chain of its own, as the changed link stays on disk.
    int32_t start = Store(content);
    std::vector<int32_t> chain = Chain(start);
    ASSERT_EQ(chain.size(), 3u);
    int32_t next = c.Next;
    if (next == -2) next = start;
    // 0 stands for the changed page itself.
    if (next == 0) next = chain[static_cast<std::size_t>(c.Page)];
    // The start page of a new one-byte file is a real page outside this chain. Linked after page
    // three it makes a fourth, while 12215 bytes need three.
    if (next == -3) next = Store(Content(1));
    SetNext(chain[static_cast<std::size_t>(c.Page)], next);
    auto file = NewFile();
    file->OpenFile(start);
    EXPECT_EQ(CodeOf([&] { file->ReadFile(0, dbstNone, 0); }), 11848);
  }
}

TEST_F(InternalFileTest, AFileCutInsideTheChainRaisesOnRead) {
  int32_t start = Store(Content(3 * DataSize - 20));
  std::vector<int32_t> chain = Chain(start);
  // Page numbers need not rise along the chain, so the highest one is the page at which the file
  // is cut.
  int32_t lastPage = *std::max_element(chain.begin(), chain.end());
  // Keeps 100 bytes of that page: its header and link survive, but most of its data is gone. The
  // read fails with 11673, not with the 11848 of a bad link.
  DB.PM->DatabaseFile().SetSize(DB.PM->GetPageOffset(lastPage) + 100);
  auto file = NewFile();
  file->OpenFile(start);
  EXPECT_EQ(CodeOf([&] { file->ReadFile(0, dbstNone, 0); }), 11673);
}

TEST_F(InternalFileTest, ThroughACacheThePagesWaitForApplyChanges) {
  TADLTableCache tableCache(DB.PM.get(), DB.PM->Cache());
  TADLCache* cache = &tableCache;
  auto file = NewFile(false, false, cache);
  file->CreateFile(0, 1, dbstData, 7);
  Bytes content = Content(DataSize + 50);
  file->DataStream()->WriteBuffer(content.data(), static_cast<int64_t>(content.size()));
  file->WriteFile(1, dbstData, 7);
  file->CheckInvariants();
  int32_t start = file->StartPageNo();
  // The sum accepts pages held as updated or as added.
  EXPECT_GT(cache->UpdatedPageCount() + cache->AddedPages().Count(), 0);
  cache->ApplyChanges(7, dbstNone, 0);
  // Load's object is given no table cache, so it depends on ApplyChanges having passed the pages
  // on.
  EXPECT_EQ(Load(start), content);
}

}  // namespace
}  // namespace adl
