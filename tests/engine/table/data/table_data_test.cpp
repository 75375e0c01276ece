// The table data: creating a table from its definitions, the state
// counters and their stored form, the cursor list with its caches and the
// index caches of the sessions, and the sequences' stream form.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "engine/core/stream/memory_stream.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/table/data/record_buffer_cache.h"
#include "engine/table/data/table_state.h"
#include "engine/table/manager/constraint_manager.h"
#include "engine/table/manager/sequence_manager.h"
#include "support/fake_index.h"
#include "support/raised_error.h"
#include "support/test_storage.h"

namespace adl {
namespace {

using test::AddField;
using test::AddIndex;
using test::CodeOf;
using test::RaisedBy;
using test::TFakeIndexLog;
using test::TFakeIndexManager;
using test::TTestCursor;
using test::TTestDatabaseData;
using test::TTestSession;
using test::TTestTableData;

// Table Orders (ID autoinc, Name string, Amount integer) with a primary
// index on ID and an unnamed not-null constraint on Name, created through
// the test storage; its indexes are fake ones writing into FIndexes.
class TableDataTest : public ::testing::Test {
protected:
  // FCursor keeps a pointer to FSession1, so the sessions are declared before it and destroyed
  // after it. The body leaves the table data without managers; these come with Create(), which
  // lets a test change the definitions first.
  TableDataTest() : FCursor(&FSession1, u"Orders") {
    FTable = static_cast<TTestTableData*>(FDatabase.FindOrCreateTableData(FCursor));
    // The factory has to be in place before CreateTable asks for an index manager. The lambda
    // holds this, so the table must not call it once the fixture is gone.
    FTable->IndexManagerFactory = [this](TADLTableData* table) {
      return std::make_unique<TFakeIndexManager>(table, FIndexes);
    };
    AddField(FFields, u"ID", aftAutoInc);
    AddField(FFields, u"Name", aftString, 20);
    AddField(FFields, u"Amount", aftInteger);
    AddIndex(FIndexDefs, u"PK", {u"ID"}, true);
    // SetNames gives the column, not the constraint's own name. That stays unset, and CreateTable
    // has to make one up.
    FConstraints.AddNotNull()->SetNames(u"Name");
  }

  void Create() { FTable->CreateTable(FCursor, FFields, FIndexDefs, FConstraints); }

  TFakeIndexLog FIndexes;  // outlives the indexes of the database's tables
  TTestDatabaseData FDatabase;
  TTestSession FSession1{1}, FSession2{2};
  TTestCursor FCursor;
  // Not owned: FDatabase keeps the table data in its list and frees it.
  TTestTableData* FTable;
  TADLFieldDefs FFields;
  TADLIndexDefs FIndexDefs;
  TADLConstraintDefs FConstraints;
};

TEST_F(TableDataTest, CreateTableGivesIdsSequencesAndNames) {
  // The comment travels on the cursor; CreateTable has no parameter for it and takes it from
  // there.
  FCursor.SetComment(u"all orders");
  Create();
  EXPECT_EQ(FTable->TableName(), u"Orders");
  EXPECT_EQ(FTable->Comment(), u"all orders");
  // Object ids are written into the caller's definitions, in list order.
  EXPECT_EQ(FFields.GetDef(0)->ObjectID(), 1);
  EXPECT_EQ(FFields.GetDef(2)->ObjectID(), 3);
  // One counter serves all kinds of objects: the three fields take 1 to 3, the index 4, the
  // constraint 5, and the sequence made for the autoinc field 6.
  EXPECT_EQ(FIndexDefs.GetDef(0)->ObjectID(), 4);
  EXPECT_EQ(FConstraints.GetDef(0)->ObjectID(), 5);

  // The sequence is found through the table's own copy of the field definition, which links to it
  // by object id and not by name.
  const TADLFieldDef& id = *FTable->FieldManager()->FieldDefs().GetDef(0);
  const TADLSequenceDef& sequence = FTable->SequenceManager()->GetSequenceDef(id.SequenceDefObjectId());
  EXPECT_EQ(sequence.Name(), u"$S_Autoinc$Orders$ID");
  EXPECT_EQ(sequence.ObjectID(), 6);
  EXPECT_EQ(sequence.Increment(), id.AutoincIncrement());

  const TADLConstraintDefNotNull& notNull =
      *static_cast<const TADLConstraintDefNotNull*>(FTable->ConstraintManager()->ConstraintDefs().GetDef(0));
  EXPECT_EQ(notNull.Name(), u"$C_NotNull$Name");
  // The constraint was given the column as a name; the table has resolved it to the object id of
  // Name, the second field.
  EXPECT_EQ(notNull.ColumnObjectID(), 2);
  EXPECT_FALSE(FTable->ConstraintManager()->Empty());

  const TADLFieldDef& last = *FTable->FieldManager()->FieldDefs().GetDef(2);
  // The record buffer ends where the data of the last field ends, so its size is that field's
  // offset plus its data size, with nothing after it.
  EXPECT_EQ(FTable->GetRecordBufferSize(), last.MemoryOffset() + last.MemoryDataSize());
  EXPECT_FALSE(FTable->BLOBFieldsPresent());
}

TEST_F(TableDataTest, InvalidDefinitionsAreRefusedBeforeAnyManagerIsMade) {
  // One way to break valid definitions, and the native error code that CreateTable must answer
  // with.
  struct Case {
    const char* What;
    std::function<void(TADLFieldDefs&, TADLIndexDefs&, TADLConstraintDefs&)> Spoil;
    int32_t Code;
  };
  // Names clash without regard to case: "pk" against "PK", "name" against "Name", "n" against "N".
  // The constraint case also shows that a not-null and a check constraint share one set of names.
  const Case cases[] = {
      {"multiple primary", [](auto&, auto& i, auto&) { AddIndex(i, u"PK2", {u"Name"}, true); }, 11427},
      {"duplicate index", [](auto&, auto& i, auto&) { AddIndex(i, u"pk", {u"Name"}); }, 11428},
      {"no fields", [](auto& f, auto&, auto&) { f.Clear(); }, 11429},
      {"duplicate field", [](auto& f, auto&, auto&) { AddField(f, u"name", aftInteger); }, 11430},
      {"duplicate constraint",
       [](auto&, auto&, auto& c) {
         c.AddNotNull()->SetName(u"N");
         c.AddCheck()->SetName(u"n");
       },
       11431},
      {"unnamed field", [](auto& f, auto&, auto&) { AddField(f, u"", aftInteger); }, 11432},
      {"unnamed index", [](auto&, auto& i, auto&) { AddIndex(i, u"", {u"Name"}); }, 11433},
      {"index without fields", [](auto&, auto& i, auto&) { AddIndex(i, u"Empty", {}); }, 11434},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TADLFieldDefs fields;
    TADLIndexDefs indexes;
    TADLConstraintDefs constraints;
    // Each case spoils fresh copies, so its fault cannot reach the next one. The constraints start
    // empty, which keeps the fixture's not-null constraint out of the picture.
    fields.Assign(FFields);
    indexes.Assign(FIndexDefs);
    c.Spoil(fields, indexes, constraints);
    EXPECT_EQ(CodeOf([&] { FTable->CreateTable(FCursor, fields, indexes, constraints); }), c.Code);
    // A refused call leaves no field manager behind, which is why the same FTable can serve the
    // next case.
    EXPECT_EQ(FTable->FieldManager(), nullptr);
  }
  // The fields are now "ID" and "id". The message is expected to show the first field's spelling,
  // not that of the one that repeats it.
  FFields.GetDef(1)->SetName(u"id");
  EXPECT_EQ(RaisedBy([&] { Create(); }).Message(),
            u"Cannot create table 'Orders'. Duplicate field name 'ID' - Native error: 11430");
  // Any number of unnamed constraints passes the check.
  FConstraints.AddNotNull()->SetNames(u"Amount");
  EXPECT_NO_THROW(FTable->CheckConstraintDefs(FConstraints));
}

TEST_F(TableDataTest, BLOBFieldsNeedABlockSize) {
  AddField(FFields, u"Notes", aftMemo).SetBLOBBlockSize(0);
  // This check comes later than the ones on names: the call fails, yet the table already knows
  // that it has a BLOB field.
  EXPECT_EQ(CodeOf([&] { Create(); }), 10421);
  EXPECT_TRUE(FTable->BLOBFieldsPresent());
  // A table data without any fields cannot give a buffer size and raises instead of answering 0.
  TTestTableData empty(&FDatabase);
  EXPECT_EQ(CodeOf([&] { empty.GetRecordBufferSize(); }), 10131);
}

TEST_F(TableDataTest, StateCountersWrapAndNameTheOperation) {
  // The largest 32-bit value: one more step must wrap to 0 without an error. A changed counter is
  // what counts, so a reader should compare for difference and not for greater.
  FTable->TableState().TableState = 4294967295u;
  FTable->IncrementTableState(ltoInsert);
  EXPECT_EQ(FTable->TableState().TableState, 0u);
  EXPECT_EQ(FTable->LastTableOperation(), ltoInsert);
  // The metadata counter is a single byte and wraps much sooner, from 255 to 0.
  FTable->TableState().TableMetaDataState = 255;
  FTable->IncrementTableMetaDataState(ltoCreateTable);
  EXPECT_EQ(FTable->TableState().TableMetaDataState, 0);
  FTable->TableState().LastTableOperation = ltoRename;  // as a DDL operation overwrites it
  EXPECT_EQ(FTable->LastTableOperation(), ltoRename);

  Create();
  // The data counter stood at 0 after the wrap above, so the expected 1 is a single step. Emptying
  // an index changes no structure, and the metadata counter stays at 0.
  FTable->EmptyIndex(FIndexDefs.GetDef(0)->ObjectID(), 1);
  EXPECT_EQ(FTable->TableState().TableState, 1u);
  EXPECT_EQ(FTable->TableState().TableMetaDataState, 0);
  EXPECT_EQ(FTable->LastTableOperation(), ltoEmptyIndex);
  FTable->SetTableFailureFlag(true);
  // Setting the flag twice still gives 1, and one reset brings it back to 0. It is not a count of
  // nested failures.
  FTable->SetTableFailureFlag(true);
  EXPECT_EQ(FTable->TableState().TableFailureFlags, 1);
  FTable->SetTableFailureFlag(false);
  EXPECT_EQ(FTable->TableState().TableFailureFlags, 0);
}

TEST(TableStateTest, StoredFormIsSixteenBytesFieldByField) {
  // The values have a different byte in each place, so a swapped field or byte order would show.
  // The widths are 4 + 1 + 2 + 1 + 8 = 16, low byte first: 0x0607 is stored as 07 06, and the
  // double 2.0 as seven zero bytes and 0x40. Padding of the struct in memory must not get into the
  // stored form.
  TADLTableState state{0x01020304, 0x05, 0x0607, ltoSetAutoInc, 2.0};
  std::array<uint8_t, TableStateStoredSize> bytes{};
  rtl::TByteWriter writer(bytes);
  WriteTableState(state, writer);
  const std::array<uint8_t, 16> expected = {0x04, 0x03, 0x02, 0x01, 0x05, 0x07, 0x06, 14,
                                            0,    0,    0,    0,    0,    0,    0,    0x40};
  EXPECT_EQ(bytes, expected);
  rtl::TByteReader reader(bytes);
  TADLTableState read = ReadTableState(reader);
  EXPECT_EQ(read.TableState, state.TableState);
  EXPECT_EQ(read.TableFailureFlags, state.TableFailureFlags);
  EXPECT_EQ(read.LastTableOperation, ltoSetAutoInc);
  EXPECT_EQ(read.LastModificationDate, 2.0);
}

TEST_F(TableDataTest, TheSessionsIndexCacheGoesWithItsLastCursor) {
  Create();
  // The index has to be open, or there would be no index object whose session cache could be
  // cleared and logged.
  FTable->IndexManager()->OpenIndex(FIndexDefs.GetDef(0)->ObjectID());
  TTestCursor second(&FSession1, u"Orders"), other(&FSession2, u"Orders");
  FCursor.OpenOn(*FTable);
  second.OpenOn(*FTable);
  other.Flags().Exclusive = true;
  other.OpenOn(*FTable);

  FCursor.CloseTable();
  EXPECT_TRUE(FIndexes.ClearedSessions.empty());  // session 1 still has a cursor here
  EXPECT_TRUE(FTable->Exclusive());                // another session's cursor is exclusive
  // The last cursor of session 1 goes while session 2 still has the table open: clearing is
  // decided per session, not per table.
  second.CloseTable();
  EXPECT_EQ(FIndexes.ClearedSessions, std::vector<int32_t>{1});
  // The flag is changed on a cursor that stays open. Since other is still in the list at the end,
  // the final Exclusive() can be false only because the table goes by the cursors' present flags.
  other.Flags().Exclusive = false;
  TTestCursor third(&FSession2, u"Orders");
  third.OpenOn(*FTable);
  // other still holds the table for session 2, so closing third adds nothing to the log.
  third.CloseTable();
  EXPECT_EQ(FIndexes.ClearedSessions, std::vector<int32_t>{1});
  EXPECT_FALSE(FTable->Exclusive());
}

TEST_F(TableDataTest, CachesLiveFromTheFirstOpenToTheLastClose) {
  Create();
  EXPECT_EQ(FTable->RecordBufferCache(), nullptr);
  TTestCursor second(&FSession2, u"Orders");
  FCursor.OpenOn(*FTable);
  second.OpenOn(*FTable);
  EXPECT_EQ(FTable->CursorList().size(), 2u);
  ASSERT_NE(FTable->RecordBufferCache(), nullptr);
  // The cache hands out buffers of one fixed size, which has to match the table's record size.
  EXPECT_EQ(FTable->RecordBufferCache()->BufferSize(), FTable->GetRecordBufferSize());
  FCursor.CloseTable();
  EXPECT_NE(FTable->RecordBufferCache(), nullptr);
  second.CloseTable();
  EXPECT_EQ(FTable->RecordBufferCache(), nullptr);
  // Opening again after the last close must build a new cache, as the old one has been dropped.
  FCursor.OpenOn(*FTable);
  EXPECT_NE(FTable->RecordBufferCache(), nullptr);
}

TEST_F(TableDataTest, ClosingACursorWithoutSessionRaisesAfterRemovingIt) {
  Create();
  TTestCursor orphan(&FSession1, u"Orders");
  orphan.OpenOn(*FTable);
  orphan.SetSession(nullptr);
  // The table is called directly, as the cursor has no session to close through. The cursor leaves
  // the list before the error is raised, so no stale pointer stays behind.
  EXPECT_EQ(CodeOf([&] { FTable->CloseTable(orphan); }), 11631);
  EXPECT_TRUE(FTable->CursorList().empty());
  // The cursor gets its session back before it is destroyed at the end of the scope.
  orphan.SetSession(&FSession1);
}

TEST_F(TableDataTest, ExclusiveUseIsRefusedWhileAnotherSessionHasTheTable) {
  Create();
  TTestCursor mine(&FSession1, u"Orders"), theirs(&FSession2, u"Orders");
  // mine is never opened here. The check looks at what the cursor asks for and compares its
  // session with those of the open cursors.
  mine.Flags().Exclusive = true;
  EXPECT_FALSE(FTable->CheckCannotOpenExclusive(nullptr));
  EXPECT_FALSE(FTable->CheckCannotOpenExclusive(&mine));
  FCursor.OpenOn(*FTable);  // the same session
  EXPECT_FALSE(FTable->CheckCannotOpenExclusive(&mine));
  theirs.OpenOn(*FTable);
  EXPECT_TRUE(FTable->CheckCannotOpenExclusive(&mine));
  // The same cursors are open as before; without the wish for exclusive use they are no obstacle.
  mine.Flags().Exclusive = false;
  EXPECT_FALSE(FTable->CheckCannotOpenExclusive(&mine));
}

TEST_F(TableDataTest, TableStreamsAreRefusedWhileCursorsAreOpen) {
  Create();
  TADLMemoryStream stream;
  FCursor.OpenOn(*FTable);
  // The stream is still empty, yet the error is the one about open cursors: that check comes
  // before anything is read.
  EXPECT_EQ(CodeOf([&] { FTable->LoadTableFromStream(FCursor, stream); }), 10152);
  EXPECT_EQ(CodeOf([&] { FTable->SaveTableToStream(stream, acaNone, 0, 4096, false); }), 10153);
  // The last argument is the only change from the refused call, and it permits saving while
  // cursors are open.
  EXPECT_NO_THROW(FTable->SaveTableToStream(stream, acaNone, 0, 4096, true));
  FCursor.CloseTable();
  EXPECT_NO_THROW(FTable->LoadTableFromStream(FCursor, stream));
}

TEST_F(TableDataTest, SequencesRoundTripThroughAStream) {
  // A second autoinc field, so that the stream carries two sequences and their order matters.
  AddField(FFields, u"No", aftAutoIncCardinal);
  Create();
  TADLSequenceDefs& sequences = FTable->SequenceManager()->SequenceDefs();
  sequences.GetDef(0)->SetLastValue(41);
  sequences.GetDef(1)->SetLastValue(-7);
  TADLMemoryStream stream;
  FTable->SaveSequencesToStream(stream);
  // A head of 4 bytes, then 82 for each sequence: both names have 20 characters, which take 40
  // bytes, and the other parts add 4 + 4 + 1 + 32 + 1 = 42. The whole is 4 + 2 * 82 = 168. A
  // longer table or field name would change the sum.
  EXPECT_EQ(stream.Size(), 4 + 2 * (4 + 2 * 20 + 4 + 1 + 4 * 8 + 1));
  // Overwritten in memory, so that the 41 expected below can come only from the stream.
  sequences.GetDef(0)->SetLastValue(0);
  stream.SetPosition(0);
  FTable->LoadSequencesFromStream(stream);
  // Still two and not four: loading replaces the sequences that were there.
  ASSERT_EQ(sequences.Count(), 2);
  EXPECT_EQ(sequences.GetDef(0)->LastValue(), 41);
  EXPECT_EQ(sequences.GetDef(1)->LastValue(), -7);
  EXPECT_EQ(sequences.GetDef(1)->Name(), u"$S_Autoinc$Orders$No");

  TADLMemoryStream shortStream;
  // Two bytes are fewer than the 4-byte head, so loading must raise and not go on with half a
  // number.
  shortStream.Write("\x01\x00", 2);
  shortStream.SetPosition(0);
  EXPECT_EQ(CodeOf([&] { FTable->LoadSequencesFromStream(shortStream); }), 10218);
}

TEST_F(TableDataTest, IndexesByNameAndDeletingThemAll) {
  AddIndex(FIndexDefs, u"ByName", {u"Name"});
  Create();
  // The three lists run in parallel: entry i of each belongs to the same column, so they must have
  // equal length.
  TADLWideStringList columns, directions, cases;
  columns.Add(u"Name");
  directions.Add(u"");
  cases.Add(u"");
  EXPECT_EQ(FTable->FindIndex(&columns, &directions, &cases), u"ByName");
  columns.SetStrings(0, u"Amount");
  // No index covers Amount. The answer is an empty name, not an error.
  EXPECT_EQ(FTable->FindIndex(&columns, &directions, &cases), u"");
  FCursor.OpenOn(*FTable);
  FTable->DeleteAllIndexes(FCursor);
  EXPECT_EQ(FTable->IndexManager()->IndexDefs().Count(), 0);
  // The fake indexes count themselves, which shows that the index objects are gone too and not
  // just their definitions.
  EXPECT_EQ(FIndexes.Alive, 0);
}

}  // namespace
}  // namespace adl

namespace adl {
namespace {

// The record bitmap as the B-tree index counts record numbers through it:
// a table of the test storage with a real index on Amount.
TEST(RecordBitmapRecordNumbersTest, TheIndexCountsOnlyTheRecordsTheBitmapShows) {
  TTestDatabaseData database;
  TTestSession session(1);
  TTestCursor cursor(&session, u"T");
  auto* table = static_cast<TTestTableData*>(database.FindOrCreateTableData(cursor));
  TADLFieldDefs fields;
  AddField(fields, u"Amount", aftInteger);
  TADLIndexDefs indexes;
  AddIndex(indexes, u"ByAmount", {u"Amount"});
  TADLConstraintDefs constraints;
  table->CreateTable(cursor, fields, indexes, constraints);
  cursor.OpenOn(*table);
  // Amounts 50, 40, ..., 10 get record ids 1 to 5: id 5 comes first in key order.
  for (int32_t amount = 50; amount >= 10; amount -= 10) {
    // One record buffer serves all five inserts, so it is reset before each.
    cursor.Record().SetAllFieldsNull();
    cursor.Record().SetFieldData(0, &amount);
    ASSERT_TRUE(table->InsertRecord(cursor));
  }
  TADLIndex& index = table->IndexManager()->OpenIndex(table->IndexManager()->IndexDefs().GetDef(0)->ObjectID());
  TADLRecordBitmap& bitmap = cursor.Bitmap();
  bitmap.SetActive(true);
  // Ids 3 and 5, with the amounts 30 and 10, stay hidden.
  for (int32_t id : {1, 2, 4}) bitmap.ShowRecord({id, 0});  // amounts 50, 40, 20

  std::vector<uint8_t> record(static_cast<std::size_t>(table->GetRecordBufferSize()));
  // Looks up the record number while the stored bytes sit in record and the store holds the
  // scratch bytes, so the key has to come from the buffer passed in. The second swap must follow
  // the call, or the store would keep the scratch bytes.
  auto recNo = [&](int32_t id, const TADLVisibleRecords* visible) {
    uint8_t* stored = table->Records().CommittedRecord(id);
    std::swap_ranges(record.begin(), record.end(), stored);
    int64_t result = index.GetRecNoByRecordID(1, {id, 0}, record.data(), visible);
    std::swap_ranges(record.begin(), record.end(), stored);
    return result;
  };
  // In key order the ids are 5, 4, 3, 2, 1, so id 1 is fifth. With the bitmap 4, 2, 1 remain, and
  // it is third.
  EXPECT_EQ(recNo(1, nullptr), 5);
  EXPECT_EQ(recNo(1, &bitmap), 3);
  EXPECT_EQ(recNo(4, &bitmap), 1);
  // The way back: the second record is id 2 among the shown ones 4, 2, 1, but id 4 among all five.
  EXPECT_EQ(index.GetRecordIDByRecNo(1, 2, &bitmap), (TADLRecordID{2, 0}));
  EXPECT_EQ(index.GetRecordIDByRecNo(1, 2, nullptr), (TADLRecordID{4, 0}));
  table->CancelChanges();
}

}  // namespace
}  // namespace adl
