/*
 * Stores the varchar and BLOB values of a disk table's rows outside the rows, which keep a page
 * number and an item id per value. A value goes with its header as an item onto a page shared with
 * others or, when too large, alone onto a chain of pages; reading follows the reference to either
 * form and checks sizes before a record buffer is filled. The page maps pick pages with room, so a
 * change to a page's free bytes must also reach its map item. Write and delete runs keep the last
 * page of each kind held between values, and a delete run owes the map that page's free bytes
 * until it moves on or finishes.
 */
#include "engine/storage/record/value_storage.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/core/compress/codecs.h"
#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/record/blob_handles.h"
#include "engine/core/value/field_types.h"
#include "engine/storage/record/data_items_map.h"
#include "engine/storage/record/disk_table_access.h"
#include "engine/storage/record/held_page.h"
#include "engine/storage/record/table_page_maps_manager.h"
#include "engine/table/page/page_manager.h"
#include "rtl/base/assert.h"
#include "rtl/base/byte_io.h"
#include "rtl/base/little_endian.h"

namespace adl {

namespace {

// The 12-byte head of a modified BLOB's memory block.
constexpr std::size_t ValueBLOBBlockHeadSize = 12;

// The header is read field by field, 4 + 8 + 8 = 20 bytes without padding, so the stored form does
// not depend on how the struct is laid out in memory. WriteHeader must keep the same order.
TADLValueHeader ReadHeader(std::span<const uint8_t> bytes) {
  rtl::TByteReader reader(bytes);
  TADLValueHeader header;
  header.NumBlocks = reader.Read<int32_t>();
  header.UncompressedSize = reader.Read<int64_t>();
  header.CompressedSize = reader.Read<int64_t>();
  return header;
}

void WriteHeader(std::span<uint8_t> bytes, const TADLValueHeader& header) {
  rtl::TByteWriter writer(bytes);
  writer.Write(header.NumBlocks);
  writer.Write(header.UncompressedSize);
  writer.Write(header.CompressedSize);
}

// Errors of a damaged value, which repair mode turns into a NULL field.
bool IsDamagedValue(int32_t code) { return code == 10538 || code == 10549 || code == 10550; }

// The terminator is one zero character: two bytes for wide text, one otherwise.
int32_t TerminatorWidth(const TADLFieldDef& field) { return field.BaseFieldType() == bftWideVarchar ? 2 : 1; }

}  // namespace

// A reference takes 6 bytes in the row: the page number in the first 4, the item id in the last 2.
// For a chain the page is its first one and the id is 0.
TADLValueReference TADLValueReference::ReadFrom(std::span<const uint8_t> bytes, std::size_t offset) {
  return {rtl::ReadLE<int32_t>(bytes, offset), rtl::ReadLE<uint16_t>(bytes, offset + 4)};
}

void TADLValueReference::WriteTo(std::span<uint8_t> bytes, std::size_t offset) const {
  rtl::WriteLE<int32_t>(bytes, offset, PageNo);
  rtl::WriteLE<uint16_t>(bytes, offset + 4, ItemID);
}

TADLDiskValueStorage::TADLDiskValueStorage(TADLDiskTableAccess& table, TADLTablePageMapsManager& pageMaps,
                                           std::u16string tableName)
    : LTable(table),
      LPageMaps(pageMaps),
      FTableName(std::move(tableName)),
      FPageDataSize(table.StoragePages().Cache()->PageManager()->PageDataSize()) {}

uint32_t TADLDiskValueStorage::State() const { return LTable.StorageTableState(); }

// Page numbers run from 0 to PageCount - 1. ReadValueBytes asks this in repair mode before it
// fetches a page, for the row's reference as well as for a chain's next page.
void TADLDiskValueStorage::CheckRepairPageNo(int32_t pageNo, int32_t code) const {
  if (pageNo < 0 || pageNo >= LTable.StoragePages().Cache()->PageManager()->PageCount())
    throw EADLException(code, msg::SInvalidPageNo, {pageNo});
}

// Raises 10538, one of the codes IsDamagedValue lists, so in repair mode a size mismatch found
// while reading a field ends as a NULL field.
void TADLDiskValueStorage::RaiseDataSize(int64_t dataSize, int64_t compressedSize, int32_t pageNo) const {
  throw EADLException(10538, msg::SInvalidRowDataSize, {dataSize, compressedSize, FTableName, pageNo});
}

// Returns the page held, for the caller to give back, with its header in header. The code is the
// caller's own, so the error tells which operation met a page that is neither an item page nor a
// chain page.
TADLPage* TADLDiskValueStorage::GetValuePage(int32_t sessionID, int32_t pageNo, bool isVarchar, int32_t code,
                                             TADLDiskPageHeader& header) {
  TADLTablePageAccess& access = LTable.StoragePages();
  const TADLTablePageMapsManager::TPagesAhead ahead(LPageMaps, sessionID);
  TADLPageReadHint hint = ItemPageHint;
  hint.Ahead = &ahead;
  // The page is under a hold while its type is checked, so the throw below gives it back; Release
  // passes it on once the type is good.
  TADLHeldPage page(access, access.GetPage(sessionID, pageNo, isVarchar ? dbstVarchar : dbstBLOB, State(), true,
                                           false, false, &hint));
  header = page->PageHeader();
  if (header.PageType != ItemPageType && header.PageType != ChainPageType)
    throw EADLException(code, msg::SInvalidValuePageType, {int32_t{header.PageType}, FTableName, pageNo});
  return page.Release();
}

// ---- Writing ------------------------------------------------------------------

TADLDiskValueStorage::TWriteRun::TWriteRun(TADLDiskValueStorage& storage)
    : FVarchar(storage.LTable.StoragePages()), FBLOB(storage.LTable.StoragePages()) {}

// Without a run the page and its PFS page are given back on return; with one they stay held there
// for the next value of the same kind. The header's CompressedSize must already equal the size of
// data.
TADLValueReference TADLDiskValueStorage::WriteValue(int32_t sessionID, const TADLValueHeader& header, bool isVarchar,
                                                    std::span<const uint8_t> data, TWriteRun* run) {
  ADL_ASSERT(header.CompressedSize == static_cast<int64_t>(data.size()));
  const TADLTablePageType type = isVarchar ? tptVarchar : tptBLOB;
  const int64_t total = header.CompressedSize + static_cast<int64_t>(TADLValueHeader::Size);
  // An item needs its header and data, a 4-byte directory entry and the 2-byte item count. With
  // 4000 data bytes per page, a total of 3993 still goes in as an item and leaves 1 byte free,
  // while 3994 starts a chain.
  if (total >= PageDataSize() - 6) {
    TADLPage* first = LPageMaps.AddPage(sessionID, type);
    if (first == nullptr) throw EADLException(11878, msg::SNilPointer);
    const TADLValueReference reference{first->PageNo(), 0};
    WriteChain(sessionID, first, isVarchar, header, data);
    return reference;
  }
  // The room asked for includes the directory entry, since the map's free bytes do not set one
  // aside. The limit above keeps the sum below the page data size.
  const auto size = static_cast<uint16_t>(total + 4);
  TWriteRun::TKept own(LTable.StoragePages());
  TWriteRun::TKept& kept = run == nullptr ? own : isVarchar ? run->FVarchar : run->FBLOB;
  uint16_t entry = PFSItemUnused;
  if (kept.Page.Page() == nullptr ||
      !LPageMaps.KeptPageHasRoom(*kept.PFS.Page(), *kept.Page.Page(), type, size, entry)) {
    // Both old holds end before the search takes new ones, so a run keeps at most one value page
    // and its PFS page per kind.
    kept.PFS.Reset(nullptr);
    kept.Page.Reset(nullptr);
    TADLPage* page = LPageMaps.GetPageForAddingNewData(sessionID, type, size, entry, &kept.PFS);
    if (page == nullptr) throw EADLException(11878, msg::SNilPointer);
    kept.Page.Reset(page);
  }
  // The 0 is a placeholder: WriteItem fills in the id once it has read the page's directory.
  TADLValueReference reference{kept.Page->PageNo(), 0};
  WriteItem(*kept.PFS.Page(), *kept.Page.Page(), entry, isVarchar, header, data, reference);
  return reference;
}

// Items fill the data area from the front; the item count and 4 bytes per item are taken off its
// end. An entry of $FFFF means the page is fresh: it gets its header here and its old content is
// not read. Otherwise the directory tells how much is used and which id is unused.
void TADLDiskValueStorage::WriteItem(TADLPage& pfs, TADLPage& page, uint16_t entry, bool isVarchar,
                                     const TADLValueHeader& header, std::span<const uint8_t> data,
                                     TADLValueReference& reference) {
  const int32_t pageDataSize = PageDataSize();
  const auto total = static_cast<uint16_t>(header.CompressedSize + TADLValueHeader::Size);
  TADLDataItemsSummary directory;
  if (entry == PFSItemUnused) {
    TADLDiskPageHeader pageHeader = page.PageHeader();
    pageHeader.NextPageNo = -1;
    pageHeader.PageType = ItemPageType;
    pageHeader.ObjectID = LTable.StorageTableID();
    page.SetPageHeader(pageHeader);
  } else {
    directory = SummarizeDataItemsMap(10535, page);
  }
  // The map promised the room; a page that has less is damaged.
  const int64_t freeBytes =
      pageDataSize - 2 - 4 * (int64_t{directory.Count} + 1) - directory.UsedBytes - total;
  // Checked before value bytes are copied, so a damaged page is not overwritten, and a negative
  // number cannot wrap in the cast to u16 below. With 4000 data bytes, two items using 300 and a
  // new total of 120, the free bytes are 4000 - 2 - 12 - 300 - 120 = 3566.
  if (freeBytes < 0) throw EADLException(10535, msg::SInvalidItemCount, {int32_t{directory.Count}});
  // The new item starts where the used bytes end, which holds because deleting leaves no gaps
  // between items.
  const auto pageData = page.PageData().subspan(static_cast<std::size_t>(directory.UsedBytes));
  WriteHeader(pageData, header);
  std::copy(data.begin(), data.end(), pageData.begin() + TADLValueHeader::Size);
  // The entry gets an id and a size but no offset, so its place follows from the sizes of the
  // items before it. Rows refer to the id, not to the position, which may shift when another item
  // is deleted.
  AppendDataItem(page, directory.Count, {directory.UnusedItemID, total});
  LPageMaps.SetPageRecordCount(pfs, page.PageNo(), isVarchar ? tptVarchar : tptBLOB, static_cast<uint16_t>(freeBytes));
  reference.ItemID = directory.UnusedItemID;
}

// The header stands on the first page alone, and the rest of that page and the pages after it are
// filled with data. With 4000 data bytes per page, a value of 10000 bytes is cut into 3980, 4000
// and 2020 bytes on three pages.
void TADLDiskValueStorage::WriteChain(int32_t sessionID, TADLPage* first, bool isVarchar,
                                      const TADLValueHeader& header, std::span<const uint8_t> data) {
  const TADLTablePageType type = isVarchar ? tptVarchar : tptBLOB;
  const auto pageDataSize = static_cast<std::size_t>(PageDataSize());
  TADLHeldPage held(LTable.StoragePages(), first);
  std::size_t written = 0;
  // Only the first round starts behind the header; at is 0 from then on, which is also how the
  // loop knows not to write the header again.
  for (std::size_t at = TADLValueHeader::Size;; at = 0) {
    TADLPage& page = *held.Page();
    const auto pageData = page.PageData().first(pageDataSize);
    if (at > 0) WriteHeader(pageData, header);
    const std::size_t piece = std::min(data.size() - written, pageDataSize - at);
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(written), piece, pageData.begin() + at);
    written += piece;
    TADLDiskPageHeader pageHeader = page.PageHeader();
    pageHeader.ObjectID = LTable.StorageTableID();
    pageHeader.PageType = ChainPageType;
    pageHeader.NextPageNo = -1;
    // With 0 free bytes the page is never offered for another value, so a chain page holds nothing
    // but its own piece.
    LPageMaps.SetPageRecordCount(sessionID, page.PageNo(), type, 0);
    if (written >= data.size()) {
      page.SetPageHeader(pageHeader);
      return;
    }
    // The next page is added before this page's header is set, because that header must name it.
    // Two pages are held for that moment, then Reset gives the finished one back.
    TADLPage* next = LPageMaps.AddPage(sessionID, type);
    pageHeader.NextPageNo = next->PageNo();
    page.SetPageHeader(pageHeader);
    held.Reset(next);
  }
}

// The block's head holds the block count and the uncompressed size; the compressed size is what
// remains of the block, so a block of 112 bytes carries a stream of 100. The result points into
// the block and is good only until the handle is freed, which SettleBLOBSlot does.
std::span<const uint8_t> TADLDiskValueStorage::ModifiedBLOB(std::span<const uint8_t> slot, TADLValueHeader& header) {
  const void* block = BLOBHandles().Find(ReadBLOBHandle(slot));
  if (block == nullptr) throw EADLException(10112, msg::SNilPointer);
  const std::span<const uint8_t> modifiedBLOB(static_cast<const uint8_t*>(block),
                                              static_cast<std::size_t>(ValueBlockSize(block)));
  ADL_ASSERT(modifiedBLOB.size() >= ValueBLOBBlockHeadSize);
  rtl::TByteReader head(modifiedBLOB);
  header.NumBlocks = head.Read<int32_t>();
  header.UncompressedSize = head.Read<int64_t>();
  const std::span<const uint8_t> stream = modifiedBLOB.subspan(ValueBLOBBlockHeadSize);
  header.CompressedSize = static_cast<int64_t>(stream.size());
  return stream;
}

// Turns a modified slot into a stored one. The handle is read first because the reference is then
// written over the start of the slot, and the block is freed last. Spans from ModifiedBLOB must
// not be used after this.
void TADLDiskValueStorage::SettleBLOBSlot(std::span<uint8_t> slot, const TADLValueReference& reference) {
  const uint32_t handle = ReadBLOBHandle(slot);
  reference.WriteTo(slot, 0);
  SetBLOBSlotModified(slot, false);
  BLOBHandles().Free(handle);
}

// Writes the field's value and puts its reference into the stored row. A BLOB's slot in the record
// is settled too, so the record no longer counts it as modified; a varchar's slot is left as it
// was.
void TADLDiskValueStorage::WriteFieldValue(int32_t sessionID, const TADLFieldDef& field, const TADLRecordView& record,
                                           std::span<uint8_t> storedRow, TWriteRun* run) {
  const std::span<uint8_t> slot = record.FieldBytes(field);
  const auto diskOffset = static_cast<std::size_t>(field.DiskOffset());
  if (IsBLOBFieldType(field.BaseFieldType())) {
    if (!IsBLOBSlotModified(slot)) {
      // An unmodified slot already holds the reference of the stored value, so the row takes that
      // over and no value page is touched.
      TADLValueReference::ReadFrom(slot, 0).WriteTo(storedRow, diskOffset);
      return;
    }
    TADLValueHeader header;
    // ModifiedBLOB fills header while the arguments are evaluated. This works in whatever order
    // they are taken, because WriteValue receives header by reference and reads it only inside;
    // passed by value it could arrive empty.
    const TADLValueReference reference = WriteValue(sessionID, header, false, ModifiedBLOB(slot, header), run);
    SettleBLOBSlot(slot, reference);
    reference.WriteTo(storedRow, diskOffset);
    return;
  }
  std::vector<uint8_t> storage;
  TADLValueHeader header;
  const std::span<const uint8_t> data = EncodeVarchar(field, slot, storage, header);
  WriteValue(sessionID, header, true, data, run).WriteTo(storedRow, diskOffset);
}

// The result points into slot or into storage, so the caller must leave both alone while it uses
// the bytes. The header is filled to match them, with -1 as the block count of a varchar.
std::span<const uint8_t> TADLDiskValueStorage::EncodeVarchar(const TADLFieldDef& field, std::span<const uint8_t> slot,
                                                            std::vector<uint8_t>& storage,
                                                            TADLValueHeader& header) const {
  // The text and its terminator, which the stored value keeps.
  const int32_t width = TerminatorWidth(field);
  // A text without terminator inside its field is cut to fit with one.
  const int32_t length = StrByteLen(slot.data(), field.AdvancedFieldType(), static_cast<int32_t>(slot.size()) - width);
  // Usually the terminator follows in the slot, and the value is stored
  // from there; a text cut to fit gets its terminator in a copy.
  std::span<const uint8_t> text = slot.first(static_cast<std::size_t>(length + width));
  // In a slot of 11 bytes with a 1-byte terminator, a text that fills it all has length 10, and
  // its last byte is replaced by 0 in the copy. The record's own slot is not changed.
  if (!std::all_of(text.begin() + length, text.end(), [](uint8_t b) { return b == 0; })) {
    storage.assign(slot.begin(), slot.begin() + length);
    storage.resize(static_cast<std::size_t>(length + width), 0);
    text = storage;
  }
  // Both sizes count the terminator: a one-byte text of 3 characters is stored as 4 bytes.
  header = {-1, static_cast<int64_t>(text.size()), static_cast<int64_t>(text.size())};
  if (field.BLOBCompressionAlgorithm() == acaNone) return text;
  std::vector<uint8_t> compressed;
  int32_t size = 0;
  // The algorithm is not stored with the value: a value it cannot
  // compress would never read back.
  if (!CompressBuffer(field.BLOBCompressionAlgorithm(), field.BLOBCompressionMode(), text.data(),
                      static_cast<int32_t>(text.size()), compressed, size))
    throw EADLException(10548, msg::SValueCompressionFailed,
                        {int32_t{field.BLOBCompressionAlgorithm()}, FTableName, field.Name()});
  compressed.resize(static_cast<std::size_t>(size));
  // The compressed bytes move into the caller's vector, as the returned span must outlive this
  // function. The swap comes after the last use of text, which may point into the old storage.
  storage.swap(compressed);
  header.CompressedSize = size;
  return storage;
}

// Overwrites the stored value in place, which keeps the row's reference and the page's free bytes
// valid without touching the map. False means nothing was written, and the caller has to store the
// value another way. What counts is the encoded size: a 4-byte value can replace a 4-byte one, but
// not a 5-byte one.
bool TADLDiskValueStorage::RewriteVarchar(int32_t sessionID, const TADLFieldDef& field, const TADLRecordView& record,
                                          std::span<const uint8_t> storedRow) {
  std::vector<uint8_t> storage;
  TADLValueHeader header;
  const std::span<const uint8_t> data = EncodeVarchar(field, record.FieldBytes(field), storage, header);
  TADLHeldPage held(LTable.StoragePages(), nullptr);
  TADLDataItemPlace item;
  if (!FindStoredItem(sessionID, field, storedRow, data.size(), held, item)) return false;
  std::array<uint8_t, TADLValueHeader::Size> headerBytes{};
  WriteHeader(headerBytes, header);
  const auto place = [&] { return held->PageData().subspan(item.Offset, item.DataSize); };
  // An unchanged value leaves its page alone.
  if (std::equal(headerBytes.begin(), headerBytes.end(), place().begin()) &&
      std::equal(data.begin(), data.end(), place().begin() + TADLValueHeader::Size))
    return true;
  TADLTablePageAccess& access = LTable.StoragePages();
  access.UpdatePage(sessionID, held.Page(), dbstVarchar, State(), false);
  // The place is worked out again after UpdatePage, so the write does not rely on the page's data
  // having stayed where it was during the comparison.
  const std::span<uint8_t> target = place();
  std::copy(headerBytes.begin(), headerBytes.end(), target.begin());
  std::copy(data.begin(), data.end(), target.begin() + TADLValueHeader::Size);
  return true;
}

// True when the stored value is an item whose data is exactly dataSize bytes long; the page is
// then in held and the place in item. On false held may still carry the page, which goes back with
// it.
bool TADLDiskValueStorage::FindStoredItem(int32_t sessionID, const TADLFieldDef& field,
                                          std::span<const uint8_t> storedRow, std::size_t dataSize,
                                          TADLHeldPage& held, TADLDataItemPlace& item) {
  const TADLValueReference reference =
      TADLValueReference::ReadFrom(storedRow, static_cast<std::size_t>(field.DiskOffset()));
  TADLDiskPageHeader pageHeader;
  held.Reset(GetValuePage(sessionID, reference.PageNo, !IsBLOBFieldType(field.BaseFieldType()), 10544, pageHeader));
  // The page type is tested first because a chain page has no item directory: its whole data area
  // is value bytes.
  return pageHeader.PageType == ItemPageType && FindDataItem(10545, *held.Page(), reference.ItemID, item) &&
         std::size_t{item.DataSize} == dataSize + TADLValueHeader::Size;
}

// Spares writing a modified BLOB that equals the stored one. On true the slot holds the old
// reference and the memory block is gone; on false slot and block are as before, ready for
// WriteFieldValue. The slot must be a modified one, since its handle is looked up at once.
bool TADLDiskValueStorage::KeepEqualBLOB(int32_t sessionID, const TADLFieldDef& field, const TADLRecordView& record,
                                         std::span<const uint8_t> storedRow) {
  const std::span<uint8_t> slot = record.FieldBytes(field);
  TADLValueHeader header;
  const std::span<const uint8_t> stream = ModifiedBLOB(slot, header);
  TADLHeldPage held(LTable.StoragePages(), nullptr);
  TADLDataItemPlace item;
  if (!FindStoredItem(sessionID, field, storedRow, stream.size(), held, item)) return false;
  std::array<uint8_t, TADLValueHeader::Size> headerBytes{};
  WriteHeader(headerBytes, header);
  const std::span<const uint8_t> place = held->PageData().subspan(item.Offset, item.DataSize);
  if (!std::equal(headerBytes.begin(), headerBytes.end(), place.begin()) ||
      !std::equal(stream.begin(), stream.end(), place.begin() + TADLValueHeader::Size))
    return false;
  // The block is freed here, so the comparison with stream has to be finished by now.
  SettleBLOBSlot(slot, TADLValueReference::ReadFrom(storedRow, static_cast<std::size_t>(field.DiskOffset())));
  return true;
}

// ---- Reading --------------------------------------------------------------------

std::vector<uint8_t> TADLDiskValueStorage::ReadValue(int32_t sessionID, const TADLValueReference& reference,
                                                     TADLValueHeader& header, bool isVarchar) {
  TADLHeldPage held(LTable.StoragePages(), nullptr);
  std::vector<uint8_t> gathered;
  const std::span<const uint8_t> data = ReadValueBytes(sessionID, reference, header, isVarchar, held, gathered);
  // A chain's value was collected in gathered and is returned as it is. An item's value still lies
  // on the held page and must be copied before the hold ends.
  if (data.data() == gathered.data()) return gathered;
  return std::vector<uint8_t>(data.begin(), data.end());
}

// The result points into the page in held for an item, or into gathered for a chain. It is good
// only until the caller changes either, which the next read through the same held may do.
std::span<const uint8_t> TADLDiskValueStorage::ReadValueBytes(int32_t sessionID, const TADLValueReference& reference,
                                                              TADLValueHeader& header, bool isVarchar,
                                                              TADLHeldPage& held, std::vector<uint8_t>& gathered) {
  if (FRepair) CheckRepairPageNo(reference.PageNo, 10248);
  TADLTablePageAccess& access = LTable.StoragePages();
  TADLDiskPageHeader pageHeader;
  const bool onHeldPage = isVarchar && held.Page() != nullptr && held->PageNo() == reference.PageNo;
  if (onHeldPage) pageHeader = held->PageHeader();
  // A page already held is used again only if it is an item page; in every other case GetValuePage
  // fetches the page and checks its type.
  if (!onHeldPage || pageHeader.PageType != ItemPageType)
    held.Reset(GetValuePage(sessionID, reference.PageNo, isVarchar, 10536, pageHeader));
  const auto pageDataSize = static_cast<std::size_t>(PageDataSize());
  std::span<const uint8_t> pageData = held->PageData().first(pageDataSize);

  if (pageHeader.PageType == ItemPageType) {
    TADLDataItemPlace item;
    // The entry must lie inside the data area, header included.
    if (FindDataItem(10537, *held.Page(), reference.ItemID, item, &held.Trail()) &&
        item.DataSize >= TADLValueHeader::Size) {
      // The values of one row were usually stored one after the other: the
      // next item is often the row's next value, fetched while this one is
      // read.
      const std::size_t next = item.Offset + item.DataSize;
      if (next < pageDataSize) __builtin_prefetch(pageData.data() + next);
      header = ReadHeader(pageData.subspan(item.Offset));
      const int64_t dataSize = item.DataSize - static_cast<int64_t>(TADLValueHeader::Size);
      // The length is stored twice and both must agree: an item of 120 bytes has to declare a
      // compressed size of 100.
      if (header.CompressedSize != dataSize) RaiseDataSize(dataSize, header.CompressedSize, reference.PageNo);
      return pageData.subspan(item.Offset + TADLValueHeader::Size, static_cast<std::size_t>(dataSize));
    }
    throw EADLException(10549, msg::SErrorLoadingRecord,
                        {FTableName, sessionID, reference.PageNo, int32_t{reference.ItemID}});
  }

  header = ReadHeader(pageData);
  // A negative size has to be refused here, because the unsigned cast below would turn it into a
  // huge one.
  if (header.CompressedSize < 0) RaiseDataSize(0, header.CompressedSize, reference.PageNo);
  const auto wanted = static_cast<uint64_t>(header.CompressedSize);
  const auto first = pageData.subspan(TADLValueHeader::Size,
                                      std::min<uint64_t>(wanted, pageDataSize - TADLValueHeader::Size));
  // The vector grows with the pages actually read instead of being sized from the header, so a
  // damaged size does not lead to an allocation of that size.
  gathered.assign(first.begin(), first.end());
  int32_t next = pageHeader.NextPageNo;
  // A chain cannot have more pages than the database: one that does loops.
  const int32_t pageLimit = access.Cache()->PageManager()->PageCount();
  for (int32_t pages = 1; next != -1 && gathered.size() < wanted && pages < pageLimit; ++pages) {
    if (FRepair) CheckRepairPageNo(next, 10247);
    held.Reset(access.GetPage(sessionID, next, isVarchar ? dbstVarchar : dbstBLOB, State(), true, false, false));
    pageData = held->PageData().first(pageDataSize);
    const std::size_t piece = std::min<uint64_t>(wanted - gathered.size(), pageDataSize);
    gathered.insert(gathered.end(), pageData.begin(), pageData.begin() + static_cast<std::ptrdiff_t>(piece));
    next = held->PageHeader().NextPageNo;
  }
  // The loop also ends when the chain stops early or reaches the page limit. Each piece is cut to
  // what is still wanted, so a difference here means too few bytes.
  if (gathered.size() != wanted)
    RaiseDataSize(static_cast<int64_t>(gathered.size()), header.CompressedSize, reference.PageNo);
  return gathered;
}

// The slot is written in the last step, after every check, so a failed read leaves the record's
// bytes as they were. On success the bytes behind the terminator keep their old content.
void TADLDiskValueStorage::ReadVarchar(int32_t sessionID, const TADLFieldDef& field,
                                       std::span<const uint8_t> storedRow, std::span<uint8_t> slot,
                                       TADLHeldPage& held) {
  const TADLValueReference reference =
      TADLValueReference::ReadFrom(storedRow, static_cast<std::size_t>(field.DiskOffset()));
  TADLValueHeader header;
  std::vector<uint8_t> gathered;
  std::span<const uint8_t> value = ReadValueBytes(sessionID, reference, header, true, held, gathered);
  const int64_t limit = field.MemoryDataSize();
  // Compared with the field's size before anything is expanded, so DecompressBuffer is not asked
  // for more than the field can hold.
  if (header.UncompressedSize > limit) RaiseDataSize(header.UncompressedSize, limit, reference.PageNo);
  std::vector<uint8_t> expanded;
  if (field.BLOBCompressionAlgorithm() != acaNone) {
    int32_t size = static_cast<int32_t>(header.UncompressedSize);
    if (value.size() > INT32_MAX ||
        !DecompressBuffer(field.BLOBCompressionAlgorithm(), value.data(), static_cast<int32_t>(value.size()), size,
                          expanded))
      throw EADLException(10550, msg::SValueDecompressionFailed,
                          {int32_t{field.BLOBCompressionAlgorithm()}, FTableName, field.Name()});
    expanded.resize(static_cast<std::size_t>(std::max(size, 0)));
    value = expanded;
  }
  // The expanded text must be the size stored, fit its field and end in
  // its terminator, so that the record buffer holds a bounded text.
  const auto width = static_cast<std::size_t>(TerminatorWidth(field));
  // The size is tested first, because for a shorter value the iterator would lie before the start.
  const bool terminated =
      value.size() >= width && std::all_of(value.end() - static_cast<std::ptrdiff_t>(width), value.end(),
                                           [](uint8_t b) { return b == 0; });
  if (static_cast<int64_t>(value.size()) != header.UncompressedSize || !terminated)
    RaiseDataSize(static_cast<int64_t>(value.size()), header.UncompressedSize, reference.PageNo);
  ADL_ASSERT(value.size() <= slot.size());
  std::copy(value.begin(), value.end(), slot.begin());
}

// An empty hold for a caller to pass to ReadFieldValue for one field after another, so that values
// on the same page share one fetch.
TADLHeldPage TADLDiskValueStorage::NoRowPage() const { return TADLHeldPage(LTable.StoragePages(), nullptr); }

void TADLDiskValueStorage::ReadFieldValue(int32_t sessionID, int32_t fieldNo, const TADLRecordView& record,
                                          std::span<const uint8_t> storedRow) {
  TADLHeldPage page = NoRowPage();
  ReadFieldValue(sessionID, *record.FieldDefs().GetDef(fieldNo), fieldNo, record, storedRow, page);
}

void TADLDiskValueStorage::ReadFieldValue(int32_t sessionID, const TADLFieldDef& field, int32_t fieldNo,
                                          const TADLRecordView& record, std::span<const uint8_t> storedRow,
                                          TADLHeldPage& rowPage) {
  try {
    // Only a value read whole and checked reaches the field.
    ReadVarchar(sessionID, field, storedRow, record.FieldBytes(field), rowPage);
  } catch (const EADLException& e) {
    // Only in repair mode, and only for the three codes of a damaged value, does the field become
    // NULL; any other error goes on to the caller.
    if (!FRepair || !IsDamagedValue(e.NativeError())) throw;
    record.SetFieldNull(fieldNo, true);
  }
}

// ---- Deleting --------------------------------------------------------------------

void TADLDiskValueStorage::DeleteFieldValue(int32_t sessionID, const TADLFieldDef& field,
                                            std::span<const uint8_t> storedRow) {
  // Finish is called openly so that an error in setting the map reaches the caller; the destructor
  // would swallow it.
  TDeleteRun run(*this, sessionID);
  run.Delete(field, storedRow);
  run.Finish();
}

TADLDiskValueStorage::TDeleteRun::TDeleteRun(TADLDiskValueStorage& storage, int32_t sessionID)
    : LStorage(storage),
      FSessionID(sessionID),
      FVarchar(storage.LTable.StoragePages()),
      FBLOB(storage.LTable.StoragePages()) {}

// After a successful Finish nothing is held and this does nothing. Otherwise it still settles the
// pages, but silently, so a run that ends normally needs its own Finish.
TADLDiskValueStorage::TDeleteRun::~TDeleteRun() {
  try {
    Finish();
  } catch (...) {
    // An error is passing already; the change it breaks off is undone.
  }
}

void TADLDiskValueStorage::TDeleteRun::Finish() {
  Settle(FVarchar, true);
  Settle(FBLOB, false);
}

// Writes the page's free bytes to the map once, however many of its items were deleted, then gives
// the page back. Due is cleared before the map is set, so the destructor does not repeat a call
// that failed.
void TADLDiskValueStorage::TDeleteRun::Settle(TKept& kept, bool isVarchar) {
  if (kept.Page.Page() == nullptr) return;
  if (kept.Due) {
    kept.Due = false;
    LStorage.LPageMaps.SetPageRecordCount(FSessionID, kept.Page->PageNo(), isVarchar ? tptVarchar : tptBLOB,
                                          kept.FreeBytes);
  }
  kept.Page.Reset(nullptr);
  kept.Updated = false;
}

// Values deleted one after another from the same page share one fetch, one UpdatePage and one map
// change. Moving to another page settles the one before; a chain is removed at once and is never
// kept.
void TADLDiskValueStorage::TDeleteRun::Delete(const TADLFieldDef& field, std::span<const uint8_t> storedRow) {
  const bool isVarchar = !IsBLOBFieldType(field.BaseFieldType());
  const TADLTablePageType type = isVarchar ? tptVarchar : tptBLOB;
  const TADLDBStateType stateType = isVarchar ? dbstVarchar : dbstBLOB;
  const TADLValueReference reference =
      TADLValueReference::ReadFrom(storedRow, static_cast<std::size_t>(field.DiskOffset()));
  TADLTablePageAccess& access = LStorage.LTable.StoragePages();
  const uint32_t state = LStorage.State();
  const int32_t pageNo = reference.PageNo;
  TKept& kept = isVarchar ? FVarchar : FBLOB;
  if (kept.Page.Page() == nullptr || kept.Page->PageNo() != pageNo) {
    Settle(kept, isVarchar);
    TADLDiskPageHeader pageHeader;
    TADLHeldPage held(access, LStorage.GetValuePage(FSessionID, pageNo, isVarchar, 10544, pageHeader));
    if (pageHeader.PageType != ItemPageType) {
      // A chain holds one value: its pages go.
      for (int32_t current = pageNo;;) {
        LStorage.LPageMaps.RemovePage(FSessionID, current, type);
        // The next page number is read while the page is still held, because the page is removed
        // right after and the rest of the chain could not be found without it.
        const int32_t next = held->PageHeader().NextPageNo;
        held.Reset(nullptr);
        access.RemovePage(FSessionID, current, stateType, state);
        if (next == -1) return;
        held.Reset(access.GetPage(FSessionID, next, stateType, state, true, false, false));
        current = next;
      }
    }
    kept.Page.Reset(held.Release());
  }

  const TADLDataItemSlot slot = LocateDataItem(10545, *kept.Page.Page(), reference.ItemID);
  if (slot.Count == 1) {
    // Its last item goes with the page.
    kept.Due = false;
    // Due was cleared first, as a count left pending could later be written for the next page this
    // run keeps. The hold ends before the page itself is removed, as with a chain.
    LStorage.LPageMaps.RemovePage(FSessionID, pageNo, type);
    kept.Page.Reset(nullptr);
    kept.Updated = false;
    access.RemovePage(FSessionID, pageNo, stateType, state);
    return;
  }
  // The offset where the directory starts: with 4000 data bytes and 3 items, 4000 - 2 - 12 = 3986.
  // Used bytes reaching past it mean a damaged page, and an Index equal to Count means the id was
  // not found. Both are refused before the page is changed.
  const std::size_t directory = static_cast<std::size_t>(LStorage.PageDataSize()) - 2 - 4 * std::size_t{slot.Count};
  if (slot.Index == slot.Count || slot.DataSize == 0 || slot.UsedBytes > directory)
    throw EADLException(10546, msg::SCannotDeleteBlobItem,
                        {LStorage.FTableName, field.Name(), pageNo, int32_t{reference.ItemID},
                         int32_t{slot.Count}});
  if (!kept.Updated) {
    access.UpdatePage(FSessionID, kept.Page.Page(), stateType, state, false);
    kept.Updated = true;
  }
  // The data area stays gapless: the items behind move down.
  const auto pageData = kept.Page->PageData();
  // Source and target can overlap, hence memmove. With items of 100, 50 and 200 bytes, deleting
  // the second moves 200 bytes from offset 150 to 100.
  std::memmove(pageData.data() + slot.Offset, pageData.data() + slot.Offset + slot.DataSize,
               slot.UsedBytes - slot.Offset - slot.DataSize);
  RemoveDataItem(*kept.Page.Page(), slot.Count, slot.Index);
  const std::size_t used = slot.UsedBytes - slot.DataSize;
  // Counted the same way as in WriteItem, with one entry fewer. In the example above, 4000 data
  // bytes leave 4000 - (300 + 8 + 2) = 3690 free. The map learns this only when Settle runs.
  kept.FreeBytes = static_cast<uint16_t>(LStorage.PageDataSize() - (used + 4 * (std::size_t{slot.Count} - 1) + 2));
  kept.Due = true;
}

}  // namespace adl
