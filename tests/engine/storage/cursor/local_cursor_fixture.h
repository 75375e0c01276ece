// Local cursors through a local session: the session, cursors made by it,
// a table of an integer key, a name and a BLOB with an index on the key,
// and reading and writing its records through the cursor as a dataset
// does (a record buffer of the test's own as current record).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/storage/cursor/local_cursor.h"
#include "engine/storage/session/local_session.h"
#include "engine/table/manager/constraint_manager.h"
#include "support/parent_child_tables.h"
#include "support/raised_error.h"
#include "support/test_storage.h"

namespace adl::test {

class LocalCursorFixture : public ::testing::Test {
public:
  static constexpr int32_t KeyField = 0;
  static constexpr int32_t NameField = 1;
  static constexpr int32_t DataField = 2;

protected:
  void TearDown() override {
    for (auto& [cursor, buffer] : Cursors) {
      cursor->CloseTable();
      if (buffer != nullptr) cursor->FreeRecordBuffer(buffer);
    }
    Cursors.clear();
    Session.SetConnected(false);
  }

  // A new closed cursor of the session on tableName, flagged as the
  // session's kind of table.
  TADLLocalCursor& NewCursor(std::u16string_view tableName = u"T") {
    auto cursor = std::make_unique<TADLLocalCursor>();
    cursor->SetSession(&Session);
    cursor->SetTableName(tableName);
    cursor->Flags().Temporary = Session.Temporary();
    cursor->Flags().InMemory = Session.InMemory() && !Session.Temporary();
    Cursors.push_back({std::move(cursor), nullptr});
    return *Cursors.back().first;
  }

  static void TableDefinitions(TADLFieldDefs& fields, TADLIndexDefs& indexes, bool withBLOB = true) {
    AddField(fields, u"Id", aftInteger);
    AddField(fields, u"Name", aftString, 20);
    if (withBLOB) AddField(fields, u"Data", aftBlob);
    AddIndex(indexes, u"ById", {u"Id"});
  }

  // Creates the table through cursor and opens it with a record buffer of
  // the test's own.
  void CreateAndOpen(TADLLocalCursor& cursor, bool withBLOB = true) {
    TADLFieldDefs fields;
    TADLIndexDefs indexes;
    TADLConstraintDefs constraints;
    TableDefinitions(fields, indexes, withBLOB);
    cursor.CreateTable(&fields, &indexes, &constraints);
    Open(cursor);
  }
  // The referenced (PARENT) or referencing (CHILD) table of the key-action
  // tests, created and opened.
  TADLLocalCursor& CreateParentChild(std::u16string_view name, bool child, bool indexedPid) {
    TADLFieldDefs fields;
    TADLIndexDefs indexes;
    TADLConstraintDefs constraints;
    test::ParentChildDefinitions(name, child, indexedPid, fields, indexes, constraints);
    TADLLocalCursor& cursor = NewCursor(name);
    cursor.CreateTable(&fields, &indexes, &constraints);
    Open(cursor);
    return cursor;
  }
  void Open(TADLLocalCursor& cursor) {
    cursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    for (auto& [owned, buffer] : Cursors) {
      if (owned.get() != &cursor) continue;
      if (buffer == nullptr) buffer = cursor.AllocateRecordBuffer();
      cursor.SetCurrentRecordBuffer(buffer);
    }
    cursor.CheckInvariants();
  }

  // A new record of key and name posted through the cursor.
  static void Post(TADLLocalCursor& cursor, int32_t key, const std::string& name) {
    uint8_t* record = cursor.CurrentRecordBuffer();
    cursor.InternalInitRecord(record, true);
    cursor.SetFieldData(KeyField, &key, record);
    cursor.SetFieldData(NameField, name.c_str(), record);
    cursor.InternalInsert();
    cursor.InternalPost(true);
  }
  static void Insert(TADLLocalCursor& cursor, int32_t key) {
    Post(cursor, key, NameOf(key));
    ASSERT_EQ(cursor.ErrorCode(), 0) << rtl::WideToUtf8(cursor.ErrorMessage());
  }
  // The BLOB field of the current record, written while it is edited or
  // inserted, and read.
  static void WriteBLOB(TADLLocalCursor& cursor, const std::string& value) {
    TADLStream* writer = cursor.InternalCreateBlobStream(false, DataField, bomWrite);
    writer->WriteBuffer(value.data(), static_cast<int64_t>(value.size()));
    writer->SetModified(true);
    cursor.InternalCloseBLOB(DataField);
  }
  static std::string ReadBLOB(TADLLocalCursor& cursor) {
    TADLStream* reader = cursor.InternalCreateBlobStream(false, DataField, bomRead);
    std::string value(static_cast<std::size_t>(reader->Size()), '\0');
    reader->Seek(0, rtl::soBeginning);
    if (!value.empty()) reader->ReadBuffer(value.data(), static_cast<int64_t>(value.size()));
    cursor.InternalCloseBLOB(DataField);
    return value;
  }
  // A new record with only its name and BLOB value set: an autoincrement
  // key takes the next value. The cursor's error code.
  static int32_t PostName(TADLLocalCursor& cursor, const std::string& name, const std::string& blob = {}) {
    uint8_t* record = cursor.CurrentRecordBuffer();
    cursor.InternalInitRecord(record, true);
    cursor.SetFieldData(NameField, name.c_str(), record);
    cursor.InternalInsert();
    if (!blob.empty()) WriteBLOB(cursor, blob);
    cursor.InternalPost(true);
    return cursor.ErrorCode();
  }
  // Autoincrement keys that a rolled-back transaction or a failed insert
  // (its name taken under a second unique index) took are handed out again.
  void ExpectUnusedAutoincValuesHandedOutAgain(TADLLocalCursor& cursor) {
    TADLFieldDefs fields;
    TADLIndexDefs indexes;
    TADLConstraintDefs constraints;
    AddField(fields, u"Id", aftAutoInc);
    AddField(fields, u"Name", aftString, 20);
    AddField(fields, u"Data", aftBlob);
    AddIndex(indexes, u"ById", {u"Id"}, true);
    AddIndex(indexes, u"ByName", {u"Name"}).SetUnique(true);
    for (int32_t i = 0; i < indexes.Count(); ++i) IndexDefToConstraintDef(*indexes.GetIndexDef(i), constraints);
    cursor.CreateTable(&fields, &indexes, &constraints);
    Open(cursor);
    for (const char* name : {"a", "b"}) ASSERT_EQ(PostName(cursor, name), 0);

    Session.StartTransaction();
    for (const char* name : {"c", "d"}) ASSERT_EQ(PostName(cursor, name, "rolled back"), 0);
    Session.Rollback();
    EXPECT_NE(PostName(cursor, "a", "failed"), 0);
    // The insert is given up, as a dataset does.
    cursor.InternalCancel(true);
    cursor.CheckInvariants();
    for (const char16_t* index : {u"ById", u"ByName"}) {
      cursor.SetIndexName(index);
      EXPECT_EQ(Keys(cursor), (std::vector<int32_t>{1, 2}));
    }
    ASSERT_EQ(PostName(cursor, "c"), 0);
    cursor.SetIndexName(u"ById");
    EXPECT_EQ(Keys(cursor), (std::vector<int32_t>{1, 2, 3}));
  }
  // A transaction cannot take back a table's definitions, name or
  // existence, so changing them inside one is refused, whether the change
  // is the transaction's first write or comes after one (index changes only
  // then: before, the transaction holds nothing of the table). After the
  // rollback the table has its records, fields and indexes as before.
  void ExpectDefinitionChangesRefusedInTransaction(TADLLocalCursor& cursor) {
    cursor.Flags().Exclusive = true;
    CreateAndOpen(cursor, false);
    for (int32_t key : {1, 2}) Insert(cursor, key);
    TADLIndexDefs newIndexes;
    const TADLIndexDef& byName = AddIndex(newIndexes, u"ByName", {u"Name"});
    struct TCase {
      const char* Name;
      int32_t Code;
      bool RefusedAsFirstWrite;
      std::function<void()> Change;
    };
    const TCase cases[] = {
        {"DeleteTable", 10838, true, [&] { cursor.DeleteTable(false); }},
        {"EmptyTable", 10836, true, [&] { cursor.EmptyTable(); }},
        {"RenameTable", 10839, true, [&] { cursor.RenameTable(u"Renamed"); }},
        {"RenameField", 11165, true, [&] { cursor.RenameField(u"Name", u"Title"); }},
        {"AddIndex", 10834, false, [&] { cursor.AddIndex(byName); }},
        {"DeleteIndex", 10835, false, [&] { cursor.DeleteIndex(u"ById"); }},
    };
    for (bool afterWrite : {false, true}) {
      for (const TCase& change : cases) {
        if (!afterWrite && !change.RefusedAsFirstWrite) continue;
        SCOPED_TRACE(std::string(change.Name) + (afterWrite ? " after a write" : " as the first write"));
        Session.StartTransaction();
        if (afterWrite) Insert(cursor, 3);
        EXPECT_EQ(CodeOf(change.Change), change.Code);
        Session.Rollback();
        if (!cursor.IsOpen()) Open(cursor);
        EXPECT_EQ(cursor.TableName(), u"T");
        EXPECT_NE(cursor.FieldDefs()->GetFieldDefByName(u"Name"), nullptr);
        EXPECT_EQ(cursor.FieldDefs()->GetFieldDefByName(u"Title"), nullptr);
        cursor.SetIndexName(u"ById");
        EXPECT_EQ(Keys(cursor), (std::vector<int32_t>{1, 2}));
        EXPECT_EQ(cursor.GetIndexDefs()->GetIndexDefByName(u"ByName"), nullptr);
        cursor.CheckInvariants();
      }
    }
  }
  static std::string NameOf(int32_t key) { return "name " + std::to_string(key); }
  static int32_t CurrentKey(TADLLocalCursor& cursor) {
    int32_t key = -1;
    EXPECT_TRUE(cursor.GetFieldData(KeyField, &key, cursor.CurrentRecordBuffer()));
    return key;
  }
  // The keys from the first record on (forward) or from the last back.
  static std::vector<int32_t> Keys(TADLLocalCursor& cursor, bool forward = true) {
    std::vector<int32_t> keys;
    if (forward)
      cursor.InternalFirst();
    else
      cursor.InternalLast();
    while (cursor.GetRecordBuffer(forward ? grmNext : grmPrior) == grrOK) keys.push_back(CurrentKey(cursor));
    return keys;
  }

  TADLLocalSession Session;
  std::vector<std::pair<std::unique_ptr<TADLLocalCursor>, uint8_t*>> Cursors;
};

}  // namespace adl::test
