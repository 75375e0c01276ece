// Local cursors on the temporary database "TEMP": creating and opening,
// navigation both ways, record numbers, index order, the editing cycle a
// temporary table refuses, filters, ranges, FindKey and Locate, projection,
// BLOB fields through the cursor's streams, indexes built through the
// storage cursors, table streams and the table-level operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/table/data/table_data.h"
#include "rtl/base/little_endian.h"
#include "support/raised_error.h"
#include "local_cursor_fixture.h"

namespace adl {
namespace {

using test::CodeOf;
using test::RaisedBy;

// The session is made temporary and connected before each test, so the tables these cursors create
// lie in the temporary database. Cursors come from NewCursor and stay with the fixture, which is
// why the helpers can return plain references and raw buffer pointers that a test uses to its end.
class LocalCursorTemporaryTest : public test::LocalCursorFixture {
protected:
  void SetUp() override {
    Session.SetTemporary(true);
    Session.SetConnected(true);
  }
  // A table of keys inserted in that order, open on a new cursor.
  TADLLocalCursor& TableOf(std::initializer_list<int32_t> keys, bool withBLOB = true) {
    // The rows are posted one by one in the order of the list, and that order is what a walk
    // without an index returns. Tests therefore pass unsorted keys when they want to tell index
    // order from insertion order.
    TADLLocalCursor& cursor = NewCursor();
    CreateAndOpen(cursor, withBLOB);
    for (int32_t key : keys) Insert(cursor, key);
    return cursor;
  }
  // A key buffer of the cursor holding key.
  uint8_t* KeyBuffer(TADLLocalCursor& cursor, int32_t key) {
    // ApplyRange needs two key buffers at once, so the second call may grow KeyBuffers while the
    // first pointer is in use. Each buffer is a vector of its own, and moving a vector keeps its
    // heap block, so pointers handed out earlier stay valid.
    KeyBuffers.emplace_back(static_cast<std::size_t>(cursor.KeyBufferSize()));
    uint8_t* buffer = KeyBuffers.back().data();
    // The buffer is initialised before the key is set, so that the key is written into a prepared
    // buffer and is not overwritten by the preparation.
    cursor.InternalInitKeyBuffer(buffer);
    cursor.SetFieldData(KeyField, &key, buffer);
    return buffer;
  }
  std::vector<std::vector<uint8_t>> KeyBuffers;
};

TEST_F(LocalCursorTemporaryTest, OpensWithTheRecordLayoutAndReadsBothWays) {
  TADLLocalCursor& cursor = TableOf({3, 1, 2});
  EXPECT_TRUE(cursor.IsOpen());
  EXPECT_TRUE(cursor.IsTemporaryTable());
  EXPECT_FALSE(cursor.IsMemoryTable());
  ASSERT_NE(cursor.TableData(), nullptr);
  EXPECT_EQ(cursor.TableName(), cursor.TableData()->TableName());  // the generated name
  // Record id at E, the flag byte, calculated fields from E + 7.
  const TADLFieldDef& last = *cursor.FieldDefs()->GetDef(DataField);
  // Data is the last field, so e is where the field values end. Six bytes of record id follow at e
  // to e + 5, then the flag byte at e + 6. A key buffer stops before the flag and is e + 6 long,
  // while a record is e + 7.
  const int32_t e = last.MemoryOffset() + last.MemoryDataSize();
  EXPECT_EQ(cursor.FieldValuesOffset(), cursor.FieldDefs()->GetDef(KeyField)->MemoryOffset());
  EXPECT_EQ(cursor.BookmarkOffset(), e);
  EXPECT_EQ(cursor.KeyOffset(), e);
  EXPECT_EQ(cursor.KeyBufferSize(), e + 6);
  EXPECT_EQ(cursor.RecordSize(), e + 7);
  // This table has no calculated fields, so the record buffer ends exactly where they would begin.
  EXPECT_EQ(cursor.RecordBufferSize(), e + 7);
  EXPECT_EQ(cursor.CalculatedFieldsOffset(), e + 7);
  // The last post stamped the new record with flag 3.
  EXPECT_EQ(cursor.CurrentRecordBuffer()[e + 6], BookmarkFlagInserted);

  // No index is chosen yet, so the rows come in insertion order. The walk leaves the cursor behind
  // the last row, which is why one more grmNext answers grrEOF; the backward walk ends before the
  // first row in the same way.
  EXPECT_EQ(Keys(cursor), (std::vector<int32_t>{3, 1, 2}));
  EXPECT_EQ(cursor.GetRecordBuffer(grmNext), grrEOF);
  // Reading rows has replaced the flag that the last post left in this same buffer.
  EXPECT_EQ(cursor.CurrentRecordBuffer()[e + 6], BookmarkFlagStored);
  EXPECT_EQ(Keys(cursor, false), (std::vector<int32_t>{2, 1, 3}));
  EXPECT_EQ(cursor.GetRecordBuffer(grmPrior), grrBOF);

  cursor.SetIndexName(u"ById");
  EXPECT_EQ(Keys(cursor), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(Keys(cursor, false), (std::vector<int32_t>{3, 2, 1}));
  cursor.CheckInvariants();
}

TEST_F(LocalCursorTemporaryTest, RecordNumbersAndCount) {
  TADLLocalCursor& cursor = TableOf({10, 20, 30, 40});
  EXPECT_EQ(cursor.GetRecordCount(), 4);
  // Record numbers start at 1, so 3 is the third inserted row, with key 30. Setting the number
  // only positions the cursor; the row reaches the buffer with the grmCurrent read that follows.
  cursor.SetRecNo(3);
  ASSERT_EQ(cursor.GetRecordBuffer(grmCurrent), grrOK);
  EXPECT_EQ(CurrentKey(cursor), 30);
  EXPECT_EQ(cursor.GetRecNo(), 3);
  EXPECT_TRUE(cursor.IsRecordExists());
  // InternalFirst goes before the first row rather than onto it, so there is no current record and
  // the number is -1.
  cursor.InternalFirst();
  EXPECT_EQ(cursor.GetRecNo(), -1);
}

TEST_F(LocalCursorTemporaryTest, ATemporaryTableRefusesEditCancelDeleteAndUpdate) {
  TADLLocalCursor& cursor = TableOf({1});
  ASSERT_EQ(Keys(cursor).size(), 1u);
  // The walk in Keys ran past the last row, so the row is fetched again to give the editing calls
  // a current record.
  cursor.SetRecNo(1);
  ASSERT_EQ(cursor.GetRecordBuffer(grmCurrent), grrOK);
  // Refusals are not raised as exceptions: each call leaves its own code in ErrorCode. A caller
  // has to look there after every step, since the next call overwrites it.
  cursor.InternalEdit();
  EXPECT_EQ(cursor.ErrorCode(), CursorEditRefused);
  cursor.InternalCancel(false);
  EXPECT_EQ(cursor.ErrorCode(), CursorCancelRefused);
  cursor.InternalDelete();
  EXPECT_EQ(cursor.ErrorCode(), CursorDeleteRefused);
  EXPECT_EQ(cursor.ErrorMessage(), u"");
  // With false the post is an update of the current row, where Insert and the other tests pass
  // true for a new one. It too reports through the error code and text instead of raising.
  cursor.InternalPost(false);
  EXPECT_EQ(cursor.ErrorCode(), CursorUpdateFailed);
  EXPECT_EQ(cursor.ErrorMessage(), u"Error updating record: ");
  EXPECT_EQ(cursor.GetRecordCount(), 1);
}

TEST_F(LocalCursorTemporaryTest, ReadingAClosedCursorAnswersErrorWithItsText) {
  TADLLocalCursor& cursor = NewCursor();
  // A read on a cursor that was never opened does not throw either. The failure comes back as
  // grrError, and the exception text with its native code is kept in ErrorMessage.
  EXPECT_EQ(cursor.GetRecordBuffer(grmNext), grrError);
  EXPECT_EQ(cursor.ErrorMessage(), u"Nil pointer occured - Native error: 20081");
}

TEST_F(LocalCursorTemporaryTest, FiltersRangesFindKeyAndLocate) {
  TADLLocalCursor& cursor = TableOf({5, 1, 4, 2, 3});
  // The filter keeps insertion order: of 5, 1, 4, 2, 3 the keys above 2 are 5, 4, 3. The record
  // count follows the filter too, giving 3 until it is taken off and 5 afterwards.
  cursor.ActivateFilters(u"Id > 2", false, false);
  EXPECT_EQ(Keys(cursor), (std::vector<int32_t>{5, 4, 3}));
  EXPECT_EQ(cursor.GetRecordCount(), 3);
  cursor.DeactivateFilters();
  EXPECT_EQ(cursor.GetRecordCount(), 5);

  // The range and the key search below compare Id values, so the index on Id is chosen first.
  cursor.SetIndexName(u"ById");
  // The two ones say how many key fields of each bound count, and the last two flags leave out the
  // start and the end bound. With both false the bounds 2 and 4 belong to the range, giving 2, 3,
  // 4; with the first true, 2 drops out and 4, 3 remain.
  cursor.ApplyRange(KeyBuffer(cursor, 2), KeyBuffer(cursor, 4), 1, 1, false, false);
  EXPECT_EQ(Keys(cursor), (std::vector<int32_t>{2, 3, 4}));
  cursor.ApplyRange(KeyBuffer(cursor, 2), KeyBuffer(cursor, 4), 1, 1, true, false);
  EXPECT_EQ(Keys(cursor, false), (std::vector<int32_t>{4, 3}));
  cursor.ResetRange();
  EXPECT_EQ(cursor.GetRecordCount(), 5);

  // FindKey takes its key from the buffer and field count set beforehand. It only positions the
  // cursor, so the row is read with grmCurrent before its key is checked.
  cursor.SetKeyBuffer(KeyBuffer(cursor, 4));
  cursor.SetKeyFieldCount(1);
  ASSERT_TRUE(cursor.FindKey(scEqual));
  ASSERT_EQ(cursor.GetRecordBuffer(grmCurrent), grrOK);
  EXPECT_EQ(CurrentKey(cursor), 4);
  cursor.SetKeyBuffer(KeyBuffer(cursor, 9));
  EXPECT_FALSE(cursor.FindKey(scEqual));
  // The cursor holds a raw pointer into KeyBuffers. That member belongs to the derived fixture and
  // is destroyed before the base fixture's members, so the pointer is dropped once the searches
  // are done.
  cursor.SetKeyBuffer(nullptr);

  ASSERT_TRUE(cursor.Locate(u"Id", rtl::Variant(int32_t{1}), false, false));
  // Unlike FindKey, Locate leaves the found row in the record buffer, so no read is needed here. A
  // Locate that finds nothing returns false and leaves the earlier row there, hence key 1 again
  // below.
  EXPECT_EQ(CurrentKey(cursor), 1);
  EXPECT_FALSE(cursor.Locate(u"Id", rtl::Variant(int32_t{7}), false, false));
  EXPECT_EQ(CurrentKey(cursor), 1);
}

TEST_F(LocalCursorTemporaryTest, ProjectionChoosesAndRenamesVisibleFields) {
  TADLLocalCursor& cursor = TableOf({1});
  TADLWideStringList names, aliases, three;
  names.Add(u"Name");
  names.Add(u"Id");
  aliases.Add(u"Title");
  aliases.Add(u"");
  three.Add(u"a");
  three.Add(u"b");
  three.Add(u"c");
  // Names and aliases are paired by position, so two names with three aliases are refused.
  EXPECT_EQ(RaisedBy([&] { cursor.ApplyProjection(names, three); }).Message(),
            u"Error - different lists length. L1 = 2, L2 = 3 - Native error: 10321");
  TADLWideStringList none;
  // Two empty lists have equal lengths, yet a projection without fields is refused with a code of
  // its own.
  EXPECT_EQ(CodeOf([&] { cursor.ApplyProjection(none, none); }), 10322);
  cursor.ApplyProjection(names, aliases);
  // This reference is used again after the failed projection below, which works because
  // ApplyProjection refills the same list instead of making another.
  const TADLFieldDefs& visible = *cursor.VisibleFieldDefs();
  ASSERT_EQ(visible.Count(), 2);
  EXPECT_EQ(visible.GetDef(0)->Name(), u"Title");
  EXPECT_EQ(visible.GetDef(0)->FieldNoReference(), NameField);
  EXPECT_EQ(visible.GetDef(1)->Name(), u"Id");
  EXPECT_EQ(visible.GetDef(1)->FieldNoReference(), KeyField);
  cursor.SetRecNo(1);
  ASSERT_EQ(cursor.GetRecordBuffer(grmCurrent), grrOK);
  int32_t key = 0;
  // Field numbers now count within the projection: 1 is the second visible field, Id, which
  // FieldNoReference leads back to the stored KeyField.
  ASSERT_TRUE(cursor.GetFieldData(1, &key, cursor.CurrentRecordBuffer()));
  EXPECT_EQ(key, 1);

  TADLWideStringList unknown, unknownAlias;
  unknown.Add(u"Id");
  unknown.Add(u"Nope");
  unknownAlias.Add(u"");
  unknownAlias.Add(u"");
  EXPECT_EQ(RaisedBy([&] { cursor.ApplyProjection(unknown, unknownAlias); }).Message(),
            u"Cannot find field Nope - Native error: 10323");
  // The failing call had already dropped the two fields of the earlier projection and added Id
  // when it met Nope, so one field is left.
  EXPECT_EQ(visible.Count(), 1);  // the fields added so far stay
  cursor.CheckInvariants();
}

TEST_F(LocalCursorTemporaryTest, BLOBFieldsThroughTheCursorsStreams) {
  TADLLocalCursor& cursor = NewCursor();
  CreateAndOpen(cursor);
  const std::string value(50000, 'x');
  for (int32_t key = 1; key <= 2; ++key) {
    uint8_t* record = cursor.CurrentRecordBuffer();
    // A row with a BLOB is built in a fixed order: initialise the record, set the key, write the
    // stream, close it, then post. The post comes last so that it finds the finished value.
    cursor.InternalInitRecord(record, true);
    cursor.SetFieldData(KeyField, &key, record);
    TADLStream* writer = cursor.InternalCreateBlobStream(true, DataField, bomWrite);
    // One writer per field; readers never conflict.
    EXPECT_EQ(RaisedBy([&] { cursor.InternalCreateBlobStream(true, DataField, bomReadWrite); }).Message(),
              u"BLOB field already opened. FieldNo = 2, FieldName = Data - Native error: 10115");
    // The returned pointer can be dropped because the cursor keeps its streams in BLOBStreams and
    // closes them itself.
    cursor.InternalCreateBlobStream(true, DataField, bomRead);
    // The key is appended so that the two values, 50001 bytes each, differ in their last character
    // and the reads below can tell which row they came from.
    const std::string written = value + std::to_string(key);
    writer->WriteBuffer(written.data(), static_cast<int64_t>(written.size()));
    writer->SetModified(true);
    cursor.InternalCloseBLOB(DataField);
    EXPECT_TRUE(cursor.BLOBStreams()->empty());  // readers closed as well
    cursor.InternalPost(true);
    ASSERT_EQ(cursor.ErrorCode(), 0);
  }
  // Data is field 2 and the last one, so 3 names no field. Opening and closing answer with
  // different codes.
  EXPECT_EQ(CodeOf([&] { cursor.InternalCreateBlobStream(false, 3, bomRead); }), 10110);
  EXPECT_EQ(CodeOf([&] { cursor.InternalCloseBLOB(3); }), 10118);

  // InternalLast goes behind the last row, so the first grmPrior reads row 2 and the second reads
  // row 1.
  cursor.InternalLast();
  ASSERT_EQ(cursor.GetRecordBuffer(grmPrior), grrOK);
  EXPECT_EQ(ReadBLOB(cursor), value + "2");
  ASSERT_EQ(cursor.GetRecordBuffer(grmPrior), grrOK);
  EXPECT_EQ(ReadBLOB(cursor), value + "1");

  // A stream opened for reading refuses writing and resizing.
  TADLStream* reader = cursor.InternalCreateBlobStream(false, DataField, bomRead);
  EXPECT_EQ(RaisedBy([&] { reader->WriteBuffer("y", 1); }).Message(),
            u"Cannot write to read only stream - Native error: 10115");
  EXPECT_EQ(CodeOf([&] { reader->SetSize(0); }), 10116);
  // The only open stream is the reader above, so clearing writers alone leaves one. Clearing with
  // false closes it, and reader must not be used after that.
  cursor.ClearBLOBStreams(true);
  EXPECT_EQ(cursor.BLOBStreams()->size(), 1u);  // only writers went
  cursor.ClearBLOBStreams(false);
  EXPECT_TRUE(cursor.BLOBStreams()->empty());
  cursor.CheckInvariants();
}

TEST_F(LocalCursorTemporaryTest, IndexesAreBuiltThroughTheStorageCursors) {
  TADLLocalCursor& cursor = TableOf({3, 1, 2}, false);
  TADLIndexDefs more;
  TADLIndexDef& byName = test::AddIndex(more, u"ByName", {u"Name"});
  // The expected order 3, 2, 1 is neither the insertion order 3, 1, 2 nor that of ById, so it can
  // only come from the new descending index.
  byName.GetIndexColumn(0).SetDescending(true);
  cursor.AddIndex(byName);
  ASSERT_NE(cursor.GetIndexDefs()->GetIndexDefByName(u"ByName"), nullptr);
  cursor.SetIndexName(u"ByName");
  EXPECT_EQ(Keys(cursor), (std::vector<int32_t>{3, 2, 1}));
  EXPECT_EQ(RaisedBy([&] { cursor.AddIndex(byName); }).Message(),
            u"Cannot create index 'ByName'. Index already exists - Native error: 20022");
  EXPECT_EQ(RaisedBy([&] { cursor.DeleteIndex(u"Nope"); }).Message(),
            u"Cannot delete index 'Nope'. Index not found - Native error: 20021");
  // ByName is still the cursor's chosen index when it is deleted. DeleteAllIndexes then removes
  // the rest, ById included.
  cursor.DeleteIndex(u"ByName");
  EXPECT_EQ(cursor.GetIndexDefs()->GetIndexDefByName(u"ByName"), nullptr);
  cursor.DeleteAllIndexes();
  EXPECT_EQ(cursor.GetIndexDefs()->Count(), 0);
}

TEST_F(LocalCursorTemporaryTest, ATableStreamLoadsIntoANewTemporaryTable) {
  TADLLocalCursor& source = NewCursor();
  CreateAndOpen(source);
  // Key 2 goes in first, so reading 1, 2 from the loaded table shows that the ById index came over
  // with the rows.
  for (int32_t key : {2, 1}) {
    uint8_t* record = source.CurrentRecordBuffer();
    source.InternalInitRecord(record, true);
    source.SetFieldData(KeyField, &key, record);
    TADLStream* writer = source.InternalCreateBlobStream(true, DataField, bomWrite);
    writer->WriteBuffer("blob", 4);
    writer->SetModified(true);
    source.InternalCloseBLOB(DataField);
    source.InternalPost(true);
  }
  TADLMemoryStream stream;
  source.SaveTableToStream(stream, acaNone, 0, 102400, true, true);
  EXPECT_TRUE(source.IsOpen());

  TADLLocalCursor& target = NewCursor();
  // Loading starts at the stream's current position, which saving left behind the written data.
  stream.SetPosition(0);
  target.LoadTableFromStream(stream);
  EXPECT_NE(target.TableName(), source.TableName());
  // Loading leaves the cursor closed and the creation flag reset, yet the table stays in the
  // database. It has to be opened like any other before it is read.
  EXPECT_FALSE(target.Flags().CreateTableStarted);
  EXPECT_EQ(target.TableData(), nullptr);
  Open(target);
  target.SetIndexName(u"ById");
  EXPECT_EQ(Keys(target), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(ReadBLOB(target), "blob");
}

TEST_F(LocalCursorTemporaryTest, SavingATableThatIsNotThereRaises) {
  TADLLocalCursor& cursor = NewCursor(u"NOSUCHTABLE");
  TADLMemoryStream stream;
  // The cursor was never opened, so the table is looked for by name. The code differs from the
  // 10027 that DeleteTable gives for a missing table.
  EXPECT_EQ(RaisedBy([&] { cursor.SaveTableToStream(stream, acaNone, 0, 102400, false, false); }).Message(),
            u"Table not found, table name = NOSUCHTABLE - Native error: 10154");
}

TEST_F(LocalCursorTemporaryTest, StreamsAreRefusedBeforeAnyTableIsDeleted) {
  // The fixture keeps the cursor of this table open, so the table lives through the test and the
  // last check can ask whether it survived.
  const std::u16string name = TableOf({1}).TableName();

  // A disk cursor takes no table stream at all.
  TADLLocalCursor& disk = NewCursor(name);
  disk.Flags().Temporary = false;
  TADLMemoryStream garbage;
  // These 47 bytes are longer than the 42-byte head built below, so it is the content that is
  // refused and not a short read.
  garbage.WriteBuffer("garbage garbage garbage garbage garbage garbage", 47);
  garbage.SetPosition(0);
  EXPECT_EQ(CodeOf([&] { disk.LoadTableFromStream(garbage); }), 11668);

  // A memory table's stream naming the table, of a version too new: the
  // head is refused and the table of that name is left alone.
  TADLMemoryStream stream;
  // The bytes not listed are zero. The version is an 8-byte little-endian double at offset 4,
  // right behind the four letters.
  uint8_t head[42] = {'A', 'D', 'S', '5'};
  rtl::WriteLE<double>(head, 4, 17.0);
  stream.WriteBuffer(head, sizeof head);
  // The name's length is stored in bytes, two for each UTF-16 unit, so a name of 5 units gives 10.
  const int32_t byteCount = static_cast<int32_t>(name.size() * 2);
  stream.WriteBuffer(&byteCount, 4);
  stream.WriteBuffer(name.data(), byteCount);
  TADLLocalCursor& memory = NewCursor(u"X");
  memory.Flags().Temporary = false;
  memory.Flags().InMemory = true;
  stream.SetPosition(0);
  EXPECT_EQ(RaisedBy([&] { memory.LoadTableFromStream(stream); }).Message(),
            u"Invalid version number = 17.00. Should be 16.00 - Native error: 10162");
  // The refused load has put the stream back where it started, so a caller can still read it in
  // another way.
  EXPECT_EQ(stream.Position(), 0);
  garbage.SetPosition(0);
  EXPECT_EQ(CodeOf([&] { memory.LoadTableFromStream(garbage); }), 10161);
  EXPECT_FALSE(memory.Flags().CreateTableStarted);
  EXPECT_TRUE(Session.TableExists(name));
}

// A temporary table lives while a cursor has it open: the operations, which
// close their own cursor first, work through a second one.
TEST_F(LocalCursorTemporaryTest, TableLevelOperationsOnTemporaryTables) {
  TADLLocalCursor& holder = TableOf({1, 2});
  const std::u16string name = holder.TableName();
  TADLLocalCursor& cursor = NewCursor(name);
  // This cursor was not open; EmptyTable works on the table by name and leaves the cursor closed.
  // The holder sees 0 rows at once, because both cursors use the same table.
  cursor.EmptyTable();
  EXPECT_FALSE(cursor.IsOpen());
  EXPECT_EQ(cursor.TableData(), nullptr);
  EXPECT_EQ(holder.GetRecordCount(), 0);
  EXPECT_EQ(CodeOf([&] { cursor.RenameTable(u"OTHER"); }), 11301);
  EXPECT_EQ(cursor.TableName(), name);
  EXPECT_EQ(CodeOf([&] { cursor.RenameField(u"Id", u"K"); }), 11301);
  EXPECT_EQ(CodeOf([&] { cursor.DeleteTable(false); }), 20017);  // the holder has it open
  EXPECT_EQ(cursor.TableData(), nullptr);
  // AddForeignKey asks first for an open table and then for exclusive use. Opened here it fails
  // with 11583; closed, further down, the same call gives 11582.
  Open(cursor);
  EXPECT_EQ(CodeOf([&] { cursor.AddForeignKey(TADLConstraintDefForeignKey()); }), 11583);  // not exclusive
  // Repair leaves a temporary table alone.
  std::string log;
  EXPECT_TRUE(cursor.RepairTable(log, nullptr, nullptr));
  EXPECT_TRUE(log.empty());
  cursor.CloseTable();
  holder.CloseTable();  // the last cursor: the table goes
  EXPECT_FALSE(Session.TableExists(name));
  EXPECT_EQ(RaisedBy([&] { cursor.DeleteTable(false); }).Message(),
            u"Table not found, table name = " + name + u" - Native error: 10027");
  EXPECT_EQ(CodeOf([&] { cursor.EmptyTable(); }), 10073);
  // While the table existed, this call and RenameField both gave 11301. Now each reports the
  // missing table with its own code, so existence is checked before the refusal for temporary
  // tables.
  EXPECT_EQ(CodeOf([&] { cursor.RenameTable(u"OTHER"); }), 10151);
  EXPECT_EQ(CodeOf([&] { cursor.RenameField(u"Id", u"K"); }), 11166);
  EXPECT_EQ(RaisedBy([&] { cursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr); }).Message(),
            u"Table '" + name + u"' does not exist - Native error: 12434");
  EXPECT_EQ(CodeOf([&] { cursor.AddForeignKey(TADLConstraintDefForeignKey()); }), 11582);
  EXPECT_EQ(CodeOf([&] { cursor.DeleteConstraint(u"C", false, false); }), 11484);
}

TEST_F(LocalCursorTemporaryTest, DeletingATableNobodyHasOpen) {
  TADLLocalCursor& cursor = NewCursor();
  // DeleteTable closes its own cursor first. Without this flag that would already remove the
  // table, as this is the only cursor on it, and there would be nothing left to delete.
  cursor.Flags().CreateTableStarted = true;  // closing keeps the table
  CreateAndOpen(cursor);
  const std::u16string name = cursor.TableName();
  cursor.DeleteTable(false);
  EXPECT_FALSE(Session.TableExists(name));
}

TEST_F(LocalCursorTemporaryTest, SavingWithoutADatabaseNamesTheSession) {
  TADLLocalSession detached;
  detached.SetDatabaseName("DB");
  detached.SetDatabaseFileName("file.adb");
  detached.SetInMemory(true);
  // This cursor is not made by NewCursor, so it has no session at first and saving gives 11762.
  // With a session that finds no open database the code is 11761. It is declared after detached
  // and so destroyed before the session it points to.
  TADLLocalCursor cursor;
  cursor.SetTableName(u"T");
  TADLMemoryStream stream;
  EXPECT_EQ(CodeOf([&] { cursor.SaveTableToStream(stream, acaNone, 0, 102400, false, false); }), 11762);
  cursor.SetSession(&detached);
  EXPECT_EQ(RaisedBy([&] { cursor.SaveTableToStream(stream, acaNone, 0, 102400, false, false); }).Message(),
            u"DatabaseData not found. DatabaseName = DB, DatabaseFileName = file.adb, DatabaseFileNameUnicode = , "
            u"InMemory = True, Temporary = False - Native error: 11761");
}

}  // namespace
}  // namespace adl
