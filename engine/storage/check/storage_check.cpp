/*
 * Checks a disk database by rebuilding who owns each page and comparing the result with the
 * free-space map. One label per page is filled in from the free-space map's own pages, then the
 * catalogue, then the tables; a second claim on a page is reported at once. The bitmaps are
 * compared last, because a page marked in use that nobody has claimed by then is reported as
 * ownerless. Problems are collected as text, and the rows read are compared with page maps and
 * indexes along the way.
 */
#include "engine/storage/check/storage_check.h"

#include <array>
#include <cstdint>
#include <set>

#include "engine/core/error/exception.h"
#include "engine/core/error/messages.h"
#include "engine/core/session/session.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/storage/catalog/table_list_file.h"
#include "engine/storage/database/disk_database_data.h"
#include "engine/storage/internal/system_directory.h"
#include "engine/storage/page/disk_page_manager.h"
#include "engine/storage/record/disk_record_manager.h"
#include "engine/storage/space/free_space_manager.h"
#include "engine/storage/table/disk_table_data.h"
#include "engine/table/btree/btree_index.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index_manager.h"
#include "engine/table/page/page_header.h"
#include "rtl/text/format.h"

namespace adl {
namespace {

constexpr int32_t NotExclusiveCode = 10828;
constexpr uint16_t CheckedChangeFlag = 1;

class TChecker {
public:
  TChecker(TADLDiskDatabaseData& database, TADLBaseSession& session)
      : FDatabase(database),
        FSession(session),
        FPages(*database.DiskPageManager()),
        FOwners(static_cast<std::size_t>(FPages.GetTotalPageCount())) {}

  // Meant for one call per checker: claims stay in FOwners and the findings are moved out at the
  // end. CheckCatalogue has to precede CheckTables, as it loads the table list that CheckTables
  // walks.
  std::vector<std::u16string> Run() {
    TADLDatabaseFreeSpaceManager& space = *FPages.FreeSpaceManager();
    for (int32_t pageNo = 0; pageNo < PageCount(); ++pageNo)
      if (space.IsFSMPage(pageNo)) Own(pageNo, u"the free-space map");
    CheckCatalogue();
    CheckTables();
    CheckFreeSpace(space);
    return std::move(FFindings);
  }

private:
  int32_t PageCount() const { return static_cast<int32_t>(FOwners.size()); }

  void Find(std::u16string_view format, std::initializer_list<rtl::FormatArg> args) {
    FFindings.push_back(rtl::Format(format, args));
  }

  // The first claimant keeps the page. If A, B and then C claim page 7, the findings name A and B,
  // then A and C, and the label stays A.
  void Own(int32_t pageNo, const std::u16string& owner) {
    if (pageNo < 0 || pageNo >= PageCount()) {
      Find(u"Page %d of %s lies outside the file's %d pages", {pageNo, owner, PageCount()});
      return;
    }
    std::u16string& current = FOwners[static_cast<std::size_t>(pageNo)];
    if (!current.empty())
      Find(u"Page %d belongs to %s and to %s", {pageNo, current, owner});
    else
      current = owner;
  }

  // The pages of a chain linked by the page headers' NextPageNo.
  void OwnChain(int32_t startPageNo, const std::u16string& owner) {
    std::set<int32_t> seen;
    // -1 ends a chain, so a start of -1 claims nothing and reports nothing.
    for (int32_t pageNo = startPageNo; pageNo != -1;) {
      // The range test comes first, so a bad number is never used for a read. The set stops loops:
      // with links 5, 9, 5, pages 5 and 9 are claimed once, then the chain is reported broken at
      // page 5 instead of running forever.
      if (pageNo < 0 || pageNo >= PageCount() || !seen.insert(pageNo).second) {
        Find(u"The page chain of %s is broken at page %d", {owner, pageNo});
        return;
      }
      Own(pageNo, owner);
      std::array<uint8_t, DiskPageHeaderSize> header{};
      FPages.ReadPageBuffer(header.data(), pageNo, 0, DiskPageHeaderSize, true);
      pageNo = ReadDiskPageHeader(header).NextPageNo;
    }
  }

  void CheckCatalogue() {
    OwnChain(SystemDirectoryPageNo, u"the system directory");
    const TADLSystemDirectory& directory = *FDatabase.SystemDirectory();
    OwnChain(directory.GetFileFirstPageNo(dbftActiveSessionsList), u"the session slots");
    OwnChain(directory.GetFileFirstPageNo(dbftTablesList), u"the table list");
    const int32_t storedFunctions = directory.GetFileFirstPageNo(dbftStoredFunctionManager);
    if (storedFunctions != -1) OwnChain(storedFunctions, u"the stored functions");
    TADLTableListFile& tableList = *FDatabase.TableListFile();
    tableList.Load();
    const TADLPageArray& statePages = tableList.StatePages();
    for (int32_t i = 0; i < statePages.Count(); ++i) Own(statePages.GetItem(i), u"the table states");
  }

  void CheckTables() {
    TADLTableListFile& tableList = *FDatabase.TableListFile();
    TADLWideStringList names;
    tableList.GetTablesList(names);
    const std::vector<TADLTableListItem> items = tableList.Items();
    for (std::size_t i = 0; i < items.size(); ++i) {
      const TADLTableListItem& item = items[i];
      // Names and items are paired by position, so both lists must come in the same order.
      const std::u16string name = names.Strings(static_cast<int32_t>(i));
      const std::u16string owner = u"table '" + name + u"'";
      OwnChain(item.MetaDataFilePageNo, owner + u" (metadata)");
      OwnChain(item.MostUpdatedDataFilePageNo, owner + u" (most-updated data)");
      OwnChain(item.LockFilePageNo, owner + u" (lock file)");
      if ((tableList.LoadTableState(item).TableFailureFlags & CheckedChangeFlag) != 0)
        Find(u"Table '%s' was left in the middle of a change; repair it", {name});
      // An rtl::Exception from one table becomes a finding and the loop moves on. Claims made
      // before it stay; pages not reached can show up again in CheckFreeSpace as in use without an
      // owner.
      try {
        CheckTable(name, owner);
      } catch (const rtl::Exception& e) {
        Find(u"Table '%s' cannot be checked: %s", {name, e.Message()});
      }
    }
  }

  void CheckTable(const std::u16string& name, const std::u16string& owner) {
    const int32_t sessionID = FSession.SessionID();
    TADLDiskTableData table(&FDatabase);
    table.OpenForCheck(name, sessionID);
    // Closes the table on every way out, exceptions included. It is declared after the table, so
    // it runs before the table is destroyed, and after OpenForCheck, so a failed open is not
    // followed by this close.
    struct TClose {
      TADLDiskTableData& Table;
      ~TClose() { Table.CloseForCheck(); }
    } close{table};
    TADLDiskRecordManager& records = *table.DiskRecordManager();
    TADLTablePageMapsManager& maps = records.PageMaps();
    for (const TADLTablePFSPageMapItem& item : maps.Items()) Own(item.PageNo, owner + u" (page map)");
    for (int32_t pageNo = 0; pageNo < maps.PageCount(); ++pageNo) {
      TADLTablePageType type = tptRowStart;
      uint16_t count = 0;
      maps.GetPageTypeAndRecordCount(sessionID, pageNo, type, count);
      // An unused entry gives this table no claim; labelling the page anyway could clash with
      // another owner.
      if (count == PFSItemUnused) continue;
      Own(pageNo, owner + (type == tptRowStart || type == tptRowContinue ? u" (rows)" : u" (values)"));
    }
    const int64_t rows = CountRows(table, sessionID);
    if (rows != records.GetRecordCount())
      Find(u"Table '%s' holds %d rows, its page map counts %d", {name, rows, records.GetRecordCount()});
    for (const TADLIndexDef* def : table.IndexManager()->IndexDefs()) {
      auto* index = dynamic_cast<TADLBTreeIndex*>(&table.IndexManager()->OpenIndex(def->ObjectID()));
      if (index == nullptr) continue;
      std::vector<int32_t> pages;
      int64_t entries = 0;
      index->CollectPages(sessionID, pages, entries);
      for (int32_t pageNo : pages) Own(pageNo, owner + u" (index '" + def->Name() + u"')");
      // Compared with the rows actually read, not with the page map's count, so a wrong page map
      // alone does not put the blame on the indexes.
      if (entries != rows)
        Find(u"Index '%s' of table '%s' holds %d entries for %d rows", {def->Name(), name, entries, rows});
    }
  }

  static int64_t CountRows(TADLDiskTableData& table, int32_t sessionID) {
    std::vector<uint8_t> buffer(static_cast<std::size_t>(table.GetRecordBufferSize()));
    TADLNavigationInfo info;
    info.SessionID = sessionID;
    info.GetRecordMode = grmNext;
    info.RecordBuffer = buffer.data();
    info.FirstPosition = true;
    int64_t rows = 0;
    for (;;) {
      table.RecordManager()->GetRecordBuffer(info);
      // Any result but grrOK ends the walk, a read error as well as the end of the table, so an
      // error result is not reported here and just leaves the count where it stopped.
      if (info.GetRecordResult != grrOK) break;
      ++rows;
    }
    return rows;
  }

  void CheckFreeSpace(TADLDatabaseFreeSpaceManager& space) {
    TADLFSMHeader header;
    FPages.ReadFSMHeader(header);
    if (header.TotalPageCount != PageCount())
      Find(u"The free-space header counts %d pages, the file has %d", {header.TotalPageCount, PageCount()});
    int32_t free = 0;
    // The map's pages are passed; the bitmaps are read in blocks.
    space.VisitPageMarksInFile(0, PageCount(), [&](int32_t pageNo, bool inUse) {
      // In use with an owner and free without one are the two consistent states. If the map marks
      // 3 pages free, the counter ends at 3, and a header saying 4 gives the last finding.
      const std::u16string& owner = FOwners[static_cast<std::size_t>(pageNo)];
      if (!inUse) ++free;
      if (inUse && owner.empty()) Find(u"Page %d is in use but belongs to nothing", {pageNo});
      if (!inUse && !owner.empty()) Find(u"Page %d of %s is free in the free-space map", {pageNo, owner});
      return true;
    });
    if (free != header.FreePageCount)
      Find(u"The free-space header counts %d free pages, the map %d", {header.FreePageCount, free});
  }

  TADLDiskDatabaseData& FDatabase;
  TADLBaseSession& FSession;
  // Must stay declared before FOwners: members are initialized in declaration order, and the
  // constructor sizes FOwners through this reference.
  TADLDiskPageManager& FPages;
  // Indexed by page number. An empty string means not claimed yet, so an owner label must not be
  // empty.
  std::vector<std::u16string> FOwners;
  std::vector<std::u16string> FFindings;
};

}  // namespace

std::vector<std::u16string> CheckIntegrity(TADLDiskDatabaseData& database, TADLBaseSession& session) {
  // A null page manager raises the same error as a database not opened exclusively. The test has
  // to come before TChecker is built, since its constructor dereferences the page manager.
  if (database.DiskPageManager() == nullptr || !database.DiskPageManager()->Exclusive())
    throw EADLException(NotExclusiveCode, msg::SCheckNeedsExclusiveDatabase);
  return TChecker(database, session).Run();
}

}  // namespace adl
