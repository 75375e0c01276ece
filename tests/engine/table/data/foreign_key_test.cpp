// Foreign keys end to end over the test storage: keys checked on insert,
// the key actions of deletes and updates in the referencing tables (with
// the partner tables reached through storage cursors), and the DDL that
// keeps both sides of a key in step.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/services/registry.h"
#include "engine/table/data/partner_cursor.h"
#include "engine/table/manager/constraint_manager.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index_manager.h"
#include "rtl/base/scope_guard.h"
#include "support/raised_error.h"
#include "support/test_storage.h"
#include "support/test_storage_cursors.h"

namespace adl {
namespace {

using test::AddField;
using test::AddIndex;
using test::CodeOf;
using test::TTestDatabaseData;
using test::TTestSession;
using test::TTestStorageCursor;
using test::TTestStorageCursors;
using test::TTestTableData;

using Value = std::optional<int32_t>;
using Row = std::vector<Value>;
using Rows = std::vector<Row>;

// A key of table `table`'s columns referencing `referenced`.
struct KeyDescription {
  std::u16string Name;
  std::u16string Referenced;
  std::vector<std::u16string> Columns;
  TADLConstraintForeignKeyAction OnDelete = cfkaDefault;
  TADLConstraintForeignKeyAction OnUpdate = cfkaDefault;
  TADLConstraintForeignKeyMatchType Match = cfkmtDefault;
};

TADLConstraintDefForeignKey& AddKey(TADLConstraintDefs& defs, const KeyDescription& description) {
  TADLConstraintDefForeignKey& key = *defs.AddFK();
  key.SetName(description.Name);
  key.SetReferencedTableName(description.Referenced);
  for (const std::u16string& column : description.Columns) key.Columns.push_back({column, -1});
  key.SetDeleteAction(description.OnDelete);
  key.SetUpdateAction(description.OnUpdate);
  key.SetMatchType(description.Match);
  return key;
}

// Tables of integer columns whose first `keyColumns` columns make the
// primary key, each with a cursor of session 1 open on it.
class ForeignKeyTest : public ::testing::Test {
protected:
  ForeignKeyTest() { FDatabase.LockParams() = {50, 1}; }

  // Columns are integers unless `types` says otherwise (texts of size 10).
  TTestTableData& Create(std::u16string_view name, std::vector<std::u16string> columns, int32_t keyColumns,
                         const std::vector<KeyDescription>& keys = {}, int32_t defaultOfLast = -1,
                         const std::vector<TADLAdvancedFieldType>& types = {}) {
    auto cursor = std::make_unique<TTestStorageCursor>(&FSession, name, FDatabase);
    auto& table = static_cast<TTestTableData&>(*FDatabase.FindOrCreateTableData(*cursor));
    TADLFieldDefs fields;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const TADLAdvancedFieldType type = i < types.size() ? types[i] : aftInteger;
      AddField(fields, columns[i], type, type == aftString ? 10 : 0);
    }
    if (defaultOfLast >= 0) fields.GetDef(fields.Count() - 1)->DefaultValue().SetAsInteger(defaultOfLast);
    TADLIndexDefs indexes;
    TADLConstraintDefs constraints;
    if (keyColumns > 0) {
      TADLIndexDef& primary = AddIndex(indexes, u"PK_" + std::u16string(name), {}, true);
      primary.SetColumnCount(keyColumns);
      for (int32_t i = 0; i < keyColumns; ++i) primary.GetIndexColumn(i).SetFieldName(columns[static_cast<std::size_t>(i)]);
      IndexDefToConstraintDef(primary, constraints);
    }
    for (const KeyDescription& key : keys) AddKey(constraints, key);
    table.CreateTable(*cursor, fields, indexes, constraints);
    table.IndexManager()->CreateAllIndexes(1);
    table.ApplyChanges(table.TableState().TableState, dbstNone, 0);
    cursor->OpenOn(table);
    FCursors[std::u16string(name)] = std::move(cursor);
    return table;
  }
  TTestStorageCursor& Cursor(std::u16string_view name) { return *FCursors.at(std::u16string(name)); }
  TTestTableData& Table(std::u16string_view name) { return static_cast<TTestTableData&>(*Cursor(name).TableData()); }

  // Each value in its column's type: an integer of the column's width, or
  // its decimal digits in a text column.
  void Fill(std::u16string_view name, const Row& row) {
    TTestStorageCursor& cursor = Cursor(name);
    cursor.Record().SetAllFieldsNull();
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (!row[i]) continue;
      const auto fieldNo = static_cast<int32_t>(i);
      const std::string digits = std::to_string(*row[i]);
      const auto narrow = static_cast<int16_t>(*row[i]);
      switch (cursor.FieldDefs()->GetDef(fieldNo)->AdvancedFieldType()) {
        case aftString:
          cursor.Record().SetFieldData(fieldNo, digits.c_str());
          break;
        case aftSmallint:
          cursor.Record().SetFieldData(fieldNo, &narrow);
          break;
        default:
          cursor.Record().SetFieldData(fieldNo, &*row[i]);
      }
    }
  }
  bool Insert(std::u16string_view name, const Row& row) {
    Fill(name, row);
    return Table(name).InsertRecord(Cursor(name));
  }
  // The records in storage order as session `session` sees them.
  Rows Seen(std::u16string_view name, int32_t session = 1) {
    Rows rows;
    TTestStorageCursor& cursor = Cursor(name);
    for (auto& [no, bytes] : Table(name).Records().View(session)) {
      Row row;
      for (int32_t i = 0; i < cursor.FieldDefs()->Count(); ++i) {
        int32_t value = 0;
        row.push_back(cursor.RecordView(bytes.data()).GetFieldData(i, &value) ? Value(value) : std::nullopt);
      }
      rows.push_back(row);
    }
    return rows;
  }
  // Puts the cursor on the record whose first column is `id`, read.
  void Position(std::u16string_view name, int32_t id) {
    TTestStorageCursor& cursor = Cursor(name);
    for (auto& [no, bytes] : Table(name).Records().View(1)) {
      int32_t value = 0;
      if (cursor.RecordView(bytes.data()).GetFieldData(0, &value) && value == id) {
        cursor.CurrentRecordID = {no, 0};
        cursor.FirstPosition = cursor.LastPosition = false;
        ASSERT_EQ(cursor.GetRecordBuffer(grmCurrent), grrOK);
        return;
      }
    }
    FAIL() << "no record " << id;
  }
  bool Delete(std::u16string_view name, int32_t id) {
    Position(name, id);
    return Table(name).DeleteRecord(Cursor(name));
  }
  bool Update(std::u16string_view name, int32_t id, int32_t fieldNo, Value value) {
    Position(name, id);
    TTestStorageCursor& cursor = Cursor(name);
    std::vector<uint8_t> old(cursor.CurrentRecordBuffer(), cursor.CurrentRecordBuffer() + cursor.RecordBufferSize());
    cursor.SetEditRecordBuffer(old.data());
    cursor.Record().SetFieldNull(fieldNo, !value);
    if (value) cursor.Record().SetFieldData(fieldNo, &*value);
    const bool result = rtl::Finally([&] { return Table(name).UpdateRecord(cursor); },
                                     [&] { cursor.SetEditRecordBuffer(nullptr); });
    return result;
  }
  const TADLConstraintDefs& Defs(std::u16string_view name) {
    return Table(name).ConstraintManager()->ConstraintDefs();
  }

  // PARENT (ID, V) and CHILD (ID, PID, X) whose key FK_CHILD on PID
  // refers to PARENT with these actions; CHILD.PID defaults to 9.
  void ParentAndChild(TADLConstraintForeignKeyAction onDelete, TADLConstraintForeignKeyAction onUpdate) {
    Create(u"PARENT", {u"ID", u"V"}, 1);
    Create(u"CHILD", {u"ID", u"X", u"PID"}, 1, {{u"FK_CHILD", u"PARENT", {u"PID"}, onDelete, onUpdate}}, 9);
    for (int32_t id : {1, 2, 9}) ASSERT_TRUE(Insert(u"PARENT", {id, id * 10}));
    ASSERT_TRUE(Insert(u"CHILD", {10, 0, 1}));
    ASSERT_TRUE(Insert(u"CHILD", {11, 0, 1}));
    ASSERT_TRUE(Insert(u"CHILD", {12, 0, 2}));
  }

  TTestDatabaseData FDatabase;
  TADLScopedService<TADLStorageCursors> FScope{std::make_unique<TTestStorageCursors>(FDatabase)};
  TTestSession FSession{1};
  std::map<std::u16string, std::unique_ptr<TTestStorageCursor>> FCursors;
};

TEST_F(ForeignKeyTest, CreatingATableAddsTheActionsToTheReferencedTables) {
  Create(u"PARENT", {u"ID", u"V"}, 1);
  Create(u"CHILD", {u"ID", u"X", u"PID"}, 1, {{u"FK_CHILD", u"PARENT", {u"PID"}, cfkaCascade, cfkaSetNull}});
  const auto* action = static_cast<const TADLConstraintDefForeignKeyAction*>(Defs(u"PARENT").GetDefByName(u"FK_CHILD_Action"));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->ConstraintType(), ctFKAction);
  EXPECT_EQ(action->ReferencedTableName(), u"CHILD");
  EXPECT_EQ(action->DeleteAction(), cfkaCascade);
  const auto* key = static_cast<const TADLConstraintDefForeignKey*>(Defs(u"CHILD").GetDefByName(u"FK_CHILD"));
  EXPECT_EQ(key->ReferencedFKName(), u"FK_CHILD_Action");
  EXPECT_EQ(key->ReferencedFKObjectID(), action->ObjectID());
  EXPECT_EQ(Table(u"PARENT").LastTableOperation(), ltoAddForeignKey);
}

TEST_F(ForeignKeyTest, InsertChecksTheKeyAgainstTheReferencedPrimaryKey) {
  ParentAndChild(cfkaDefault, cfkaDefault);
  EXPECT_EQ(CodeOf([&] { Insert(u"CHILD", {13, 0, 5}); }), 11420);
  // A NULL key passes under the default match.
  EXPECT_TRUE(Insert(u"CHILD", {13, 0, std::nullopt}));
  EXPECT_EQ(Seen(u"CHILD").size(), 4u);
}

// The check reads the referenced table through the session's own open
// cursor when there is one, else through a cursor of its own: the answer
// is the same, and the session's cursor stays on its record.
TEST_F(ForeignKeyTest, TheKeyIsCheckedAlikeWhoeverHasTheReferencedTableOpen) {
  ParentAndChild(cfkaDefault, cfkaDefault);
  TTestTableData& parent = Table(u"PARENT");
  TTestSession other{2};
  TTestStorageCursor otherCursor(&other, u"PARENT", FDatabase);
  otherCursor.OpenOn(parent);
  Position(u"PARENT", 2);
  TTestStorageCursor& own = Cursor(u"PARENT");
  const TADLRecordID ownPosition = own.CurrentRecordID;
  const std::vector<uint8_t> ownRecord(own.CurrentRecordBuffer(), own.CurrentRecordBuffer() + own.RecordBufferSize());
  int32_t id = 20;
  // By the cursors left open on PARENT: both, the other session's, none.
  for (const std::size_t open : {2u, 1u, 0u}) {
    SCOPED_TRACE(open);
    if (open == 1) own.CloseTable();
    if (open == 0) otherCursor.CloseTable();
    EXPECT_TRUE(Insert(u"CHILD", {id++, 0, 9}));
    EXPECT_EQ(CodeOf([&] { Insert(u"CHILD", {id++, 0, 5}); }), 11420);
    // No cursor of the check's is left behind.
    EXPECT_EQ(parent.CursorList().size(), open);
    if (open == 2) {
      EXPECT_EQ(own.CurrentRecordID, ownPosition);
      EXPECT_TRUE(std::equal(ownRecord.begin(), ownRecord.end(), own.CurrentRecordBuffer()));
    }
  }
  EXPECT_EQ(Seen(u"CHILD", 2).size(), 6u);
}

// Keys that are not a whole primary key of the same plain column types go
// through a converting search; the answer is the same.
TEST_F(ForeignKeyTest, KeysOfEveryShapeAreChecked) {
  struct Case {
    const char* Name;
    TADLAdvancedFieldType ParentType, ChildType;
  };
  const Case cases[] = {{"same integers", aftInteger, aftInteger},
                        {"narrower column", aftInteger, aftSmallint},
                        {"wider column", aftSmallint, aftLargeint},
                        {"texts", aftString, aftString}};
  char16_t suffix = u'A';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::u16string parent = u"PARENT" + std::u16string(1, suffix);
    const std::u16string child = u"CHILD" + std::u16string(1, suffix++);
    Create(parent, {u"ID"}, 1, {}, -1, {c.ParentType});
    Create(child, {u"ID", u"PID"}, 1, {{u"FK_" + child, parent, {u"PID"}}}, -1, {aftInteger, c.ChildType});
    // Negative: a narrower column's bytes are not the wider key's.
    ASSERT_TRUE(Insert(parent, {-7}));
    EXPECT_TRUE(Insert(child, {1, -7}));
    EXPECT_EQ(CodeOf([&] { Insert(child, {2, -8}); }), 11420);
    EXPECT_EQ(Table(child).Records().View(1).size(), 1u);
  }
  // A key over the leading column of a two-column primary key.
  Create(u"PAIR", {u"A", u"B"}, 2);
  ASSERT_TRUE(Insert(u"PAIR", {1, 2}));
  Create(u"REF", {u"ID", u"A"}, 1);
  TADLConstraintDefs defs;
  TADLConstraintDefForeignKey& key = AddKey(defs, {u"K", u"PAIR", {u"A"}});
  key.Columns[0].ColumnObjectID = Table(u"REF").FieldManager()->FieldDefs().GetDef(1)->ObjectID();
  for (const auto& [a, failed] : {std::pair{1, false}, std::pair{2, true}}) {
    Fill(u"REF", {5, a});
    EXPECT_EQ(Table(u"REF").IsForeignKeyConstraintFailed(Cursor(u"REF"), key), failed) << a;
  }
}

TEST_F(ForeignKeyTest, MatchTypesDecideWhatANullKeyIs) {
  Create(u"PAIR", {u"A", u"B"}, 2);
  ASSERT_TRUE(Insert(u"PAIR", {1, 2}));
  Create(u"REF", {u"ID", u"A", u"B"}, 1);
  TTestStorageCursor& cursor = Cursor(u"REF");
  TTestTableData& table = Table(u"REF");
  const TADLFieldDefs& fields = table.FieldManager()->FieldDefs();
  struct Case {
    Value A, B;
    TADLConstraintForeignKeyMatchType Match;
    bool Null, FullViolated, Failed;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, cfkmtDefault, true, false, false},
      {1, std::nullopt, cfkmtDefault, true, false, false},
      {1, 2, cfkmtDefault, false, false, false},
      {3, 4, cfkmtDefault, false, false, true},
      {std::nullopt, std::nullopt, cfkmtFull, true, false, false},
      {1, std::nullopt, cfkmtFull, false, true, true},
      {1, 2, cfkmtFull, false, false, false},
      {std::nullopt, std::nullopt, cfkmtPartial, true, false, false},
      {1, std::nullopt, cfkmtPartial, false, false, false},
      {3, std::nullopt, cfkmtPartial, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "match " << int(c.Match) << " a " << c.A.value_or(-1) << " b " << c.B.value_or(-1));
    TADLConstraintDefs defs;
    TADLConstraintDefForeignKey& key = AddKey(defs, {u"K", u"PAIR", {u"A", u"B"}, cfkaDefault, cfkaDefault, c.Match});
    key.Columns[0].ColumnObjectID = fields.GetDef(1)->ObjectID();
    key.Columns[1].ColumnObjectID = fields.GetDef(2)->ObjectID();
    Fill(u"REF", {7, c.A, c.B});
    bool fullViolated = true;
    EXPECT_EQ(table.IsForeignKeyNull(cursor, key, fullViolated), c.Null);
    EXPECT_EQ(fullViolated, c.FullViolated);
    EXPECT_EQ(table.IsForeignKeyConstraintFailed(cursor, key), c.Failed);
  }
  // Without columns only the default match has a key to check.
  TADLConstraintDefs defs;
  TADLConstraintDefForeignKey& empty = AddKey(defs, {u"E", u"PAIR", {}});
  bool fullViolated = false;
  EXPECT_FALSE(table.IsForeignKeyNull(cursor, empty, fullViolated));
  empty.SetMatchType(cfkmtFull);
  EXPECT_TRUE(table.IsForeignKeyNull(cursor, empty, fullViolated));
  empty.SetMatchType(static_cast<TADLConstraintForeignKeyMatchType>(7));
  EXPECT_EQ(CodeOf([&] { table.IsForeignKeyNull(cursor, empty, fullViolated); }), 11421);
  TADLConstraintDefForeignKey& broken = AddKey(defs, {u"B", u"PAIR", {u"A"}});
  broken.Columns[0].ColumnObjectID = 999999;
  EXPECT_EQ(CodeOf([&] { table.IsForeignKeyNull(cursor, broken, fullViolated); }), 11422);
}

TEST_F(ForeignKeyTest, DeleteActions) {
  struct Case {
    TADLConstraintForeignKeyAction Action;
    int32_t Code;
    Rows Children;
  };
  const Case cases[] = {
      // No action leaves the referencing records alone, keys and all.
      {cfkaNoAction, 0, {{10, 0, 1}, {11, 0, 1}, {12, 0, 2}}},
      {cfkaDefault, 11455, {{10, 0, 1}, {11, 0, 1}, {12, 0, 2}}},
      {cfkaCascade, 0, {{12, 0, 2}}},
      {cfkaSetNull, 0, {{10, 0, std::nullopt}, {11, 0, std::nullopt}, {12, 0, 2}}},
      {cfkaSetDefault, 0, {{10, 0, 9}, {11, 0, 9}, {12, 0, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Action));
    FCursors.clear();
    FDatabase.FreeAllTableData();
    ParentAndChild(c.Action, cfkaDefault);
    if (c.Code != 0) {
      EXPECT_EQ(CodeOf([&] { Delete(u"PARENT", 1); }), c.Code);
      EXPECT_EQ(Seen(u"PARENT").size(), 3u);
    } else {
      EXPECT_TRUE(Delete(u"PARENT", 1));
      EXPECT_EQ(Seen(u"PARENT", 2).size(), 2u);
    }
    // Committed: another session sees the same.
    EXPECT_EQ(Seen(u"CHILD", 2), c.Children);
  }
}

TEST_F(ForeignKeyTest, UpdateActionsRunOnlyWhenThePrimaryKeyChanges) {
  struct Case {
    TADLConstraintForeignKeyAction Action;
    int32_t Code;
    Rows Children;
  };
  const Case cases[] = {
      {cfkaNoAction, 0, {{10, 0, 1}, {11, 0, 1}, {12, 0, 2}}},
      {cfkaDefault, 11454, {{10, 0, 1}, {11, 0, 1}, {12, 0, 2}}},
      {cfkaCascade, 0, {{10, 0, 5}, {11, 0, 5}, {12, 0, 2}}},
      {cfkaSetNull, 0, {{10, 0, std::nullopt}, {11, 0, std::nullopt}, {12, 0, 2}}},
      {cfkaSetDefault, 0, {{10, 0, 9}, {11, 0, 9}, {12, 0, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Action));
    FCursors.clear();
    FDatabase.FreeAllTableData();
    ParentAndChild(cfkaDefault, c.Action);
    const int32_t implicit = FSession.ImplicitTransactions();
    // Another column changes: no action, not even the restriction, and no
    // transaction for them.
    EXPECT_TRUE(Update(u"PARENT", 1, 1, 77));
    EXPECT_EQ(FSession.ImplicitTransactions(), implicit);
    if (c.Code != 0) {
      EXPECT_EQ(CodeOf([&] { Update(u"PARENT", 1, 0, 5); }), c.Code);
    } else {
      EXPECT_TRUE(Update(u"PARENT", 1, 0, 5));
      // Changed in one implicit transaction unless nothing reaches CHILD.
      EXPECT_EQ(FSession.ImplicitTransactions(), implicit + (c.Action == cfkaNoAction ? 0 : 1));
    }
    EXPECT_EQ(Seen(u"CHILD", 2), c.Children);
  }
}

TEST_F(ForeignKeyTest, AFailedActionLeavesEveryTableAsItWas) {
  // CHILD and CHILD2 cascade, OTHER restricts: the restriction is found
  // before any cascade runs.
  Create(u"PARENT", {u"ID"}, 1);
  Create(u"CHILD", {u"ID", u"PID"}, 1, {{u"FK_CHILD", u"PARENT", {u"PID"}, cfkaCascade}});
  Create(u"OTHER", {u"ID", u"PID"}, 1, {{u"FK_OTHER", u"PARENT", {u"PID"}}});
  Create(u"CHILD2", {u"ID", u"PID"}, 1, {{u"FK_CHILD2", u"PARENT", {u"PID"}, cfkaCascade}});
  // GRAND restricts the deletion of CHILD2 records: found only while the
  // cascade into CHILD2 runs, after the one into CHILD, so the implicit
  // transaction takes that one back.
  Create(u"GRAND", {u"ID", u"CID"}, 1, {{u"FK_GRAND", u"CHILD2", {u"CID"}}});
  for (int32_t id : {1, 2}) ASSERT_TRUE(Insert(u"PARENT", {id}));
  ASSERT_TRUE(Insert(u"CHILD", {10, 1}));
  ASSERT_TRUE(Insert(u"CHILD", {11, 2}));
  ASSERT_TRUE(Insert(u"OTHER", {20, 1}));
  ASSERT_TRUE(Insert(u"CHILD2", {40, 2}));
  ASSERT_TRUE(Insert(u"GRAND", {30, 40}));
  const Rows parents = Seen(u"PARENT"), children = Seen(u"CHILD"), children2 = Seen(u"CHILD2");

  EXPECT_EQ(CodeOf([&] { Delete(u"PARENT", 1); }), 11455);
  EXPECT_EQ(CodeOf([&] { Delete(u"PARENT", 2); }), 11455);
  for (int32_t session : {1, 2}) {
    EXPECT_EQ(Seen(u"PARENT", session), parents);
    EXPECT_EQ(Seen(u"CHILD", session), children);
    EXPECT_EQ(Seen(u"CHILD2", session), children2);
  }
  EXPECT_FALSE(FSession.InTransaction());
  // Once GRAND's record is gone both cascades go through, in one commit.
  ASSERT_TRUE(Delete(u"GRAND", 30));
  const int32_t implicit = FSession.ImplicitTransactions();
  ASSERT_TRUE(Delete(u"PARENT", 2));
  EXPECT_EQ(FSession.ImplicitTransactions(), implicit + 1);
  EXPECT_EQ(Seen(u"CHILD", 2), (Rows{{10, 1}}));
  EXPECT_EQ(Seen(u"CHILD2", 2), Rows{});
}

TEST_F(ForeignKeyTest, DeletingVisibleRecordsRunsTheCascadeForEach) {
  ParentAndChild(cfkaCascade, cfkaNoAction);
  Table(u"PARENT").DeleteVisibleRecords(Cursor(u"PARENT"));
  EXPECT_EQ(Seen(u"PARENT", 2), Rows{});
  EXPECT_EQ(Seen(u"CHILD", 2), Rows{});
}

TEST_F(ForeignKeyTest, SelfReferencingKey) {
  Create(u"NODE", {u"ID", u"UP"}, 1, {{u"FK_UP", u"NODE", {u"UP"}, cfkaCascade}});
  EXPECT_NE(Defs(u"NODE").GetDefByName(u"FK_UP_Action"), nullptr);
  ASSERT_TRUE(Insert(u"NODE", {1, std::nullopt}));
  ASSERT_TRUE(Insert(u"NODE", {2, 1}));
  ASSERT_TRUE(Insert(u"NODE", {3, 2}));
  EXPECT_EQ(CodeOf([&] { Insert(u"NODE", {4, 8}); }), 11420);
  ASSERT_TRUE(Delete(u"NODE", 1));
  EXPECT_EQ(Seen(u"NODE", 2), Rows{});
}

TEST_F(ForeignKeyTest, AddingAForeignKey) {
  Create(u"PARENT", {u"ID"}, 1);
  Create(u"CHILD", {u"ID", u"PID"}, 1);
  ASSERT_TRUE(Insert(u"PARENT", {1}));
  ASSERT_TRUE(Insert(u"CHILD", {10, 1}));
  ASSERT_TRUE(Insert(u"CHILD", {11, 2}));
  TADLConstraintDefs defs;
  TADLConstraintDefForeignKey& key = AddKey(defs, {u"FK_NEW", u"PARENT", {u"PID"}, cfkaCascade});
  // Record 11 breaks the key: nothing is added on either side.
  EXPECT_EQ(CodeOf([&] { Table(u"CHILD").AddForeignKey(Cursor(u"CHILD"), key); }), 11586);
  EXPECT_EQ(Defs(u"CHILD").GetDefByName(u"FK_NEW"), nullptr);
  EXPECT_FALSE(Defs(u"PARENT").ForeignKeysActionsExists());

  ASSERT_TRUE(Delete(u"CHILD", 11));
  Table(u"CHILD").AddForeignKey(Cursor(u"CHILD"), key);
  EXPECT_EQ(Table(u"CHILD").LastTableOperation(), ltoAddForeignKey);
  EXPECT_NE(Defs(u"PARENT").GetDefByName(u"FK_NEW_Action"), nullptr);
  EXPECT_EQ(CodeOf([&] { Insert(u"CHILD", {12, 5}); }), 11420);
  EXPECT_EQ(CodeOf([&] { Table(u"CHILD").AddForeignKey(Cursor(u"CHILD"), key); }), 11588);

  TADLConstraintForeignKeyAction none = cfkaDefault;
  struct Case {
    KeyDescription Key;
    int32_t Code;
  };
  const Case cases[] = {
      {{u"FK_COL", u"PARENT", {u"NOPE"}, none}, 11587},
      {{u"FK_TWO", u"PARENT", {u"ID", u"PID"}, none}, 11443},
      {{u"FK_OPEN", u"MISSING", {u"PID"}, none}, 12434},
  };
  for (const Case& c : cases) {
    TADLConstraintDefs more;
    EXPECT_EQ(CodeOf([&] { Table(u"CHILD").AddForeignKey(Cursor(u"CHILD"), AddKey(more, c.Key)); }), c.Code);
  }
}

TEST_F(ForeignKeyTest, AFailedCreateTableTakesItsActionsBack) {
  Create(u"PARENT", {u"ID"}, 1);
  Create(u"NOKEY", {u"ID"}, 0);
  // The second key refers to a table without primary key (11442): the
  // action the first key made in PARENT goes again.
  EXPECT_EQ(CodeOf([&] {
              Create(u"CHILD", {u"ID", u"PID"}, 1,
                     {{u"FK_A", u"PARENT", {u"PID"}}, {u"FK_B", u"NOKEY", {u"PID"}}});
            }),
            11442);
  EXPECT_EQ(Defs(u"PARENT").GetDefByName(u"FK_A_Action"), nullptr);
  EXPECT_FALSE(Defs(u"PARENT").ForeignKeysActionsExists());
}

TEST_F(ForeignKeyTest, DeletingConstraints) {
  Create(u"PARENT", {u"ID"}, 1);
  Create(u"C1", {u"ID", u"PID"}, 1, {{u"FK_C1", u"PARENT", {u"PID"}}});
  Create(u"C2", {u"ID", u"PID"}, 1, {{u"FK_C2", u"PARENT", {u"PID"}}});
  TTestTableData& parent = Table(u"PARENT");
  EXPECT_EQ(CodeOf([&] { parent.DeleteConstraint(Cursor(u"PARENT"), u"NOPE", false, false); }), 11482);
  EXPECT_EQ(CodeOf([&] { parent.DeleteConstraint(Cursor(u"PARENT"), u"PK_PARENT", false, false); }), 11483);
  // A foreign key goes with its action.
  Table(u"C2").DeleteConstraint(Cursor(u"C2"), u"FK_C2", false, false);
  EXPECT_EQ(Table(u"C2").LastTableOperation(), ltoDeleteConstraint);
  EXPECT_EQ(Defs(u"PARENT").GetDefByName(u"FK_C2_Action"), nullptr);
  EXPECT_FALSE(Defs(u"C2").ForeignKeysExists());
  // The primary key with cascade takes every action, the referencing keys
  // and the primary index.
  Create(u"C3", {u"ID", u"PID"}, 1, {{u"FK_C3", u"PARENT", {u"PID"}}});
  parent.DeleteConstraint(Cursor(u"PARENT"), u"PK_PARENT", true, false);
  EXPECT_EQ(Defs(u"PARENT").Count(), 0);
  EXPECT_EQ(parent.IndexManager()->IndexDefs().Count(), 0);
  EXPECT_EQ(Defs(u"C1").GetDefByName(u"FK_C1"), nullptr);
  EXPECT_EQ(Defs(u"C3").GetDefByName(u"FK_C3"), nullptr);
  EXPECT_EQ(parent.LastTableOperation(), ltoDeleteIndex);
}

TEST_F(ForeignKeyTest, DroppingATable) {
  Create(u"PARENT", {u"ID"}, 1);
  Create(u"CHILD", {u"ID", u"PID", u"UP"}, 1,
         {{u"FK_CHILD", u"PARENT", {u"PID"}}, {u"FK_UP", u"CHILD", {u"UP"}}});
  Create(u"GRAND", {u"ID", u"CID"}, 1, {{u"FK_GRAND", u"CHILD", {u"CID"}}});
  TTestTableData& child = Table(u"CHILD");
  FCursors.erase(u"CHILD");
  EXPECT_EQ(CodeOf([&] { child.DeleteTable(FSession, false, false); }), 11481);
  child.DeleteTable(FSession, true, false);
  EXPECT_FALSE(Defs(u"PARENT").ForeignKeysActionsExists());
  EXPECT_FALSE(Defs(u"GRAND").ForeignKeysExists());
  // The self-reference goes with the table itself.
  EXPECT_NE(child.ConstraintManager()->ConstraintDefs().GetDefByName(u"FK_UP_Action"), nullptr);
  // An open table is not dropped.
  EXPECT_EQ(CodeOf([&] { Table(u"PARENT").DeleteTable(FSession, true, false); }), 20017);
}

TEST_F(ForeignKeyTest, RenamingKeepsBothSidesInStep) {
  Create(u"PARENT", {u"ID", u"V"}, 1);
  Create(u"CHILD", {u"ID", u"PID"}, 1, {{u"ADLFKTNP_FK_CHILD", u"PARENT", {u"PID"}}});
  // Renaming a field in a key or an index is refused; another one is not.
  EXPECT_EQ(CodeOf([&] { Table(u"CHILD").RenameField(Cursor(u"CHILD"), u"PID", u"P"); }), 11488);
  EXPECT_EQ(CodeOf([&] { Table(u"PARENT").RenameField(Cursor(u"PARENT"), u"ID", u"K"); }), 11489);
  EXPECT_EQ(CodeOf([&] { Table(u"PARENT").RenameField(Cursor(u"PARENT"), u"NOPE", u"K"); }), 30343);
  EXPECT_EQ(CodeOf([&] { Table(u"PARENT").RenameField(Cursor(u"PARENT"), u"V", u"ID"); }), 30344);
  Table(u"PARENT").RenameField(Cursor(u"PARENT"), u"V", u"W");
  EXPECT_EQ(Table(u"PARENT").LastTableOperation(), ltoRenameField);

  TTestTableData& parent = Table(u"PARENT");
  EXPECT_EQ(CodeOf([&] { parent.RenameTable(Cursor(u"PARENT"), u"MOTHER"); }), 10150);
  auto cursor = std::move(FCursors.at(u"PARENT"));
  cursor->CloseTable();
  parent.RenameTable(*cursor, u"MOTHER");
  EXPECT_EQ(parent.TableName(), u"MOTHER");
  EXPECT_EQ(parent.LastTableOperation(), ltoRename);
  // The referencing key names the new table; the temporary prefix is gone
  // on both sides.
  const auto* key = static_cast<const TADLConstraintDefForeignKey*>(Defs(u"CHILD").GetDefByName(u"FK_CHILD"));
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->ReferencedTableName(), u"MOTHER");
  EXPECT_EQ(key->ReferencedFKName(), u"FK_CHILD_Action");
  EXPECT_EQ(Table(u"CHILD").LastTableOperation(), ltoRenameReferencedTableName);
  const auto* action =
      static_cast<const TADLConstraintDefForeignKeyAction*>(parent.ConstraintManager()->ConstraintDefs().GetDefByName(
          u"FK_CHILD_Action"));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->ReferencedFKName(), u"FK_CHILD");
}

}  // namespace
}  // namespace adl
