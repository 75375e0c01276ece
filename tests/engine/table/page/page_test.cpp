// Pages, page headers, the page arrays and the page manager's base
// operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "engine/core/error/messages.h"
#include "engine/table/page/page.h"
#include "engine/table/page/page_arrays.h"
#include "engine/table/page/page_manager.h"
#include "rtl/base/exceptions.h"
#include "support/fake_page_manager.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;
using test::TFakePageManager;

// A disk-like store whose first pages are system pages.
class TSystemPagesManager : public TFakePageManager {
public:
  TSystemPagesManager() : TFakePageManager(256, DiskPageHeaderSize) {}
  // Pages 0 to 6 count as system pages; the corruption cases use page 3 and page 9 to stand on
  // either side of that limit.
  bool IsSystemPage(int32_t pageNo) override { return pageNo < 7; }
};

TEST(PageTest, FreshBufferCarriesTheFreshHeaderByteForByte) {
  TFakePageManager manager(64, DiskPageHeaderSize);
  TADLPage page(&manager, nullptr);
  EXPECT_EQ(page.PageBuffer(), nullptr);
  page.AllocPageBuffer();
  // After the four signature bytes come eight 0xFF bytes, which are the next page number and the
  // object id, both -1. The zeros that follow start with the CRC at offset 12 and the page type at
  // offset 16.
  const std::vector<uint8_t> expected = {'A', 'D', 'S', 'P', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0,   0,   0,   0,   0,    0,    0,    0,    0};
  std::vector<uint8_t> buffer(page.PageBuffer(), page.PageBuffer() + page.PageSize());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin()));
  EXPECT_TRUE(std::all_of(buffer.begin() + DiskPageHeaderSize, buffer.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_FALSE(page.IsHeaderCorrupted());
  TADLDiskPageHeader header = page.PageHeader();
  EXPECT_EQ(header.NextPageNo, -1);
  EXPECT_EQ(header.ObjectID, -1);
  // PageHeader returns a copy, so the new type reaches the buffer through SetPageHeader. The value
  // 12 shows up in the byte at 16 because the low byte is stored first.
  header.PageType = 12;
  page.SetPageHeader(header);
  EXPECT_EQ(page.PageBuffer()[16], 12);  // PageType, after signature, next page, object id and CRC
}

// Every field comes back from where it was written; a buffer shorter than
// the header raises before anything is read.
TEST(PageTest, HeaderFieldsReadBackAndAShortBufferRaises) {
  TADLDiskPageHeader header;
  std::copy(std::begin(PageSignature), std::end(PageSignature), header.Signature);
  // The fields get values that differ from one another, so a field read from another one's place
  // does not pass unnoticed.
  header.NextPageNo = 0x01020304;
  header.ObjectID = -7;
  header.CRC32 = 0xA1B2C3D4;
  header.PageType = 0x1234;
  header.CRCType = 5;
  header.CipherType = 6;
  header.Reserved = 9;
  std::vector<uint8_t> buffer(DiskPageHeaderSize);
  WriteDiskPageHeader(buffer, header);
  const TADLDiskPageHeader read = ReadDiskPageHeader(buffer);
  EXPECT_TRUE(std::equal(std::begin(read.Signature), std::end(read.Signature), std::begin(PageSignature)));
  EXPECT_EQ(read.NextPageNo, header.NextPageNo);
  EXPECT_EQ(read.ObjectID, header.ObjectID);
  EXPECT_EQ(read.CRC32, header.CRC32);
  EXPECT_EQ(read.PageType, header.PageType);
  EXPECT_EQ(read.CRCType, header.CRCType);
  EXPECT_EQ(read.CipherType, header.CipherType);
  EXPECT_EQ(read.Reserved, header.Reserved);
  // One byte too few is the closest length that must be refused.
  buffer.pop_back();
  EXPECT_THROW(ReadDiskPageHeader(buffer), rtl::ERangeError);
}

TEST(PageTest, PageDataSkipsTheHeaderOfItsStore) {
  // With a header size of 0 the data starts at the buffer itself and fills all 128 bytes; with 21
  // it starts 21 bytes in and 107 remain.
  for (uint16_t headerSize : {0, 21}) {
    TFakePageManager manager(128, headerSize);
    TADLPage page(&manager, nullptr);
    page.AllocPageBuffer();
    EXPECT_EQ(page.PageData().data(), page.PageBuffer() + headerSize);
    EXPECT_EQ(page.PageDataSize(), 128 - headerSize);
    EXPECT_EQ(static_cast<int32_t>(page.PageData().size()), 128 - headerSize);
  }
}

TEST(PageTest, HeaderCorruption) {
  TSystemPagesManager disk;
  TFakePageManager memory(256, 0);
  struct Case {
    TADLPageManager* Manager;
    TADLDBStateType StateType;
    int32_t PageNo;
    bool Signed;
    bool Corrupted;
  };
  // On disk a data page without its signature is corrupted. An index page without it is accepted
  // as page 9 but not as page 3, which is a system page. The memory store has no header, so a
  // changed first byte means nothing there.
  const Case cases[] = {
      {&disk, dbstData, 9, true, false},    {&disk, dbstData, 9, false, true},
      {&disk, dbstIndex, 9, false, false},  {&disk, dbstIndex, 3, false, true},
      {&disk, dbstIndex, 3, true, false},   {&memory, dbstData, 9, false, false},
      {&memory, dbstRow, 0, false, false},
  };
  for (const Case& c : cases) {
    TADLPage page(c.Manager, nullptr);
    page.SetPageNo(c.PageNo);
    page.SetStateType(c.StateType);
    // A page without a buffer counts as corrupted, in the memory store too, so this has to be
    // checked before the buffer is allocated.
    EXPECT_TRUE(page.IsHeaderCorrupted());  // no buffer
    page.AllocPageBuffer();
    // Spoils the first signature byte; in the store without headers this is just a byte of data.
    if (!c.Signed) page.PageBuffer()[0] = 'X';
    EXPECT_EQ(page.IsHeaderCorrupted(), c.Corrupted) << c.PageNo << " " << int(c.StateType);
  }
}

TEST(PageTest, EnlargePageBuffer) {
  TFakePageManager manager(64, 0);
  TADLPage page(&manager, nullptr);
  // There is nothing to enlarge before the page has a buffer, so even the plain page size raises.
  EXPECT_EQ(CodeOf([&] { page.EnlargePageBuffer(64); }), 20038);
  std::vector<uint8_t> lent(64, 0x5A);
  // The page borrows this buffer without owning it. Enlarging to the same 64 bytes must still move
  // the content into a buffer of the page's own, which the ownership and address checks show.
  page.SetPageBuffer(lent.data(), false, 64);
  page.EnlargePageBuffer(64);
  EXPECT_TRUE(page.OwnBuffer());
  EXPECT_NE(page.PageBuffer(), lent.data());
  EXPECT_EQ(page.PageBuffer()[63], 0x5A);
  page.EnlargePageBuffer(200);
  EXPECT_EQ(page.Buffer().size(), 200u);
  // The last byte of the original 64 survives the growth to 200.
  EXPECT_EQ(page.PageBuffer()[63], 0x5A);
  // 63 bytes are fewer than the page size, so the request raises instead of cutting the page.
  EXPECT_EQ(CodeOf([&] { page.EnlargePageBuffer(63); }), 20039);
  // A page cannot be made without a manager; the constructor itself raises.
  EXPECT_EQ(CodeOf([] { TADLPage orphan(nullptr, nullptr); }), 11867);
}

// The call that returns true tells its caller to free the page. If neither did, the page would
// leak; if both did, it would be freed twice.
TEST(PageTest, ExactlyOneOfLastReleaseAndMarkDeletedFreesThePage) {
  TFakePageManager manager;
  TADLPage page(&manager, nullptr);
  EXPECT_FALSE(page.Release());  // nothing held: stays 0
  EXPECT_EQ(page.UseCount(), 0);
  page.Acquire();
  page.Acquire();
  // Two holds remain, so marking returns false and leaves the freeing to the last Release. The
  // first Release brings the count from 2 to 1, and the second one, reaching 0 on a marked page,
  // returns true.
  EXPECT_FALSE(page.MarkDeleted());
  EXPECT_TRUE(page.Deleted());
  EXPECT_EQ(page.UseCount(), 2);
  EXPECT_FALSE(page.Release());
  EXPECT_TRUE(page.Release());
  TADLPage unheld(&manager, nullptr);
  // With no holder left to release it, marking the page is itself the last step.
  EXPECT_TRUE(unheld.MarkDeleted());
}

// Copies the listed entries in order and leaves out spare slots, so lists of different capacity
// compare by content.
std::vector<int32_t> PageItems(const TADLPageArray& pages) {
  std::vector<int32_t> items;
  for (int32_t i = 0; i < pages.Count(); ++i) items.push_back(pages.GetItem(i));
  return items;
}

// Insert raises on a number already listed, so the numbers given here must differ.
TADLPageArray ArrayOf(std::initializer_list<int32_t> numbers) {
  TADLPageArray pages;
  for (int32_t n : numbers) pages.Insert(n);
  return pages;
}

TEST(PageArrayTest, AppendAndMoveTakeTheLastEntries) {
  const TADLPageArray five = ArrayOf({10, 11, 12, 13, 14});
  struct Case {
    int32_t Num;
    std::vector<int32_t> Appended;
  };
  // Starting from five entries, 2 takes the last two in their old order. 0 means the whole list,
  // and 9, being more than there are, is cut to five.
  for (const Case& c : {Case{2, {13, 14}}, Case{0, {10, 11, 12, 13, 14}}, Case{9, {10, 11, 12, 13, 14}},
                        Case{5, {10, 11, 12, 13, 14}}}) {
    // The target starts with an entry of its own, to show that the new ones go behind it.
    TADLPageArray target = ArrayOf({1});
    EXPECT_EQ(target.AppendFrom(five, c.Num), static_cast<int32_t>(c.Appended.size()));
    std::vector<int32_t> expected = {1};
    expected.insert(expected.end(), c.Appended.begin(), c.Appended.end());
    EXPECT_EQ(PageItems(target), expected);
  }
  TADLPageArray source = ArrayOf({10, 11, 12, 13, 14});
  TADLPageArray target;
  // Unlike AppendFrom, MoveFrom also takes the entries out of the source, which keeps its first
  // three.
  EXPECT_EQ(target.MoveFrom(source, 2), 2);
  EXPECT_EQ(PageItems(source), (std::vector<int32_t>{10, 11, 12}));
  EXPECT_EQ(PageItems(target), (std::vector<int32_t>{13, 14}));
}

TEST(PageArrayTest, InsertFindDeleteAndBounds) {
  TADLPageArray pages = ArrayOf({5, 3, 9});
  EXPECT_EQ(pages.Find(9), 2);
  // With true as second argument a duplicate is reported by -1; without it the same insert raises
  // and names the page and its index.
  EXPECT_EQ(pages.Insert(3, true), -1);
  auto e = test::RaisedBy([&] { pages.Insert(3); });
  EXPECT_EQ(e.NativeError(), 11812);
  EXPECT_NE(std::u16string_view(e.Message()).find(u"PageNo = 3, index = 1"), std::u16string_view::npos);
  pages.Delete(5);
  // Deleting a number that is not listed changes nothing and does not raise.
  pages.Delete(77);
  EXPECT_EQ(PageItems(pages), (std::vector<int32_t>{3, 9}));
  // Two entries are left, so index 2 is just past the end and reads as -1.
  EXPECT_EQ(pages.GetItem(2), -1);
  pages.SetItem(2, 1);
  EXPECT_EQ(pages.Count(), 2);
  // Growth and shrinking keep the content through many steps.
  for (int32_t i = 100; i < 400; ++i) pages.Insert(i);
  // From 2 entries the list grows to 302 and loses 290, which leaves 12: 3 and 9, then 390 to 399.
  // That puts 399 at index 11.
  for (int32_t i = 100; i < 390; ++i) pages.Delete(i);
  EXPECT_EQ(pages.Count(), 12);
  EXPECT_GE(pages.AllocItemCount(), pages.Count());
  EXPECT_EQ(pages.GetItem(11), 399);
  pages.CheckInvariants();
  TADLPageArray copy;
  copy.Assign(pages);
  EXPECT_EQ(PageItems(copy), PageItems(pages));
}

TEST(PageArrayTest, AListGoingUpAndDownByOneAfterAShrinkKeepsItsSlots) {
  TADLPageArray pages;
  for (int32_t i = 0; i < 300; ++i) pages.Insert(i);
  // Capacity after growth. The deletions below run until it first changes, which stops the list
  // right after a shrink.
  const int32_t grown = pages.AllocItemCount();
  int32_t last = 299;
  while (pages.AllocItemCount() == grown) pages.Delete(last--);
  // If a shrink left no room for one more entry, the next insert would have to grow the list
  // again, and a list going up and down by one would reallocate at each step.
  const int32_t settled = pages.AllocItemCount();
  for (int i = 0; i < 50; ++i) {
    pages.Insert(1000);
    pages.Delete(1000);
    ASSERT_EQ(pages.AllocItemCount(), settled) << "step " << i;
  }
  pages.CheckInvariants();
}

TEST(PageArrayTest, AListEmptiedAndFilledAgainKeepsItsSlots) {
  // A cache's private list is emptied by every commit and filled again by
  // the next change: it must not be freed and grown from nothing each time.
  TADLPageArray pages;
  auto fillAndEmpty = [&] {
    for (int32_t i = 0; i < 5; ++i) pages.Insert(i);
    // Emptying through SetSize sets the count to 0 but may keep slots for the next filling.
    pages.SetSize(0);
  };
  // The spare slots a shrink keeps grow with each shrink until they hold
  // the whole list.
  for (int round = 0; round < 5; ++round) fillAndEmpty();
  // Taken after the warm-up rounds, when the capacity is expected to have settled. It has to hold
  // the five entries, or refilling would need to grow the list.
  const int32_t kept = pages.AllocItemCount();
  EXPECT_GE(kept, 5);
  for (int round = 0; round < 20; ++round) {
    fillAndEmpty();
    ASSERT_EQ(pages.AllocItemCount(), kept) << "round " << round;
  }
  EXPECT_EQ(pages.Count(), 0);
  pages.CheckInvariants();
}

TEST(SortedPageArrayTest, KeepsPagesInOrderAndRefusesDuplicates) {
  TFakePageManager manager;
  std::vector<int32_t> numbers(300);
  std::iota(numbers.begin(), numbers.end(), 0);
  // The fixed seed gives the same shuffled order on each run with a given library, so a failure
  // can be repeated.
  std::shuffle(numbers.begin(), numbers.end(), std::mt19937(7));
  // The list stores plain pointers; this vector owns the pages and, being declared first, outlives
  // it.
  std::vector<std::unique_ptr<TADLPage>> pages;
  TADLSortedPageArray sorted;
  // Deleting from an empty list has its own code, apart from the one for a key missing in a filled
  // list.
  EXPECT_EQ(CodeOf([&] { sorted.Delete(4, false); }), 11799);
  for (int32_t n : numbers) {
    pages.push_back(std::make_unique<TADLPage>(&manager, nullptr));
    pages.back()->SetPageNo(n);
    sorted.Insert(n, pages.back().get());
    // A duplicate raises 11802 while the list holds one entry and 11803 once it holds more, so the
    // first code can be checked only at this moment.
    if (sorted.Count() == 1) {
      EXPECT_EQ(CodeOf([&] { sorted.Insert(n, nullptr); }), 11802);
    }
  }
  sorted.CheckInvariants();
  EXPECT_EQ(CodeOf([&] { sorted.Insert(17, nullptr); }), 11803);
  EXPECT_EQ(CodeOf([&] { sorted.Delete(1000, false); }), 11800);
  // With true the missing key is ignored, where the call before raised.
  sorted.Delete(1000, true);
  for (int32_t n = 0; n < 300; n += 2) sorted.Delete(n, false);
  sorted.CheckInvariants();
  EXPECT_EQ(sorted.Count(), 150);
  TADLPage* found;
  // The odd numbers remain, so page n stands at position (n - 1) / 2, which is 75 for 151.
  EXPECT_EQ(sorted.Find(151, found), 75);
  EXPECT_EQ(found->PageNo(), 151);
  // A miss returns -1 and also resets the output pointer, which still held page 151.
  EXPECT_EQ(sorted.Find(150, found), -1);
  EXPECT_EQ(found, nullptr);
  // The last position is 149. Positions outside the list give -1 as key and a null page instead of
  // raising.
  EXPECT_EQ(sorted.GetKey(150), -1);
  EXPECT_EQ(sorted.GetValue(-1), nullptr);
}

// A lookup also gives the buffer of the page listed under the key: entries
// moved by inserts and deletes, or given another page, keep the two together.
TEST(SortedPageArrayTest, ALookupGivesTheListedPagesBuffer) {
  TFakePageManager manager;
  std::vector<std::unique_ptr<TADLPage>> pages;
  const auto newPage = [&](int32_t pageNo) {
    pages.push_back(std::make_unique<TADLPage>(&manager, nullptr));
    pages.back()->SetPageNo(pageNo);
    // The buffer is allocated before the page is listed, so there is an address for the lookups to
    // be compared with.
    pages.back()->AllocPageBuffer();
    return pages.back().get();
  };
  std::vector<int32_t> numbers(100);
  std::iota(numbers.begin(), numbers.end(), 0);
  std::shuffle(numbers.begin(), numbers.end(), std::mt19937(3));
  TADLSortedPageArray sorted;
  for (int32_t n : numbers) sorted.Insert(n, newPage(n));
  for (int32_t n = 0; n < 100; n += 3) sorted.Delete(n, false);
  TADLPage* found = nullptr;
  const int32_t pos = sorted.Find(50, found);
  // 50 is not a multiple of 3, so it is still listed. The replacement carries the same number,
  // which keeps the key right while page and buffer change.
  TADLPage* replacement = newPage(50);
  sorted.SetValue(pos, replacement);
  for (int32_t n = 0; n < 100; ++n) {
    // Starting from 1 shows that a miss writes 0 to the output rather than leaving it as it was.
    uintptr_t buffer = 1;
    TADLPage* page = sorted.Find(n, buffer);
    if (n % 3 == 0) {
      EXPECT_EQ(page, nullptr) << n;
      EXPECT_EQ(buffer, 0u) << n;
      continue;
    }
    ASSERT_NE(page, nullptr) << n;
    EXPECT_EQ(page->PageNo(), n);
    EXPECT_EQ(buffer, reinterpret_cast<uintptr_t>(page->PageBuffer())) << n;
  }
  EXPECT_EQ(sorted.Find(50), replacement);
  sorted.CheckInvariants();
}

// Pages inserted ascending in one pass land where single inserts would put
// them: below, between and above the listed ones, into an empty list, and
// in runs of adjacent numbers; lookups then find every page with its buffer.
TEST(SortedPageArrayTest, AnAscendingBatchInsertKeepsTheListSorted) {
  TFakePageManager manager;
  std::vector<std::unique_ptr<TADLPage>> pages;
  const auto newPage = [&](int32_t n) {
    pages.push_back(std::make_unique<TADLPage>(&manager, nullptr));
    pages.back()->SetPageNo(n);
    return pages.back().get();
  };
  // Pairs of the numbers already listed and the numbers added. The added ones are ascending and
  // share none with the listed ones.
  const std::vector<std::pair<std::vector<int32_t>, std::vector<int32_t>>> cases = {
      {{}, {3, 5, 9}},
      {{10, 20, 30}, {1, 2}},
      {{10, 20, 30}, {31, 40}},
      {{10, 20, 30}, {1, 15, 16, 17, 25, 99}},
      {{10, 20, 30}, {}},
  };
  for (const auto& [listed, added] : cases) {
    TADLSortedPageArray sorted;
    for (int32_t n : listed) sorted.Insert(n, newPage(n));
    std::vector<TADLPage*> batch;
    for (int32_t n : added) batch.push_back(newPage(n));
    sorted.InsertAscending(batch);
    sorted.CheckInvariants();
    std::vector<int32_t> expected = listed;
    expected.insert(expected.end(), added.begin(), added.end());
    // Sorting both groups together gives the order that single inserts would lead to.
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(sorted.Count(), static_cast<int32_t>(expected.size()));
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(sorted.GetKey(static_cast<int32_t>(i)), expected[i]);
      uintptr_t buffer = 0;
      TADLPage* page = sorted.Find(expected[i], buffer);
      ASSERT_NE(page, nullptr) << expected[i];
      EXPECT_EQ(page->PageNo(), expected[i]);
      EXPECT_EQ(buffer, reinterpret_cast<uintptr_t>(page->PageBuffer()));
    }
  }
  // A list long enough for several summary blocks, the batch spread over it.
  TADLSortedPageArray sorted;
  // 100 entries, from 0 to 396.
  for (int32_t n = 0; n < 400; n += 4) sorted.Insert(n, newPage(n));
  std::vector<TADLPage*> batch;
  // 70 pages from 1 to 415. They are odd, so none meets a listed multiple of 4, and the last ones,
  // from 397 on, land behind the old end.
  for (int32_t n = 1; n < 420; n += 6) batch.push_back(newPage(n));
  sorted.InsertAscending(batch);
  sorted.CheckInvariants();
  for (int32_t n = 0; n < 420; ++n) {
    const bool present = (n % 4 == 0 && n < 400) || n % 6 == 1;
    EXPECT_EQ(sorted.Find(n) != nullptr, present) << n;
  }
}

// A compaction in place, as a cache's sweep makes one: the kept entries are
// written forward over the dropped ones by position, and the list cut to
// their count. Lookups find every kept page and none of the others.
TEST(SortedPageArrayTest, ACompactionByPositionKeepsLookupsRight) {
  TFakePageManager manager;
  std::vector<std::unique_ptr<TADLPage>> pages;
  TADLSortedPageArray sorted;
  for (int32_t n = 0; n < 200; ++n) {
    pages.push_back(std::make_unique<TADLPage>(&manager, nullptr));
    pages.back()->SetPageNo(n * 2);
    sorted.Insert(n * 2, pages.back().get());
  }
  // Drops both scattered entries, the multiples of 3, and a solid run from 102 to 138. Page 0 is
  // among them, so kept entries move from the start.
  const auto dropped = [](int32_t pageNo) { return pageNo % 3 == 0 || (pageNo > 100 && pageNo < 140); };
  int32_t kept = 0;
  for (int32_t i = 0; i < sorted.Count(); ++i) {
    TADLPage* page = sorted.GetValue(i);
    if (dropped(page->PageNo())) continue;
    // kept is at most i, so the write lands on a position already read. Key and page must move
    // together, or a lookup would find a page under another one's number.
    sorted.SetKey(kept, sorted.GetKey(i));
    sorted.SetValue(kept, page);
    ++kept;
  }
  // The positions from kept on still hold old entries; without the cut they would stay listed, out
  // of order and twice.
  sorted.SetSize(kept);
  sorted.CheckInvariants();
  // Runs past both ends of the list and over the odd numbers, which were not inserted.
  for (int32_t pageNo = -1; pageNo < 402; ++pageNo) {
    const TADLPage* page = sorted.Find(pageNo);
    if (pageNo % 2 != 0 || pageNo < 0 || pageNo >= 400 || dropped(pageNo))
      EXPECT_EQ(page, nullptr) << pageNo;
    else
      EXPECT_TRUE(page != nullptr && page->PageNo() == pageNo) << pageNo;
  }
}

// Records the releases of the base InternalRemovePages.
class TReleaseRecorder : public TFakePageManager {
public:
  std::vector<int32_t> Released;
  // Notes the number and gives nothing back to the store, so pages stay in use after a removal in
  // this test.
  void InternalRemovePage(int32_t pageNo) override { Released.push_back(pageNo); }
};

TEST(PageManagerTest, BaseAddAndRemovePages) {
  TReleaseRecorder manager;
  TADLPageArray pages;
  manager.InternalAddPages(pages, 3, true);
  EXPECT_EQ(PageItems(pages), (std::vector<int32_t>{0, 1, 2}));
  // A count of 0 releases the whole list, last page first. The list itself is left alone, which is
  // why the next call can release page 2 again.
  manager.InternalRemovePages(pages, 0);
  EXPECT_EQ(manager.Released, (std::vector<int32_t>{2, 1, 0}));
  manager.Released.clear();
  manager.InternalRemovePages(pages, 1);
  EXPECT_EQ(manager.Released, (std::vector<int32_t>{2}));
  EXPECT_EQ(pages.Count(), 3);
  // The store handed out 0 to 2 and the recorder returned none of them, so the next page is 3.
  EXPECT_EQ(manager.DirectAddPage(), 3);
}

TEST(PageManagerTest, DirectOperationsRefuseMissingPagesAndBuffers) {
  TFakePageManager manager;
  TADLPage page(&manager, nullptr);
  // Reading and writing each tell a missing page from a page without a buffer, which makes four
  // separate codes.
  EXPECT_EQ(CodeOf([&] { manager.DirectReadPage(nullptr); }), 11868);
  EXPECT_EQ(CodeOf([&] { manager.DirectReadPage(&page); }), 11869);
  EXPECT_EQ(CodeOf([&] { manager.DirectWritePage(nullptr); }), 11870);
  EXPECT_EQ(CodeOf([&] { manager.DirectWritePage(&page); }), 11871);
  // With a buffer in place the write goes through, and the bytes are stored under the page's own
  // number, 4.
  page.AllocPageBuffer();
  page.SetPageNo(4);
  page.PageBuffer()[100] = 7;
  manager.DirectWritePage(&page);
  EXPECT_EQ(manager.Stored(4)[100], 7);
}

}  // namespace
}  // namespace adl
