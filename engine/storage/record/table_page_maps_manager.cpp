/*
 * Keeps the map of a table's pages: PFS pages hold a value and a type for each page number, and an
 * array in memory names the PFS pages in order with the rows counted in each. A page number
 * divided by the items per PFS page gives the array position, the remainder the item. Adding a
 * page extends the map first, then sets the item's type; the value stays unused until
 * SetPageRecordCount stores one. Searches for room, navigation and row numbering read the items,
 * using the array's row sums to pass over whole PFS pages. Each change of a row-start item must
 * therefore change its sum too.
 */
#include "engine/storage/record/table_page_maps_manager.h"

#include <algorithm>
#include <array>
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/stream/stream_helpers.h"
#include "engine/storage/record/disk_table_access.h"
#include "engine/storage/record/held_page.h"
#include "engine/table/data/table_page_access.h"
#include "engine/table/page/page_arrays.h"
#include "engine/table/page/page_manager.h"
#include "rtl/base/assert.h"
#include "rtl/base/byte_io.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/little_endian.h"
#include "rtl/base/system.h"

namespace adl {

namespace {

// Item k of a PFS page: its u16 value and its 2-bit page type.
uint16_t ItemValue(const TADLPage& page, int32_t item) {
  return rtl::ReadLE<uint16_t>(page.PageData(), 2 * static_cast<std::size_t>(item));
}

void SetItemValue(TADLPage& page, int32_t item, uint16_t value) {
  rtl::WriteLE<uint16_t>(page.PageData(), 2 * static_cast<std::size_t>(item), value);
}

// Four items share a byte, lowest bits first: item 6 lies in byte 1 (6 / 4) at bit 4 (2 * (6 %
// 4)).
TADLTablePageType ItemType(const TADLPage& page, uint16_t typeOffset, int32_t item) {
  const uint8_t bits = page.PageData()[typeOffset + static_cast<std::size_t>(item / 4)];
  return static_cast<TADLTablePageType>((bits >> (2 * (item % 4))) & 3);
}

void SetItemType(TADLPage& page, uint16_t typeOffset, int32_t item, TADLTablePageType type) {
  uint8_t& bits = page.PageData()[typeOffset + static_cast<std::size_t>(item / 4)];
  const int shift = 2 * (item % 4);
  // Clears the two bits before setting them, so an old type does not mix with the new one and the
  // three neighbours in the byte keep theirs.
  bits = static_cast<uint8_t>((bits & ~(3 << shift)) | (type << shift));
}

// Whether an item value has room: a row count below size for row-start
// pages, at least size free bytes for value pages; $FFFF (unused) has none.
bool HasRoom(uint16_t value, bool rows, uint16_t size) {
  return rows ? value < size : value >= size && value != PFSItemUnused;
}

// Bit 2k is set when item first + k (k < 32, first a multiple of 4) has the type.
uint64_t TypeMatches(const TADLPage& page, uint16_t typeOffset, int32_t first, TADLTablePageType type) {
  constexpr uint64_t Low = 0x5555555555555555ull;
  const uint64_t bits = rtl::GetLE<uint64_t>(page.PageData().data() + typeOffset + first / 4);
  // Low * type repeats the two-bit type 32 times, so the XOR leaves 00 just where an item has that
  // type. Folding the upper bit of each pair onto the lower one and inverting then gives one bit
  // per match.
  const uint64_t differ = bits ^ (Low * type);
  return ~(differ | (differ >> 1)) & Low;
}

// Bits 2k and 2k + 1 are set when item k of the 32 at block has room (see
// HasRoom): the layout of TypeMatches, so that one AND finds the items of
// the type with room.
uint64_t RoomMask(const uint8_t* block, bool rows, uint16_t size) {
  uint64_t room = 0;
#if defined(__SSE2__)
  // Eight items at a time; unsigned compares as signed ones of the values
  // with their top bit flipped.
  const __m128i flip = _mm_set1_epi16(static_cast<int16_t>(0x8000));
  // Flipping the top bit keeps the unsigned order under a signed compare: 5 becomes -32763 and
  // $9000 becomes 4096, so 5 still counts as below $9000.
  const __m128i limit = _mm_set1_epi16(static_cast<int16_t>(size ^ 0x8000));
  const __m128i unused = _mm_set1_epi16(static_cast<int16_t>(PFSItemUnused));
  for (int q = 0; q < 4; ++q) {
    const __m128i values = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * q));
    const __m128i below = _mm_cmpgt_epi16(limit, _mm_xor_si128(values, flip));
    const __m128i fit =
        rows ? below : _mm_andnot_si128(_mm_or_si128(below, _mm_cmpeq_epi16(values, unused)), _mm_set1_epi16(-1));
    // The byte mask yields two equal bits per 16-bit item, 16 bits for eight items, so group q
    // starts at bit 16 * q: item 9 gets bits 18 and 19.
    room |= uint64_t{static_cast<uint32_t>(_mm_movemask_epi8(fit))} << (16 * q);
  }
#else
  for (int k = 0; k < 32; ++k)
    room |= uint64_t{HasRoom(rtl::GetLE<uint16_t>(block + 2 * k), rows, size)} * 3 << (2 * k);
#endif
  return room;
}

// The first item from 0 to last of that type with room, or -1. Items are
// tested 32 at a time without a branch per item, as long runs of full pages
// are the rule in a growing table.
int32_t FindItemWithRoom(const TADLPage& page, uint16_t typeOffset, int32_t last, TADLTablePageType type,
                         uint16_t size) {
  constexpr int32_t Block = 32;
  const uint8_t* items = page.PageData().data();
  // Picks the meaning of size: for row-start pages it is the row count a page must stay below, for
  // other types the free bytes it must offer.
  const bool rows = type == tptRowStart;
  int32_t item = 0;
  // A block is taken only when all its 32 items are at or before last, so the masks never report
  // an item past it. With last = -1 neither loop runs and the result is -1.
  for (; item + Block <= last + 1; item += Block) {
    const uint64_t room = RoomMask(items + 2 * static_cast<std::size_t>(item), rows, size);
    // A block without room needs no look at its types, which lie elsewhere in the page.
    if (room == 0) continue;
    const uint64_t match = room & TypeMatches(page, typeOffset, item, type);
    // Matches sit on even bits, so half the position of the lowest one is the item within the
    // block: bit 10 in the block at 32 gives item 37.
    if (match != 0) return item + std::countr_zero(match) / 2;
  }
  // Tests the remaining items, fewer than 32, one by one.
  for (; item <= last; ++item) {
    if (HasRoom(ItemValue(page, item), rows, size) && ItemType(page, typeOffset, item) == type) return item;
  }
  return -1;
}

// The change of a row-start page's row count from old to value ($FFFF: no rows).
int32_t RowCountChange(uint16_t old, uint16_t value) {
  // $FFFF counts as 0 on both sides: from unused to 1 gives +1, from 7 to unused gives -7.
  return (value == PFSItemUnused ? 0 : value) - (old == PFSItemUnused ? 0 : old);
}

}  // namespace

TADLTablePageMapsManager::TADLTablePageMapsManager(TADLDiskTableAccess* aTableData, int32_t aRandomSearchRetryCount)
    : LTableData(aTableData), FRandomSearchRetryCount(aRandomSearchRetryCount) {
  if (aTableData == nullptr) throw EADLException(10500, msg::SNilPointer);
  TADLTableCache* cache = aTableData->StoragePages().Cache();
  if (cache == nullptr) throw EADLException(10502, msg::SNilPointer);
  // An item takes 18 bits, 16 for its value and 2 for its type. With 4096 data bytes that makes
  // 32768 / 18 = 1820 items: the values fill bytes 0 to 3639 and the types the 455 bytes from 3640
  // on.
  FPFSItemsPerPage = static_cast<uint16_t>(cache->PageManager()->PageDataSize() * 8 / 18);
  FPageTypeOffset = static_cast<uint16_t>(2 * FPFSItemsPerPage);
}

// Appends the state type of each page after pageNo, up to MaxPagesAhead of them and not past the
// table's last page. The first calls only count as misses and append nothing. The count just
// decides when to begin, so relaxed order is enough, and concurrent calls may push it slightly
// past the limit without harm.
void TADLTablePageMapsManager::TPagesAhead::PagesAfter(int32_t pageNo,
                                                       std::vector<TADLDBStateType>& stateTypes) const {
  std::atomic<int32_t>& misses = LPageMaps.FPageMisses;
  if (misses.load(std::memory_order_relaxed) < MissesBeforeReadingAhead) {
    misses.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  const int32_t last = std::min(pageNo + MaxPagesAhead, LPageMaps.PageCount() - 1);
  for (int32_t next = pageNo + 1; next <= last; ++next) {
    TADLTablePageType type = tptRowStart;
    uint16_t item = PFSItemUnused;
    try {
      LPageMaps.GetPageTypeAndRecordCount(FSessionID, next, type, item);
    } catch (const rtl::Exception&) {
      // The pages' own reads meet what keeps the map page from being read.
      return;
    }
    // An unused page still gets an entry, dbstNone, as the place in the list tells which page is
    // meant: leaving it out would shift the types of all pages after it.
    stateTypes.push_back(item == PFSItemUnused ? dbstNone : StateTypeOf(type));
  }
}

// A two-bit type has four possible values; those other than varchar and BLOB are handled as row
// pages.
TADLDBStateType TADLTablePageMapsManager::StateTypeOf(TADLTablePageType type) {
  switch (type) {
    case tptVarchar: return dbstVarchar;
    case tptBLOB: return dbstBLOB;
    default: return dbstRow;
  }
}

// Takes a position in the map, not a page number, and does not check it, so callers must have it
// in range. The caller must give the page back, and has to ask with forUpdate before changing an
// item.
TADLPage* TADLTablePageMapsManager::GetPFSPage(int32_t sessionID, int32_t index, bool forUpdate) {
  return LTableData->StoragePages().GetPage(sessionID, FTablePFSPageMapItems[static_cast<std::size_t>(index)].PageNo,
                                            dbstTablePFS, LTableData->StorageTableState(), true, forUpdate, false);
}

// Turns a page number into its PFS position, or raises the caller's error code. The sign needs its
// own test, as -1 divided by the items per page is 0 and would pass as the first PFS page. A
// number past the last page but within the last PFS page's range is accepted.
int32_t TADLTablePageMapsManager::IndexOf(int32_t pageNo, int32_t code) const {
  const int32_t index = pageNo / FPFSItemsPerPage;
  if (pageNo < 0 || index >= TablePFSPageCount())
    throw EADLException(code, msg::SInvalidPageNoCount, {index, TablePFSPageCount()});
  return index;
}

// The last item that stands for a page of the table. PFS pages before the last are full; in the
// last one, 4000 pages at 1820 items each give 3999 % 1820 = 359. An empty table gives -1, so
// loops up to this item do nothing.
int32_t TADLTablePageMapsManager::LastItemOf(int32_t index) const {
  if (index < TablePFSPageCount() - 1) return FPFSItemsPerPage - 1;
  return FPageCount > 0 ? (FPageCount - 1) % FPFSItemsPerPage : -1;
}

// ---- Adding pages -------------------------------------------------------------

void TADLTablePageMapsManager::SetUpPFSPage(TADLPage& page) {
  for (std::size_t i = 0; i < FTablePFSPageMapItems.size(); ++i) {
    if (FTablePFSPageMapItems[i].PageNo == page.PageNo())
      throw EADLException(10480, msg::SCannotAddTablePFSPage,
                          {TablePFSPageCount(), static_cast<int32_t>(i), FTablePFSPageMapItems[i].PageNo,
                           page.PageNo()});
  }
  TADLDiskPageHeader header = page.PageHeader();
  header.ObjectID = LTableData->StorageTableID();
  header.PageType = TablePFSPageType;
  page.SetPageHeader(header);
  // Sets every value to $FFFF, unused. The types are left as they are, since a type counts only
  // once its item has a value.
  std::fill_n(page.PageData().begin(), 2 * static_cast<std::size_t>(FPFSItemsPerPage), uint8_t{0xFF});
  // The position in the array decides which page numbers the PFS page covers, so new ones may only
  // be appended.
  FTablePFSPageMapItems.push_back({page.PageNo(), 0});
}

// Makes the map cover pageCount pages. The division rounds up: with 1820 items per page and one
// PFS page, 1820 pages need nothing more, and 1821 need a second one.
void TADLTablePageMapsManager::AddPFSPages(int32_t sessionID, int32_t pageCount) {
  const int32_t needed = (pageCount + FPFSItemsPerPage - 1) / FPFSItemsPerPage - TablePFSPageCount();
  if (needed <= 0) return;
  TADLTablePageAccess& access = LTableData->StoragePages();
  const uint32_t state = LTableData->StorageTableState();
  const std::size_t oldCount = FTablePFSPageMapItems.size();
  // A PFS page missing from the map would shift every later one's
  // coverage: a failure leaves the map as it was and is passed on.
  try {
    if (needed == 1) {
      TADLHeldPage page(access, access.AddPage(sessionID, dbstTablePFS, state, false));
      SetUpPFSPage(*page.Page());
      return;
    }
    TADLPageArray pages;
    access.AddPages(pages, needed, false, sessionID, dbstTablePFS, state, true);
    for (int32_t i = 0; i < pages.Count(); ++i) {
      TADLHeldPage page(access, access.GetPage(sessionID, pages.GetItem(i), dbstTablePFS, state, false, true, false));
      SetUpPFSPage(*page.Page());
    }
  } catch (...) {
    // Drops the entries this call appended, as some pages may have been set up before the error.
    FTablePFSPageMapItems.resize(oldCount);
    throw;
  }
}

TADLPage* TADLTablePageMapsManager::AddPage(int32_t sessionID, TADLTablePageType type) {
  return AddPage(sessionID, type, nullptr);
}

// Gets a page from the table's page access, enters its type in the map and hands it to the caller,
// who must give it back. The item's value stays unused, so the caller must set it or the page will
// not be found. If pfsOfPage is given, it receives the PFS page, held for update, for setting that
// value without another fetch.
TADLPage* TADLTablePageMapsManager::AddPage(int32_t sessionID, TADLTablePageType type, TADLHeldPage* pfsOfPage) {
  TADLTablePageAccess& access = LTableData->StoragePages();
  const uint32_t state = LTableData->StorageTableState();
  TADLHeldPage page(access, access.AddPage(sessionID, StateTypeOf(type), state, false));
  const int32_t pageNo = page->PageNo();
  // The number may lie inside the known range, where the map already covers it. Otherwise the PFS
  // pages come first and FPageCount after them, so an error in adding them leaves the count
  // unchanged.
  if (pageNo >= FPageCount) {
    AddPFSPages(sessionID, pageNo + 1);
    FPageCount = pageNo + 1;
  }
  const int32_t index = IndexOf(pageNo, 10512);
  TADLHeldPage pfs(access, GetPFSPage(sessionID, index, true));
  SetItemType(*pfs.Page(), FPageTypeOffset, pageNo % FPFSItemsPerPage, type);
  if (pfsOfPage != nullptr) pfsOfPage->Reset(pfs.Release());
  return page.Release();
}

// Marks the item unused and, for a row-start page, takes its rows off the sum; the page itself is
// not given up here. If it was the last page found with room, the next search sees the unused
// value and passes over it.
void TADLTablePageMapsManager::RemovePage(int32_t sessionID, int32_t pageNo, TADLTablePageType type) {
  SetPageRecordCount(sessionID, pageNo, type, PFSItemUnused);
}

TADLPage* TADLTablePageMapsManager::GetPageForAddingNewData(int32_t sessionID, TADLTablePageType type, uint16_t size,
                                                            uint16_t& pageRecordCount, TADLHeldPage* pfsOfPage) {
  TADLTablePageAccess& access = LTableData->StoragePages();
  // The page this search found last is tried first: a table that grows
  // fills one page at a time, and the scan below would cross all the full
  // pages before it on every call. Its item, as the session sees it now,
  // decides: another session's or process's change or a rollback is seen.
  // A table that asks for no search (a retry count of 0) gets a new page.
  const int32_t hint = FLastPageWithRoom[type];
  // The bound on hint matters after the map was loaded anew with fewer pages: without it the
  // position could lie past the array's end.
  if (FRandomSearchRetryCount > 0 && hint >= 0 && hint < FPageCount) {
    // Fetched for update right away when the caller takes it: the hint
    // has room nearly always, and the item is set next.
    TADLHeldPage pfs(access, GetPFSPage(sessionID, hint / FPFSItemsPerPage, pfsOfPage != nullptr));
    if (HintHasRoom(*pfs.Page(), hint, type, size, pageRecordCount)) {
      TADLPage* page =
          access.GetPage(sessionID, hint, StateTypeOf(type), LTableData->StorageTableState(), true, true, false);
      if (pfsOfPage != nullptr) pfsOfPage->Reset(pfs.Release());
      return page;
    }
  }
  const int32_t count = TablePFSPageCount();
  // With enough attempts for all PFS pages they are searched from last to first, each once: 3
  // pages and 10 attempts give 2, 1, 0 and stop. Otherwise the last one is tried first, then
  // random ones; a repeated pick is skipped but still uses up an attempt.
  const bool sequential = FRandomSearchRetryCount >= count;
  std::vector<int32_t> seen;
  for (int32_t attempt = 0; attempt < FRandomSearchRetryCount; ++attempt) {
    int32_t index = count - 1;
    if (attempt > 0) {
      if (sequential) {
        if (attempt >= count) break;
        index = count - 1 - attempt;
      } else {
        index = rtl::Random(0x7FFFFFFF) % count;
      }
    }
    // The map has no PFS page yet, so the table gets its first page below.
    if (index < 0) break;
    if (!sequential) {
      const int32_t pfsPageNo = FTablePFSPageMapItems[static_cast<std::size_t>(index)].PageNo;
      if (std::find(seen.begin(), seen.end(), pfsPageNo) != seen.end()) continue;
      seen.push_back(pfsPageNo);
    }
    TADLHeldPage pfs(access, GetPFSPage(sessionID, index, false));
    const int32_t item = FindItemWithRoom(*pfs.Page(), FPageTypeOffset, LastItemOf(index), type, size);
    if (item >= 0) {
      pageRecordCount = ItemValue(*pfs.Page(), item);
      TADLHeldPage page(access, access.GetPage(sessionID, index * FPFSItemsPerPage + item, StateTypeOf(type),
                                               LTableData->StorageTableState(), true, true, false));
      // The scan held the PFS page for reading only, so it is fetched again for update. The data
      // page is under a hold meanwhile and is given back should this fail.
      if (pfsOfPage != nullptr) pfsOfPage->Reset(GetPFSPage(sessionID, index, true));
      FLastPageWithRoom[type] = page->PageNo();
      return page.Release();
    }
  }
  // Tells the caller that the page is new: a page found by the search returns its item's value
  // here, which is never the unused one.
  pageRecordCount = PFSItemUnused;
  TADLPage* page = AddPage(sessionID, type, pfsOfPage);
  FLastPageWithRoom[type] = page->PageNo();
  return page;
}

bool TADLTablePageMapsManager::HintHasRoom(const TADLPage& pfs, int32_t hint, TADLTablePageType type, uint16_t size,
                                           uint16_t& pageRecordCount) const {
  const int32_t item = hint % FPFSItemsPerPage;
  const uint16_t value = ItemValue(pfs, item);
  // The type is tested too, because the page may have been freed and taken again for other data
  // since it was remembered. pageRecordCount is written only on success.
  if (!HasRoom(value, type == tptRowStart, size) || ItemType(pfs, FPageTypeOffset, item) != type) return false;
  pageRecordCount = value;
  return true;
}

// For a caller that still holds a data page and its PFS page for update from the last addition:
// tells whether GetPageForAddingNewData would return that same page by its first try, so that both
// can be kept without fetching them again.
bool TADLTablePageMapsManager::KeptPageHasRoom(const TADLPage& pfs, const TADLPage& page, TADLTablePageType type,
                                               uint16_t size, uint16_t& pageRecordCount) const {
  const int32_t hint = page.PageNo();
  if (FRandomSearchRetryCount <= 0 || hint != FLastPageWithRoom[type] || hint < 0 || hint >= FPageCount) return false;
  ADL_ASSERT(pfs.Updated() && page.Updated() &&
             pfs.PageNo() == FTablePFSPageMapItems[static_cast<std::size_t>(hint / FPFSItemsPerPage)].PageNo);
  return HintHasRoom(pfs, hint, type, size, pageRecordCount);
}

// ---- Navigation and row numbers ---------------------------------------------------

int32_t TADLTablePageMapsManager::FindRowBeginPage(int32_t sessionID, int32_t index, int32_t item, bool forward) {
  TADLTablePageAccess& access = LTableData->StoragePages();
  const int32_t step = forward ? 1 : -1;
  // The item is set after index has moved, so it belongs to the new PFS page. A start item one
  // past either end, as the next and prior searches may pass, leaves the inner loop empty and the
  // search goes on in the neighbouring PFS page.
  for (; index >= 0 && index < TablePFSPageCount(); index += step, item = forward ? 0 : LastItemOf(index)) {
    // A PFS page without rows is passed over by its sum in memory, without being read.
    if (FTablePFSPageMapItems[static_cast<std::size_t>(index)].PageRecordCount <= 0) continue;
    TADLHeldPage pfs(access, nullptr);
    try {
      pfs.Reset(GetPFSPage(sessionID, index, false));
    } catch (const rtl::Exception&) {
      if (!FSkipUnreadable) throw;
      // With FSkipUnreadable set, the search goes on with the next PFS page in its direction, and
      // the pages covered by the unreadable one are left out.
      continue;
    }
    // A start page past the table's last page is brought back to the last item in use.
    if (!forward) item = std::min(item, LastItemOf(index));
    for (; item >= 0 && item <= LastItemOf(index); item += step) {
      if (ItemValue(*pfs.Page(), item) != PFSItemUnused && ItemType(*pfs.Page(), FPageTypeOffset, item) == tptRowStart)
        return index * FPFSItemsPerPage + item;
    }
  }
  return -1;
}

int32_t TADLTablePageMapsManager::GetFirstRowBeginPageNo(int32_t sessionID) {
  return FindRowBeginPage(sessionID, 0, 0, true);
}

int32_t TADLTablePageMapsManager::GetLastRowBeginPageNo(int32_t sessionID) {
  return FindRowBeginPage(sessionID, TablePFSPageCount() - 1, LastItemOf(TablePFSPageCount() - 1), false);
}

int32_t TADLTablePageMapsManager::GetNextRowBeginPageNo(int32_t sessionID, int32_t pageNo) {
  if (pageNo < 0) return GetFirstRowBeginPageNo(sessionID);
  // Starts one item after pageNo. For page 1819 at 1820 items per page that is item 1820 of PFS
  // page 0, past its end, so the search moves on to item 0 of PFS page 1.
  return FindRowBeginPage(sessionID, pageNo / FPFSItemsPerPage, pageNo % FPFSItemsPerPage + 1, true);
}

int32_t TADLTablePageMapsManager::GetPriorRowBeginPageNo(int32_t sessionID, int32_t pageNo) {
  if (TablePFSPageCount() == 0 || pageNo <= 0) return -1;
  // A page past the map's end comes after every page in it.
  if (pageNo / FPFSItemsPerPage >= TablePFSPageCount()) return GetLastRowBeginPageNo(sessionID);
  return FindRowBeginPage(sessionID, pageNo / FPFSItemsPerPage, pageNo % FPFSItemsPerPage - 1, false);
}

// Counts the rows on the row-start pages before the record's page: the sums of the earlier PFS
// pages plus the items before its own. PageItemNo is not added. A page outside the map gives -1.
int64_t TADLTablePageMapsManager::GetRecNoByRecordID(int32_t sessionID, const TADLRecordID& recordID) {
  const int32_t pageNo = recordID.PageNo;
  if (pageNo < 0 || pageNo / FPFSItemsPerPage >= TablePFSPageCount()) return -1;
  const int32_t index = pageNo / FPFSItemsPerPage;
  int64_t rows = 0;
  for (int32_t i = 0; i < index; ++i) rows += FTablePFSPageMapItems[static_cast<std::size_t>(i)].PageRecordCount;
  TADLHeldPage pfs(LTableData->StoragePages(), GetPFSPage(sessionID, index, false));
  for (int32_t item = 0; item < pageNo % FPFSItemsPerPage; ++item) {
    const uint16_t value = ItemValue(*pfs.Page(), item);
    if (value != PFSItemUnused && ItemType(*pfs.Page(), FPageTypeOffset, item) == tptRowStart) rows += value;
  }
  return rows;
}

// Finds the row with a number counted from 0. With sums of 500 and 300, row 620 skips the first
// PFS page; if the second begins with pages of 100 and 50 rows, the row is on the latter, with
// PageItemNo 620 - 600 = 20. A negative number or one past the last row gives page -1.
TADLRecordID TADLTablePageMapsManager::GetRecordIDByRecNo(int32_t sessionID, int64_t recNo) {
  TADLRecordID result{-1, 0};
  if (recNo < 0) return result;
  int64_t rows = 0;
  for (int32_t index = 0; index < TablePFSPageCount(); ++index) {
    const int32_t pageRows = FTablePFSPageMapItems[static_cast<std::size_t>(index)].PageRecordCount;
    if (rows + pageRows <= recNo) {
      rows += pageRows;
      continue;
    }
    TADLHeldPage pfs(LTableData->StoragePages(), GetPFSPage(sessionID, index, false));
    for (int32_t item = 0; item <= LastItemOf(index); ++item) {
      const uint16_t value = ItemValue(*pfs.Page(), item);
      if (value == PFSItemUnused || ItemType(*pfs.Page(), FPageTypeOffset, item) != tptRowStart) continue;
      if (rows + value > recNo) {
        result.PageNo = index * FPFSItemsPerPage + item;
        result.PageItemNo = static_cast<uint16_t>(recNo - rows);
        return result;
      }
      rows += value;
    }
    // Reached when the items hold fewer rows than the sum promised; the result is then page -1, as
    // for a row not found.
    return result;
  }
  return result;
}

// Adds up the sums in memory without reading a page, in 64 bits as the total may exceed what one
// entry can hold.
int64_t TADLTablePageMapsManager::GetRecordCount() const {
  int64_t rows = 0;
  for (const TADLTablePFSPageMapItem& item : FTablePFSPageMapItems) rows += item.PageRecordCount;
  return rows;
}

// ---- Emptying and the stream form ---------------------------------------------------

void TADLTablePageMapsManager::Empty(int32_t sessionID) {
  // Without a PFS page there are no items, and so no pages to remove.
  if (FTablePFSPageMapItems.empty()) return;
  TADLTablePageAccess& access = LTableData->StoragePages();
  TADLPageArray pages;
  for (int32_t index = 0; index < TablePFSPageCount(); ++index) {
    TADLHeldPage pfs(access, GetPFSPage(sessionID, index, false));
    for (int32_t item = 0; item <= LastItemOf(index); ++item)
      if (ItemValue(*pfs.Page(), item) != PFSItemUnused) pages.Insert(index * FPFSItemsPerPage + item);
  }
  for (const TADLTablePFSPageMapItem& item : FTablePFSPageMapItems) pages.Insert(item.PageNo);
  // Pages in use and the PFS pages go in one call, after the last PFS page read was given back.
  // The map is cleared only afterwards, so an error here leaves it naming its pages.
  access.RemovePages(pages, sessionID, dbstData, LTableData->StorageTableState(), 0);
  FTablePFSPageMapItems.clear();
  FPageCount = 0;
  FLastPageWithRoom.fill(-1);
}

// Writes the page count, the number of PFS pages, then 8 bytes for each, its page number and its
// row sum: three PFS pages take 4 + 4 + 24 = 32 bytes. LoadFileFromStream reads the same order, so
// both must change together.
void TADLTablePageMapsManager::SaveFileToStream(rtl::TStream& stream) const {
  std::array<uint8_t, 4> count{};
  rtl::WriteLE<int32_t>(count, 0, FPageCount);
  StreamWriteBuffer(count.data(), 4, stream, 11770);
  rtl::WriteLE<int32_t>(count, 0, TablePFSPageCount());
  StreamWriteBuffer(count.data(), 4, stream, 11771);
  std::vector<uint8_t> items(FTablePFSPageMapItems.size() * 8);
  rtl::TByteWriter writer(items);
  for (const TADLTablePFSPageMapItem& item : FTablePFSPageMapItems) {
    writer.Write(item.PageNo);
    writer.Write(item.PageRecordCount);
  }
  StreamWriteBuffer(items.data(), static_cast<int64_t>(items.size()), stream, 11772);
}

void TADLTablePageMapsManager::LoadFileFromStream(rtl::TStream& stream) {
  std::array<uint8_t, 4> count{};
  StreamReadBuffer(count.data(), 4, stream, 11773);
  const int32_t pageCount = rtl::ReadLE<int32_t>(count, 0);
  StreamReadBuffer(count.data(), 4, stream, 11774);
  const int32_t pfsPageCount = rtl::ReadLE<int32_t>(count, 0);
  // A negative count would turn into a huge size in the casts below.
  if (pfsPageCount < 0) rtl::RaiseRangeError();
  StreamRequireBytes(stream, int64_t{pfsPageCount} * 8, 11775);
  std::vector<uint8_t> items(static_cast<std::size_t>(pfsPageCount) * 8);
  StreamReadBuffer(items.data(), static_cast<int64_t>(items.size()), stream, 11775);
  rtl::TByteReader reader(items);
  std::vector<TADLTablePFSPageMapItem> map(static_cast<std::size_t>(pfsPageCount));
  for (TADLTablePFSPageMapItem& item : map) {
    item.PageNo = reader.Read<int32_t>();
    item.PageRecordCount = reader.Read<int32_t>();
  }
  // The members change only after everything was read, so a failed load leaves the old map. The
  // remembered pages with room are kept, as each is tested against the page count and its item
  // before use.
  FTablePFSPageMapItems.swap(map);
  FPageCount = pageCount;
}

// ---- Item access ---------------------------------------------------------------

void TADLTablePageMapsManager::GetPageTypeAndRecordCount(int32_t sessionID, int32_t pageNo, TADLTablePageType& type,
                                                         uint16_t& pageRecordCount) {
  const int32_t index = IndexOf(pageNo, 10515);
  TADLHeldPage pfs(LTableData->StoragePages(), GetPFSPage(sessionID, index, false));
  pageRecordCount = ItemValue(*pfs.Page(), pageNo % FPFSItemsPerPage);
  // For an unused item the type is whatever its bits last held, so callers must look at the value
  // first.
  type = ItemType(*pfs.Page(), FPageTypeOffset, pageNo % FPFSItemsPerPage);
}

void TADLTablePageMapsManager::SetPageRecordCount(int32_t sessionID, int32_t pageNo, TADLTablePageType type,
                                                  uint16_t value) {
  TADLHeldPage pfs(LTableData->StoragePages(), GetPFSPage(sessionID, IndexOf(pageNo, 10513), true));
  SetPageRecordCount(*pfs.Page(), pageNo, type, value);
}

// For a caller that already holds the right PFS page for update. The type comes from the caller,
// not from the item, and must be the item's own: a wrong one would leave the row sum out of step
// with the items.
void TADLTablePageMapsManager::SetPageRecordCount(TADLPage& pfs, int32_t pageNo, TADLTablePageType type,
                                                  uint16_t value) {
  const int32_t index = IndexOf(pageNo, 10513);
  ADL_ASSERT(pfs.PageNo() == FTablePFSPageMapItems[static_cast<std::size_t>(index)].PageNo && pfs.Updated());
  const int32_t item = pageNo % FPFSItemsPerPage;
  // The sum is changed before the value is written, since the difference needs the old value. From
  // 7 rows to 8 it grows by 1; for other types the value is no row count and the sum stays.
  if (type == tptRowStart)
    FTablePFSPageMapItems[static_cast<std::size_t>(index)].PageRecordCount +=
        RowCountChange(ItemValue(pfs, item), value);
  SetItemValue(pfs, item, value);
}

uint16_t TADLTablePageMapsManager::GetPageRecordCount(int32_t sessionID, int32_t pageNo) {
  TADLTablePageType type;
  uint16_t value;
  GetPageTypeAndRecordCount(sessionID, pageNo, type, value);
  return value;
}

// Gives the PFS page to pass to the forms of GetPageRecordCount and SetPageRecordCount that take
// one, so that reading and setting an item costs a single fetch. The caller must give it back.
TADLPage* TADLTablePageMapsManager::GetPFSPageForUpdate(int32_t sessionID, int32_t pageNo) {
  return GetPFSPage(sessionID, IndexOf(pageNo, 10515), true);
}

uint16_t TADLTablePageMapsManager::GetPageRecordCount(const TADLPage& pfs, int32_t pageNo) const {
  ADL_ASSERT(pfs.PageNo() == FTablePFSPageMapItems[static_cast<std::size_t>(IndexOf(pageNo, 10515))].PageNo);
  return ItemValue(pfs, pageNo % FPFSItemsPerPage);
}

void TADLTablePageMapsManager::CheckInvariants(int32_t sessionID) {
  const int32_t count = TablePFSPageCount();
  ADL_ASSERT(FPageCount >= 0);
  // These two lines demand just as many PFS pages as the page count needs: for 4000 pages at 1820
  // items, three cover 5460 and two would cover only 3640. The products are taken in 64 bits so
  // that they cannot overflow.
  ADL_ASSERT(int64_t{count} * FPFSItemsPerPage >= FPageCount);
  ADL_ASSERT(count == 0 || int64_t{count - 1} * FPFSItemsPerPage < FPageCount);
  for (int32_t index = 0; index < count; ++index) {
    const TADLTablePFSPageMapItem& entry = FTablePFSPageMapItems[static_cast<std::size_t>(index)];
    for (int32_t other = 0; other < index; ++other)
      ADL_ASSERT(FTablePFSPageMapItems[static_cast<std::size_t>(other)].PageNo != entry.PageNo);
    TADLHeldPage pfs(LTableData->StoragePages(), GetPFSPage(sessionID, index, false));
    ADL_ASSERT(pfs->PageHeader().PageType == TablePFSPageType);
    int64_t rows = 0;
    for (int32_t item = 0; item < FPFSItemsPerPage; ++item) {
      const uint16_t value = ItemValue(*pfs.Page(), item);
      if (item > LastItemOf(index)) {
        // Items past the table's last page must be unused, or a page added later would appear to
        // hold data before its value is set.
        ADL_ASSERT(value == PFSItemUnused);
      } else if (value != PFSItemUnused && ItemType(*pfs.Page(), FPageTypeOffset, item) == tptRowStart) {
        rows += value;
      }
    }
    // The row numbering and the skipping of PFS pages without rows both rely on this sum matching
    // the items.
    ADL_ASSERT(rows == entry.PageRecordCount);
  }
}

}  // namespace adl
