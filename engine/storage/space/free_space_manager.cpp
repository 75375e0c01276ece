/*
 * Hands out and takes back page numbers of a database file, keeping track of them in bitmap pages
 * inside that file. The public get and free operations pass their work to RunLocked, which takes
 * the lock, runs the work, stores the map pages and then the header, and on a failure restores the
 * earlier header. Inside it AllocatePage looks for a free page and falls back on AppendPage at the
 * end, while ReleasePage clears bits and lets TruncateFreeTail lower the page count. These helpers
 * reach the bitmaps through FHeld, one slot per kind of map page, which must be empty when an
 * operation begins. The two in-file readers bypass the slots and read the stored bytes.
 */
#include "engine/storage/space/free_space_manager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/storage/page/disk_page_manager.h"
#include "engine/table/cache/cache.h"
#include "engine/table/page/page_arrays.h"
#include "rtl/base/assert.h"

namespace adl {

namespace {

constexpr int32_t FSMSession = -3;
// The most bytes one read of the stored bitmaps takes.
constexpr int64_t MarkReadBlock = int64_t{1} << 20;
// Indexed by TMapKind, so the order must stay that of the enum.
constexpr const char16_t* KindNames[] = {u"PFS", u"GAM", u"SGAM"};

// Lock, PFS held, GAM held, SGAM held, unlock codes of each public operation.
constexpr int32_t GetPageCodes[5] = {11808, 11813, 11814, 11815, 11707};
constexpr int32_t FreePageCodes[5] = {11708, 11819, 11820, 11821, 11709};
constexpr int32_t GetPagesCodes[5] = {11839, 11836, 11837, 11838, 11840};
constexpr int32_t FreePagesCodes[5] = {11844, 11841, 11842, 11843, 11845};

// Bits count from the low end of each byte: bit 10 is mask 4 of byte 1. No range check is made, so
// the callers keep the bit inside the data area.
bool GetBit(const uint8_t* data, int32_t bit) { return (data[bit >> 3] & (1u << (bit & 7))) != 0; }

void SetBit(uint8_t* data, int32_t bit, bool value) {
  if (value) {
    data[bit >> 3] = static_cast<uint8_t>(data[bit >> 3] | (1u << (bit & 7)));
  } else {
    data[bit >> 3] = static_cast<uint8_t>(data[bit >> 3] & ~(1u << (bit & 7)));
  }
}

// The lowest clear bit from `first` to `last`, or last + 1 when every one
// is set. Runs of set bits (the full extents before the first free page of a
// grown file) are stepped over a word, then a byte, at a time.
int32_t FirstClearBit(const uint8_t* data, int32_t first, int32_t last) {
  int32_t bit = first;
  while (bit <= last) {
    if ((bit & 7) == 0) {
      // The word stays 0 when fewer than 64 bits are left up to last, so the test below fails and
      // nothing past the range is read. For bits 0 to 99 the word step serves bit 0, and from bit
      // 64 on the byte step takes over.
      uint64_t word = 0;
      if (bit + 63 <= last) std::memcpy(&word, data + (bit >> 3), sizeof word);
      if (word == ~uint64_t{0}) {
        bit += 64;
        continue;
      }
      // The last few bits, when they do not fill a byte, are tested singly, since the byte may
      // hold bits beyond last.
      if (bit + 7 <= last && data[bit >> 3] == 0xFF) {
        bit += 8;
        continue;
      }
    }
    if (!GetBit(data, bit)) return bit;
    ++bit;
  }
  return last + 1;
}

}  // namespace

// Takes the geometry from the page manager's header, which must hold the extent size by then. With
// 4000 data bytes and extents of 8, a PFS page covers 32000 pages and a region 256000; the
// examples below use these numbers. FHeader has to be filled through Header() or
// CreateFreeSpaceManager before pages are handed out.
TADLDatabaseFreeSpaceManager::TADLDatabaseFreeSpaceManager(TADLDiskPageManager* aPageManager,
                                                           const TADLLockParams& aLockParams)
    : LPageManager(aPageManager), FLockParams(aLockParams) {
  FExtentPageCount = aPageManager->DBHeader().ExtentPageCount;
  FPagePerPFSPage = aPageManager->PageDataSize() * 8;
  FPagePerExt = FPagePerPFSPage * FExtentPageCount;
}

// Puts back pages still held, so the page manager must outlive this object. Nothing is applied
// here.
TADLDatabaseFreeSpaceManager::~TADLDatabaseFreeSpaceManager() {
  for (THeld& held : FHeld) {
    if (held.Page != nullptr) LPageManager->PutPage(held.Page);
  }
}

// True for pages 0, 1, 2, 32000, 64000 and so on, then 256000, 256001 and 256002. It is plain
// arithmetic and also answers for numbers past the end of the file.
bool TADLDatabaseFreeSpaceManager::IsFSMPage(int32_t pageNo) const {
  int32_t inRegion = pageNo % FPagePerExt;
  return pageNo % FPagePerPFSPage == 0 || inRegion == 1 || inRegion == 2;
}

// A PFS page covers itself as bit 0: page 32013 is bit 13 of PFS page 32000.
void TADLDatabaseFreeSpaceManager::GetPFSPosition(int32_t pageNo, int32_t& pfsPageNo, int32_t& bitNo) const {
  bitNo = pageNo % FPagePerPFSPage;
  pfsPageNo = pageNo - bitNo;
}

// Page 256017 is the 17th after the start of its region, so it lies in extent 2 and the GAM page
// is 256001. The SGAM page is the one after it, with the same bit number.
void TADLDatabaseFreeSpaceManager::GetGAMPosition(int32_t pageNo, int32_t& gamPageNo, int32_t& bitNo) const {
  int32_t inRegion = pageNo % FPagePerExt;
  bitNo = inRegion / FExtentPageCount;
  gamPageNo = pageNo - inRegion + 1;
}

void TADLDatabaseFreeSpaceManager::RaiseBitNo(int32_t code, int64_t bitNo) const {
  throw EADLException(code, msg::SFSMInvalidBitNo, {bitNo, static_cast<int32_t>(LPageManager->PageDataSize())});
}

// Each kind has one slot, so loading another page of a kind ends the use of data pointers got for
// the earlier one. The slot is emptied before the new page is asked for, so that a failure does
// not leave a page there that was already put back.
uint8_t* TADLDatabaseFreeSpaceManager::LoadFSMPage(int32_t pageNo, TMapKind kind, bool readPage, bool updatePage) {
  THeld& held = FHeld[kind];
  if (held.Page != nullptr) {
    LPageManager->PutPage(held.Page);
    held = {};
  }
  TADLPage* page = nullptr;
  std::u16string kept;
  try {
    page = LPageManager->GetPage(FSMSession, pageNo, dbstFreeSpaceManager, FHeader.State, readPage, updatePage,
                                 false);
  } catch (const rtl::Exception& e) {
    // The cause is kept as text and passed on inside error 11809, which also names the page and
    // its kind.
    kept = e.Message();
  }
  if (page == nullptr) throw EADLException(11809, msg::SFSMGetPageFailed, {pageNo, KindNames[kind], kept});
  held.Page = page;
  held.Changed = updatePage;
  held.Data = page->PageData().data();
  return held.Data;
}

// A page already held for change is returned as it is, so reads within an operation see the bits
// set earlier in it.
uint8_t* TADLDatabaseFreeSpaceManager::ReadFSMPage(int32_t pageNo, TMapKind kind) {
  THeld& held = FHeld[kind];
  if (held.Page == nullptr || held.Page->PageNo() != pageNo) return LoadFSMPage(pageNo, kind, true, false);
  return held.Data;
}

// Turns a page held for reading into one held for change, once. Callers must go on with the
// pointer returned here, since the data address is taken anew after UpdatePage.
uint8_t* TADLDatabaseFreeSpaceManager::ChangeFSMPage(int32_t pageNo, TMapKind kind) {
  THeld& held = FHeld[kind];
  if (held.Page == nullptr || held.Page->PageNo() != pageNo) return LoadFSMPage(pageNo, kind, true, true);
  if (!held.Changed) {
    LPageManager->UpdatePage(FSMSession, held.Page, dbstFreeSpaceManager, FHeader.State, false);
    held.Changed = true;
    held.Data = held.Page->PageData().data();
  }
  return held.Data;
}

// The page is not read from the file, so its content has to be zeroed here: a clear bit means free
// in the PFS, unused in the GAM and not full in the SGAM.
uint8_t* TADLDatabaseFreeSpaceManager::NewFSMPage(int32_t pageNo, TMapKind kind) {
  uint8_t* data = LoadFSMPage(pageNo, kind, false, true);
  std::memset(data, 0, static_cast<std::size_t>(LPageManager->PageDataSize()));
  return data;
}

// Only gives the pages back; changes made to them are still to be applied or cancelled by the page
// manager. The slot is cleared before PutPage, so a failing PutPage cannot lead to the same page
// being put twice.
void TADLDatabaseFreeSpaceManager::ReleaseFSMPages() {
  for (THeld& held : FHeld) {
    TADLPage* page = held.Page;
    held = {};
    if (page != nullptr) LPageManager->PutPage(page);
  }
}

void TADLDatabaseFreeSpaceManager::CreateFreeSpaceManager() {
  // The first extent of a region holds its three map pages, and AppendPage places the first page
  // it hands out right behind them, as the fourth.
  if (FExtentPageCount < 4) throw EADLException(50028, msg::SFSMTooSmallExtent);
  // An extent must lie inside one PFS page.
  if (FPagePerPFSPage % FExtentPageCount != 0)
    throw EADLException(50029, msg::SFSMInvalidGeometry, {FPagePerPFSPage, static_cast<int32_t>(FExtentPageCount)});
  ReleaseFSMPages();
  // Three pages and none free. The header must be set before the map pages are made, because
  // LoadFSMPage passes its State on.
  FHeader = {3, 0, 0};
  uint8_t* gam = NewFSMPage(1, mkGAM);
  NewFSMPage(2, mkSGAM);
  uint8_t* pfs = NewFSMPage(0, mkPFS);
  for (int32_t bit = 0; bit < 3; ++bit) SetBit(pfs, bit, true);
  // Extent 0 is in use but not full, as an extent has at least four pages, so the SGAM page stays
  // all clear.
  SetBit(gam, 0, true);
  FPFSCount = 1;
  FGAMCount = 1;
  LPageManager->AdjustFileSize();
  ReleaseFSMPages();
  // The map pages are stored before the header that describes them.
  LPageManager->ApplyChanges(FHeader.State, dbstNone, 0);
  LPageManager->WriteFSMHeader(FHeader);
}

// Returns the number of a page now marked in use. Regions are searched from the lowest, and a
// result of 0 or more ends the loop. If the free count promises a page that the map does not hold
// below the end, the file grows instead.
int32_t TADLDatabaseFreeSpaceManager::AllocatePage() {
  const int32_t total = FHeader.TotalPageCount;
  FPFSCount = (total - 1) / FPagePerPFSPage + 1;
  // The number of regions begun: 256000 pages make one, 256001 make two.
  FGAMCount = (total - 1) / FPagePerExt + 1;
  int32_t result = -1;
  if (FHeader.FreePageCount <= 0) {
    result = AppendPage();
    ReleaseFSMPages();
    return result;
  }
  for (int32_t region = 0; region < FGAMCount && result < 0; ++region) {
    const bool last = region == FGAMCount - 1;
    const int32_t base = region * FPagePerExt;
    uint8_t* sgam = ReadFSMPage(base + 2, mkSGAM);
    uint8_t* gam = ReadFSMPage(base + 1, mkGAM);
    const int32_t lastExtent = last ? (total - base) / FExtentPageCount : FPagePerPFSPage - 1;
    if (lastExtent >= FPagePerPFSPage) RaiseBitNo(11825, lastExtent);
    // A clear SGAM bit means that the extent is not full, so the PFS bits need to be looked at for
    // this one extent and not for the whole region.
    const int32_t extent = FirstClearBit(sgam, 0, lastExtent);
    if (extent > lastExtent) {
      if (last) {
        result = AppendPage();
      } else {
        ReleaseFSMPages();
      }
      continue;
    }
    const int32_t first = base + extent * FExtentPageCount;
    // An extent wholly past the end has no PFS page to read.
    if (first >= total) {
      result = AppendPage();
      continue;
    }
    int32_t pfsPageNo = 0;
    int32_t firstBit = 0;
    GetPFSPosition(first, pfsPageNo, firstBit);
    uint8_t* pfs = ReadFSMPage(pfsPageNo, mkPFS);
    if (firstBit + FExtentPageCount - 1 >= FPagePerPFSPage) RaiseBitNo(11827, firstBit + FExtentPageCount - 1);
    // Counts the pages in use before this allocation and remembers the lowest clear bit as a page
    // number.
    int32_t used = 0;
    int32_t free = -1;
    for (int32_t bit = firstBit; bit < firstBit + FExtentPageCount; ++bit) {
      if (GetBit(pfs, bit)) {
        ++used;
      } else if (free < 0) {
        free = pfsPageNo + bit;
      }
    }
    // In the last extent a clear bit may stand for a page beyond the end, which cannot be reused
    // but has to be appended, so that the total grows with it.
    if ((free < 0 || free >= total) && last) {
      result = AppendPage();
      continue;
    }
    if (free < 0) RaiseBitNo(50026, free);
    pfs = ChangeFSMPage(pfsPageNo, mkPFS);
    SetBit(pfs, free - pfsPageNo, true);
    // The count was taken before the new page was marked: 0 means that the extent was empty, so
    // its GAM bit goes on. With extents of 8, a count of 7 means that this page fills it, so its
    // SGAM bit goes on too. Testing the bits first leaves a map page that needs no change
    // unchanged.
    if (used == 0 && !GetBit(gam, extent)) SetBit(ChangeFSMPage(base + 1, mkGAM), extent, true);
    if (used >= FExtentPageCount - 1 && !GetBit(sgam, extent)) SetBit(ChangeFSMPage(base + 2, mkSGAM), extent, true);
    FHeader.FreePageCount = FHeader.FreePageCount > 0 ? FHeader.FreePageCount - 1 : 0;
    result = free;
  }
  ReleaseFSMPages();
  return result;
}

// Extends the file by the page numbered TotalPageCount, putting new map pages first where the
// geometry asks for them. It leaves FreePageCount alone, since the pages it adds are in use from
// the start.
int32_t TADLDatabaseFreeSpaceManager::AppendPage() {
  const int32_t t = FHeader.TotalPageCount;
  if (t % FPagePerExt == 0) {
    // A new region: its PFS, GAM and SGAM pages, then the page handed out.
    ReleaseFSMPages();
    uint8_t* pfs = NewFSMPage(t, mkPFS);
    uint8_t* gam = NewFSMPage(t + 1, mkGAM);
    uint8_t* sgam = NewFSMPage(t + 2, mkSGAM);
    // The three map pages and the page handed out. With 256000 pages in the file, 256000 to 256002
    // become map pages, 256003 is returned and the total becomes 256004.
    for (int32_t bit = 0; bit < 4; ++bit) SetBit(pfs, bit, true);
    SetBit(gam, 0, true);
    // With the smallest extent these four pages already fill extent 0; a larger one still has
    // room.
    if (FExtentPageCount == 4) SetBit(sgam, 0, true);
    ++FGAMCount;
    ++FPFSCount;
    FHeader.TotalPageCount = t + 4;
    return t + 3;
  }
  int32_t gamPageNo = 0;
  int32_t extent = 0;
  GetGAMPosition(t, gamPageNo, extent);
  if (t % FPagePerPFSPage == 0) {
    // A new PFS page inside the region; it starts an extent.
    ReleaseFSMPages();
    // With 32000 pages in the file, page 32000 becomes the PFS page and 32001 is returned. Two
    // pages cannot fill an extent of at least four, so the SGAM bit is left alone.
    uint8_t* pfs = NewFSMPage(t, mkPFS);
    SetBit(pfs, 0, true);
    SetBit(pfs, 1, true);
    SetBit(ChangeFSMPage(gamPageNo, mkGAM), extent, true);
    ++FPFSCount;
    FHeader.TotalPageCount = t + 2;
    return t + 1;
  }
  int32_t pfsPageNo = 0;
  int32_t bit = 0;
  GetPFSPosition(t, pfsPageNo, bit);
  uint8_t* pfs = ChangeFSMPage(pfsPageNo, mkPFS);
  SetBit(pfs, bit, true);
  const int32_t inExtent = t % FExtentPageCount;
  // Later pages of an extent rely on the GAM bit being set already: the page before them is the
  // last of the file, and TruncateFreeTail does not leave a free page there.
  if (inExtent == 0) SetBit(ChangeFSMPage(gamPageNo, mkGAM), extent, true);
  if (inExtent == FExtentPageCount - 1) {
    // Full only when every page of the extent is in use: an earlier page of
    // it may have been freed.
    bool full = true;
    for (int32_t b = bit - inExtent; b < bit && full; ++b) full = GetBit(pfs, b);
    if (full) SetBit(ChangeFSMPage(gamPageNo + 1, mkSGAM), extent, true);
  }
  FHeader.TotalPageCount = t + 1;
  return t;
}

// Clears the page's PFS bit, then corrects the extent's GAM and SGAM bits. An exception after the
// first change is harmless to the map because RunLocked cancels the changes.
void TADLDatabaseFreeSpaceManager::ReleasePage(int32_t pageNo) {
  const int32_t total = FHeader.TotalPageCount;
  // Map pages are refused first, so a map page number beyond the end is reported as a system page
  // and not as out of range.
  if (pageNo >= 0 && IsFSMPage(pageNo))
    throw EADLException(11818, msg::SFSMSystemPage, {pageNo, total, FPagePerExt, FPagePerPFSPage});
  if (pageNo < 0 || pageNo >= total) throw EADLException(11816, msg::SFSMInvalidPageNo, {pageNo, total});
  int32_t pfsPageNo = 0;
  int32_t bit = 0;
  GetPFSPosition(pageNo, pfsPageNo, bit);
  uint8_t* pfs = ChangeFSMPage(pfsPageNo, mkPFS);
  if (!GetBit(pfs, bit)) throw EADLException(11817, msg::SFSMPageAlreadyDeleted, {pageNo});
  SetBit(pfs, bit, false);
  // May be true without a free tail behind the page. TruncateFreeTail then stops at the last page
  // in use and changes nothing.
  const bool nextFree = bit + 1 < FPagePerPFSPage && !GetBit(pfs, bit + 1);
  // The extent's first page relative to the PFS page: for page 32013 the extent starts at 32008,
  // which is bit 8.
  const int32_t firstBit = (pageNo / FExtentPageCount) * FExtentPageCount - pfsPageNo;
  if (firstBit < 0) RaiseBitNo(50006, firstBit);
  if (firstBit + FExtentPageCount - 1 >= FPagePerPFSPage) RaiseBitNo(50007, firstBit + FExtentPageCount - 1);
  int32_t used = 0;
  for (int32_t b = firstBit; b < firstBit + FExtentPageCount; ++b) used += GetBit(pfs, b) ? 1 : 0;
  int32_t gamPageNo = 0;
  int32_t extent = 0;
  GetGAMPosition(pageNo, gamPageNo, extent);
  // The count is taken after the bit was cleared. None left means an empty extent; one less than
  // the extent size means that it was full until now, so its SGAM bit must go off for AllocatePage
  // to find it again.
  if (used == 0) SetBit(ChangeFSMPage(gamPageNo, mkGAM), extent, false);
  if (used == FExtentPageCount - 1) SetBit(ChangeFSMPage(gamPageNo + 1, mkSGAM), extent, false);
  ReleaseFSMPages();
  // Raised before the truncation, which subtracts the pages it drops, this one possibly among
  // them.
  ++FHeader.FreePageCount;
  if (pageNo + 1 == total || nextFree) TruncateFreeTail();
}

// Walks back from the last page to the last one in use that is not a map page and makes it the
// end. With 20 pages, 16 in use and 17 to 19 free, three are dropped and the total becomes 17.
void TADLDatabaseFreeSpaceManager::TruncateFreeTail() {
  const int32_t lastPage = FHeader.TotalPageCount - 1;
  int32_t bit = lastPage % FPagePerPFSPage;
  if (bit <= 0) return;
  int32_t n = lastPage;
  int32_t dropped = 0;
  bool stop = false;
  for (int32_t pfsPageNo = lastPage - bit; pfsPageNo >= 0 && !stop; pfsPageNo -= FPagePerPFSPage) {
    const uint8_t* pfs = ReadFSMPage(pfsPageNo, mkPFS);
    for (; bit >= 0; --bit) {
      if (GetBit(pfs, bit)) {
        // The first pages of the file, or a page in use, end the free tail.
        if ((pfsPageNo == 0 && bit < 3) || !IsFSMPage(pfsPageNo + bit)) {
          stop = true;
          break;
        }
      } else {
        // Map pages in the tail go too, but are not counted here because they were never part of
        // FreePageCount. When 32001 is freed as the last page, PFS page 32000 goes with it: the
        // total falls by two and the free count by one. AppendPage makes the PFS page anew later.
        ++dropped;
      }
      --n;
    }
    // The walk goes on at the top bit of the PFS page before this one.
    bit = FPagePerPFSPage - 1;
  }
  ReleaseFSMPages();
  if (n < lastPage) {
    FHeader.TotalPageCount = n + 1;
    if (FHeader.FreePageCount >= dropped) FHeader.FreePageCount -= dropped;
  }
}

void TADLDatabaseFreeSpaceManager::AllocatePages(TADLPageArray& pages, uint32_t count, bool consecutiveOrder) {
  // The list is sized once: the numbers handed out are distinct, so the
  // duplicate search of an insert per number would only make this quadratic.
  const int32_t first = pages.Count();
  pages.SetSize(first + static_cast<int32_t>(count));
  int32_t done = 0;
  try {
    // Consecutive numbers rise but may have gaps, since AppendPage steps over map pages: 31999 is
    // followed by 32001.
    for (; done < static_cast<int32_t>(count); ++done)
      pages.SetItem(first + done, consecutiveOrder ? AppendPage() : AllocatePage());
  } catch (...) {
    pages.SetSize(first + done);
    throw;
  }
  ReleaseFSMPages();
}

void TADLDatabaseFreeSpaceManager::ReleasePages(const TADLPageArray& pages, uint32_t numPagesFromEnd) {
  const int32_t first = pages.FirstOfLast(static_cast<int32_t>(numPagesFromEnd));
  // Going backwards lets a run at the end of the file shrink it page by page. One number that
  // ReleasePage refuses undoes the releases before it as well, as they share one RunLocked.
  for (int32_t i = pages.Count() - 1; i >= first; --i) ReleasePage(pages.GetItem(i));
  ReleaseFSMPages();
}

// Runs operation as one unit: its map changes and the new header are stored together, or both are
// taken back and the exception goes on to the caller. The lock is given up on either way out.
template <typename Operation>
void TADLDatabaseFreeSpaceManager::RunLocked(const int32_t (&codes)[5], Operation operation) {
  if (!LPageManager->LockFreeSpaceManager(true))
    throw EADLException(codes[0], msg::SLockFreeSpaceManager, {LPageManager->GetFileNameText()});
  try {
    // A page still held from outside the lock could show old bits, so the slots must be empty. The
    // codes after the first follow the order of TMapKind.
    for (int32_t kind = mkPFS; kind <= mkSGAM; ++kind) {
      if (FHeld[kind].Page != nullptr) throw EADLException(codes[1 + kind], msg::SFSMPageNotFree);
    }
    const TADLFSMHeader before = FHeader;
    bool headerTried = false;
    const auto writeHeader = [&] {
      // Set before the write, so that a write failing halfway counts as tried and the old header
      // is written back.
      headerTried = true;
      LPageManager->WriteFSMHeader(FHeader);
    };
    try {
      operation();
      // The file grows before a page past its end is handed out.
      if (FHeader.TotalPageCount > before.TotalPageCount) LPageManager->ReserveFileSpace(FHeader.TotalPageCount);
      // Raised once per operation, however many pages it touched, and before the apply, so that
      // the pages and the header carry the same value.
      ++FHeader.State;
      // The header closes the apply: should it fail, the map pages written
      // before it get their stored content back.
      LPageManager->Cache()->SetClosingWrite(writeHeader);
      LPageManager->ApplyChanges(FHeader.State, dbstNone, 0);
      // Covers the case where ApplyChanges returned without calling the closing write.
      if (!headerTried) writeHeader();
    } catch (...) {
      // Neither the map nor the header keeps half a change; a header write
      // may have stored part of its bytes.
      ReleaseFSMPages();
      LPageManager->Cache()->SetClosingWrite(nullptr);
      LPageManager->CancelChanges();
      if (headerTried) {
        try {
          LPageManager->WriteFSMHeader(before);
        } catch (const rtl::Exception&) {
          // The file keeps what the failed write left; the error raised is
          // the first one.
        }
      }
      FHeader = before;
      throw;
    }
  } catch (...) {
    // The result of the unlock is passed over here, so the caller sees the error that stopped the
    // operation.
    LPageManager->UnlockFreeSpaceManager();
    throw;
  }
  // The changes are stored by now, so this exception does not mean that the operation was undone.
  if (!LPageManager->UnlockFreeSpaceManager())
    throw EADLException(codes[4], msg::SUnlockFreeSpaceManager, {LPageManager->GetFileNameText()});
}

int32_t TADLDatabaseFreeSpaceManager::GetPage() {
  int32_t result = -1;
  RunLocked(GetPageCodes, [&] { result = AllocatePage(); });
  return result;
}

void TADLDatabaseFreeSpaceManager::FreePage(int32_t pageNo) {
  RunLocked(FreePageCodes, [&] { ReleasePage(pageNo); });
}

void TADLDatabaseFreeSpaceManager::GetPages(TADLPageArray& pages, uint32_t numPagesToAdd, bool consecutiveOrder) {
  RunLocked(GetPagesCodes, [&] { AllocatePages(pages, numPagesToAdd, consecutiveOrder); });
}

void TADLDatabaseFreeSpaceManager::FreePages(const TADLPageArray& pages, uint32_t numPagesFromEnd) {
  // An empty list returns before the lock; otherwise State would rise and the header be written
  // for no change.
  if (pages.Count() == 0) return;
  RunLocked(FreePagesCodes, [&] { ReleasePages(pages, numPagesFromEnd); });
}

// Reads the single byte that holds the page's bit: for page 32013, byte 1 of the data of page
// 32000, bit 5. It shows what is stored, not changes waiting to be applied, and the page number
// must be one whose PFS byte lies in the file.
bool TADLDatabaseFreeSpaceManager::IsPageMarkedInFile(int32_t pageNo) {
  int32_t pfsPageNo = 0;
  int32_t bit = 0;
  GetPFSPosition(pageNo, pfsPageNo, bit);
  uint8_t byte = 0;
  LPageManager->ReadFileBuffer(&byte, 1, LPageManager->GetPageOffset(pfsPageNo) + LPageManager->PageHeaderSize() + bit / 8,
                               11780);
  return GetBit(&byte, bit % 8);
}

void TADLDatabaseFreeSpaceManager::VisitPageMarksInFile(int32_t firstPageNo, int32_t endPageNo,
                                                        const std::function<bool(int32_t, bool)>& visit) {
  // A PFS page is a map page: leaving it out at the end means every byte read
  // lies before the start of a page in the file.
  while (endPageNo > firstPageNo && (endPageNo - 1) % FPagePerPFSPage == 0) --endPageNo;
  // The file distance from one PFS page to the next. With pages of 4096 bytes this is about 131
  // MB, far above the block limit, so one PFS page is read at a time; small pages let several fit
  // into one read.
  const int64_t regionBytes = int64_t{FPagePerPFSPage} * LPageManager->PageSize();
  const int64_t regionsPerRead = std::max<int64_t>(1, MarkReadBlock / regionBytes);
  const auto byteOffset = [&](int32_t pageNo) {
    int32_t pfsPageNo = 0;
    int32_t bit = 0;
    GetPFSPosition(pageNo, pfsPageNo, bit);
    return LPageManager->GetPageOffset(pfsPageNo) + LPageManager->PageHeaderSize() + bit / 8;
  };
  std::vector<uint8_t> block;
  for (int32_t pageNo = firstPageNo; pageNo < endPageNo;) {
    const int64_t regionStart = pageNo - pageNo % FPagePerPFSPage;
    const int32_t readEnd =
        static_cast<int32_t>(std::min<int64_t>(endPageNo, regionStart + regionsPerRead * FPagePerPFSPage));
    const int64_t from = byteOffset(pageNo);
    // From the byte of the first page wanted to the byte of the last, both included. When the
    // block spans several PFS pages, it also holds the pages lying between them.
    block.resize(static_cast<std::size_t>(byteOffset(readEnd - 1) + 1 - from));
    LPageManager->ReadFileBuffer(block.data(), static_cast<int64_t>(block.size()), from, 11780);
    for (; pageNo < readEnd; ++pageNo) {
      if (IsFSMPage(pageNo)) continue;
      const uint8_t* byte = block.data() + (byteOffset(pageNo) - from);
      if (!visit(pageNo, GetBit(byte, pageNo % FPagePerPFSPage % 8))) return;
    }
  }
}

// Recounts the map extent by extent from the PFS bits. It takes no lock itself, and it empties the
// slots before the final check, as RunLocked expects.
void TADLDatabaseFreeSpaceManager::CheckInvariants() {
  const int32_t total = FHeader.TotalPageCount;
  ADL_ASSERT(total >= 3 && FHeader.FreePageCount >= 0);
  int32_t free = 0;
  for (int32_t base = 0; base < total; base += FPagePerExt) {
    const uint8_t* gam = ReadFSMPage(base + 1, mkGAM);
    const uint8_t* sgam = ReadFSMPage(base + 2, mkSGAM);
    for (int32_t first = base; first < total && first < base + FPagePerExt; first += FExtentPageCount) {
      int32_t pfsPageNo = 0;
      int32_t bit = 0;
      GetPFSPosition(first, pfsPageNo, bit);
      const uint8_t* pfs = ReadFSMPage(pfsPageNo, mkPFS);
      int32_t used = 0;
      for (int32_t page = first; page < first + FExtentPageCount; ++page) {
        // A page past the end counts as not in use, whatever its bit, so a last extent cut short
        // by the end of the file must have a clear SGAM bit.
        bool inUse = page < total && GetBit(pfs, bit + page - first);
        ADL_ASSERT(!IsFSMPage(page) || page >= total || inUse);
        if (page < total && !inUse) ++free;
        used += inUse ? 1 : 0;
      }
      const int32_t extent = (first - base) / FExtentPageCount;
      ADL_ASSERT(GetBit(gam, extent) == (used > 0));
      ADL_ASSERT(GetBit(sgam, extent) == (used == FExtentPageCount));
    }
  }
  ReleaseFSMPages();
  ADL_ASSERT(free == FHeader.FreePageCount);
}

}  // namespace adl
