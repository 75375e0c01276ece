// Disk tables shared between processes: two helper processes creating one
// name at the same moment (one wins or the other re-creates it, no page
// orphaned), a rename onto a name another process just created, a
// writer that dies in the middle of a change, another process's inserts
// that leave the metadata a reader keeps current, a reader's next step
// along an index after another process changed the index's pages, and a
// table kept loaded between cursors following another process's inserts,
// new index, drop and re-create, and the table list's copy answering until
// another process saves the list.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/storage/catalog/table_list_file.h"
#include "engine/storage/check/storage_check.h"
#include "engine/table/manager/index_manager.h"
#include "rtl/text/code_page.h"
#include "support/disk_tables.h"
#include "support/helper_process.h"
#include "support/raised_error.h"
#include "support/temp_dir.h"

namespace adl {
namespace {

using test::CodeOf;
using test::TDiskCursor;
using test::TDiskFile;
using test::THelperProcess;

class DiskTableProcessesTest : public ::testing::Test {
protected:
  TempDir Dir;
  std::u16string Name = Dir.File("shared.adb");

  void SetUp() override { TDiskFile create(Name, true, true); }
  std::unique_ptr<THelperProcess> StartHelper() {
    auto helper = std::make_unique<THelperProcess>(std::vector<std::string>{rtl::WideToUtf8(Name), "table"});
    EXPECT_EQ(helper->Receive(), "open");
    return helper;
  }
  void ExpectClean() {
    TDiskFile file(Name, true, false);
    EXPECT_EQ(CheckIntegrity(file.DB, file.Session), std::vector<std::u16string>{});
  }
};

TEST_F(DiskTableProcessesTest, TwoProcessesCreatingOneNameOrphanNoPage) {
  {
    std::unique_ptr<THelperProcess> first = StartHelper();
    std::unique_ptr<THelperProcess> second = StartHelper();
    for (int round = 0; round < 6; ++round) {
      const std::string table = "Race" + std::to_string(round);
      first->Send("c " + table);
      second->Send("c " + table);
      const std::string a = first->Receive();
      const std::string b = second->Receive();
      // The later one is refused under the list's lock, or finds the table
      // and re-creates it in place.
      EXPECT_TRUE(a == "created" || b == "created") << a << " / " << b;
      for (const std::string& answer : {a, b}) EXPECT_TRUE(answer == "created" || answer == "error 30394") << answer;
    }
  }
  ExpectClean();
}

TEST_F(DiskTableProcessesTest, RenamingOntoANameAnotherProcessCreatedIsRefused) {
  std::unique_ptr<THelperProcess> helper = StartHelper();
  TDiskFile file(Name, false, false);
  file.CreateTable(u"Mine");
  EXPECT_EQ(helper->Ask("c Theirs"), "created");
  TDiskCursor cursor(&file.Session, u"Mine");
  EXPECT_EQ(CodeOf([&] { file.Table(u"Mine").RenameTable(cursor, u"Theirs"); }), 11490);
  EXPECT_EQ(helper->Ask("r Theirs Mine"), "error 11490");
  EXPECT_TRUE(file.DB.TableExists(file.Session, u"Mine"));
}

// The change's flag is written first, then its pages; the writer's undo
// file takes back what it wrote: the next open finds the table as before
// the change, unmarked, and the check clean.
TEST_F(DiskTableProcessesTest, AWriterEndedInTheMiddleOfAChangeIsTakenBack) {
  uint32_t before = 0;
  {
    std::unique_ptr<THelperProcess> helper = StartHelper();
    EXPECT_EQ(helper->Ask("c T"), "created");
    EXPECT_EQ(helper->Ask("i T 20 0"), "inserted");
    {
      TDiskFile file(Name, false, false);
      TDiskCursor cursor(&file.Session, u"T");
      cursor.Open(file.Table(u"T"));
      before = file.Table(u"T").LoadTableState().TableState;
    }
    // The process ends after the first page of the change.
    EXPECT_EQ(helper->Ask("i T 1 2"), "");
  }
  {
    TDiskFile file(Name, false, false);
    TDiskCursor cursor(&file.Session, u"T");
    cursor.Open(file.Table(u"T"));
    EXPECT_EQ(file.Table(u"T").LoadTableState().TableState, before);
    EXPECT_EQ(file.Table(u"T").LoadTableState().TableFailureFlags, 0);
  }
  TDiskFile file(Name, true, false);
  EXPECT_EQ(CheckIntegrity(file.DB, file.Session), std::vector<std::u16string>{});
}

// Metadata pages are read again only when the metadata state changes,
// which commits leave alone: nothing a commit changes may live there. The
// other process's inserts split both index roots (a root splits in place)
// and draw autoincrement values (kept with the page map); the reader, its
// table open throughout, sees every row through both indexes and draws the
// next value.
TEST_F(DiskTableProcessesTest, AnotherProcessesInsertsLeaveTheMetadataAReaderKeepsCurrent) {
  std::unique_ptr<THelperProcess> helper = StartHelper();
  EXPECT_EQ(helper->Ask("c T"), "created");
  {
    TDiskFile file(Name, false, false);
    TADLDiskTableData& table = file.Table(u"T");
    TDiskCursor cursor(&file.Session, u"T");
    cursor.Open(table);
    test::InsertRow(table, cursor, {0, "first", "", -1});
    auto roots = [&] {
      std::vector<int32_t> pages;
      for (const TADLIndexDef* def : table.IndexManager()->IndexDefs()) pages.push_back(def->RootPageNo());
      return pages;
    };
    const std::vector<int32_t> rootsBefore = roots();
    const uint8_t metaDataState = table.LoadTableState().TableMetaDataState;

    EXPECT_EQ(helper->Ask("i T 1000 0"), "inserted");
    cursor.SetIndexName(u"ByNum");
    const std::vector<test::TRow> byNum = test::ReadRows(table, cursor);
    ASSERT_EQ(byNum.size(), 1001u);
    for (int32_t i = 0; i < 1001; ++i) EXPECT_EQ(byNum[static_cast<std::size_t>(i)].Num, i - 1);
    cursor.SetIndexName(u"ByName");
    EXPECT_EQ(test::ReadRows(table, cursor).size(), 1001u);
    test::InsertRow(table, cursor, {0, "last", "", 1000});
    cursor.SetIndexName(u"ByNum");
    EXPECT_EQ(test::ReadRows(table, cursor).back(), (test::TRow{1002, "last", "", 1000}));
    EXPECT_EQ(table.LoadTableState().TableMetaDataState, metaDataState);
    EXPECT_EQ(roots(), rootsBefore);
  }
  helper.reset();
  ExpectClean();
}

// A cursor's place in an index is remembered as a page and an entry: once
// another process's commit has moved the entries, the next step starts
// from the current record again instead of the remembered entry.
TEST_F(DiskTableProcessesTest, AStepAlongAnIndexAfterAnotherProcessesCommitGoesOnFromTheCurrentRecord) {
  std::unique_ptr<THelperProcess> helper = StartHelper();
  EXPECT_EQ(helper->Ask("c T"), "created");
  TDiskFile file(Name, false, false);
  TADLDiskTableData& table = file.Table(u"T");
  TDiskCursor cursor(&file.Session, u"T");
  cursor.Open(table);
  for (int32_t num = 1000; num < 1004; ++num) test::InsertRow(table, cursor, {0, "mine", "", num});
  cursor.SetIndexName(u"ByNum");
  auto step = [&](TADLGetRecordMode mode) {
    EXPECT_EQ(table.GetRecordBuffer(cursor, mode), grrOK);
    return test::CurrentRow(table, cursor).Num;
  };
  cursor.InternalFirst();
  step(grmNext);
  EXPECT_EQ(step(grmNext), 1001);
  // Nums 0 to 4 go in before the current entry, in the same leaf.
  EXPECT_EQ(helper->Ask("i T 5 0"), "inserted");
  EXPECT_EQ(step(grmNext), 1002);
  EXPECT_EQ(step(grmPrior), 1001);
  EXPECT_EQ(step(grmPrior), 1000);
  EXPECT_EQ(step(grmPrior), 4);
}

TEST_F(DiskTableProcessesTest, ATableKeptLoadedBetweenCursorsFollowsAnotherProcess) {
  std::unique_ptr<THelperProcess> helper = StartHelper();
  TDiskFile file(Name, false, false);
  TADLDiskTableData& table = file.CreateTable(u"T");
  auto rowCount = [&](std::u16string_view index) {
    TDiskCursor cursor(&file.Session, u"T");
    cursor.Open(file.Table(u"T"));
    cursor.SetIndexName(index);
    return test::ReadRows(*cursor.Table(), cursor).size();
  };
  EXPECT_EQ(rowCount(u""), 0u);
  // Kept loaded without a table lock: the other process takes the table.
  EXPECT_TRUE(table.IsTableOpened());
  EXPECT_EQ(table.LockManager()->TableLockInfo().NumLockIS, 0);
  EXPECT_EQ(helper->Ask("i T 3 0"), "inserted");
  EXPECT_EQ(rowCount(u""), 3u);
  // New definitions are loaded again.
  EXPECT_EQ(helper->Ask("x T"), "indexed");
  EXPECT_EQ(rowCount(u"ById"), 3u);
  EXPECT_EQ(table.IndexManager()->IndexDefs().Count(), 3);
  // A table dropped and made again under its name is the new one; a
  // dropped one is missing.
  EXPECT_EQ(helper->Ask("d T"), "dropped");
  EXPECT_EQ(helper->Ask("c T"), "created");
  EXPECT_EQ(helper->Ask("i T 2 0"), "inserted");
  EXPECT_EQ(rowCount(u""), 2u);
  EXPECT_EQ(helper->Ask("d T"), "dropped");
  EXPECT_EQ(CodeOf([&] { rowCount(u""); }), 10797);
  EXPECT_FALSE(table.IsTableOpened());
}

// Questions to the table list are answered from the process's copy until
// another process saves the list.
TEST_F(DiskTableProcessesTest, TheTableListCopyAnswersUntilAnotherProcessSavesTheList) {
  std::unique_ptr<THelperProcess> helper = StartHelper();
  TDiskFile file(Name, false, false);
  TADLTableListFile& list = *file.DB.TableListFile();
  EXPECT_FALSE(file.DB.TableExists(file.Session, u"Theirs"));
  EXPECT_TRUE(list.IsCopyCurrent());
  EXPECT_EQ(helper->Ask("c Theirs"), "created");
  EXPECT_FALSE(list.IsCopyCurrent());
  EXPECT_TRUE(file.DB.TableExists(file.Session, u"Theirs"));
  EXPECT_TRUE(list.IsCopyCurrent());
  EXPECT_EQ(helper->Ask("r Theirs Renamed"), "renamed");
  EXPECT_FALSE(file.DB.TableExists(file.Session, u"Theirs"));
  EXPECT_TRUE(file.DB.TableExists(file.Session, u"Renamed"));
}

}  // namespace
}  // namespace adl
