// TADLTablePageMapsManager: which database pages are a disk table's data
// pages, of which kind each is, how many rows each row page holds and how
// many bytes each value page has free, kept in the table's PFS pages.
//
// A table PFS page (page type 13, ObjectID the table id) describes N =
// PageDataSize × 8 div 18 database pages: item k is a u16 at data offset 2k
// ($FFFF: not a data page of this table; else the rows of a row-start page,
// the free bytes of a value page, 0 for a row continuation), and its 2-bit
// page type sits at data offset 2N + k div 4, bits 2(k mod 4) and up. The
// table page map lists the PFS pages in the order they were added; the one
// at index i covers pages i × N to i × N + N - 1, so a table has as many as
// it needs to cover page numbers 0 to PageCount - 1 (one more than the
// highest data page it ever added).
//
// Stream form of the map: PageCount (4, signed), the PFS page count (4,
// signed), then per PFS page its page number and row count (4 + 4).
//
// Every page goes through the table's page access with the table's current
// TableState: PFS pages with state type dbstTablePFS, data pages with
// dbstRow, dbstVarchar or dbstBLOB by their kind. No lock of its own: the
// table data's locks and the cache's single writer protect pages and map.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/core/record/record_id.h"
#include "engine/table/page/page.h"
#include "rtl/stream/stream.h"

namespace adl {

class TADLDiskTableAccess;
class TADLHeldPage;

enum TADLTablePageType : uint8_t { tptRowStart, tptRowContinue, tptVarchar, tptBLOB };

struct TADLTablePFSPageMapItem {
  int32_t PageNo = 0;
  int32_t PageRecordCount = 0;
};

inline constexpr uint16_t PFSItemUnused = 0xFFFF;
inline constexpr uint16_t TablePFSPageType = 13;

class TADLTablePageMapsManager {
public:
  // 10500 without a table, 10502 when the table has no page cache (no page
  // manager); N from the page manager's PageDataSize.
  TADLTablePageMapsManager(TADLDiskTableAccess* aTableData, int32_t aRandomSearchRetryCount);

  uint16_t PFSItemsPerPage() const { return FPFSItemsPerPage; }
  int32_t PageCount() const { return FPageCount; }
  int32_t TablePFSPageCount() const { return static_cast<int32_t>(FTablePFSPageMapItems.size()); }
  const std::vector<TADLTablePFSPageMapItem>& Items() const { return FTablePFSPageMapItems; }
  // The state type a data page of that kind is read and written under.
  static TADLDBStateType StateTypeOf(TADLTablePageType type);

  // A new data page of the table, held for the caller (who gives it back
  // with PutPage). PFS pages that its number needs are added first, several
  // at once; a failure while setting them up is passed on, with the map as
  // it was, for the table data to cancel the change. The page's item stays
  // as it was ($FFFF for a page not used before); its type is set.
  TADLPage* AddPage(int32_t sessionID, TADLTablePageType type);
  // Marks the page's item $FFFF (SetPageRecordCount with $FFFF).
  void RemovePage(int32_t sessionID, int32_t pageNo, TADLTablePageType type);
  // A data page of that type with room, fetched for update, and its item
  // value; else a new page and $FFFF. Room: a row-start item below size
  // (rows per page), a value item of at least size (bytes). At most
  // RandomSearchRetryCount PFS pages are probed, the last one first; the
  // page this search gave last for the type is tried before them. With
  // pfsOfPage, that hold takes the PFS page of the page's item, fetched
  // for update, so that the caller sets the item without a lookup.
  TADLPage* GetPageForAddingNewData(int32_t sessionID, TADLTablePageType type, uint16_t size,
                                    uint16_t& pageRecordCount, TADLHeldPage* pfsOfPage = nullptr);
  // Whether GetPageForAddingNewData would give page again, right away: it is
  // still the page that call tries first for the type and its item, in pfs,
  // shows room of size; pageRecordCount then takes the item's value. For a
  // caller that keeps the page and its PFS page, both held for update, from
  // that call for the next value it stores.
  bool KeptPageHasRoom(const TADLPage& pfs, const TADLPage& page, TADLTablePageType type, uint16_t size,
                       uint16_t& pageRecordCount) const;

  // Row-start pages in page order; -1 when there is none.
  int32_t GetFirstRowBeginPageNo(int32_t sessionID);
  int32_t GetLastRowBeginPageNo(int32_t sessionID);
  int32_t GetNextRowBeginPageNo(int32_t sessionID, int32_t pageNo);
  int32_t GetPriorRowBeginPageNo(int32_t sessionID, int32_t pageNo);

  // The rows on the row-start pages before the record's page; -1 when the
  // page lies outside the map.
  int64_t GetRecNoByRecordID(int32_t sessionID, const TADLRecordID& recordID);
  // The row-start page holding row recNo (from 0) and the row's ordinal on
  // it; PageNo -1 past the last row.
  TADLRecordID GetRecordIDByRecNo(int32_t sessionID, int64_t recNo);
  int64_t GetRecordCount() const;

  // The table's data pages that follow a data page the cache has to read.
  // Rows and their values are stored in the order they were written, so
  // neighbouring pages hold neighbouring rows and their values; a statement
  // that keeps missing a table's pages (a list in an order of its own, in a
  // process that has read none of them yet) will want those too, and reads
  // them in one transfer instead of one at a time. The first misses of a
  // table read only their own page, so that statements reading a handful
  // of rows read no more pages than they use.
  class TPagesAhead final : public TADLPagesAhead {
  public:
    static constexpr int32_t MissesBeforeReadingAhead = 16;
    static constexpr int32_t MaxPagesAhead = 16;

    TPagesAhead(TADLTablePageMapsManager& pageMaps, int32_t sessionID) : LPageMaps(pageMaps), FSessionID(sessionID) {}
    // The next MaxPagesAhead pages, those that are no data pages of the
    // table passed over; ending before the first whose map page cannot be
    // read.
    void PagesAfter(int32_t pageNo, std::vector<TADLDBStateType>& stateTypes) const override;

  private:
    TADLTablePageMapsManager& LPageMaps;
    int32_t FSessionID;
  };

  // Frees every data page and every PFS page and empties the map.
  void Empty(int32_t sessionID);

  // Stream form; written with 11770 to 11772, read with 11773 to 11775 (a
  // count whose items the stream does not hold is refused before anything
  // is allocated).
  void LoadFileFromStream(rtl::TStream& stream);
  void SaveFileToStream(rtl::TStream& stream) const;

  // Item access; a page beyond the map raises "Invalid PageNo" with the map
  // index and count (10513 setting, 10515 reading). Setting a row-start
  // item moves the map's row count by the change.
  void GetPageTypeAndRecordCount(int32_t sessionID, int32_t pageNo, TADLTablePageType& type,
                                 uint16_t& pageRecordCount);
  void SetPageRecordCount(int32_t sessionID, int32_t pageNo, TADLTablePageType type, uint16_t value);
  // The same on pageNo's PFS page, held for update by the caller.
  void SetPageRecordCount(TADLPage& pfs, int32_t pageNo, TADLTablePageType type, uint16_t value);
  uint16_t GetPageRecordCount(int32_t sessionID, int32_t pageNo);
  // pageNo's PFS page fetched for update and held by the caller, who reads
  // the item and sets it on that one hold (10515: the item is read first);
  // and the item's value on it.
  TADLPage* GetPFSPageForUpdate(int32_t sessionID, int32_t pageNo);
  uint16_t GetPageRecordCount(const TADLPage& pfs, int32_t pageNo) const;

  // Each map row count equals the rows its PFS page's row-start items hold,
  // items past PageCount are unused, the PFS pages are distinct and cover
  // PageCount exactly. Reads every PFS page.
  void CheckInvariants(int32_t sessionID);

  // While a table is repaired, the search for row pages passes map pages it
  // cannot read (their rows are lost to the repair).
  void SetSkipUnreadable(bool value) { FSkipUnreadable = value; }

private:
  // The PFS page at a map index, for update or for reading; held.
  TADLPage* GetPFSPage(int32_t sessionID, int32_t index, bool forUpdate);
  // AddPage, handing the PFS page of the new page's item to pfsOfPage
  // when given.
  TADLPage* AddPage(int32_t sessionID, TADLTablePageType type, TADLHeldPage* pfsOfPage);
  // The map index of pageNo, raising code when it lies beyond the map.
  int32_t IndexOf(int32_t pageNo, int32_t code) const;
  // The last item looked at on the PFS page at index; -1 for none.
  int32_t LastItemOf(int32_t index) const;
  // Adds the PFS pages covering page numbers below pageCount.
  void AddPFSPages(int32_t sessionID, int32_t pageCount);
  // Stamps a new PFS page, enters it into the map and marks its items
  // unused (10480 for a page already in the map).
  void SetUpPFSPage(TADLPage& page);
  // The first (forward) or last (backward) row-start item from the given
  // map index and item on; -1 when none.
  int32_t FindRowBeginPage(int32_t sessionID, int32_t index, int32_t item, bool forward);

  TADLDiskTableAccess* LTableData;
  uint16_t FPFSItemsPerPage;
  uint16_t FPageTypeOffset;
  int32_t FRandomSearchRetryCount;
  int32_t FPageCount = 0;
  std::vector<TADLTablePFSPageMapItem> FTablePFSPageMapItems;
  bool FSkipUnreadable = false;
  // Pages the cache missed with a TPagesAhead, counted up to
  // MissesBeforeReadingAhead.
  std::atomic<int32_t> FPageMisses{0};
  // Whether the item of page hint in pfs, its PFS page, is of the type and
  // has room of size; pageRecordCount then takes its value.
  bool HintHasRoom(const TADLPage& pfs, int32_t hint, TADLTablePageType type, uint16_t size,
                   uint16_t& pageRecordCount) const;
  // Per table page type, the page GetPageForAddingNewData gave last; -1 none.
  std::array<int32_t, 4> FLastPageWithRoom{-1, -1, -1, -1};
};

}  // namespace adl
