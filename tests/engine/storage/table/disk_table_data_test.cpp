// Disk tables end to end over a database file: rows with varchar, BLOB and
// autoincrement values and two indexes survive a reopen; the stored forms
// of the metadata and most-updated data; re-creating a filled table; drop,
// rename and empty with their refusals; the change-in-progress flag; a
// table locked for writing but left unchanged by a transaction; the
// most-updated data written by a transaction only when it changed; record
// numbers for bitmaps; the table lock given back by a failed open; two
// renames onto one name meeting under the table-list lock; a closed
// table data freeing itself; a table kept loaded between cursors giving way
// to its own process's changes; and two tables whose names share a hash.
#include "engine/storage/table/disk_table_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "engine/core/services/registry.h"
#include "engine/core/text/name_hash.h"
#include "engine/storage/catalog/table_list_file.h"
#include "engine/storage/file/file_faults.h"
#include "engine/storage/page/disk_page_manager.h"
#include "engine/table/manager/constraint_manager.h"
#include "engine/table/page/page_header.h"
#include "engine/storage/check/storage_check.h"
#include "engine/storage/record/disk_record_manager.h"
#include "engine/storage/space/free_space_manager.h"
#include "engine/table/manager/sequence_manager.h"
#include "rtl/base/little_endian.h"
#include "rtl/text/code_page.h"
#include "support/disk_tables.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace adl {
namespace {

using test::CodeOf;
using test::TDiskCursor;
using test::TDiskFile;
using test::TRow;

class DiskTableTest : public ::testing::Test {
protected:
  TempDir Dir;
  std::u16string Name = Dir.File("kb.adb");

  static std::vector<TRow> SomeRows(int32_t count) {
    std::vector<TRow> rows;
    for (int32_t i = 0; i < count; ++i)
      rows.push_back({i + 1, "name " + std::to_string((i * 7) % count), i % 3 == 0 ? std::string(i * 37 % 9000, 'b') : "",
                      (i * 13) % 101});
    return rows;
  }
  static void InsertAll(TADLTableData& table, TDiskCursor& cursor, const std::vector<TRow>& rows) {
    for (const TRow& row : rows) test::InsertRow(table, cursor, row);
  }
  static void ExpectClean(TADLDiskDatabaseData& db, TADLBaseSession& session) {
    EXPECT_EQ(CheckIntegrity(db, session), std::vector<std::u16string>{});
  }
};

TEST_F(DiskTableTest, RowsComeBackAfterReopenAndTheCheckIsClean) {
  const std::vector<TRow> rows = SomeRows(300);
  {
    TDiskFile file(Name, true, true);
    TADLDiskTableData& table = file.CreateTable(u"People");
    EXPECT_FALSE(table.IsTableOpened());
    TDiskCursor cursor(&file.Session, u"People");
    cursor.Open(table);
    InsertAll(table, cursor, rows);
    EXPECT_EQ(test::ReadRows(table, cursor), rows);
    cursor.CloseTable();
    ExpectClean(file.DB, file.Session);
  }
  TDiskFile file(Name, true, false);
  TADLDiskTableData& table = file.Table(u"People");
  TDiskCursor cursor(&file.Session, u"People");
  cursor.Open(table);
  EXPECT_EQ(test::ReadRows(table, cursor), rows);
  cursor.SetIndexName(u"ByNum");
  std::vector<TRow> byNum = test::ReadRows(table, cursor);
  ASSERT_EQ(byNum.size(), rows.size());
  for (std::size_t i = 1; i < byNum.size(); ++i) EXPECT_LE(byNum[i - 1].Num, byNum[i].Num);
  // The sequence goes on after the last id.
  cursor.SetIndexName(u"");
  test::InsertRow(table, cursor, {0, "later", "", 5});
  EXPECT_EQ(test::ReadRows(table, cursor).back().Id, 301);
  cursor.CloseTable();
  ExpectClean(file.DB, file.Session);
}

TEST_F(DiskTableTest, StoredFormsOfMetadataAndMostUpdatedData) {
  TDiskFile file(Name, true, true);
  TADLDiskTableData& table = file.CreateTable(u"T");
  TDiskCursor cursor(&file.Session, u"T");
  cursor.Open(table);
  InsertAll(table, cursor, SomeRows(5));
  // Metadata: field, index and constraint definitions one after another,
  // under the file's version.
  TADLMemoryStream metadata;
  table.SaveMetaDataToStream(metadata);
  TADLMemoryStream expected;
  TADLFieldDefs fields;
  fields.Assign(table.FieldManager()->FieldDefs());
  fields.SetEngineVersion(file.DB.DiskPageManager()->DBHeader().Version);
  fields.SaveToStream(expected);
  table.IndexManager()->IndexDefs().SaveToStream(expected);
  table.ConstraintManager()->ConstraintDefs().SaveToStream(expected);
  ASSERT_EQ(metadata.Size(), expected.Size());
  EXPECT_EQ(std::memcmp(metadata.Buffer(), expected.Buffer(), static_cast<std::size_t>(expected.Size())), 0);
  // Most-updated data: the sequence count, the sequence, the page map.
  TADLMemoryStream mud;
  table.SaveMostUpdatedDataToStream(mud);
  const auto* bytes = static_cast<const uint8_t*>(mud.Buffer());
  EXPECT_EQ(rtl::GetLE<int32_t>(bytes), 1);
  TADLMemoryStream map;
  table.DiskRecordManager()->SaveTablePFSMapToStream(map);
  ASSERT_GT(mud.Size(), map.Size() + 4);
  EXPECT_EQ(std::memcmp(bytes + mud.Size() - map.Size(), map.Buffer(), static_cast<std::size_t>(map.Size())), 0);
  // Both read back into the table as they were written.
  metadata.SetPosition(0);
  table.LoadMetaDataFromStream(metadata);
  mud.SetPosition(0);
  table.LoadMostUpdatedDataFromStream(mud);
  EXPECT_EQ(table.SequenceManager()->SequenceDefs().Count(), 1);
  EXPECT_EQ(test::ReadRows(table, cursor).size(), 5u);
}

TEST_F(DiskTableTest, ANewTableHasRandomStatesAndNoFlags) {
  TDiskFile file(Name, true, true);
  TADLDiskTableData& a = file.CreateTable(u"A");
  TADLDiskTableData& b = file.CreateTable(u"B");
  for (TADLDiskTableData* table : {&a, &b}) {
    const TADLTableState state = table->LoadTableState();
    EXPECT_NE(state.TableState, 0xFFFFFFFFu);
    EXPECT_EQ(state.TableFailureFlags, 0);
    EXPECT_EQ(state.LastTableOperation, ltoCreateTable);
  }
  EXPECT_NE(a.TableState().TableState, b.TableState().TableState);
  EXPECT_NE(a.TableItem().TableID, b.TableItem().TableID);
}

TEST_F(DiskTableTest, RecreatingAFilledTableGivesWorkingIndexesAndLeaksNoPage) {
  TDiskFile file(Name, true, true);
  TADLDiskTableData& table = file.CreateTable(u"T");
  {
    TDiskCursor cursor(&file.Session, u"T");
    cursor.Open(table);
    InsertAll(table, cursor, SomeRows(400));
  }
  file.CreateTable(u"T");
  ExpectClean(file.DB, file.Session);
  TDiskCursor cursor(&file.Session, u"T");
  cursor.Open(table);
  EXPECT_TRUE(test::ReadRows(table, cursor).empty());
  const std::vector<TRow> rows = SomeRows(1000);
  InsertAll(table, cursor, rows);
  cursor.SetIndexName(u"ByNum");
  EXPECT_EQ(test::ReadRows(table, cursor).size(), rows.size());
  cursor.CloseTable();
  ExpectClean(file.DB, file.Session);
}

TEST_F(DiskTableTest, DropRenameAndEmptyAreRefusedWhileTheTableIsOpen) {
  for (bool exclusive : {true, false}) {
    SCOPED_TRACE(exclusive);
    TempDir dir;
    TDiskFile file(dir.File("db.adb"), exclusive, true);
    TADLDiskTableData& table = file.CreateTable(u"T");
    TDiskCursor reader(&file.Session, u"T");
    reader.Open(table);
    // The drop through a fresh table data, as a cursor makes it.
    TDiskCursor dropper(&file.Session, u"T");
    TADLTableData& fresh = *file.DB.CreateTableData(dropper);
    EXPECT_EQ(CodeOf([&] { fresh.DeleteTable(file.Session, false, false); }), 10782);
    EXPECT_EQ(CodeOf([&] { fresh.RenameTable(dropper, u"U"); }), 10789);
    EXPECT_EQ(CodeOf([&] { table.DeleteTable(file.Session, false, false); }), 10782);
    reader.CloseTable();
    fresh.DeleteTable(file.Session, false, false);
    EXPECT_FALSE(file.DB.TableExists(file.Session, u"T"));
    EXPECT_EQ(CodeOf([&] { fresh.DeleteTable(file.Session, false, false); }), 10780);
    file.DB.FreeAllTableData();
    if (exclusive) ExpectClean(file.DB, file.Session);
  }
}

TEST_F(DiskTableTest, RenameKeepsRowsAndRefusesAnExistingName) {
  TDiskFile file(Name, true, true);
  TADLDiskTableData& table = file.CreateTable(u"T");
  file.CreateTable(u"Other");
  {
    TDiskCursor cursor(&file.Session, u"T");
    cursor.Open(table);
    InsertAll(table, cursor, SomeRows(20));
  }
  TDiskCursor cursor(&file.Session, u"T");
  EXPECT_EQ(CodeOf([&] { table.RenameTable(cursor, u"OTHER"); }), 11490);
  table.RenameTable(cursor, u"Renamed");
  EXPECT_EQ(table.TableName(), u"Renamed");
  EXPECT_TRUE(file.DB.TableExists(file.Session, u"Renamed"));
  EXPECT_FALSE(file.DB.TableExists(file.Session, u"T"));
  TDiskCursor reader(&file.Session, u"Renamed");
  reader.Open(table);
  EXPECT_EQ(test::ReadRows(table, reader), SomeRows(20));
  reader.CloseTable();
  ExpectClean(file.DB, file.Session);
}

TEST_F(DiskTableTest, EmptyTableRefusesATransactionAndEmpties) {
  TDiskFile file(Name, true, true);
  TADLDiskTableData& table = file.CreateTable(u"T");
  {
    TDiskCursor cursor(&file.Session, u"T");
    cursor.Open(table);
    InsertAll(table, cursor, SomeRows(50));
  }
  TDiskCursor cursor(&file.Session, u"T");
  file.Session.StartTransaction(&file.DB);
  EXPECT_EQ(CodeOf([&] { table.EmptyTable(cursor, false); }), 10836);
  file.Session.Rollback();
  table.EmptyTable(cursor, false);
  EXPECT_EQ(table.LoadTableState().LastTableOperation, ltoEmpty);
  cursor.Open(table);
  EXPECT_TRUE(test::ReadRows(table, cursor).empty());
  cursor.CloseTable();
  ExpectClean(file.DB, file.Session);
}

// A table the transaction locked for writing but left unchanged (an UPDATE
// or DELETE that found no row) commits as a reader: its stored state stays,
// so no process reloads its pages, while the table it changed commits as
// before. A later transaction that changes both finds them as committed.
TEST_F(DiskTableTest, ATableATransactionLockedForWritingButLeftUnchangedKeepsItsState) {
  {
    TDiskFile file(Name, false, true);
    TADLDiskTableData& untouched = file.CreateTable(u"A");
    TADLDiskTableData& changed = file.CreateTable(u"B");
    TDiskCursor a(&file.Session, u"A");
    a.Open(untouched);
    InsertAll(untouched, a, SomeRows(3));
    TDiskCursor b(&file.Session, u"B");
    b.Open(changed);
    const int32_t sessionID = file.Session.SessionID();
    for (int32_t round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      const uint32_t stateA = untouched.LoadTableState().TableState;
      const uint32_t stateB = changed.LoadTableState().TableState;
      file.Session.StartTransaction(&file.DB);
      untouched.LockTable(true, &file.Session, 11900, false);
      untouched.UnlockTable(true, &file.Session, false);
      test::InsertRow(changed, b, {0, "row " + std::to_string(round), "", round});
      EXPECT_FALSE(untouched.WritesAtCommit(sessionID));
      EXPECT_TRUE(changed.WritesAtCommit(sessionID));
      file.Session.Commit();
      EXPECT_EQ(untouched.LoadTableState().TableState, stateA);
      EXPECT_EQ(untouched.LoadTableState().TableFailureFlags & 1, 0u);
      EXPECT_NE(changed.LoadTableState().TableState, stateB);
  }
  file.Session.StartTransaction(&file.DB);
  test::InsertRow(untouched, a, {0, "late", "", 9});
  test::InsertRow(changed, b, {0, "late", "", 9});
  file.Session.Commit();
  EXPECT_EQ(test::ReadRows(untouched, a).size(), 4u);
  EXPECT_EQ(test::ReadRows(changed, b).size(), 3u);
  }
  TDiskFile check(Name, true, false);
  ExpectClean(check.DB, check.Session);
}

// A transaction writes the table's most-updated data only when it differs
// from what is stored: an update in a transaction writes what the same
// update applied at once writes (which compares with the stored data too),
// also after a rolled-back insert; an insert writes it, and every row and
// the sequence come back after a reopen.
TEST_F(DiskTableTest, ATransactionWritesTheMostUpdatedDataOnlyWhenItChanged) {
  {
    TDiskFile file(Name, false, true);
    TADLDiskTableData& table = file.CreateTable(u"A");
    TDiskCursor cursor(&file.Session, u"A");
    cursor.Open(table);
    InsertAll(table, cursor, SomeRows(3));
    // As the cursor's edit cycle does.
    const auto updateFirst = [&](int32_t num) {
      cursor.InternalFirst();
      ASSERT_EQ(table.GetRecordBuffer(cursor, grmNext), grrOK);
      std::vector<uint8_t> old(cursor.CurrentRecordBuffer(),
                               cursor.CurrentRecordBuffer() + table.GetRecordBufferSize());
      cursor.SetEditRecordBuffer(old.data());
      table.EditRecord(cursor);
      cursor.Record().SetFieldData(test::NumField, &num);
      EXPECT_TRUE(table.UpdateRecord(cursor));
      cursor.SetEditRecordBuffer(nullptr);
    };
    // The database file's writes of a change and its commit.
    const auto writesOf = [&](bool transaction, const std::function<void()>& change) {
      TADLFileFaults faults;
      DatabaseFileFaults = &faults;
      if (transaction) file.Session.StartTransaction(&file.DB);
      change();
      if (transaction) file.Session.Commit();
      DatabaseFileFaults = nullptr;
      return faults.Writes;
    };
    const int32_t atOnce = writesOf(false, [&] { updateFirst(499); });
    EXPECT_EQ(writesOf(true, [&] { updateFirst(500); }), atOnce);
    writesOf(true, [&] { test::InsertRow(table, cursor, {0, "new", "", 1}); });
    file.Session.StartTransaction(&file.DB);
    test::InsertRow(table, cursor, {0, "dropped", "", 2});
    file.Session.Rollback();
    EXPECT_EQ(writesOf(true, [&] { updateFirst(501); }), atOnce);
    const std::vector<TRow> rows = test::ReadRows(table, cursor);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows.front().Num, 501);
    EXPECT_EQ(rows.back().Name, "new");
  }
  TDiskFile file(Name, true, false);
  TADLDiskTableData& table = file.Table(u"A");
  TDiskCursor cursor(&file.Session, u"A");
  cursor.Open(table);
  test::InsertRow(table, cursor, {0, "after", "", 3});
  const std::vector<TRow> rows = test::ReadRows(table, cursor);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows.back().Id, 5);
  cursor.CloseTable();
  ExpectClean(file.DB, file.Session);
}

TEST_F(DiskTableTest, AFailedIndexChangeLeavesTheTableAsStored) {
  TADLScopedService<TADLStorageCursors> cursors(std::make_unique<test::TDiskStorageCursors>());
  TDiskFile file(Name, true, true);
  TADLDiskTableData& table = file.CreateTable(u"T");
  TDiskCursor cursor(&file.Session, u"T", true);
  cursor.Open(table);
  const std::vector<TRow> rows = SomeRows(60);
  InsertAll(table, cursor, rows);
  const TADLTableState before = table.LoadTableState();
  TADLIndexDefs extra;
  TADLIndexDef& byId = test::AddIndex(extra, u"ById", {u"Id"});
  TADLFileFaults faults;
  faults.FailWrite = 1;
  DatabaseFileFaults = &faults;
  const int32_t code = CodeOf([&] { table.AddIndex(byId, cursor); });
  DatabaseFileFaults = nullptr;
  EXPECT_NE(code, 0);
  EXPECT_EQ(table.IndexManager()->IndexDefs().Count(), 2);
  EXPECT_EQ(cursor.IndexDefs()->Count(), 2);
  EXPECT_EQ(table.TableState().TableMetaDataState, before.TableMetaDataState);
  EXPECT_EQ(table.TableState().TableState, before.TableState);
  cursor.SetIndexName(u"ByNum");
  EXPECT_EQ(test::ReadRows(table, cursor).size(), rows.size());
  cursor.SetIndexName(u"");
  // The same change goes through afterwards, and is stored.
  table.AddIndex(byId, cursor);
  cursor.CloseTable();
  ExpectClean(file.DB, file.Session);
  cursor.Open(table);
  EXPECT_EQ(table.IndexManager()->IndexDefs().Count(), 3);
  cursor.SetIndexName(u"ById");
  EXPECT_EQ(test::ReadRows(table, cursor), rows);
}

TEST_F(DiskTableTest, BitmapRecordNumbersAndRecordOrder) {
  TDiskFile file(Name, true, true);
  TADLFieldDefs fields;
  test::AddField(fields, u"A", aftBytes, 99);
  TADLIndexDefs indexes;
  TADLConstraintDefs constraints;
  TDiskCursor cursor(&file.Session, u"Small");
  TADLDiskTableData& table = file.Table(u"Small");
  table.CreateTable(cursor, fields, indexes, constraints);
  cursor.Open(table);
  ASSERT_EQ(table.DiskRecordManager()->RecordsPerPage(), 40);  // 6 bits
  EXPECT_EQ(table.GetBitmapRecNoByRecordID({5, 3}), 323);
  EXPECT_EQ(table.GetRecordIDByBitmapRecNo(323), (TADLRecordID{5, 3}));
  EXPECT_EQ(table.CompareRecordID({-1, 0}, {1, 0}), -1);
  EXPECT_EQ(table.CompareRecordID({7, 2}, {7, 1}), 1);
  EXPECT_EQ(table.CompareRecordID({7, 2}, {7, 2}), 0);
}

TEST_F(DiskTableTest, AFailedOpenGivesItsTableLockBack) {
  TDiskFile file(Name, true, true);
  TADLDiskTableData& table = file.CreateTable(u"T");
  // The table's metadata file damaged: the open fails after its lock.
  file.DB.DiskPageManager()->WritePageBuffer("XXXX", table.TableItem().MetaDataFilePageNo,
                                             DiskPageHeaderSize, 4, true);
  file.DB.ClearCache();
  TDiskCursor cursor(&file.Session, u"T", true);
  EXPECT_NE(CodeOf([&] { cursor.Open(table); }), 0);
  EXPECT_FALSE(table.IsTableOpened());
  EXPECT_FALSE(table.LockManager()->SessionLockInfo(file.Session.SessionID()).has_value());
}

TEST_F(DiskTableTest, ATableLeftHalfwayIsReportedDamaged) {
  TDiskFile file(Name, true, true);
  TADLDiskTableData& table = file.CreateTable(u"T");
  TADLTableState state = table.LoadTableState();
  state.TableFailureFlags |= 1;
  file.DB.SaveTableState(table.TableItem(), state);
  TDiskCursor cursor(&file.Session, u"T");
  EXPECT_EQ(CodeOf([&] { cursor.Open(table); }), 10827);
  const std::vector<std::u16string> findings = CheckIntegrity(file.DB, file.Session);
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_NE(findings[0].find(u"'T'"), std::u16string::npos);
}

// The check reads the free-space bitmaps in blocks: a few reads for
// thousands of free pages, not one a page.
TEST_F(DiskTableTest, TheCheckReadsThePageMarksInBlocks) {
  TDiskFile file(Name, true, true);
  file.CreateTable(u"T");
  TADLDatabaseFreeSpaceManager& space = *file.DB.DiskPageManager()->FreeSpaceManager();
  TADLPageArray pages;
  space.GetPages(pages, 3000, true);
  space.FreePages(pages, 0);
  TADLFileFaults faults;
  DatabaseFileFaults = &faults;
  const std::vector<std::u16string> findings = CheckIntegrity(file.DB, file.Session);
  DatabaseFileFaults = nullptr;
  EXPECT_EQ(findings, std::vector<std::u16string>{});
  EXPECT_LT(faults.Reads, 300);
}

TEST_F(DiskTableTest, TwoRenamesOntoOneNameMeetAtTheSecondCheck) {
  TDiskFile file(Name, true, true);
  file.CreateTable(u"A");
  file.CreateTable(u"B");
  test::TDiskSession other(Name, true);
  file.DB.ConnectSession(other);
  TADLDiskPageManager& pages = *file.DB.DiskPageManager();
  // This thread holds the table list shared: both renames find the name
  // free under their shared look, then wait for the exclusive lock.
  ASSERT_TRUE(pages.LockTablesList(false));
  int32_t codes[2] = {0, 0};
  auto rename = [&](TADLBaseSession* session, std::u16string_view table, int32_t& code) {
    TDiskCursor cursor(session, table);
    try {
      file.Table(table).RenameTable(cursor, u"Both");
    } catch (const EADLException& e) {
      code = e.NativeError();
    }
  };
  std::thread first(rename, &file.Session, u"A", std::ref(codes[0]));
  std::thread second(rename, &other, u"B", std::ref(codes[1]));
  while (pages.TablesListThreadSync().Waiting() < 2) std::this_thread::yield();
  pages.UnlockTablesList();
  first.join();
  second.join();
  file.DB.DisconnectSession(other);
  // One took the name; the other found it taken under the exclusive lock
  // and kept its own, with nothing of its change left behind.
  ASSERT_EQ(std::min(codes[0], codes[1]), 0);
  EXPECT_EQ(std::max(codes[0], codes[1]), 11490);
  const std::u16string kept = codes[0] == 0 ? u"B" : u"A";
  EXPECT_TRUE(file.DB.TableExists(file.Session, u"Both"));
  EXPECT_TRUE(file.DB.TableExists(file.Session, kept));
  ExpectClean(file.DB, file.Session);
  TDiskCursor cursor(&file.Session, kept);
  cursor.Open(file.Table(kept));
  test::InsertRow(*cursor.Table(), cursor, {0, "still works", "", 3});
  EXPECT_EQ(test::ReadRows(*cursor.Table(), cursor).size(), 1u);
}

TEST_F(DiskTableTest, AClosedTableDataFreesItselfOnceNothingHoldsIt) {
  TDiskFile file(Name, true, true);
  file.CreateTable(u"T");
  auto listed = [&] {
    TDiskCursor probe(&file.Session, u"T");
    return file.DB.FindTableData(probe) != nullptr;
  };
  {
    TADLDiskTableData& table = file.Table(u"T");
    TDiskCursor cursor(&file.Session, u"T");
    cursor.Open(table);
    table.FreeIfNoSessionsConnected();
    EXPECT_TRUE(listed());
    // A change of a transaction keeps it past its cursor, until the commit
    // ends and frees it.
    file.Session.StartTransaction(&file.DB);
    test::InsertRow(table, cursor, {0, "committed", "", 7});
    cursor.CloseTable();
    table.FreeIfNoSessionsConnected();
    EXPECT_TRUE(listed());
    file.Session.Commit();
    EXPECT_FALSE(listed());
  }
  // A table lock without a cursor keeps it as well.
  TADLDiskTableData& table = file.Table(u"T");
  const int32_t sessionID = file.Session.SessionID();
  ASSERT_TRUE(table.TryToLockTableS(sessionID, false));
  table.FreeIfNoSessionsConnected();
  EXPECT_TRUE(listed());
  table.TryToUnlockTableS(sessionID);
  table.FreeIfNoSessionsConnected();
  EXPECT_FALSE(listed());
  TDiskCursor reader(&file.Session, u"T");
  reader.Open(file.Table(u"T"));
  EXPECT_EQ(test::ReadRows(*reader.Table(), reader), (std::vector<TRow>{{1, "committed", "", 7}}));
}

TEST_F(DiskTableTest, AKeptTableGivesWayToChangesOfItsOwnProcess) {
  TDiskFile file(Name, false, true);
  TADLDiskTableData& table = file.CreateTable(u"T");
  {
    TDiskCursor writer(&file.Session, u"T");
    writer.Open(table);
    InsertAll(table, writer, SomeRows(3));
  }
  ASSERT_TRUE(table.IsTableOpened());
  TDiskCursor cursor(&file.Session, u"T");
  table.EmptyTable(cursor, false);
  cursor.Open(table);
  EXPECT_EQ(test::ReadRows(table, cursor).size(), 0u);
  cursor.CloseTable();
  table.RenameTable(cursor, u"U");
  EXPECT_FALSE(file.DB.TableExists(file.Session, u"T"));
  EXPECT_TRUE(file.DB.TableExists(file.Session, u"U"));
}

TEST_F(DiskTableTest, TablesWhoseNamesShareAHashAreTwoTables) {
  // Two names of one upper-cased name hash.
  const std::u16string first = u"T3CBDDC";
  const std::u16string second = u"t408808";
  ASSERT_EQ(GetNameHashW(first, true), GetNameHashW(second, true));
  TDiskFile file(Name, true, true);
  for (const std::u16string& name : {first, second}) {
    TADLDiskTableData& table = file.CreateTable(name);
    TDiskCursor writer(&file.Session, name);
    writer.Open(table);
    test::InsertRow(table, writer, {0, rtl::WideToAnsi(name), "", 1});
  }
  for (int round = 0; round < 2; ++round) {
    for (const std::u16string& name : {first, second}) {
      TADLDiskTableData& table = file.Table(name);
      EXPECT_EQ(table.TableName(), name);
      TDiskCursor reader(&file.Session, name);
      reader.Open(table);
      EXPECT_EQ(test::ReadRows(table, reader), (std::vector<TRow>{{1, rtl::WideToAnsi(name), "", 1}}));
    }
  }
}

}  // namespace
}  // namespace adl
