// Local cursors on the built-in memory database "MEMORY": a table stream
// saved through one cursor and loaded through another replaces the table
// the stream names, whatever name the loading cursor carried; a table
// dropped while another cursor holds it unopened leaves the database at
// once and is freed with the last hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/record/blob_handles.h"
#include "engine/core/stream/memory_stream.h"
#include "engine/storage/memory/memory_table_data.h"
#include "engine/table/btree/btree_index.h"
#include "engine/table/manager/index_manager.h"
#include "engine/table/data/table_data.h"
#include "engine/table/database/database_data.h"
#include "support/raised_error.h"
#include "local_cursor_fixture.h"

namespace adl {
namespace {

using test::CodeOf;

class LocalCursorMemoryTest : public test::LocalCursorFixture {
protected:
  void SetUp() override {
    Session.SetInMemory(true);
    Session.SetDatabaseName("MEMORY");
    Session.SetConnected(true);
  }
  void TearDown() override {
    for (auto& [cursor, buffer] : Cursors) cursor->CloseTable();
    for (const char16_t* name : {u"Saved", u"Other", u"T"}) {
      if (Session.TableExists(name)) NewCursor(name).DeleteTable(false);
    }
    LocalCursorFixture::TearDown();
  }
};

TEST_F(LocalCursorMemoryTest, ALoadedStreamReplacesTheTableItNames) {
  TADLLocalCursor& source = NewCursor(u"Saved");
  CreateAndOpen(source, false);
  for (int32_t key : {1, 2, 3}) Insert(source, key);
  source.CloseTable();
  TADLMemoryStream stream;
  NewCursor(u"Saved").SaveTableToStream(stream, acaNone, 0, 102400, false, false);

  // The table changes after the save; loading brings the saved state back.
  Open(source);
  Insert(source, 4);
  source.CloseTable();

  TADLLocalCursor& loader = NewCursor(u"Other");
  stream.SetPosition(0);
  loader.LoadTableFromStream(stream);
  EXPECT_EQ(loader.TableName(), u"Saved");
  EXPECT_FALSE(loader.Flags().CreateTableStarted);
  EXPECT_FALSE(Session.TableExists(u"Other"));
  Open(loader);
  loader.SetIndexName(u"ById");
  EXPECT_EQ(Keys(loader), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_TRUE(loader.IsMemoryTable());
  loader.CloseTable();

  // A stream cut short inside its body leaves no table behind.
  TADLMemoryStream cut;
  stream.SetPosition(0);
  cut.CopyFrom(stream, stream.Size() / 2);
  cut.SetPosition(0);
  EXPECT_NE(CodeOf([&] { NewCursor(u"Other").LoadTableFromStream(cut); }), 0);
  EXPECT_FALSE(Session.TableExists(u"Saved"));
}

// A cursor holds the table data it looked up before it opens it; here
// the table is dropped in between, by another cursor.
TEST_F(LocalCursorMemoryTest, ATableDroppedWhileHeldLeavesAtOnceAndGoesWithTheLastHold) {
  TADLLocalCursor& first = NewCursor(u"T");
  CreateAndOpen(first, false);
  Insert(first, 1);
  first.CloseTable();
  TADLDatabaseData& database = *Session.DatabaseData();
  TADLLocalCursor& holder = NewCursor(u"T");
  TADLTableData* held = database.HoldTableData(holder, TTableDataLookup::Find);
  ASSERT_NE(held, nullptr);

  NewCursor(u"T").DeleteTable(false);
  EXPECT_TRUE(held->IsDeleted());
  EXPECT_FALSE(Session.TableExists(u"T"));
  EXPECT_EQ(database.FindTableData(holder), nullptr);
  EXPECT_EQ(database.DeletedTableDataCount(), 1);

  // A new table of the name is another, empty one.
  TADLLocalCursor& renewed = NewCursor(u"T");
  CreateAndOpen(renewed, false);
  EXPECT_NE(renewed.TableData(), held);
  EXPECT_TRUE(Keys(renewed).empty());
  Insert(renewed, 2);

  // The holder's open is refused, and its letting go frees the old table.
  EXPECT_EQ(CodeOf([&] { held->OpenTable(holder); }), 12434);
  held->LetGo();
  EXPECT_EQ(database.DeletedTableDataCount(), 0);
  EXPECT_EQ(Keys(renewed), (std::vector<int32_t>{2}));
}

// Several tables dropped while held wait together; each goes with its own
// last hold, whatever the order, and those still held stay refused.
TEST_F(LocalCursorMemoryTest, TablesDroppedWhileHeldGoEachWithItsLastHoldInAnyOrder) {
  TADLDatabaseData& database = *Session.DatabaseData();
  const std::vector<std::u16string> names{u"T", u"Other", u"Saved"};
  std::vector<std::pair<TADLLocalCursor*, TADLTableData*>> holds;
  for (const std::u16string& name : names) {
    TADLLocalCursor& creator = NewCursor(name);
    CreateAndOpen(creator, false);
    creator.CloseTable();
    TADLLocalCursor& holder = NewCursor(name);
    holds.emplace_back(&holder, database.HoldTableData(holder, TTableDataLookup::Find));
    ASSERT_NE(holds.back().second, nullptr);
    NewCursor(name).DeleteTable(false);
  }
  EXPECT_EQ(database.DeletedTableDataCount(), 3);

  // The middle one first: the last moves up past the gap it leaves.
  int32_t waiting = 3;
  for (const std::size_t goes : {std::size_t{1}, std::size_t{2}, std::size_t{0}}) {
    holds[goes].second->LetGo();
    holds[goes].second = nullptr;
    EXPECT_EQ(database.DeletedTableDataCount(), --waiting);
    for (const auto& [holder, held] : holds) {
      if (held != nullptr) {
        EXPECT_EQ(CodeOf([&] { held->OpenTable(*holder); }), 12434);
      }
    }
  }
  database.FreeDeletedTableData();
  EXPECT_EQ(database.DeletedTableDataCount(), 0);
}

// A closed cursor keeps the table data it created; once another cursor has
// dropped that table it looks the name up again: it opens a new table of
// the name, or finds none.
TEST_F(LocalCursorMemoryTest, ACursorDoesNotKeepATableDataDroppedUnderIt) {
  TADLFieldDefs fields;
  TADLIndexDefs indexes;
  TADLConstraintDefs constraints;
  TableDefinitions(fields, indexes, false);
  TADLDatabaseData& database = *Session.DatabaseData();
  TADLLocalCursor& creator = NewCursor(u"T");
  creator.CreateTable(&fields, &indexes, &constraints);
  NewCursor(u"T").DeleteTable(false);
  TADLLocalCursor& other = NewCursor(u"T");
  CreateAndOpen(other, false);
  Insert(other, 5);
  Open(creator);
  EXPECT_EQ(creator.TableData(), other.TableData());
  EXPECT_EQ(Keys(creator), (std::vector<int32_t>{5}));
  EXPECT_EQ(database.DeletedTableDataCount(), 0);
  creator.CloseTable();
  other.CloseTable();

  creator.CreateTable(&fields, &indexes, &constraints);
  NewCursor(u"T").DeleteTable(false);
  EXPECT_EQ(CodeOf([&] { Open(creator); }), 12434);
  EXPECT_EQ(creator.TableData(), nullptr);
  EXPECT_EQ(database.DeletedTableDataCount(), 0);
}

// Records and index pages of a memory table change in place: a rolled-back
// transaction gives back what it added (enough to split index pages),
// deleted and changed, BLOB values included, and a committed one keeps it.
TEST_F(LocalCursorMemoryTest, ARolledBackTransactionGivesBackRecordsIndexesAndBLOBValues) {
  TADLLocalCursor& cursor = NewCursor(u"T");
  CreateAndOpen(cursor);
  auto& table = dynamic_cast<TADLMemoryTableData&>(*cursor.TableData());
  const auto blobOf = [](int32_t key) {
    return key % 3 != 0 ? std::string() : std::string(static_cast<std::size_t>(100 + key), static_cast<char>('a' + key % 26));
  };
  const auto insert = [&](int32_t key) {
    uint8_t* record = cursor.CurrentRecordBuffer();
    cursor.InternalInitRecord(record, true);
    cursor.SetFieldData(KeyField, &key, record);
    cursor.InternalInsert();
    if (!blobOf(key).empty()) WriteBLOB(cursor, blobOf(key));
    cursor.InternalPost(true);
    ASSERT_EQ(cursor.ErrorCode(), 0) << rtl::WideToUtf8(cursor.ErrorMessage());
  };
  const auto moveTo = [&](int32_t key) {
    ASSERT_TRUE(cursor.Locate(u"Id", rtl::Variant(key), false, false));
    ASSERT_EQ(cursor.GetRecordBuffer(grmCurrent), grrOK);
  };
  const auto change = [&](int32_t key, const std::string& value) {
    moveTo(key);
    std::vector<uint8_t> edit(cursor.CurrentRecordBuffer(), cursor.CurrentRecordBuffer() + cursor.RecordBufferSize());
    cursor.SetEditRecordBuffer(edit.data());
    cursor.InternalEdit();
    WriteBLOB(cursor, value);
    cursor.InternalPost(false);
    ASSERT_EQ(cursor.ErrorCode(), 0) << rtl::WideToUtf8(cursor.ErrorMessage());
    cursor.SetEditRecordBuffer(nullptr);
  };
  const auto remove = [&](int32_t key) {
    moveTo(key);
    cursor.InternalDelete();
    ASSERT_EQ(cursor.ErrorCode(), 0) << rtl::WideToUtf8(cursor.ErrorMessage());
  };
  // A scan and the index show the keys expected, each with its BLOB value.
  const auto check = [&](const std::vector<int32_t>& expected) {
    cursor.SetIndexName(u"");
    std::vector<int32_t> scanned = Keys(cursor);
    std::sort(scanned.begin(), scanned.end());
    EXPECT_EQ(scanned, expected);
    cursor.SetIndexName(u"ById");
    EXPECT_EQ(Keys(cursor), expected);
    EXPECT_EQ(cursor.GetRecordCount(), static_cast<int64_t>(expected.size()));
    for (int32_t key : expected) {
      moveTo(key);
      EXPECT_EQ(ReadBLOB(cursor), blobOf(key)) << key;
    }
    cursor.CheckInvariants();
    table.MemoryRecordManager()->CheckInvariants();
    table.MemoryPageManager().CheckInvariants();
    for (TADLIndexDef* def : table.IndexManager()->IndexDefs())
      dynamic_cast<TADLBTreeIndex&>(table.IndexManager()->OpenIndex(def->ObjectID())).CheckInvariants(Session.SessionID());
    BLOBHandles().CheckInvariants();
  };
  std::vector<int32_t> committed;
  for (int32_t key = 0; key < 300; ++key) {
    insert(key);
    committed.push_back(key);
  }
  const int64_t blocks = BLOBHandles().Count();

  Session.StartTransaction();
  for (int32_t key = 300; key < 3000; ++key) insert(key);
  for (int32_t key = 0; key < 60; ++key) remove(key);
  change(90, "changed");
  change(91, "new");
  remove(2999);
  Session.Rollback();
  check(committed);
  EXPECT_EQ(BLOBHandles().Count(), blocks);

  Session.StartTransaction();
  remove(6);
  change(9, "kept");
  insert(3000);
  Session.Commit(false);
  committed.erase(std::find(committed.begin(), committed.end(), 6));
  committed.push_back(3000);
  cursor.SetIndexName(u"ById");
  moveTo(9);
  EXPECT_EQ(ReadBLOB(cursor), "kept");
  cursor.SetIndexName(u"");
  std::vector<int32_t> scanned = Keys(cursor);
  std::sort(scanned.begin(), scanned.end());
  EXPECT_EQ(scanned, committed);
}

// The first insert makes each index's first page; a rollback takes the page
// back and the index forgets it, so the table goes on taking records.
TEST_F(LocalCursorMemoryTest, AnIndexBornInARolledBackTransactionStartsAgain) {
  TADLLocalCursor& cursor = NewCursor(u"T");
  CreateAndOpen(cursor);
  auto& table = dynamic_cast<TADLMemoryTableData&>(*cursor.TableData());
  Session.StartTransaction();
  Insert(cursor, 1);
  Session.Rollback();
  EXPECT_EQ(Keys(cursor), std::vector<int32_t>{});
  Insert(cursor, 2);
  cursor.SetIndexName(u"ById");
  EXPECT_EQ(Keys(cursor), std::vector<int32_t>{2});
  table.MemoryPageManager().CheckInvariants();
  for (TADLIndexDef* def : table.IndexManager()->IndexDefs())
    dynamic_cast<TADLBTreeIndex&>(table.IndexManager()->OpenIndex(def->ObjectID())).CheckInvariants(Session.SessionID());
}

// The sequences of a memory table change in place too; BLOB values of the
// records given back go with them.
TEST_F(LocalCursorMemoryTest, UnusedAutoincValuesAreHandedOutAgain) {
  const int64_t blocks = BLOBHandles().Count();
  TADLLocalCursor& cursor = NewCursor(u"T");
  ExpectUnusedAutoincValuesHandedOutAgain(cursor);
  EXPECT_EQ(BLOBHandles().Count(), blocks);
  auto& table = dynamic_cast<TADLMemoryTableData&>(*cursor.TableData());
  table.MemoryRecordManager()->CheckInvariants();
  table.MemoryPageManager().CheckInvariants();
  BLOBHandles().CheckInvariants();
}

// A rollback gives back a memory table's records, not its definitions: a
// table emptied, deleted or changed in form by a transaction kept that
// change, with the transaction's own records, after it was rolled back.
TEST_F(LocalCursorMemoryTest, DefinitionChangesWaitForTheTransactionsEnd) {
  ExpectDefinitionChangesRefusedInTransaction(NewCursor(u"T"));
}

// A cursor keeps its last Locate's search for the next one with the same
// columns and options: a run of Locates whose values change in type, case
// rule, column list and count answers as a fresh cursor's first Locate of
// each, a refused Locate leaving the next one sound.
TEST_F(LocalCursorMemoryTest, RepeatedLocatesAnswerAsFirstOnes) {
  TADLLocalCursor& cursor = NewCursor(u"T");
  CreateAndOpen(cursor, false);
  for (int32_t key = 1; key <= 6; ++key) Insert(cursor, key);
  using rtl::Variant;
  const struct {
    const char16_t* Fields;
    Variant Value;
    bool CaseInsensitive;
    bool PartialKey;
  } cases[] = {
      {u"Id", Variant(3), false, false},          {u"Id", Variant(5), false, false},
      {u"Id", Variant("4"), false, false},        {u"Id", Variant(9), false, false},
      {u"Id", Variant::Null(), false, false},     {u"Id", Variant(2.0), false, false},
      {u"Id", Variant(6), false, false},          {u"Name", Variant("name 3"), false, false},
      {u"Name", Variant("NAME 3"), true, false},  {u"Name", Variant("NAME 3"), false, false},
      {u"Name", Variant("name"), false, true},    {u"Name", Variant(u"name 6"), false, false},
      {u"Name", Variant(u"name \u0436"), false, false},
      {u"Id;Name", Variant::FromArray({Variant(5), Variant("name 5")}), false, false},
      {u"Id;Name", Variant::FromArray({Variant(5), Variant("name 4")}), false, false},
      {u"Id;Name", Variant::FromArray({Variant(4), Variant("NAME 4")}), true, false},
      {u"Id", Variant::FromArray({Variant(1), Variant(2)}), false, false},
      {u"Id", Variant(2), false, false},          {u"Id", Variant(1), false, false},
      {u"Id", Variant("x"), false, false},        {u"Id", Variant(4), false, false},
      {u"Name;Id", Variant::FromArray({Variant("name 2"), Variant(2)}), false, false},
      {u"Name;Id", Variant::FromArray({Variant("name 2"), Variant(3)}), false, false},
  };
  // The key found (-1: none) and the code raised (0: none).
  const auto locate = [](TADLLocalCursor& on, const auto& c, int32_t& key) -> int32_t {
    key = -1;
    try {
      if (on.Locate(c.Fields, c.Value, c.CaseInsensitive, c.PartialKey))
        on.GetFieldData(KeyField, &key, on.CurrentRecordBuffer());
    } catch (const EADLException& e) {
      return e.NativeError();
    }
    return 0;
  };
  for (int32_t round = 0; round < 4; ++round) {
    for (const auto& c : cases) {
      TADLLocalCursor& fresh = NewCursor(u"T");
      Open(fresh);
      int32_t expected = 0;
      int32_t key = 0;
      const int32_t expectedCode = locate(fresh, c, expected);
      EXPECT_EQ(locate(cursor, c, key), expectedCode) << rtl::WideToUtf8(c.Fields);
      EXPECT_EQ(key, expected) << rtl::WideToUtf8(c.Fields);
      fresh.CloseTable();
    }
    // Definitions changed by another cursor (an index added, then the one
    // the last searches used dropped), then by this one: the search is made
    // anew over them.
    if (round < 2) {
      TADLLocalCursor& other = NewCursor(u"T");
      Open(other);
      TADLIndexDefs indexes;
      if (round == 0)
        other.AddIndex(test::AddIndex(indexes, u"ByName", {u"Name"}));
      else
        other.DeleteIndex(u"ByName");
      other.CloseTable();
    } else if (round == 2) {
      TADLIndexDefs indexes;
      cursor.AddIndex(test::AddIndex(indexes, u"ByNameAndId", {u"Name", u"Id"}));
    }
  }
}

}  // namespace
}  // namespace adl
