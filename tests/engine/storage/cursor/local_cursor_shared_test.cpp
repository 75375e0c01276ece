// Local cursors on a table shared by sessions (the tests' memory database of
// shared tables): the editing cycle and what its failures leave in
// ErrorCode and ErrorMessage, reading a record that is gone, creating a
// memory table on open and re-creating it in design mode, and the storage
// cursors the table engine makes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/services/registry.h"
#include "engine/table/data/storage_cursors.h"
#include "engine/table/database/database_registry.h"
#include "rtl/text/code_page.h"
#include "support/raised_error.h"
#include "local_cursor_fixture.h"

namespace adl {
namespace {

using test::CodeOf;

class LocalCursorSharedTest : public test::LocalCursorFixture {
protected:
  void SetUp() override {
    Database = static_cast<test::TTestDatabaseData*>(
        DatabaseRegistry().Register(std::make_unique<test::TTestDatabaseData>("TESTDB", u"", true)));
    Session.SetInMemory(true);
    Session.SetDatabaseName("TESTDB");
    Session.SetConnected(true);
    Session.SetSessionID(1);  // the tests' database hands out none
  }
  void TearDown() override {
    LocalCursorFixture::TearDown();
    DatabaseRegistry().Unregister(Database).reset();
  }
  // A table of keys (no BLOB), open on a new cursor.
  TADLLocalCursor& TableOf(std::u16string_view name, std::initializer_list<int32_t> keys) {
    TADLLocalCursor& cursor = NewCursor(name);
    CreateAndOpen(cursor, false);
    for (int32_t key : keys) Insert(cursor, key);
    return cursor;
  }
  test::TTestTableData& TableData(TADLLocalCursor& cursor) {
    return static_cast<test::TTestTableData&>(*cursor.TableData());
  }
  // The cursor on the record of key, read as a dataset reads it after a
  // locate (record id and flag stamped).
  static void MoveTo(TADLLocalCursor& cursor, int32_t key) {
    ASSERT_TRUE(cursor.Locate(u"Id", rtl::Variant(key), false, false));
    ASSERT_EQ(cursor.GetRecordBuffer(grmCurrent), grrOK);
  }
  // Starts editing the current record as a dataset does: its old contents
  // in the edit buffer.
  void Edit(TADLLocalCursor& cursor) {
    EditBuffer.assign(cursor.CurrentRecordBuffer(), cursor.CurrentRecordBuffer() + cursor.RecordBufferSize());
    cursor.SetEditRecordBuffer(EditBuffer.data());
    cursor.InternalEdit();
  }

  std::vector<uint8_t> EditBuffer;

  test::TTestDatabaseData* Database = nullptr;
};

// A "%" in the table name or in the failure's text stays as it is.
TEST_F(LocalCursorSharedTest, PostFailuresKeepTheirTextVerbatim) {
  TADLLocalCursor& cursor = TableOf(u"50%s off", {1});
  const std::u16string failure = u"value 100% %s %d refused";
  TableData(cursor).ConstraintCheck = [&](TADLCursor&) { throw EADLException(99990, failure); };
  Post(cursor, 2, "two");
  EXPECT_EQ(cursor.ErrorCode(), CursorConstraintFailed);
  EXPECT_EQ(cursor.ErrorMessage(), u"Error adding record, table name = 50%s off, InMemory = -1, Temporary = 0\r\n" +
                                       failure + u" - Native error: 99990");
  // The buffer carries the inserted flag all the same.
  EXPECT_EQ(cursor.CurrentRecordBuffer()[cursor.BookmarkOffset() + 6], BookmarkFlagInserted);

  MoveTo(cursor, 1);
  Edit(cursor);
  EXPECT_EQ(cursor.ErrorCode(), 0);
  cursor.InternalPost(false);
  EXPECT_EQ(cursor.ErrorCode(), CursorConstraintFailed);
  EXPECT_EQ(cursor.ErrorMessage(), u"Error updating record: " + failure + u" - Native error: 99990");
  TableData(cursor).ConstraintCheck = nullptr;

  // A failure after the checks: -1.
  TableData(cursor).Records().FailAfterAdd = true;
  Post(cursor, 3, "three");
  TableData(cursor).Records().FailAfterAdd = false;
  EXPECT_EQ(cursor.ErrorCode(), CursorInsertFailed);
  EXPECT_EQ(cursor.ErrorMessage().rfind(u"Error adding record, table name = 50%s off, InMemory = -1, Temporary = 0\r\n", 0),
            0u);
  EXPECT_EQ(Keys(cursor), (std::vector<int32_t>{1}));
}

TEST_F(LocalCursorSharedTest, EditPostCancelAndDelete) {
  TADLLocalCursor& cursor = TableOf(u"T", {1, 2, 3});
  MoveTo(cursor, 2);
  Edit(cursor);
  const int32_t changed = 20;
  cursor.SetFieldData(KeyField, &changed, cursor.CurrentRecordBuffer());
  cursor.InternalPost(false);
  ASSERT_EQ(cursor.ErrorCode(), 0) << rtl::WideToUtf8(cursor.ErrorMessage());
  EXPECT_EQ(Keys(cursor), (std::vector<int32_t>{1, 20, 3}));

  MoveTo(cursor, 3);
  Edit(cursor);
  cursor.InternalCancel(false);
  EXPECT_EQ(cursor.ErrorCode(), 0);
  Post(cursor, 4, "four");
  EXPECT_EQ(cursor.ErrorCode(), 0);

  MoveTo(cursor, 1);
  const std::vector<uint8_t> deleted(cursor.CurrentRecordBuffer(),
                                     cursor.CurrentRecordBuffer() + cursor.RecordBufferSize());
  cursor.InternalDelete();
  ASSERT_EQ(cursor.ErrorCode(), 0) << rtl::WideToUtf8(cursor.ErrorMessage());
  EXPECT_EQ(Keys(cursor, false), (std::vector<int32_t>{4, 3, 20}));
  EXPECT_EQ(cursor.GetRecordCount(), 3);

  // The record is gone: reading it answers grrError without raising, and
  // deleting it again fails with -3.
  std::copy(deleted.begin(), deleted.end(), cursor.CurrentRecordBuffer());
  cursor.CurrentRecordID = cursor.RecordView(cursor.CurrentRecordBuffer()).BookmarkRecordID();
  cursor.FirstPosition = cursor.LastPosition = false;
  EXPECT_EQ(cursor.GetRecordBuffer(grmCurrent), grrError);
  EXPECT_FALSE(cursor.IsRecordExists());
  // A read that fails answers grrError with the failure's text (a record
  // filter without its dataset).
  cursor.FilterRecord = [](uint8_t*, TADLCursorDataset*) { return true; };
  cursor.InternalFirst();
  EXPECT_EQ(cursor.GetRecordBuffer(grmNext), grrError);
  EXPECT_EQ(cursor.ErrorMessage(), u"Nil pointer occured - Native error: 11635");
  cursor.FilterRecord = nullptr;
  std::copy(deleted.begin(), deleted.end(), cursor.CurrentRecordBuffer());
  cursor.InternalDelete();
  EXPECT_EQ(cursor.ErrorCode(), CursorDeleteFailed);
  cursor.CheckInvariants();
}

TEST_F(LocalCursorSharedTest, AMemoryTableIsCreatedOnOpenAndRecreatedInDesignModeWhileEmpty) {
  TADLFieldDefs fields;
  TADLIndexDefs indexes;
  TableDefinitions(fields, indexes, false);
  TADLLocalCursor& cursor = NewCursor(u"M");
  EXPECT_EQ(CodeOf([&] { cursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr); }), 12434);
  cursor.OpenTableByFieldDefs(&fields, &indexes, nullptr);
  ASSERT_TRUE(cursor.IsOpen());
  EXPECT_EQ(cursor.FieldDefs()->Count(), 2);
  cursor.CloseTable();

  // Other definitions in design mode: an empty table takes them.
  TADLFieldDefs wider;
  TADLIndexDefs noIndexes;
  test::AddField(wider, u"Id", aftInteger);
  test::AddField(wider, u"Name", aftString, 40);
  cursor.Flags().IsDesignMode = true;
  cursor.OpenTableByFieldDefs(&wider, &noIndexes, nullptr);
  EXPECT_EQ(cursor.FieldDefs()->GetDef(NameField)->FieldSize(), 40);
  EXPECT_EQ(cursor.GetIndexDefs()->Count(), 0);
  cursor.CloseTable();

  // A table with records keeps what it has.
  Open(cursor);
  Insert(cursor, 1);
  cursor.CloseTable();
  cursor.OpenTableByFieldDefs(&fields, &indexes, nullptr);
  EXPECT_EQ(cursor.FieldDefs()->GetDef(NameField)->FieldSize(), 40);
  EXPECT_EQ(cursor.GetRecordCount(), 1);
}

TEST_F(LocalCursorSharedTest, TableStateLocksAndTheStorageCursors) {
  TADLLocalCursor& cursor = TableOf(u"T", {1});
  const TADLTableState state = cursor.GetTableState();
  EXPECT_EQ(state.TableState, cursor.TableData()->TableState().TableState);
  cursor.LockTable(true);
  cursor.UnlockTable(true);

  TADLStorageCursors& storage = StorageCursors();
  std::unique_ptr<TADLCursor> reader = storage.CreateCursor(&Session, true, u"T");
  EXPECT_EQ(storage.TableData(*reader), nullptr);
  storage.OpenTable(*reader, *cursor.TableData());
  EXPECT_EQ(storage.TableData(*reader), cursor.TableData());
  uint8_t* record = reader->AllocateRecordBuffer();
  reader->SetCurrentRecordBuffer(record);
  reader->InternalFirst();
  EXPECT_EQ(reader->GetRecordBuffer(grmNext), grrOK);
  reader->SetCurrentRecordBuffer(nullptr);
  reader->FreeRecordBuffer(record);
  // Closing leaves the table to those who opened it.
  reader->CloseTable();
  EXPECT_EQ(cursor.TableData()->CursorList().size(), 1u);
  EXPECT_EQ(cursor.GetRecordCount(), 1);
}

TEST_F(LocalCursorSharedTest, DeletingAnUnknownNameInAMemoryDatabaseDropsAView) {
  TADLLocalCursor& cursor = NewCursor(u"V");
  // The tests' database keeps no views: the base refuses the drop.
  EXPECT_EQ(CodeOf([&] { cursor.DeleteTable(false); }), 12563);
}

}  // namespace
}  // namespace adl
