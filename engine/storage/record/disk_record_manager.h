// TADLDiskRecordManager: the rows of one disk table on pages of the
// database file, in physical order, with record numbers.
//
// Stored row (DiskRecordBufferSize bytes): the record buffer's null bitmap,
// then every field at its DiskOffset without alignment; a varchar or BLOB
// field holds the 6-byte reference of its value (value_storage.h), every
// other field the bytes the record buffer holds. The bytes of a NULL field
// mean nothing.
//
// Small rows (DiskRecordBufferSize at most (PageDataSize - 1) div 2) share a
// row page (page type 12, NextPageNo -1): a free-slot bitmap of
// ceil(RecordsPerPage / 8) bytes (bit set: slot free), then the slots. A
// small row's id is (page, slot); its page's map entry counts the occupied
// slots. A large row fills a chain of ceil(DiskRecordBufferSize /
// PageDataSize) row pages linked by NextPageNo, cut into PageDataSize pieces
// at offset 0; its id is (first page, 0); the first page is a row-start page
// with entry 1, the others row continuations with entry 0. A row never moves
// while it lives.
//
// The table page map (owned) chooses pages and keeps the row counts. Every
// call converts rows in a buffer of its own, so readers of one table in
// several threads do not meet; changes are serialised by the table's locks
// and the page cache's single writer. Errors pass to the table data, which
// cancels the session's page changes; every page held is given back.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/storage/record/held_page.h"
#include "engine/storage/record/table_page_maps_manager.h"
#include "engine/storage/record/value_storage.h"
#include "engine/table/manager/record_manager.h"
#include "rtl/stream/stream.h"

namespace adl {

class TADLDiskTableAccess;
class TADLFieldDefs;

inline constexpr uint16_t RowPageType = 12;
inline constexpr uint16_t NoRecordSlot = 0xFFFF;

class TADLDiskRecordManager : public TADLBaseRecordManager {
public:
  // 11876 without a table, 11877 without page manager; 10522 when small
  // rows would fit one per page.
  TADLDiskRecordManager(int32_t recordBufferSize, TADLDiskTableAccess* tableData, int32_t diskRecordBufferSize);

  // Slots per row page for a row size: PageDataSize div the row size,
  // less one while the bitmap and slots pass the page; 1 for large rows.
  static int32_t CalcRecordsPerPage(int32_t diskRecordBufferSize, int32_t pageDataSize);
  static bool IsLargeRow(int32_t diskRecordBufferSize, int32_t pageDataSize) {
    return diskRecordBufferSize > (pageDataSize - 1) / 2;
  }

  bool LargeRows() const { return FLargeRows; }
  int32_t RecordsPerPage() const { return FRecordsPerPage; }
  int32_t DiskRecordBufferSize() const { return FDiskRecordBufferSize; }
  TADLTablePageMapsManager& PageMaps() { return FTablePageMapsManager; }
  // The table's varchar and BLOB values; a BLOB stream reads its value here.
  TADLDiskValueStorage& ValueStorage() { return Values(); }

  int64_t GetRecordCount() override;
  void Empty(int32_t sessionID) override;
  bool AddRecord(uint8_t* recordBuffer, TADLRecordID& recordID, int32_t sessionID) override;
  // Frees the old values of the varchar fields, and of the BLOB fields
  // that the new record modifies or makes NULL, then writes the row over
  // the old one.
  bool UpdateRecord(uint8_t* recordBuffer, const TADLRecordID& recordID, int32_t sessionID) override;
  bool DeleteRecord(const TADLRecordID& recordID, int32_t sessionID) override;
  bool IsRecordExists(TADLRecordID& recordID, int32_t sessionID) override;
  // A step whose pages cannot be read, or that lands on a row-start page
  // without rows, gives grrError; a failed read of the row found raises
  // 10518 (10519 with varchar or BLOB fields), also for grmCurrent on a
  // record deleted since. In repair a step passes the pages, page maps and
  // rows it cannot read and stops at the next record it can.
  void GetRecordBuffer(TADLNavigationInfo& navigationInfo) override;
  // Small rows outside a repair: every row of a row page is read under one
  // hold of the page, and the visitor runs while the page is held.
  void ReadBatchEnding() override;
  bool ReadAllRecords(int32_t sessionID, uint8_t* recordBuffer, const std::vector<bool>* fieldsRead,
                      TRecordVisitor& visitor) override;
  // Within a read batch: a small row's page object and row line.
  void FetchRecordAhead(int32_t sessionID, const TADLRecordID& recordID) override;
  // The rows on the row-start pages before the record's, plus 1.
  int64_t GetApproximateRecNo(const TADLRecordID& recordID, int32_t sessionID) override;

  // 1-based physical record numbers; -1 for a record outside the map.
  int64_t GetRecNoByRecordID(const TADLRecordID& recordID, int32_t sessionID);
  // PageNo -1 when there is no such record.
  void GetRecordIDByRecNo(int32_t sessionID, TADLRecordID& recordID, int64_t recNo);

  void LoadTablePFSMapFromStream(rtl::TStream& stream) { FTablePageMapsManager.LoadFileFromStream(stream); }
  void SaveTablePFSMapToStream(rtl::TStream& stream) const { FTablePageMapsManager.SaveFileToStream(stream); }

  // The page map's invariants, and on every row-start page of small rows
  // the occupied slots equal its map entry. Reads every row page.
  void CheckInvariants(int32_t sessionID);

private:
  // The largest stored row an insert builds on the stack.
  static constexpr int32_t StackRowSize = 512;

  const TADLFieldDefs& FieldDefs() const;
  uint32_t State() const;
  std::span<uint8_t> RecordSpan(uint8_t* recordBuffer) const;
  // The page of a record id, for reading or for update; held by the caller.
  // A hint names the lines the caller reads next (see TADLCache::GetPage).
  TADLPage* GetRowPage(int32_t sessionID, int32_t pageNo, bool forUpdate, const TADLPageReadHint* hint = nullptr);
  // The lines of a small row's page that its read meets.
  TADLPageReadHint RowReadHint(const TADLRecordID& recordID) const;
  int32_t BitmapSize() const { return (FRecordsPerPage + 7) / 8; }
  TADLDiskValueStorage& Values();

  // The stored row of a record; a value field marked in kept takes the
  // reference of the stored row it replaces (stored) instead of a new value.
  void RecordBufferToDiskRecord(int32_t sessionID, std::span<uint8_t> record, std::span<uint8_t> row,
                                const std::vector<bool>& kept = {}, std::span<const uint8_t> stored = {});
  // How one field of a stored row becomes the record's, worked out once
  // for the table's field layout (the table data makes a new manager when
  // the layout changes; a list read in again in its place keeps it).
  enum class TFieldRead : uint8_t {
    Bytes,      // its bytes, the same size in both
    Varchar,    // the value its reference names
    BLOB,       // the reference, marked not modified
    WrongSize,  // bytes of another size than the record's: 10520 when read
  };
  struct TFieldStep {
    int32_t FieldNo;
    TFieldRead Read;
    uint32_t DiskOffset;
    uint32_t MemoryOffset;
    uint32_t Size;  // the bytes of a Bytes field
  };
  // Bytes fields next to each other in both the row and the record, copied
  // as one.
  struct TByteRun {
    uint32_t DiskOffset;
    uint32_t MemoryOffset;
    uint32_t Size;
  };
  // The fields a read of rows converts: the Bytes ones in runs, copied
  // whether NULL or not (the bytes of a NULL field mean nothing), the others
  // as steps, taken when not NULL; the null bits of the fields not read
  // are set.
  struct TRowReadPlan {
    std::vector<TByteRun> Runs;
    std::vector<TFieldStep> Steps;
    std::vector<uint8_t> UnreadFields;
  };
  // fieldsRead names the fields read (those a scan's conditions look at);
  // nullptr: all.
  TRowReadPlan MakeRowReadPlan(const std::vector<bool>* fieldsRead) const;
  // valuePage: the value page the varchars are read from, kept from row to
  // row by a pass that reads many (nullptr: ValuePageForRead's).
  void DiskRecordToRecordBuffer(int32_t sessionID, std::span<const uint8_t> row, std::span<uint8_t> record,
                                const TRowReadPlan& plan, TADLHeldPage* valuePage = nullptr);
  // A single row's read: with fieldsRead the fields' own steps are walked,
  // the others made NULL, rather than a plan made for the one row.
  void DiskRecordToRecordBuffer(int32_t sessionID, std::span<const uint8_t> row, std::span<uint8_t> record,
                                const std::vector<bool>* fieldsRead);
  // A non-NULL field of the stored row into the record. rowPage: the value
  // page the row's varchars are being read from
  // (TADLDiskValueStorage::ReadFieldValue).
  void ReadField(int32_t sessionID, const TFieldStep& step, std::span<const uint8_t> row,
                 const TADLRecordView& view, TADLHeldPage& rowPage);
  void ReadDiskRecord(int32_t sessionID, const TADLRecordID& recordID, std::span<uint8_t> buffer);
  void ReadSmallRecord(int32_t sessionID, const TADLRecordID& recordID, std::span<uint8_t> buffer);
  void ReadLargeRecord(int32_t sessionID, const TADLRecordID& recordID, std::span<uint8_t> buffer);
  void AddSmallRecord(int32_t sessionID, std::span<const uint8_t> row, TADLRecordID& recordID);
  void AddLargeRecord(int32_t sessionID, std::span<const uint8_t> row, TADLRecordID& recordID);
  void UpdateSmallRecord(int32_t sessionID, std::span<const uint8_t> row, const TADLRecordID& recordID);
  void UpdateLargeRecord(int32_t sessionID, std::span<const uint8_t> row, const TADLRecordID& recordID);
  void DeleteSmallRecord(int32_t sessionID, const TADLRecordID& recordID);
  void DeleteLargeRecord(int32_t sessionID, const TADLRecordID& recordID);
  bool IsSmallRecordExists(int32_t sessionID, const TADLRecordID& recordID);
  // The page map lists the record's page as a row-start page with rows,
  // and the slot lies within its slots (whether it is occupied is the
  // page's to say).
  bool IsSmallRowPageInUse(int32_t sessionID, const TADLRecordID& recordID);
  // IsSmallRowPageInUse for a read of a read batch: a page found in use is
  // remembered while the table's change count and the reading session stay,
  // so that a scan asks the page map once per row page, not once per row.
  bool IsSmallRowPageInUseInBatch(int32_t sessionID, const TADLRecordID& recordID);
  // The stored bytes of a small-row record in its row page: 10526 for a
  // slot outside the page, 10525 for a free one.
  std::span<const uint8_t> SmallRow(const TADLPage& page, const TADLRecordID& recordID) const;
  bool IsLargeRecordExists(int32_t sessionID, const TADLRecordID& recordID);

  // Raises code when slot lies outside the page's slots.
  void CheckSlot(int32_t code, int32_t pageNo, int32_t slot) const;
  // The nearest occupied (or, with isFree, free) slot of a row page from
  // slot `from` on, upward or downward; NoRecordSlot when there is none.
  uint16_t FindRecordSlot(const TADLPage& page, int32_t from, bool forward, bool isFree = false) const;
  // A row page of this table (navigation may start on a page since freed).
  bool IsRowPageOfTable(const TADLPage& page) const;
  // The first (forward) or last occupied slot of a row-start page (item 0
  // for large rows); false when the page has none.
  bool FirstOrLastSlotOf(int32_t sessionID, int32_t pageNo, bool forward, TADLRecordID& recordID);
  // The navigation steps: from the first or last end, and from RecordID.
  TADLGetRecordResult GetEndRecordID(TADLNavigationInfo& info, bool first);
  TADLGetRecordResult GetNextOrPriorRecordID(TADLNavigationInfo& info);
  // The first (forward) or last record of the row page pageNo, else of the
  // next row page in that direction; a repair passes the pages it cannot
  // read and counts their rows as lost.
  TADLGetRecordResult RecordFromPage(int32_t sessionID, int32_t pageNo, bool forward, TADLRecordID& recordID);
  // A step of grmNext or grmPrior that finds its row on the page it starts
  // from, held points to that page's hold (RowPageForRead) for the row's
  // read; false (nothing held) when the general step is to be taken. Not in
  // a repair.
  bool StepOnSamePage(TADLNavigationInfo& info, std::optional<TADLHeldPage>& own, TADLHeldPage*& held);
  // A record's read failed: 10518, or 10519 with varchar or BLOB fields.
  [[noreturn]] void RaiseRecordReadError(int32_t sessionID, const TADLRecordID& recordID, bool values) const;
  // One navigation step and the record's read; false when a repair could
  // not read the record found (the step is to be made again from it).
  bool ReadNavigatedRecord(TADLNavigationInfo& info);

  // The row-start pages IsSmallRowPageInUseInBatch found in use, one bit
  // a page number, for the session and change count they were found at.
  // Only the thread of the table's read batch (one at a time) uses them.
  struct TPagesInUse {
    uint64_t ChangeCount = 0;
    int32_t SessionID = -1;
    std::vector<uint64_t> Bits;
  };
  TPagesInUse FPagesInUse;
  // What the reads of the table's read batch keep from one record to the
  // next until the batch ends, for the session that read them: the row
  // page of the last record (a scan's next row mostly lies on it) and the
  // value page its varchars were read from (rows read in order mostly share
  // value pages, and a search of the page's directory goes on from the last
  // one). Only the batch's thread uses them.
  struct TBatchHolds {
    int32_t SessionID = -1;
    std::optional<TADLHeldPage> Row;
    std::optional<TADLHeldPage> Values;
  };
  TBatchHolds FBatch;
  // The batch's holds for sessionID, another session's given back first;
  // nullptr outside a batch.
  TBatchHolds* BatchHolds(int32_t sessionID);
  // The value page a record's varchars are read from: the batch's, else
  // own, emplaced.
  TADLHeldPage& ValuePageForRead(int32_t sessionID, std::optional<TADLHeldPage>& own);
  // Row page pageNo for reading, held by the batch (kept from the record
  // before when it is the same page), else by own; the hint as GetRowPage's.
  TADLHeldPage& RowPageForRead(int32_t sessionID, int32_t pageNo, std::optional<TADLHeldPage>& own,
                               const TADLPageReadHint* hint = nullptr);

  // Every field's step, in field order, and the plan of a whole row's read.
  std::vector<TFieldStep> FFieldSteps;
  TRowReadPlan FWholeRow;

  TADLDiskTableAccess* LTableData;
  int32_t FDiskRecordBufferSize;
  uint16_t FPageDataSize;
  bool FLargeRows;
  int32_t FRecordsPerPage;
  TADLTablePageMapsManager FTablePageMapsManager;
  TADLDiskValueStorage FValueStorage;
};

}  // namespace adl
