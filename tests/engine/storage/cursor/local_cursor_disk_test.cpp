// Local cursors on disk tables through a session of a database file:
// reading both ways after reopening, the editing cycle and its failures,
// BLOB values, an index step past a record another cursor deleted,
// table-level operations and their refusal inside a transaction, the table
// data kept after the last cursor's close for the next one and freed once
// nobody uses it, but not while a cursor holds it between its lookup and its
// open, every way of
// letting go of it, table streams refused without touching the table, and
// the repair of a table into a fresh copy under its name.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/table/data/table_data.h"
#include "engine/table/database/database_data.h"
#include "engine/table/manager/constraint_manager.h"
#include "engine/table/manager/index_manager.h"
#include "rtl/text/code_page.h"
#include "support/parent_child_tables.h"
#include "support/raised_error.h"
#include "support/stub_cursor.h"
#include "support/temp_dir.h"
#include "local_cursor_fixture.h"

namespace adl {
namespace {

using test::CodeOf;
using test::RaisedBy;

class LocalCursorDiskTest : public test::LocalCursorFixture {
protected:
  void SetUp() override {
    Session.SetDatabaseFileNameUnicode(Dir.File("cursor.adb"));
    Session.Options().MaxSessionCount = 16;
    Session.Options().PageSize = 4096;
    Session.Options().ExtentPageCount = 8;
    Session.CreateDatabase();
    Session.SetConnected(true);
  }
  // A table of keys, created and filled through a new cursor that keeps it
  // open.
  TADLLocalCursor& TableOf(std::u16string_view name, std::initializer_list<int32_t> keys, bool exclusive = false) {
    TADLLocalCursor& cursor = NewCursor(name);
    cursor.Flags().Exclusive = exclusive;
    CreateAndOpen(cursor);
    for (int32_t key : keys) Insert(cursor, key);
    return cursor;
  }
  std::vector<std::u16string> TableNames() {
    TADLWideStringList list;
    Session.GetTablesList(list);
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < list.Count(); ++i) names.push_back(list.Strings(i));
    return names;
  }
  static void MoveTo(TADLLocalCursor& cursor, int32_t key) {
    ASSERT_TRUE(cursor.Locate(u"Id", rtl::Variant(key), false, false));
    ASSERT_EQ(cursor.GetRecordBuffer(grmCurrent), grrOK);
  }

  TempDir Dir;
  std::vector<uint8_t> EditBuffer;
};

TEST_F(LocalCursorDiskTest, RecordsReadBackBothWaysAfterReopening) {
  TADLLocalCursor& cursor = TableOf(u"T", {3, 1, 2});
  EXPECT_FALSE(cursor.IsMemoryTable());
  EXPECT_FALSE(cursor.IsTemporaryTable());
  cursor.CloseTable();
  Open(cursor);
  cursor.SetIndexName(u"ById");
  EXPECT_EQ(Keys(cursor), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(Keys(cursor, false), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(cursor.GetRecordCount(), 3);
  cursor.SetRecNo(2);
  ASSERT_EQ(cursor.GetRecordBuffer(grmCurrent), grrOK);
  EXPECT_EQ(CurrentKey(cursor), 2);
  EXPECT_EQ(cursor.GetRecNo(), 2);
  cursor.CheckInvariants();
}

TEST_F(LocalCursorDiskTest, EditingDeletingAndBLOBValues) {
  TADLLocalCursor& cursor = TableOf(u"T", {1, 2, 3});
  MoveTo(cursor, 2);
  EditBuffer.assign(cursor.CurrentRecordBuffer(), cursor.CurrentRecordBuffer() + cursor.RecordBufferSize());
  cursor.SetEditRecordBuffer(EditBuffer.data());
  cursor.InternalEdit();
  ASSERT_EQ(cursor.ErrorCode(), 0);
  const std::string value(20000, 'b');
  WriteBLOB(cursor, value);
  cursor.InternalPost(false);
  ASSERT_EQ(cursor.ErrorCode(), 0) << rtl::WideToUtf8(cursor.ErrorMessage());
  cursor.SetEditRecordBuffer(nullptr);

  MoveTo(cursor, 3);
  cursor.InternalDelete();
  ASSERT_EQ(cursor.ErrorCode(), 0) << rtl::WideToUtf8(cursor.ErrorMessage());
  // The deleted record cannot be read again: grrError with the text kept.
  const TADLRecordID gone = cursor.RecordView(cursor.CurrentRecordBuffer()).BookmarkRecordID();
  cursor.CurrentRecordID = gone;
  cursor.FirstPosition = cursor.LastPosition = false;
  EXPECT_FALSE(cursor.IsRecordExists());
  EXPECT_EQ(cursor.GetRecordBuffer(grmCurrent), grrError);
  EXPECT_EQ(cursor.ErrorMessage().rfind(u"Error loading record", 0), 0u) << rtl::WideToUtf8(cursor.ErrorMessage());
  EXPECT_NE(cursor.ErrorMessage().find(u"Native error: 10519"), std::u16string::npos);

  cursor.CloseTable();
  Open(cursor);
  EXPECT_EQ(Keys(cursor), (std::vector<int32_t>{1, 2}));
  MoveTo(cursor, 2);
  EXPECT_EQ(ReadBLOB(cursor), value);
  MoveTo(cursor, 1);
  EXPECT_EQ(ReadBLOB(cursor), "");
}

TEST_F(LocalCursorDiskTest, AFailedPostKeepsTheTextOfItsCause) {
  TADLLocalCursor& cursor = NewCursor(u"50%s off");
  TADLFieldDefs fields;
  TADLIndexDefs indexes;
  TADLConstraintDefs constraints;
  TableDefinitions(fields, indexes);
  TADLConstraintDefNotNull& notNull = *constraints.AddNotNull();
  notNull.SetName(u"NN_Name");
  notNull.SetNames(u"Name");
  cursor.CreateTable(&fields, &indexes, &constraints);
  Open(cursor);
  Post(cursor, 1, "one");
  ASSERT_EQ(cursor.ErrorCode(), 0) << rtl::WideToUtf8(cursor.ErrorMessage());
  uint8_t* record = cursor.CurrentRecordBuffer();
  cursor.InternalInitRecord(record, true);
  const int32_t key = 2;
  cursor.SetFieldData(KeyField, &key, record);
  cursor.InternalPost(true);  // Name is NULL
  EXPECT_EQ(cursor.ErrorCode(), CursorConstraintFailed);
  const std::u16string prefix = u"Error adding record, table name = 50%s off, InMemory = 0, Temporary = 0\r\n";
  EXPECT_EQ(cursor.ErrorMessage().rfind(prefix, 0), 0u) << rtl::WideToUtf8(cursor.ErrorMessage());
  EXPECT_GT(cursor.ErrorMessage().size(), prefix.size());
  EXPECT_EQ(cursor.GetRecordCount(), 1);
}

TEST_F(LocalCursorDiskTest, TableLevelOperations) {
  TADLLocalCursor& cursor = TableOf(u"T", {1, 2}, true);
  cursor.CloseTable();
  cursor.RenameTable(u"Renamed");
  EXPECT_EQ(cursor.TableName(), u"Renamed");
  EXPECT_FALSE(Session.TableExists(u"T"));
  cursor.RenameField(u"Name", u"Title");
  Open(cursor);
  EXPECT_NE(cursor.FieldDefs()->GetFieldDefByName(u"Title"), nullptr);
  EXPECT_EQ(cursor.GetRecordCount(), 2);
  cursor.EmptyTable();
  EXPECT_FALSE(cursor.IsOpen());
  Open(cursor);
  EXPECT_EQ(cursor.GetRecordCount(), 0);

  // Structure changes wait for the transaction's end.
  Session.StartTransaction();
  EXPECT_EQ(RaisedBy([&] { cursor.DeleteTable(false); }).Message(),
            u"Cannot perform this operation inside a transaction - Native error: 10838");
  EXPECT_EQ(CodeOf([&] { cursor.RenameTable(u"X"); }), 10839);
  EXPECT_EQ(CodeOf([&] { cursor.RenameField(u"Title", u"X"); }), 11165);
  Session.Rollback();

  cursor.DeleteTable(false);
  EXPECT_FALSE(Session.TableExists(u"Renamed"));
  // A disk database always makes the table data: its open finds no such
  // table in the table list.
  EXPECT_EQ(CodeOf([&] { cursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr); }), 10797);
  EXPECT_EQ(cursor.TableData(), nullptr);
}

// A cursor stepping along an index goes on from the key it stood on when
// another cursor deleted its record, and also when the record's place was
// given to a new record with another key at once.
TEST_F(LocalCursorDiskTest, AnIndexStepGoesOnFromTheKeyOfARecordDeletedUnderIt) {
  TADLLocalCursor& reader = TableOf(u"T", {10, 20, 30, 40, 50});
  TADLLocalCursor& writer = NewCursor(u"T");
  Open(writer);
  reader.SetIndexName(u"ById");
  auto step = [&](TADLGetRecordMode mode) {
    EXPECT_EQ(reader.GetRecordBuffer(mode), grrOK) << rtl::WideToUtf8(reader.ErrorMessage());
    return CurrentKey(reader);
  };
  reader.InternalFirst();
  step(grmNext);
  EXPECT_EQ(step(grmNext), 20);
  MoveTo(writer, 20);
  const TADLRecordID place = writer.CurrentRecordID;
  writer.InternalDelete();
  Insert(writer, 5);
  ASSERT_EQ(writer.CurrentRecordID, place);
  EXPECT_EQ(step(grmNext), 30);
  MoveTo(writer, 30);
  writer.InternalDelete();
  EXPECT_EQ(step(grmPrior), 10);
  EXPECT_EQ(step(grmPrior), 5);
}

TEST_F(LocalCursorDiskTest, TheLastCursorClosingKeepsTheTableDataForTheNextOne) {
  TADLLocalCursor& first = TableOf(u"T", {1, 2});
  TADLLocalCursor& second = NewCursor(u"T");
  Open(second);
  TADLDatabaseData& database = *Session.DatabaseData();
  EXPECT_EQ(database.FindTableData(first), first.TableData());
  first.CloseTable();
  ASSERT_NE(database.FindTableData(first), nullptr);
  // Inside a transaction that changed the table it stays until the end.
  Session.StartTransaction();
  Insert(second, 3);
  second.CloseTable();
  EXPECT_NE(database.FindTableData(first), nullptr);
  Session.Commit(false);
  // Kept loaded for the next statement's cursor, which takes it up as it
  // was left.
  TADLTableData* kept = database.FindTableData(first);
  ASSERT_NE(kept, nullptr);
  Open(first);
  EXPECT_EQ(first.TableData(), kept);
  EXPECT_EQ(first.GetRecordCount(), 3);
  first.CloseTable();
  // Nobody uses it any more: it can go.
  kept->FreeIfNoSessionsConnected();
  EXPECT_EQ(database.FindTableData(first), nullptr);
}

// A cursor's open looks the table data up under the database's lock and
// opens it after the lock is released: here the steps run one by one, with
// another session's last cursor of the table closing in between.
TEST_F(LocalCursorDiskTest, ATableDataLookedUpButNotOpenedOutlivesAnotherSessionsLastCursor) {
  TableOf(u"T", {1, 2}).CloseTable();
  TADLLocalSession other;
  other.SetDatabaseFileNameUnicode(Dir.File("cursor.adb"));
  other.Options().MaxSessionCount = 16;
  other.SetConnected(true);
  TADLLocalCursor theirs;
  theirs.SetSession(&other);
  theirs.SetTableName(u"T");
  theirs.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
  TADLDatabaseData& database = *Session.DatabaseData();
  ASSERT_EQ(other.DatabaseData(), &database);

  TADLLocalCursor& ours = NewCursor(u"T");
  TADLTableData* obtained = database.HoldTableData(ours, TTableDataLookup::FindOrCreate);
  ASSERT_EQ(obtained, theirs.TableData());
  theirs.CloseTable();
  // Neither their close nor a transaction's end frees what we hold.
  EXPECT_EQ(database.FindTableData(ours), obtained);
  obtained->FreeIfNoSessionsConnected();
  ASSERT_EQ(database.FindTableData(ours), obtained);
  obtained->OpenTable(ours);
  EXPECT_EQ(obtained->CursorList().size(), 1u);
  obtained->CloseTable(ours);
  // Letting go of the last hold leaves the table loaded for the next
  // cursor; once nobody uses it, it goes.
  obtained->LetGo();
  ASSERT_EQ(database.FindTableData(ours), obtained);
  obtained->FreeIfNoSessionsConnected();
  EXPECT_EQ(database.FindTableData(ours), nullptr);
  Open(ours);
  EXPECT_EQ(ours.GetRecordCount(), 2);
  other.SetConnected(false);
}

// Whatever a cursor does with a table data it obtained, and however that
// ends, it gives its hold back, as a transaction does at its end: once
// closed, the disk table data is gone.
TEST_F(LocalCursorDiskTest, EveryWayOfLettingGoOfTheTableDataFreesIt) {
  TableOf(u"T", {1, 2}).CloseTable();
  TableOf(u"V", {3}).CloseTable();
  TADLMemoryStream stream;
  TADLDatabaseData& database = *Session.DatabaseData();
  // Both kept loaded by their shared cursors' closes; the cases start from
  // no table data.
  std::vector<TADLTableData*> kept;
  for (const auto& tableData : database.TableDataList()) kept.push_back(tableData.get());
  for (TADLTableData* tableData : kept) tableData->FreeIfNoSessionsConnected();
  ASSERT_TRUE(database.TableDataList().empty());
  const std::vector<std::pair<const char*, std::function<void(TADLLocalCursor&)>>> cases = {
      {"open and close", [&](TADLLocalCursor& cursor) { Open(cursor); }},
      {"an open that fails",
       [&](TADLLocalCursor& cursor) {
         cursor.SetTableName(u"Missing");
         EXPECT_EQ(CodeOf([&] { cursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr); }), 10797);
       }},
      {"empty", [&](TADLLocalCursor& cursor) { cursor.EmptyTable(); }},
      {"rename and back",
       [&](TADLLocalCursor& cursor) {
         cursor.RenameTable(u"R");
         cursor.RenameTable(u"T");
       }},
      {"a rename that fails", [&](TADLLocalCursor& cursor) { EXPECT_EQ(CodeOf([&] { cursor.RenameTable(u"V"); }), 11490); }},
      {"rename a field and back",
       [&](TADLLocalCursor& cursor) {
         cursor.RenameField(u"Name", u"Title");
         cursor.RenameField(u"Title", u"Name");
       }},
      {"a failed save on a table another cursor has open",
       [&](TADLLocalCursor& cursor) {
         // Exclusive, as every cursor here: a shared one's close would keep
         // the table loaded for the next cursor.
         TADLLocalCursor& reader = NewCursor(u"T");
         reader.Flags().Exclusive = true;
         Open(reader);
         EXPECT_EQ(CodeOf([&] { cursor.SaveTableToStream(stream, acaNone, 0, 102400, true, true); }), 11669);
         EXPECT_EQ(cursor.TableData(), reader.TableData());
         reader.CloseTable();
       }},
      {"a change in a transaction rolled back after the close",
       [&](TADLLocalCursor& cursor) {
         Open(cursor);
         Session.StartTransaction();
         Insert(cursor, 9);
         cursor.CloseTable();
         EXPECT_FALSE(database.TableDataList().empty());
         Session.Rollback();
       }},
      {"create another table",
       [&](TADLLocalCursor& cursor) {
         cursor.SetTableName(u"U");
         CreateAndOpen(cursor);
       }},
      {"delete", [&](TADLLocalCursor& cursor) { cursor.DeleteTable(false); }},
  };
  for (const auto& [name, run] : cases) {
    SCOPED_TRACE(name);
    TADLLocalCursor& cursor = NewCursor(u"T");
    cursor.Flags().Exclusive = true;
    run(cursor);
    cursor.CloseTable();
    EXPECT_TRUE(database.TableDataList().empty());
  }
  EXPECT_EQ(TableNames(), (std::vector<std::u16string>{u"V", u"U"}));
}

TEST_F(LocalCursorDiskTest, ADiskTableRefusesTableStreamsAndStaysIntact) {
  TableOf(u"T", {1, 2}).CloseTable();
  TADLLocalCursor& cursor = NewCursor(u"T");
  TADLMemoryStream garbage;
  garbage.WriteBuffer("not a table stream at all, not at all", 37);
  garbage.SetPosition(0);
  EXPECT_EQ(CodeOf([&] { cursor.LoadTableFromStream(garbage); }), 11668);
  Open(cursor);
  EXPECT_EQ(cursor.GetRecordCount(), 2);
  TADLMemoryStream stream;
  EXPECT_EQ(CodeOf([&] { cursor.SaveTableToStream(stream, acaNone, 0, 102400, true, true); }), 11669);
}

// Each open cursor sees definitions of its own: the cursors of a table share
// one read-only set until one edits its lists, which gives that cursor
// copies of its own; a change to them stays with it, while a change made to
// the table reaches another cursor when that one reads its definitions
// again.
TEST_F(LocalCursorDiskTest, EachCursorHoldsItsOwnCopiesOfTheTablesDefinitions) {
  TADLLocalCursor& first = TableOf(u"T", {1}, true);
  TADLLocalCursor& second = NewCursor(u"T");
  Open(second);
  TADLIndexDefs added;
  test::AddIndex(added, u"ByName", {u"Name"});
  first.AddIndex(*added.GetDef(0));
  EXPECT_NE(second.GetIndexDefs()->GetIndexDefByName(u"ByName"), nullptr);

  first.EditFieldDefs()->GetDef(NameField)->SetName(u"Title");
  first.EditIndexDefs()->GetDef(0)->SetName(u"Renamed");
  const int32_t constraints = second.ConstraintDefs()->Count();
  first.EditConstraintDefs()->Clear();
  EXPECT_EQ(first.FieldDefs()->GetDef(NameField)->Name(), u"Title");
  EXPECT_EQ(first.GetIndexDefs()->GetDef(0)->Name(), u"Renamed");
  EXPECT_EQ(first.ConstraintDefs()->Count(), 0);
  for (const TADLLocalCursor* cursor : {&first, &second})
    EXPECT_EQ(cursor->VisibleFieldDefs()->GetDef(NameField)->Name(), u"Name");
  EXPECT_EQ(second.FieldDefs()->GetDef(NameField)->Name(), u"Name");
  EXPECT_EQ(second.IndexDefs()->GetDef(0)->Name(), first.TableData()->IndexManager()->IndexDefs().GetDef(0)->Name());
  EXPECT_EQ(second.ConstraintDefs()->Count(), constraints);
  EXPECT_EQ(constraints, first.TableData()->ConstraintManager()->ConstraintDefs().Count());
  // Nor does a cursor opened now see them: it gets the table's set.
  TADLLocalCursor& third = NewCursor(u"T");
  Open(third);
  EXPECT_EQ(third.FieldDefs()->GetDef(NameField)->Name(), u"Name");
  EXPECT_EQ(third.GetIndexDefs()->GetDef(0)->Name(), second.GetIndexDefs()->GetDef(0)->Name());
  EXPECT_EQ(third.ConstraintDefs()->Count(), constraints);
  third.CheckInvariants();

  // Reading the definitions again gives the table's back.
  first.UpdateTableDefinitions();
  EXPECT_EQ(first.FieldDefs()->GetDef(NameField)->Name(), u"Name");
  EXPECT_EQ(first.ConstraintDefs()->Count(), constraints);
  first.CheckInvariants();
  second.CheckInvariants();
}

// A change of the table's field definitions while its table data stays
// open (another cursor keeps it) reaches the next cursor opened, and an open
// one when it reads its definitions again: the shared set is taken anew.
TEST_F(LocalCursorDiskTest, AFieldChangeReachesTheNextOpenThroughTheSharedDefinitions) {
  TADLLocalCursor& first = TableOf(u"T", {1}, true);
  TADLLocalCursor& second = NewCursor(u"T");
  Open(second);
  first.TableData()->RenameField(first, u"Name", u"Title");
  TADLLocalCursor& third = NewCursor(u"T");
  Open(third);
  EXPECT_EQ(third.FieldDefs()->GetDef(NameField)->Name(), u"Title");
  EXPECT_EQ(third.VisibleFieldDefs()->GetDef(NameField)->Name(), u"Title");
  EXPECT_EQ(second.FieldDefs()->GetDef(NameField)->Name(), u"Name");
  second.UpdateTableDefinitions();
  EXPECT_EQ(second.VisibleFieldDefs()->GetDef(NameField)->Name(), u"Title");
  second.CheckInvariants();
  third.CheckInvariants();
}

// A cursor's copies are taken again only when the table's definitions
// changed; every change, also one made in place (a first root page) or
// through another cursor, shows in the next read of the copies.
TEST_F(LocalCursorDiskTest, CopiesOfTheDefinitionsFollowEveryChangeOfTheTable) {
  TADLLocalCursor& first = TableOf(u"T", {}, true);
  TADLLocalCursor& second = NewCursor(u"T");
  Open(second);
  const TADLTableData& table = *first.TableData();
  auto expectCopiesCurrent = [&](const std::string& step) {
    SCOPED_TRACE(step);
    for (TADLLocalCursor* cursor : {&first, &second}) {
      const TADLIndexDefs& indexes = *cursor->GetIndexDefs();
      const TADLIndexDefs& stored = table.IndexManager()->IndexDefs();
      ASSERT_EQ(indexes.Count(), stored.Count());
      for (int32_t i = 0; i < stored.Count(); ++i) {
        EXPECT_EQ(indexes.GetDef(i)->Name(), stored.GetDef(i)->Name());
        EXPECT_EQ(indexes.GetDef(i)->RootPageNo(), stored.GetDef(i)->RootPageNo());
      }
      const TADLConstraintDefs& constraints = *cursor->ConstraintDefs();
      const TADLConstraintDefs& storedConstraints = table.ConstraintManager()->ConstraintDefs();
      ASSERT_EQ(constraints.Count(), storedConstraints.Count());
      for (int32_t i = 0; i < storedConstraints.Count(); ++i)
        EXPECT_EQ(constraints.GetDef(i)->Name(), storedConstraints.GetDef(i)->Name());
      cursor->CheckInvariants();
    }
  };
  TADLIndexDefs added;
  test::AddIndex(added, u"ByName", {u"Name"}).SetUnique(true);
  const std::vector<std::pair<std::string, std::function<void()>>> steps = {
      {"opened", [] {}},
      {"first record", [&] { Insert(first, 1); }},
      {"unique index added", [&] { first.AddIndex(*added.GetDef(0)); }},
      {"record through the other cursor", [&] { Post(second, 2, "b"); }},
      {"index dropped", [&] { first.DeleteIndex(u"ByName"); }},
      {"every index dropped", [&] { first.DeleteAllIndexes(); }},
  };
  for (const auto& [step, change] : steps) {
    change();
    expectCopiesCurrent(step);
    // Read twice: the second read, with nothing changed, gives the same.
    expectCopiesCurrent(step + ", read again");
  }
}

// Reading the table's constraints, as every insert and delete does, is no
// change: the cursors keep the copies they have. An edit through the
// writable list reaches them at their next read.
TEST_F(LocalCursorDiskTest, OnlyAnEditOfTheConstraintsRenewsTheCursorsCopies) {
  TADLLocalCursor& first = TableOf(u"T", {1, 2}, true);
  TADLIndexDefs added;
  test::AddIndex(added, u"ByName", {u"Name"}).SetUnique(true);
  first.AddIndex(*added.GetDef(0));
  TADLLocalCursor& second = NewCursor(u"T");
  Open(second);
  TADLBaseConstraintManager& manager = *first.TableData()->ConstraintManager();
  ASSERT_EQ(manager.ConstraintDefs().Count(), 1);
  std::vector<std::pair<TADLLocalCursor*, const TADLConstraintDefs*>> copies;
  for (TADLLocalCursor* cursor : {&first, &second}) {
    cursor->GetIndexDefs();
    copies.emplace_back(cursor, cursor->ConstraintDefs());
  }

  Insert(first, 3);
  Post(second, 4, "d");
  ASSERT_EQ(second.ErrorCode(), 0);
  MoveTo(first, 1);
  first.InternalDelete();
  ASSERT_EQ(first.ErrorCode(), 0);
  EXPECT_EQ(manager.ConstraintDefs().Count(), 1);
  for (const auto& [cursor, copy] : copies) {
    cursor->GetIndexDefs();
    EXPECT_EQ(cursor->ConstraintDefs(), copy);
  }

  manager.EditConstraintDefs().GetDef(0)->SetName(u"Renamed");
  for (const auto& [cursor, copy] : copies) {
    cursor->GetIndexDefs();
    EXPECT_NE(cursor->ConstraintDefs(), copy);
    EXPECT_EQ(cursor->ConstraintDefs()->GetDef(0)->Name(), u"Renamed");
    cursor->CheckInvariants();
  }
}

TEST_F(LocalCursorDiskTest, ConstraintChangesNeedTheTableOpenExclusively) {
  TADLLocalCursor& cursor = TableOf(u"T", {1});
  TADLConstraintDefForeignKey key;
  EXPECT_EQ(RaisedBy([&] { cursor.AddForeignKey(key); }).Message(),
            u"Error - table 'T' is not opened in exclusive mode - Native error: 11583");
  EXPECT_EQ(CodeOf([&] { cursor.DeleteConstraint(u"C", false, false); }), 11486);
}

TEST_F(LocalCursorDiskTest, RepairCopiesEveryRecordIntoATableOfTheSameName) {
  TADLLocalCursor& source = TableOf(u"T", {1, 2, 3});
  MoveTo(source, 2);
  EditBuffer.assign(source.CurrentRecordBuffer(), source.CurrentRecordBuffer() + source.RecordBufferSize());
  source.SetEditRecordBuffer(EditBuffer.data());
  source.InternalEdit();
  WriteBLOB(source, "blob of two");
  source.InternalPost(false);
  ASSERT_EQ(source.ErrorCode(), 0);
  source.SetEditRecordBuffer(nullptr);
  source.CloseTable();

  TADLLocalCursor& cursor = NewCursor(u"T");
  std::string log;
  EXPECT_EQ(CodeOf([&] { cursor.RepairTable(log, nullptr, nullptr); }), 11165);
  cursor.Flags().Exclusive = true;
  ASSERT_TRUE(cursor.RepairTable(log, nullptr, nullptr)) << log;
  EXPECT_TRUE(log.empty()) << log;
  EXPECT_FALSE(cursor.IsOpen());
  EXPECT_EQ(TableNames(), std::vector<std::u16string>{u"T"});

  Open(cursor);
  cursor.SetIndexName(u"ById");
  EXPECT_EQ(Keys(cursor), (std::vector<int32_t>{1, 2, 3}));
  MoveTo(cursor, 2);
  EXPECT_EQ(ReadBLOB(cursor), "blob of two");
}

// Autoincrement values survive a repair, and the counter goes on after the
// largest one copied.
TEST_F(LocalCursorDiskTest, RepairKeepsAutoincValuesAndTheCounterGoesOn) {
  TADLLocalCursor& cursor = NewCursor(u"A");
  cursor.Flags().Exclusive = true;
  TADLFieldDefs fields;
  TADLIndexDefs indexes;
  test::AddField(fields, u"Id", aftAutoInc);
  test::AddField(fields, u"Name", aftString, 20);
  test::AddIndex(indexes, u"ById", {u"Id"});
  cursor.CreateTable(&fields, &indexes, nullptr);
  Open(cursor);
  for (int32_t i = 0; i < 4; ++i) ASSERT_EQ(PostName(cursor, NameOf(i)), 0);
  MoveTo(cursor, 1);
  cursor.InternalDelete();
  ASSERT_EQ(cursor.ErrorCode(), 0);
  cursor.CloseTable();

  std::string log;
  ASSERT_TRUE(cursor.RepairTable(log, nullptr, nullptr)) << log;
  Open(cursor);
  cursor.SetIndexName(u"ById");
  EXPECT_EQ(Keys(cursor), (std::vector<int32_t>{2, 3, 4}));
  ASSERT_EQ(PostName(cursor, "new"), 0);
  EXPECT_EQ(Keys(cursor), (std::vector<int32_t>{2, 3, 4, 5}));
}

TEST_F(LocalCursorDiskTest, UnusedAutoincValuesAreHandedOutAgain) {
  ExpectUnusedAutoincValuesHandedOutAgain(NewCursor(u"A"));
}

TEST_F(LocalCursorDiskTest, DefinitionChangesWaitForTheTransactionsEnd) {
  ExpectDefinitionChangesRefusedInTransaction(NewCursor(u"T"));
}

// Deleting every parent runs the cascade once per parent in one statement:
// each run selects that parent's own children on the referencing table.
TEST_F(LocalCursorDiskTest, ACascadeOverSeveralParentsDeletesEachOnesChildren) {
  TADLLocalCursor& parent = CreateParentChild(u"PARENT", false, false);
  TADLLocalCursor& child = CreateParentChild(u"CHILD", true, false);
  for (int32_t id : {1, 2, 3}) test::InsertWithParent(parent, id, 0);
  const std::pair<int32_t, int32_t> children[] = {{10, 1}, {11, 1}, {20, 2}, {21, 2}, {30, 3}};
  for (const auto& [id, of] : children) test::InsertWithParent(child, id, of);
  parent.DeleteVisibleRecords();
  EXPECT_EQ(Keys(parent), std::vector<int32_t>{});
  EXPECT_EQ(Keys(child), std::vector<int32_t>{});
}

// A filtered scan reads only the columns its filter looks at, and the
// records it finds still come whole; filters on the text column read it.
TEST_F(LocalCursorDiskTest, AFilteredViewGivesWholeRecordsWhateverItsFilterReads) {
  TADLLocalCursor& cursor = TableOf(u"T", {});
  for (int32_t key = 1; key <= 40; ++key) Insert(cursor, key);
  const struct {
    const char16_t* Filter;
    std::vector<int32_t> Keys;
  } cases[] = {
      {u"Id % 10 = 3", {3, 13, 23, 33}},
      {u"Name LIKE 'name 3%'", {3, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39}},
      {u"Id > 36 OR Name = 'name 2'", {2, 37, 38, 39, 40}},
      {u"Name IS NULL", {}},
  };
  for (const auto& c : cases) {
    cursor.ActivateFilters(c.Filter, false, false);
    EXPECT_EQ(cursor.GetRecordCount(), static_cast<int64_t>(c.Keys.size())) << rtl::WideToUtf8(c.Filter);
    std::vector<int32_t> keys;
    cursor.InternalFirst();
    while (cursor.GetRecordBuffer(grmNext) == grrOK) {
      const int32_t key = CurrentKey(cursor);
      keys.push_back(key);
      std::string name(21, '\0');
      ASSERT_TRUE(cursor.GetFieldData(NameField, name.data(), cursor.CurrentRecordBuffer()));
      EXPECT_EQ(name.c_str(), NameOf(key));
    }
    EXPECT_EQ(keys, c.Keys) << rtl::WideToUtf8(c.Filter);
    cursor.DeactivateFilters();
  }
}

// A key search through a filter reads of each record only what the filter
// and the index look at; the record it finds still comes whole, whether the
// filter reads the searched column or another.
TEST_F(LocalCursorDiskTest, AKeySearchThroughAFilterGivesTheWholeRecord) {
  TADLLocalCursor& cursor = TableOf(u"T", {});
  for (int32_t key = 1; key <= 40; ++key) Insert(cursor, key);
  cursor.SetIndexName(u"ById");
  std::vector<uint8_t> keyBuffer(static_cast<std::size_t>(cursor.KeyBufferSize()));
  auto findKey = [&](int32_t key) {
    cursor.InternalInitKeyBuffer(keyBuffer.data());
    cursor.SetFieldData(KeyField, &key, keyBuffer.data());
    cursor.SetKeyBuffer(keyBuffer.data());
    cursor.SetKeyFieldCount(1);
    const bool found = cursor.FindKey(scEqual);
    cursor.SetKeyBuffer(nullptr);
    return found;
  };
  const struct {
    const char16_t* Filter;
    int32_t Key;
    bool Found;
  } cases[] = {
      {u"Id % 10 = 3", 13, true}, {u"Id % 10 = 3", 14, false},
      {u"Name LIKE 'name 1%'", 15, true}, {u"Name LIKE 'name 1%'", 25, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Filter) + " key " + std::to_string(c.Key));
    cursor.ActivateFilters(c.Filter, false, false);
    for (const bool byLocate : {false, true}) {
      const bool found = byLocate ? cursor.Locate(u"Id", rtl::Variant(c.Key), false, false) : findKey(c.Key);
      ASSERT_EQ(found, c.Found);
      if (!found) continue;
      ASSERT_EQ(cursor.GetRecordBuffer(grmCurrent), grrOK);
      EXPECT_EQ(CurrentKey(cursor), c.Key);
      std::string name(21, '\0');
      ASSERT_TRUE(cursor.GetFieldData(NameField, name.data(), cursor.CurrentRecordBuffer()));
      EXPECT_EQ(name.c_str(), NameOf(c.Key));
    }
    cursor.DeactivateFilters();
  }
}

// A filtered count reads the rows of each row page in one pass: pages
// emptied by deletes and holes between rows are passed, and every row of
// every page is met, with and without value fields.
TEST_F(LocalCursorDiskTest, AFilteredCountMeetsEveryRowOfEveryPage) {
  for (const bool withBLOB : {true, false}) {
    TADLLocalCursor& cursor = NewCursor(withBLOB ? u"WITHBLOB" : u"PLAIN");
    CreateAndOpen(cursor, withBLOB);
    constexpr int32_t count = 900;
    for (int32_t key = 1; key <= count; ++key) Insert(cursor, key);
    const auto deleted = [](int32_t key) { return key % 5 == 0 || (key >= 100 && key < 400) || key == count; };
    cursor.ActivateFilters(u"Id % 5 = 0 OR (Id >= 100 AND Id < 400) OR Id = 900", false, false);
    cursor.DeleteVisibleRecords();
    cursor.DeactivateFilters();
    const struct {
      const char16_t* Filter;
      std::function<bool(int32_t)> Holds;
    } cases[] = {
        {u"Id % 3 = 1", [](int32_t key) { return key % 3 == 1; }},
        {u"Name LIKE 'name 4%'", [](int32_t key) { return NameOf(key).starts_with("name 4"); }},
        {u"Id < 3 OR Id > 880", [](int32_t key) { return key < 3 || key > 880; }},
    };
    for (const auto& c : cases) {
      std::vector<int32_t> expected;
      for (int32_t key = 1; key <= count; ++key)
        if (!deleted(key) && c.Holds(key)) expected.push_back(key);
      cursor.ActivateFilters(c.Filter, false, false);
      EXPECT_EQ(cursor.GetRecordCount(), static_cast<int64_t>(expected.size())) << rtl::WideToUtf8(c.Filter);
      EXPECT_EQ(Keys(cursor), expected) << rtl::WideToUtf8(c.Filter);
      cursor.DeactivateFilters();
    }
    cursor.CheckInvariants();
  }
}

// A filtered scan in index order steps from each record's key, which it
// reads whatever its filter looks at: a cursor that stands on a record the
// filter found steps on from it in key order after the filter is gone,
// though another cursor's inserts changed the index meanwhile.
TEST_F(LocalCursorDiskTest, AFilteredScanInIndexOrderKeepsEachRecordsKey) {
  TADLLocalCursor& cursor = TableOf(u"T", {});
  for (int32_t key = 1; key <= 60; ++key) Insert(cursor, key);
  cursor.SetIndexName(u"ById");
  cursor.ActivateFilters(u"Name = 'name 7' OR Name = 'name 40'", false, false);
  EXPECT_EQ(cursor.GetRecordCount(), 2);
  cursor.InternalFirst();
  ASSERT_EQ(cursor.GetRecordBuffer(grmNext), grrOK);
  ASSERT_EQ(CurrentKey(cursor), 7);
  cursor.DeactivateFilters();
  TADLLocalCursor& other = NewCursor(u"T");
  Open(other);
  for (int32_t key = 100; key < 400; ++key) Insert(other, key);
  std::vector<int32_t> keys;
  for (int32_t i = 0; i < 3 && cursor.GetRecordBuffer(grmNext) == grrOK; ++i) keys.push_back(CurrentKey(cursor));
  EXPECT_EQ(keys, (std::vector<int32_t>{8, 9, 10}));
}

// A record filter sees each record, text value included, as a read at its
// turn gives it, over many row pages, also when it changes the table
// itself: a record it renamed is seen renamed, one it deleted is not seen,
// and the view it filtered holds what it accepted.
TEST_F(LocalCursorDiskTest, ARecordFilterSeesEachRecordAsItStandsAtItsTurn) {
  TADLLocalCursor& cursor = TableOf(u"T", {});
  constexpr int32_t count = 400;
  for (int32_t key = 1; key <= count; ++key) Insert(cursor, key);
  TADLLocalCursor& other = NewCursor(u"T");
  Open(other);
  test::TStubDataset dataset(&cursor);
  cursor.Dataset = &dataset;
  std::vector<std::pair<int32_t, std::string>> seen;
  cursor.FilterRecord = [&](uint8_t* record, TADLCursorDataset*) {
    int32_t key = 0;
    std::string name(21, '\0');
    EXPECT_TRUE(cursor.GetFieldData(KeyField, &key, record));
    EXPECT_TRUE(cursor.GetFieldData(NameField, name.data(), record));
    seen.emplace_back(key, name.c_str());
    // Every 50 records the filter renames the next record and deletes the
    // one after it.
    if (key % 50 == 10 && key + 2 <= count) {
      MoveTo(other, key + 1);
      EditBuffer.assign(other.CurrentRecordBuffer(), other.CurrentRecordBuffer() + other.RecordBufferSize());
      other.SetEditRecordBuffer(EditBuffer.data());
      other.InternalEdit();
      other.SetFieldData(NameField, "renamed", other.CurrentRecordBuffer());
      other.InternalPost(false);
      EXPECT_EQ(other.ErrorCode(), 0) << rtl::WideToUtf8(other.ErrorMessage());
      other.SetEditRecordBuffer(nullptr);
      MoveTo(other, key + 2);
      other.InternalDelete();
      EXPECT_EQ(other.ErrorCode(), 0) << rtl::WideToUtf8(other.ErrorMessage());
    }
    return key % 3 == 0;
  };
  cursor.DisableRecordBitmap();
  const int64_t visible = cursor.GetRecordCount();

  std::vector<std::pair<int32_t, std::string>> expected;
  std::vector<int32_t> accepted;
  for (int32_t key = 1; key <= count; ++key) {
    if (key % 50 == 12) continue;
    expected.emplace_back(key, key % 50 == 11 ? "renamed" : NameOf(key));
    if (key % 3 == 0) accepted.push_back(key);
  }
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(visible, static_cast<int64_t>(accepted.size()));
  cursor.FilterRecord = nullptr;
  cursor.Dataset = nullptr;
  cursor.CheckInvariants();
}

}  // namespace
}  // namespace adl
