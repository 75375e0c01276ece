// The holding part of the constraint manager (linking, automatic names,
// stream form) and the index manager over fake indexes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/stream/memory_stream.h"
#include "engine/table/manager/constraint_manager.h"
#include "engine/table/manager/field_manager.h"
#include "engine/table/manager/index_manager.h"
#include "rtl/base/system.h"
#include "support/fake_index.h"
#include "support/raised_error.h"
#include "support/test_storage.h"

namespace adl {
namespace {

using test::AddField;
using test::AddIndex;
using test::CodeOf;
using test::TFakeIndexLog;
using test::TFakeIndexManager;
using test::TTestCursor;
using test::TTestDatabaseData;
using test::TTestSession;
using test::TTestTableData;

// Table T (A integer, B string) with a primary index PK on A and a unique
// index UB on B; the indexes are fake ones writing into FIndexes.
class ManagerTest : public ::testing::Test {
protected:
  // The factory is set before CreateTable so that the table gets the fake index manager. The
  // constraint list is passed empty; each test adds the constraints it needs.
  ManagerTest() : FCursor(&FSession, u"T") {
    FTable = static_cast<TTestTableData*>(FDatabase.FindOrCreateTableData(FCursor));
    FTable->IndexManagerFactory = [this](TADLTableData* table) {
      return std::make_unique<TFakeIndexManager>(table, FIndexes);
    };
    TADLFieldDefs fields;
    AddField(fields, u"A", aftInteger);
    AddField(fields, u"B", aftString, 10);
    TADLIndexDefs indexes;
    AddIndex(indexes, u"PK", {u"A"}, true);
    AddIndex(indexes, u"UB", {u"B"});
    TADLConstraintDefs constraints;
    FTable->CreateTable(FCursor, fields, indexes, constraints);
    FCursor.OpenOn(*FTable);
  }

  TADLBaseConstraintManager& Constraints() { return *FTable->ConstraintManager(); }
  TADLBaseIndexManager& Indexes() { return *FTable->IndexManager(); }
  // Ids are looked up by position, as the table assigns them: 0 is PK and 1 is UB.
  int32_t IndexID(int32_t i) { return Indexes().IndexDefs().GetDef(i)->ObjectID(); }
  // Position 0 is field A and 1 is field B.
  int32_t FieldID(int32_t i) { return FTable->FieldManager()->FieldDefs().GetDef(i)->ObjectID(); }
  // Sets A alone and leaves B NULL. A failed ASSERT here ends only this helper; the calling test
  // carries on.
  void Insert(int32_t a) {
    FCursor.Record().SetAllFieldsNull();
    FCursor.Record().SetFieldData(0, &a);
    ASSERT_TRUE(FTable->InsertRecord(FCursor));
  }

  // Declared before the database so that it is destroyed after it: the fake indexes of the
  // database's table write into this log through a reference.
  TFakeIndexLog FIndexes;
  TTestDatabaseData FDatabase;
  TTestSession FSession{1};
  TTestCursor FCursor;
  TTestTableData* FTable;
};

// Definitions start with names and an id of -1, and linking fills in the ids of the table's own
// indexes and fields. The lower-case "pk" and "b" show that names match without regard to case.
TEST_F(ManagerTest, LinkingResolvesNamesIntoObjectIds) {
  TADLConstraintDefs& defs = Constraints().EditConstraintDefs();
  TADLConstraintDefPrimary& pk = *defs.AddPK();
  pk.SetIndexName(u"pk");
  pk.Columns = {{u"A", -1}};
  TADLConstraintDefForeignKey& fk = *defs.AddFK();
  fk.Columns = {{u"B", -1}};
  TADLConstraintDefCheck& check = *defs.AddCheck();
  check.SetNames(u"b");
  defs.AddFKAction()->Columns = {{u"NotHere", -1}};  // names the other table's fields
  // Must not raise although T has no field "NotHere": the columns of a foreign-key action are left
  // unresolved.
  Constraints().LinkObjectIds();
  EXPECT_EQ(pk.IndexObjectID(), IndexID(0));
  EXPECT_EQ(pk.Columns[0].ColumnObjectID, FieldID(0));
  EXPECT_EQ(fk.Columns[0].ColumnObjectID, FieldID(1));
  EXPECT_EQ(check.ColumnObjectID(), FieldID(1));
  EXPECT_FALSE(Constraints().Empty());
  // Destroys the definitions that pk, fk and check refer to. Linking the empty list afterwards is
  // what sets Empty back to true.
  defs.Clear();
  Constraints().LinkObjectIds();
  EXPECT_TRUE(Constraints().Empty());
}

// Each case makes one definition with one unknown name and links it alone. The list is a local
// one, so a failed link leaves nothing in the table's manager for the next case.
TEST_F(ManagerTest, LinkingErrors) {
  struct Case {
    const char* What;
    // Adds the definition to the list it is given and returns a reference into that list, which
    // therefore has to outlive the link call.
    std::function<TADLConstraintDef&(TADLConstraintDefs&)> Make;
    int32_t Code;
  };
  const Case cases[] = {
      {"pk index", [](auto& d) -> TADLConstraintDef& { auto& c = *d.AddPK(); c.SetIndexName(u"X"); return c; }, 30325},
      {"unique index", [](auto& d) -> TADLConstraintDef& { auto& c = *d.AddUnique(); c.SetIndexName(u"X"); return c; },
       30326},
      {"pk field",
       [](auto& d) -> TADLConstraintDef& {
         auto& c = *d.AddPK();
         // The index name is a real one, so the index lookup succeeds and the unknown field is
         // what raises, giving 30331 and not 30325.
         c.SetIndexName(u"PK");
         c.Columns = {{u"X", -1}};
         return c;
       },
       30331},
      {"unique field",
       [](auto& d) -> TADLConstraintDef& {
         auto& c = *d.AddUnique();
         // As with the primary key, a valid index name lets linking get as far as the field.
         c.SetIndexName(u"UB");
         c.Columns = {{u"X", -1}};
         return c;
       },
       30332},
      {"fk field", [](auto& d) -> TADLConstraintDef& { auto& c = *d.AddFK(); c.Columns = {{u"X", -1}}; return c; },
       11419},
      {"not null field", [](auto& d) -> TADLConstraintDef& { auto& c = *d.AddNotNull(); c.SetNames(u"X"); return c; },
       30027},
      {"check field", [](auto& d) -> TADLConstraintDef& { auto& c = *d.AddCheck(); c.SetNames(u"X"); return c; }, 30027},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TADLConstraintDefs defs;
    TADLConstraintDef& def = c.Make(defs);
    EXPECT_EQ(CodeOf([&] { Constraints().LinkObjectId(def); }), c.Code);
  }
}

// An automatic name is built from the kind and the column, with a number added when that name is
// taken. A foreign key gets a fixed prefix and a suffix, and a name already given is kept.
TEST_F(ManagerTest, AutomaticNames) {
  // A fixed seed makes the random parts of the names the same on every run.
  rtl::RandSeed(3);
  TADLConstraintDefs& defs = Constraints().EditConstraintDefs();
  defs.AddNotNull()->SetNames(u"C");
  // The same kind on the same column as the definition before it, which forces a name collision.
  // Naming does not look the column up, so C need not be a field of T.
  defs.AddNotNull()->SetNames(u"C");
  defs.AddCheck()->SetNames(u"C");
  defs.AddFK();
  TADLConstraintDefNotNull& named = *defs.AddNotNull();
  named.SetName(u"Mine");
  Constraints().FillConstraintAutoNames();
  EXPECT_EQ(defs.GetDef(0)->Name(), u"$C_NotNull$C");
  const std::u16string& second = defs.GetDef(1)->Name();
  // Must stop the test when it fails, because the code below reads from the 13th character on;
  // "$C_NotNull$C" is 12 characters long.
  ASSERT_GT(second.size(), 12u);
  EXPECT_EQ(second.substr(0, 12), u"$C_NotNull$C");
  // std::stoi throws if no number follows the base name, so this checks the form of the suffix as
  // well as its range.
  EXPECT_LT(std::stoi(std::string(second.begin() + 12, second.end())), 65535);
  EXPECT_EQ(defs.GetDef(2)->Name(), u"$C_Check$C");
  EXPECT_EQ(defs.GetDef(3)->Name().substr(0, 12), u"FOREIGN_KEY_");
  EXPECT_EQ(named.Name(), u"Mine");
  // Automatic naming has no rule for a unique constraint; one without a name raises.
  defs.AddUnique();
  EXPECT_EQ(CodeOf([&] { Constraints().FillConstraintAutoNames(); }), 30038);
}

TEST_F(ManagerTest, ConstraintStreamFormClearsEmptyWhenSomethingIsLoaded) {
  TADLConstraintDefs& defs = Constraints().EditConstraintDefs();
  defs.AddNotNull()->SetNames(u"A");
  TADLMemoryStream stream;
  Constraints().SaveToStream(stream);
  TADLBaseConstraintManager loaded(FTable);
  EXPECT_TRUE(loaded.Empty());
  // Saving leaves the position at the end of the stream, so it has to go back before loading.
  stream.SetPosition(0);
  loaded.LoadFromStream(stream);
  EXPECT_FALSE(loaded.Empty());
  EXPECT_EQ(loaded.ConstraintDefs().Count(), 1);
}

// Both managers write into one stream with nothing between them. They have to be read back in the
// same order, and each load must stop exactly where the next one begins.
TEST_F(ManagerTest, IndexAndFieldDefinitionsRoundTripThroughStreams) {
  TADLMemoryStream stream;
  Indexes().SaveToStream(stream);
  FTable->FieldManager()->SaveToStream(stream);
  stream.SetPosition(0);
  TFakeIndexManager indexes(FTable, FIndexes);
  indexes.LoadFromStream(stream);
  TADLBaseFieldManager fields(FTable, FTable->SequenceManager());
  fields.LoadFromStream(stream);
  // Equal only if the two loads together consumed every byte that was saved.
  EXPECT_EQ(stream.Position(), stream.Size());
  ASSERT_EQ(indexes.IndexDefs().Count(), 2);
  EXPECT_EQ(indexes.IndexDefs().GetDef(1)->Name(), u"UB");
  // The object id comes from the stream; loading does not give out a new one.
  EXPECT_EQ(indexes.IndexDefs().GetDef(1)->ObjectID(), IndexID(1));
  ASSERT_EQ(fields.FieldDefs().Count(), 2);
  EXPECT_EQ(fields.FieldDefs().GetDef(1)->FieldSize(), 10);
  EXPECT_EQ(fields.FieldDefs().EngineVersion(), 16.0);
}

// CreateIndex must undo its own work when the build raises: the count stays at the two indexes of
// the fixture and no index object survives. The same def can then be used for a second attempt.
TEST_F(ManagerTest, AFailedBuildLeavesNoDefinition) {
  TADLIndexDef def;
  def.SetName(u"ByB");
  def.SetColumnCount(1);
  def.GetIndexColumn(0).SetFieldName(u"B");
  FIndexes.FailBuild = true;
  EXPECT_EQ(CodeOf([&] { Indexes().CreateIndex(FCursor, def); }), 10001);
  EXPECT_EQ(Indexes().IndexDefs().Count(), 2);
  EXPECT_EQ(FIndexes.Alive, 0);
  FIndexes.FailBuild = false;
  int32_t id = Indexes().CreateIndex(FCursor, def);
  // The new id is also written into the caller's definition, not just into the manager's copy.
  EXPECT_EQ(id, def.ObjectID());
  ASSERT_EQ(Indexes().IndexDefs().Count(), 3);
  EXPECT_EQ(Indexes().IndexDefs().GetDefByObjectId(id)->RootPageNo(), 77);  // taken back from the build
  EXPECT_EQ(Indexes().FindOpenIndex(id), nullptr);                           // built outside the open list
}

TEST_F(ManagerTest, DeleteRecordShowsTheIndexesTheStoredKeys) {
  Insert(7);
  const int32_t changed = 9;
  // The record in the cursor now says 9 while the stored one still says 7. Removing key 9 would
  // leave the entry for 7 behind in the index.
  FCursor.Record().SetFieldData(0, &changed);  // an unsaved change of the key
  FTable->DeleteRecord(FCursor);
  // One entry for each of the two indexes, both with the stored 7.
  EXPECT_EQ(FIndexes.DeletedKeys, (std::vector<uint8_t>{7, 7}));
  // A record no longer stored leaves every index alone.
  FIndexes.Calls.clear();
  // Called on the index manager directly, since the table has already deleted the record.
  Indexes().DeleteRecord(FCursor);
  EXPECT_TRUE(FIndexes.Calls.empty());
}

TEST_F(ManagerTest, InsertionGivesAnEmptyIndexItsRootPage) {
  Insert(1);
  // The root page an index takes on its first insert has to reach the definition, or the next
  // opening would not find the tree.
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(Indexes().IndexDefs().GetDef(i)->RootPageNo(), 55);
  // The indexes are called in the order of their definitions.
  EXPECT_EQ(FIndexes.Calls, (std::vector<std::string>{"insert " + std::to_string(IndexID(0)),
                                                      "insert " + std::to_string(IndexID(1))}));
  EXPECT_EQ(FIndexes.ClearedSessions, (std::vector<int32_t>{-1, -1}));
  EXPECT_NE(Indexes().FindOpenIndex(IndexID(0)), nullptr);  // left open
}

// An index opened just for one operation is destroyed at its end, which Alive counts. The two
// lookups of the unknown id 999 raise different codes, depending on the method asked.
TEST_F(ManagerTest, OperationsThatOpenAnIndexForThemselvesCloseIt) {
  EXPECT_EQ(Indexes().CompareRecordBuffersByIndex(IndexID(1), nullptr, nullptr, 0), 1);  // all columns
  EXPECT_EQ(CodeOf([&] { Indexes().CompareRecordBuffersByIndex(999, nullptr, nullptr, 0); }), 11497);
  EXPECT_EQ(CodeOf([&] { Indexes().OpenIndex(999); }), 20018);
  Indexes().EmptyAllIndexes(1);
  EXPECT_EQ(FIndexes.Alive, 0);
  // Emptying keeps the definitions, unlike DropAllIndexes at the end of this test.
  EXPECT_EQ(Indexes().IndexDefs().Count(), 2);

  Indexes().OpenIndex(IndexID(0));  // closed by the drop all the same
  FIndexes.FailDrop = true;
  // The open index object is gone even though the drop raised, but its definition stays, so the
  // drop can be tried again.
  EXPECT_EQ(CodeOf([&] { Indexes().DropIndex(1, IndexID(0)); }), 10002);
  EXPECT_EQ(FIndexes.Alive, 0);
  EXPECT_EQ(Indexes().IndexDefs().Count(), 2);  // kept when the drop fails
  FIndexes.FailDrop = false;
  Indexes().DropAllIndexes(1);
  EXPECT_EQ(Indexes().IndexDefs().Count(), 0);
}

TEST_F(ManagerTest, CreateAllIndexesAllocatesOnePagePerDefinitionInOneCall) {
  // The fixture may have allocated pages already, so only the difference counts.
  int32_t before = FDatabase.Pages().Allocations;
  Indexes().CreateAllIndexes(1);
  EXPECT_EQ(FDatabase.Pages().Allocations - before, 2);
  // Two definitions sharing a root page would write into each other's tree.
  EXPECT_NE(Indexes().IndexDefs().GetDef(0)->RootPageNo(), Indexes().IndexDefs().GetDef(1)->RootPageNo());
  EXPECT_EQ(FIndexes.Alive, 0);
  FTable->CancelChanges();

  // A manager without definitions must not ask for pages at all.
  TADLBaseIndexManager empty(FTable);
  before = FDatabase.Pages().Allocations;
  empty.CreateAllIndexes(1);
  EXPECT_EQ(FDatabase.Pages().Allocations, before);
}

TEST_F(ManagerTest, NavigationReadsTheCurrentRecordFirst) {
  Insert(3);
  TADLNavigationInfo info;
  info.IndexID = IndexID(0);
  info.GetRecordMode = grmNext;
  info.RecordID = FCursor.CurrentRecordID;
  // Points into the cursor's own record, so the navigation works on that buffer and not on a copy.
  info.RecordBuffer = FCursor.CurrentRecordBuffer();
  int32_t reads = FTable->Records().GetRecordBufferCalls;
  Indexes().GetRecordBuffer(1, info);
  // Exactly one record read is added, the one that fetches the current record before the index
  // moves on from it.
  EXPECT_EQ(FTable->Records().GetRecordBufferCalls, reads + 1);
  EXPECT_EQ(FIndexes.Calls.back(), "navigate " + std::to_string(IndexID(0)));
  // A current record that is gone: the index steps on from what it
  // remembers of it.
  FIndexes.Calls.clear();
  // No record was stored under this id, so the read finds nothing; the call must still reach the
  // index and not raise.
  info.RecordID = {42, 0};
  Indexes().GetRecordBuffer(1, info);
  EXPECT_EQ(FIndexes.Calls, std::vector<std::string>{"navigate " + std::to_string(IndexID(0))});
}

}  // namespace
}  // namespace adl
