// TADLTableListFile: the catalogue of a disk database — the names,
// comments and items of its tables, its views, and one 16-byte state record
// per table.
//
// Stored in three places: the 12-byte table-list header in the file's fixed
// area (TableCount, State raised by every save, StatePageCount); an internal
// file of page type 7 holding, when there are tables, the names and the
// comments (name-array form), TableCount items of 34 bytes and the views;
// and state pages: whole pages without a page header, PageSize div 16
// records each, read and written 16 bytes at a time in place, never through
// a cache and never encrypted. Which pages hold states is rebuilt from the
// items at every load; the occupancy map has a bit per state slot.
//
// Tables are found by their name hash and then their upper-cased name;
// views the same way. A copy is read again only when the header's State
// moved on or the copy was marked not loaded; otherwise a Load costs one
// header read.
//
// Load and Save take the object's own lock; everything else runs under the
// caller's table-list lock of the page manager.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/collections/name_array.h"
#include "engine/core/meta/table_info.h"
#include "engine/core/meta/view_defs.h"
#include "engine/core/record/record_id.h"
#include "engine/core/sync/read_write_lock.h"
#include "engine/storage/file/database_header.h"
#include "engine/storage/internal/internal_file.h"
#include "engine/table/page/page_arrays.h"
#include "rtl/base/byte_io.h"

namespace adl {

class TADLDiskPageManager;
class TADLWideStringList;

struct TADLTableListItem {
  static constexpr std::size_t Size = 34;
  uint32_t TableNameCRC = 0;
  int32_t TableID = 0;
  TADLRecordID TableStateAddress;  // the state page, and the record's byte offset in it
  double CreationDate = 0;         // TDateTime
  int32_t MetaDataFilePageNo = 0;
  int32_t MostUpdatedDataFilePageNo = 0;
  int32_t LockFilePageNo = 0;

  constexpr void WriteFields(rtl::TByteWriter& writer) const {
    writer.Write<uint32_t>(TableNameCRC);
    writer.Write<int32_t>(TableID);
    TableStateAddress.WriteTo(writer);
    writer.Write<double>(CreationDate);
    writer.Write<int32_t>(MetaDataFilePageNo);
    writer.Write<int32_t>(MostUpdatedDataFilePageNo);
    writer.Write<int32_t>(LockFilePageNo);
  }
  void ReadFields(rtl::TByteReader& reader);
};

static_assert(rtl::StoredSizeOf<64>([](rtl::TByteWriter& w) { TADLTableListItem{}.WriteFields(w); }) ==
              TADLTableListItem::Size);

class TADLTableListFile {
public:
  // 11857 without a page manager.
  explicit TADLTableListFile(TADLDiskPageManager* pageManager);
  ~TADLTableListFile();

  const TADLTLHeader& Header() const { return FHeader; }
  bool NotLoaded() const { return FNotLoaded; }
  // A caller that fails in the middle of a change sets it, so that the next
  // Load discards the copy.
  void SetNotLoaded(bool value) { FNotLoaded = value; }
  const std::vector<TADLTableListItem>& Items() const { return FTableList; }
  const TADLPageArray& StatePages() const { return FStatePages; }

  // An empty list file; returns its first page. The header becomes zeros.
  int32_t CreateFile();
  void OpenFile(int32_t aStartPageNo);
  // Reads the header, and the list when it changed since the last load.
  void Load();
  // Whether the copy is the list as stored: loaded, and the header's State
  // (one header read) as the copy was read or saved under. Every save raises
  // State under the file's table-list lock, so a reader that finds it
  // unchanged may answer from the copy without taking that lock; the
  // caller holds the table-list lock of the process's threads, which keeps
  // the copy still meanwhile.
  bool IsCopyCurrent();

  // The span of one statement on the calling thread (nestable). Inside it,
  // a copy this thread found current by a header read counts as current
  // for the thread's next question, once, unless the copy was saved,
  // loaded again or marked not loaded meanwhile: a statement asks the list
  // for a view and then for the entry of the table it opens, microseconds
  // apart, with one header read. Both questions are asked before the
  // table's lock, under which the open checks the table's stored state; an
  // open that finds it changed asks again and reads the header.
  class TStatementScope {
  public:
    TStatementScope();
    ~TStatementScope();
    TStatementScope(const TStatementScope&) = delete;
    TStatementScope& operator=(const TStatementScope&) = delete;
  };
  // Stores the list and raises the header's State by one.
  void Save();

  // Tables only, by hash and name; item and comment are set only when found.
  bool GetTableItemIfExists(uint32_t tableNameCRC, std::u16string_view tableName, TADLTableListItem& tableItem);
  bool GetTableItemIfExists(uint32_t tableNameCRC, std::u16string_view tableName, TADLTableListItem& tableItem,
                            std::u16string& comment);
  bool GetTableItemIfExists(uint32_t tableNameCRC, std::u16string_view tableName, TADLTableListItem& tableItem,
                            int32_t& itemIndex);
  // Nothing for an index outside the list.
  void UpdateTableItem(int32_t itemIndex, const TADLTableListItem& tableItem, std::u16string_view comment);
  // Appends the table with a new state slot (set into tableItem's
  // TableStateAddress; the caller writes the state record with
  // SaveTableState) and the name's hash. 30394 when a table or view has the
  // name.
  void CreateTable(TADLTableListItem& tableItem, std::u16string_view tableName, std::u16string_view comment);
  // 40003 for a missing table.
  void DeleteTable(uint32_t tableNameCRC, std::u16string_view tableName);
  void RenameTable(std::u16string_view oldTableName, std::u16string_view newTableName);
  // Table names in item order, then view names.
  void GetTablesList(TADLWideStringList& list) const;
  TADLTableInfoArray GetTablesInfo(bool sortByTableName);
  // A random id no table has (never -1).
  int32_t GetNewTableID() const;

  // The state record at the item's address; 11861 when that page is not a
  // state page of the list.
  TADLTableState LoadTableState(const TADLTableListItem& tableItem);
  void SaveTableState(const TADLTableListItem& tableItem, const TADLTableState& tableState);

  std::u16string GetTableComment(std::u16string_view tableName) const;
  // 11964 when neither a table nor a view has the name.
  void SetTableComment(std::u16string_view tableName, std::u16string_view comment);

  // Takes the definition over, stamped with the current date and time.
  void CreateView(std::unique_ptr<TADLViewDef> viewDef);
  // A copy; nullptr when there is none.
  std::unique_ptr<TADLViewDef> FindView(std::u16string_view viewName) const;
  bool ViewExists(std::u16string_view viewName) const;
  // 12583 for a view that others read, without cascade.
  void DropView(std::u16string_view viewName, bool cascade);
  // 12580 for a table that views read, without cascade.
  void DeleteViewsByTable(std::u16string_view tableName, bool cascade);
  const TADLViewDefs& Views() const { return FViews; }

  // A table or a view of that name.
  bool TableExists(std::u16string_view tableName) const;

  // Items, names and comments agree with TableCount; the map has a set bit
  // exactly for each table's state slot and covers exactly the state pages.
  void CheckInvariants() const;

private:
  // Notes for the thread's statement scope that the copy is current.
  void NoteCopyCurrent();
  int32_t FindTableItem(uint32_t tableNameCRC, std::u16string_view tableName, bool includeViews) const;
  int32_t FindViewIndex(uint32_t viewNameCRC, std::u16string_view viewName) const;
  void BuildStateMap(bool countPages);
  void AllocTableState(TADLTableListItem& tableItem);
  void FreeTableState(const TADLTableListItem& tableItem);
  void ReadItems(rtl::TStream& stream, uint32_t count, int32_t code);
  int32_t StatePageIndex(const TADLTableListItem& tableItem) const;
  int32_t BitsPerPage() const { return FStateMapBytesPerPage * 8; }
  bool TestBit(int32_t bitNo) const;
  void SetBit(int32_t bitNo, bool value);
  // A new state page at the end of the list, with its map bytes.
  int32_t AddStatePage();

  TADLDiskPageManager* LPageManager;
  std::unique_ptr<TADLInternalDBFile> FHandle;
  TADLTLHeader FHeader;
  std::vector<TADLTableListItem> FTableList;
  uint32_t FState = 0;
  bool FNotLoaded = true;
  TADLReadWriteThreadSyncBySingleCriticalSection FThreadSync;
  uint16_t FStatesPerPage;
  uint16_t FStateMapBytesPerPage;
  TADLPageArray FStatePages;
  std::vector<uint8_t> FStateMap;
  TADLObjectNameArray FNames;
  TADLObjectNameArray FComments;
  TADLViewDefs FViews;
};

}  // namespace adl
