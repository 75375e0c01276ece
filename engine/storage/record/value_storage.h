// TADLDiskValueStorage: the varchar and BLOB values of a disk table, stored
// outside the fixed-size row on value pages of their own; the stored row
// holds a 6-byte value reference in the column's place. The disk record
// manager converts rows with it.
//
// Stored value: a 20-byte header (NumBlocks i32, -1 for varchar;
// UncompressedSize i64; CompressedSize i64) and CompressedSize data bytes.
// One whose total size is below PageDataSize - 6 goes onto an item page
// (page type 10): values packed from offset 0 in directory order, the
// directory (data_items_map.h) at the end; items keep their ItemID while
// others come and go, and the data area is compacted on every delete.
// A larger one fills a chain of pages (page type 11) linked by NextPageNo,
// the header at the start of the first. Varchar and BLOB values never share
// a page (table page types tptVarchar, tptBLOB); the page map holds an item
// page's free bytes and 0 for a chain page.
//
// Values are read back only within the page and the stored sizes: an item
// outside its page, a chain that ends short or runs long, a varchar that
// would not fit its field or lacks its terminator raise 10549 or 10538; in
// repair mode ReadFieldValue sets such a field NULL instead. A varchar the
// field's algorithm cannot compress is refused (10548), one it cannot
// expand raises 10550 (NULL in repair mode).
//
// No locks of its own: callers hold the table data's locks and the page
// cache's single writer. Every page held is given back when an error passes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/record/record_buffer.h"
#include "engine/storage/record/held_page.h"
#include "engine/table/page/page.h"
#include "engine/table/page/page_header.h"

namespace adl {

class TADLDiskTableAccess;
class TADLFieldDef;
class TADLHeldPage;
class TADLPage;
struct TADLDataItemPlace;
class TADLTablePageMapsManager;

struct TADLValueReference {
  int32_t PageNo = 0;
  uint16_t ItemID = 0;

  static constexpr std::size_t Size = 6;
  // At offset in a stored row or record buffer (range error past its end).
  static TADLValueReference ReadFrom(std::span<const uint8_t> bytes, std::size_t offset);
  void WriteTo(std::span<uint8_t> bytes, std::size_t offset) const;
};

struct TADLValueHeader {
  int32_t NumBlocks = -1;
  int64_t UncompressedSize = 0;
  int64_t CompressedSize = 0;

  static constexpr std::size_t Size = 20;
};

inline constexpr uint16_t ItemPageType = 10;
inline constexpr uint16_t ChainPageType = 11;

class TADLDiskValueStorage {
public:
  // The lines of a value page a read meets before the item: the header and
  // an item page's directory, which ends the page (as many lines as a
  // directory of about 90 items takes), fetched together rather than one
  // after the other.
  static constexpr TADLPageReadHint ItemPageHint{0, 6 * 64};

  TADLDiskValueStorage(TADLDiskTableAccess& table, TADLTablePageMapsManager& pageMaps, std::u16string tableName);

  bool Repair() const { return FRepair; }
  void SetRepair(bool value) { FRepair = value; }

  // The item pages a row's last varchar and BLOB values went to, each with
  // its PFS page, both held for update, kept for the row's next values:
  // while the page map would give the same page again
  // (TADLTablePageMapsManager::KeptPageHasRoom), the next value goes there
  // without looking either page up. The pages go back with the run.
  class TWriteRun {
  public:
    explicit TWriteRun(TADLDiskValueStorage& storage);

  private:
    friend class TADLDiskValueStorage;
    struct TKept {
      explicit TKept(TADLTablePageAccess& access) : Page(access, nullptr), PFS(access, nullptr) {}
      TADLHeldPage Page;
      TADLHeldPage PFS;
    };
    TKept FVarchar;
    TKept FBLOB;
  };

  // Stores header and its CompressedSize bytes of data (11878 when no page
  // is had); returns the reference. A value that goes onto an item page
  // tries run's kept page of its kind first and leaves its page there.
  TADLValueReference WriteValue(int32_t sessionID, const TADLValueHeader& header, bool isVarchar,
                                std::span<const uint8_t> data, TWriteRun* run = nullptr);
  // The stored header and data bytes of a value. 10536 for a page that is
  // not a value page, 10537 for a directory without items, 10549 for an
  // item missing or outside its page, 10538 for data bytes that differ from
  // CompressedSize; in repair mode 10248/10247 for a first or next page
  // number outside the database.
  std::vector<uint8_t> ReadValue(int32_t sessionID, const TADLValueReference& reference, TADLValueHeader& header,
                                 bool isVarchar);
  // The same data bytes where they lie: on an item page read in place, the
  // page staying in held (NoRowPage at first); a chain's gathered. A
  // varchar's item page already in held is read without looking it up.
  std::span<const uint8_t> ReadValueBytes(int32_t sessionID, const TADLValueReference& reference,
                                          TADLValueHeader& header, bool isVarchar, TADLHeldPage& held,
                                          std::vector<uint8_t>& gathered);

  // Writes the value of a non-NULL varchar or BLOB field of the record and
  // puts its reference into the stored row at the field's DiskOffset. A BLOB
  // field not modified keeps its reference. A modified one is written from
  // the block its slot's handle names (12-byte head: NumBlocks i32,
  // UncompressedSize i64; then the block stream; 10112 when the handle
  // names none); its slot then holds the new reference, marked not
  // modified, and the block is freed.
  void WriteFieldValue(int32_t sessionID, const TADLFieldDef& field, const TADLRecordView& record,
                       std::span<uint8_t> storedRow, TWriteRun* run = nullptr);
  // Puts the varchar field's value of the record in the place of the one the
  // stored row refers to when both take the same stored size, so that the
  // reference, the page's room and the page map stay as they are; an equal
  // value leaves the page untouched. False, with nothing changed, for
  // another size or a value on a chain.
  bool RewriteVarchar(int32_t sessionID, const TADLFieldDef& field, const TADLRecordView& record,
                      std::span<const uint8_t> storedRow);
  // When the modified BLOB field of the record holds the bytes of the value
  // the stored row refers to, the slot takes that value's reference back
  // (not modified, its block freed) and the stored value stays; false, with
  // nothing changed, otherwise or for a value on a chain.
  bool KeepEqualBLOB(int32_t sessionID, const TADLFieldDef& field, const TADLRecordView& record,
                     std::span<const uint8_t> storedRow);
  // Reads the varchar value the stored row refers to into the record's
  // field fieldNo (field, its definition). rowPage holds the value page the
  // row's varchar before was read from (none at first) and is left holding
  // this one's: a row's values were mostly stored on one page, which is
  // then looked up once.
  void ReadFieldValue(int32_t sessionID, const TADLFieldDef& field, int32_t fieldNo, const TADLRecordView& record,
                      std::span<const uint8_t> storedRow, TADLHeldPage& rowPage);
  // The same for a single value.
  void ReadFieldValue(int32_t sessionID, int32_t fieldNo, const TADLRecordView& record,
                      std::span<const uint8_t> storedRow);
  // The hold a row read passes to ReadFieldValue, holding no page yet.
  TADLHeldPage NoRowPage() const;
  // Frees the value the stored row refers to for the field: 10544 for a
  // page that is not a value page, 10545 for a directory without items,
  // 10546 for an item missing or empty.
  void DeleteFieldValue(int32_t sessionID, const TADLFieldDef& field, std::span<const uint8_t> storedRow);

  // Frees a row's values one after the other as DeleteFieldValue does,
  // leaving the same pages, but keeps the item page of the last varchar and
  // of the last BLOB it freed from at hand: a row's values mostly share a
  // page of each kind, which is then looked up and made private once, and
  // its page map item is set once, when the run moves to another page of the
  // kind or finishes. Finish sets the items still due and gives the pages
  // back; a run that ends without it (an error passing) does so as it goes.
  class TDeleteRun {
  public:
    TDeleteRun(TADLDiskValueStorage& storage, int32_t sessionID);
    ~TDeleteRun();
    TDeleteRun(const TDeleteRun&) = delete;
    TDeleteRun& operator=(const TDeleteRun&) = delete;

    void Delete(const TADLFieldDef& field, std::span<const uint8_t> storedRow);
    void Finish();

  private:
    // An item page of one kind; FreeBytes, when Due, its page map item.
    struct TKept {
      explicit TKept(TADLTablePageAccess& access) : Page(access, nullptr) {}
      TADLHeldPage Page;
      bool Updated = false;
      bool Due = false;
      uint16_t FreeBytes = 0;
    };
    // Sets the kept page's map item when due and gives the page back.
    void Settle(TKept& kept, bool isVarchar);

    TADLDiskValueStorage& LStorage;
    int32_t FSessionID;
    TKept FVarchar;
    TKept FBLOB;
  };

private:
  int32_t PageDataSize() const { return FPageDataSize; }
  uint32_t State() const;
  // The value's page with its page type checked (code for another type),
  // and its header.
  TADLPage* GetValuePage(int32_t sessionID, int32_t pageNo, bool isVarchar, int32_t code,
                         TADLDiskPageHeader& header);
  // The stored header and data of a varchar field's text (slot: its bytes in
  // a record buffer); the data lies in slot or in storage.
  std::span<const uint8_t> EncodeVarchar(const TADLFieldDef& field, std::span<const uint8_t> slot,
                                         std::vector<uint8_t>& storage, TADLValueHeader& header) const;
  // The stream and header of a modified BLOB slot's block (10112 when its
  // handle names none).
  static std::span<const uint8_t> ModifiedBLOB(std::span<const uint8_t> slot, TADLValueHeader& header);
  // The slot refers to the stored value and its block is freed.
  static void SettleBLOBSlot(std::span<uint8_t> slot, const TADLValueReference& reference);
  // The item the stored row's value of field lies in when it is on an item
  // page and takes dataSize data bytes, its page then in held; 10544 for a
  // page that is not a value page, 10545 for a directory without items.
  bool FindStoredItem(int32_t sessionID, const TADLFieldDef& field, std::span<const uint8_t> storedRow,
                      std::size_t dataSize, TADLHeldPage& held, TADLDataItemPlace& item);
  void CheckRepairPageNo(int32_t pageNo, int32_t code) const;
  [[noreturn]] void RaiseDataSize(int64_t dataSize, int64_t compressedSize, int32_t pageNo) const;
  // Adds the value to the item page; pfs: the PFS page of its item, held
  // for update.
  void WriteItem(TADLPage& pfs, TADLPage& page, uint16_t entry, bool isVarchar, const TADLValueHeader& header,
                 std::span<const uint8_t> data, TADLValueReference& reference);
  void WriteChain(int32_t sessionID, TADLPage* first, bool isVarchar, const TADLValueHeader& header,
                  std::span<const uint8_t> data);
  // The varchar of the stored row expanded, checked against its field and
  // copied into slot, the field's bytes; nothing is copied when it fails.
  void ReadVarchar(int32_t sessionID, const TADLFieldDef& field, std::span<const uint8_t> storedRow,
                   std::span<uint8_t> slot, TADLHeldPage& held);

  TADLDiskTableAccess& LTable;
  TADLTablePageMapsManager& LPageMaps;
  std::u16string FTableName;
  int32_t FPageDataSize;
  bool FRepair = false;
};

}  // namespace adl
