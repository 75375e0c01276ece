// Temporary tables number their definitions' object ids themselves, and
// tables of one shape share one set of definitions (and what the dataset
// derives from it): the set is found by comparing the lists exactly, a
// table altered afterwards gets its own, and tables with equal ids work
// apart.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/cursor/shared_definitions.h"
#include "engine/core/stream/memory_stream.h"
#include "local_cursor_fixture.h"

namespace adl {
namespace {

class TemporaryDefinitionsTest : public test::LocalCursorFixture {
protected:
  void SetUp() override {
    Session.SetTemporary(true);
    Session.SetConnected(true);
  }
  // A table of the fixture's shape, changed by change before it is made.
  TADLLocalCursor& TableOf(const std::function<void(TADLFieldDefs&, TADLIndexDefs&)>& change = {}) {
    TADLFieldDefs fields;
    TADLIndexDefs indexes;
    TADLConstraintDefs constraints;
    TableDefinitions(fields, indexes, false);
    if (change) change(fields, indexes);
    TADLLocalCursor& cursor = NewCursor();
    cursor.CreateTable(&fields, &indexes, &constraints);
    Open(cursor);
    return cursor;
  }
  static const TADLSharedTableDefinitions& SetOf(TADLLocalCursor& cursor) {
    const TADLSharedTableDefinitions* set = cursor.SharedDefinitionsInUse();
    EXPECT_NE(set, nullptr);
    return *set;
  }
  static std::vector<int32_t> Ids(TADLLocalCursor& cursor) {
    std::vector<int32_t> ids;
    for (const TADLFieldDef* def : *cursor.FieldDefs()) ids.push_back(def->ObjectID());
    for (const TADLIndexDef* def : *cursor.GetIndexDefs()) ids.push_back(def->ObjectID());
    return ids;
  }
};

TEST_F(TemporaryDefinitionsTest, ResultsOfOneShapeShareTheirListsAndDerivedForm) {
  TADLLocalCursor& first = TableOf();
  TADLLocalCursor& second = TableOf();
  // Ids numbered within each table, fields first.
  EXPECT_EQ(Ids(first), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(Ids(second), Ids(first));
  const TADLSharedTableDefinitions& a = SetOf(first);
  const TADLSharedTableDefinitions& b = SetOf(second);
  // Each table stamps a set of its own over the same lists.
  EXPECT_NE(&a, &b);
  EXPECT_EQ(a.FieldDefs, b.FieldDefs);
  EXPECT_EQ(a.VisibleFieldDefs, b.VisibleFieldDefs);
  EXPECT_EQ(a.IndexDefs, b.IndexDefs);
  int builds = 0;
  const auto build = [&] {
    ++builds;
    return std::make_shared<const TADLDerivedDefinitions>();
  };
  const auto derived = a.Derived(build);
  EXPECT_EQ(b.Derived(build), derived);
  EXPECT_EQ(builds, 1);
}

TEST_F(TemporaryDefinitionsTest, ResultsThatDifferInAnyColumnOrIndexPropertyDoNotShare) {
  const auto base = SetOf(TableOf()).FieldDefs;
  const auto baseIndexes = SetOf(TableOf()).IndexDefs;
  struct TCase {
    const char* Difference;
    std::function<void(TADLFieldDefs&, TADLIndexDefs&)> Change;
  };
  const std::vector<TCase> cases = {
      {"a column's type", [](TADLFieldDefs& f, TADLIndexDefs&) { f.GetDef(0)->SetFieldDefDataType(aftLargeint, 0); }},
      {"a column's size", [](TADLFieldDefs& f, TADLIndexDefs&) { f.GetDef(1)->SetFieldDefDataType(aftString, 21); }},
      {"a column's name", [](TADLFieldDefs& f, TADLIndexDefs&) { f.GetDef(1)->SetName(u"Title"); }},
      {"a column's default", [](TADLFieldDefs& f, TADLIndexDefs&) { f.GetDef(0)->DefaultValue().SetAsInteger(7); }},
      {"an index's direction",
       [](TADLFieldDefs&, TADLIndexDefs& i) { i.GetDef(0)->GetIndexColumn(0).SetDescending(true); }},
      {"an index's case option",
       [](TADLFieldDefs&, TADLIndexDefs& i) { i.GetDef(0)->GetIndexColumn(0).SetCaseInsensitive(true); }},
      {"an index's name", [](TADLFieldDefs&, TADLIndexDefs& i) { i.GetDef(0)->SetName(u"ByKey"); }},
      {"one index more", [](TADLFieldDefs&, TADLIndexDefs& i) { test::AddIndex(i, u"ByName", {u"Name"}); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Difference);
    const TADLSharedTableDefinitions& set = SetOf(TableOf(c.Change));
    EXPECT_NE(set.FieldDefs, base);
    EXPECT_NE(set.IndexDefs, baseIndexes);
    // The base shape still finds its own lists.
    EXPECT_EQ(SetOf(TableOf()).FieldDefs, base);
  }
}

TEST_F(TemporaryDefinitionsTest, AnAlteredResultGetsItsOwnSetAndLeavesTheOthersAlone) {
  TADLLocalCursor& altered = TableOf();
  TADLLocalCursor& other = TableOf();
  const std::shared_ptr<const TADLIndexDefs> shared = SetOf(other).IndexDefs;
  ASSERT_EQ(SetOf(altered).IndexDefs, shared);
  TADLIndexDefs more;
  altered.AddIndex(test::AddIndex(more, u"ByName", {u"Name"}));
  EXPECT_EQ(altered.GetIndexDefs()->Count(), 2);
  EXPECT_EQ(altered.TableData()->SharedDefinitions()->IndexDefs->Count(), 2);
  // The added index's id follows the table's own.
  EXPECT_EQ(Ids(altered), (std::vector<int32_t>{1, 2, 3, 4}));
  // The other table, its set and the next table of the shape still see one
  // index.
  EXPECT_EQ(shared->Count(), 1);
  EXPECT_EQ(SetOf(other).IndexDefs, shared);
  EXPECT_EQ(other.GetIndexDefs()->Count(), 1);
  EXPECT_EQ(SetOf(TableOf()).IndexDefs, shared);
}

TEST_F(TemporaryDefinitionsTest, AResultOfAKnownShapeHoldsTheKeptFieldListAndAlteringItLeavesTheListAlone) {
  TADLLocalCursor& first = TableOf();
  TADLLocalCursor& sharing = TableOf();
  const std::shared_ptr<const TADLFieldDefs> kept = SetOf(first).FieldDefs;
  // The table's own field list is the kept one, not a copy of it.
  ASSERT_EQ(&sharing.TableData()->FieldManager()->FieldDefs(), kept.get());
  std::vector<double> versions{kept->EngineVersion()};
  for (const TADLFieldDef* def : *kept) versions.push_back(def->EngineVersion());
  for (int32_t key : {3, 1}) Insert(sharing, key);
  for (int32_t key : {20, 10}) Insert(first, key);
  // An index built over the shared fields.
  TADLIndexDefs more;
  sharing.AddIndex(test::AddIndex(more, u"ByName", {u"Name"}));
  Insert(sharing, 2);
  // Saving stamps a version into what it saves: never into the kept list.
  TADLMemoryStream stream;
  sharing.SaveTableToStream(stream, acaNone, 0, 102400, true, true);
  std::vector<double> versionsAfter{kept->EngineVersion()};
  for (const TADLFieldDef* def : *kept) versionsAfter.push_back(def->EngineVersion());
  EXPECT_EQ(versionsAfter, versions);
  EXPECT_EQ(&sharing.TableData()->FieldManager()->FieldDefs(), kept.get());
  TADLLocalCursor& loaded = NewCursor();
  stream.SetPosition(0);
  loaded.LoadTableFromStream(stream);
  Open(loaded);
  for (TADLLocalCursor* cursor : {&sharing, &loaded}) {
    cursor->SetIndexName(u"ByName");
    EXPECT_EQ(Keys(*cursor), (std::vector<int32_t>{1, 2, 3}));
  }
  // The other table of the shape: its definitions and rows as they were.
  EXPECT_EQ(SetOf(first).FieldDefs, kept);
  EXPECT_EQ(first.GetIndexDefs()->Count(), 1);
  first.SetIndexName(u"ById");
  EXPECT_EQ(Keys(first), (std::vector<int32_t>{10, 20}));
  EXPECT_EQ(SetOf(TableOf()).FieldDefs, kept);
  for (TADLLocalCursor* cursor : {&first, &sharing, &loaded}) cursor->CheckInvariants();
}

TEST_F(TemporaryDefinitionsTest, TablesWithEqualIdsWorkApart) {
  TADLLocalCursor& first = TableOf();
  TADLLocalCursor& second = TableOf();
  ASSERT_EQ(Ids(first), Ids(second));
  for (int32_t key : {3, 1, 2}) Insert(first, key);
  for (int32_t key : {20, 10}) Insert(second, key);
  first.SetIndexName(u"ById");
  second.SetIndexName(u"ById");
  EXPECT_EQ(Keys(first), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(Keys(second), (std::vector<int32_t>{10, 20}));
  EXPECT_EQ(first.GetRecordCount(), 3);
  EXPECT_EQ(second.GetRecordCount(), 2);

  // One table's index dropped leaves the other's in use.
  first.SetIndexName(u"");
  first.DeleteIndex(u"ById");
  EXPECT_EQ(first.GetIndexDefs()->Count(), 0);
  EXPECT_EQ(Keys(second), (std::vector<int32_t>{10, 20}));
  EXPECT_EQ(Keys(first), (std::vector<int32_t>{3, 1, 2}));

  // One table dropped leaves the other whole.
  const std::u16string firstName = first.TableName();
  first.CloseTable();
  EXPECT_FALSE(Session.TableExists(firstName));
  Insert(second, 15);
  EXPECT_EQ(Keys(second), (std::vector<int32_t>{10, 15, 20}));
  second.CheckInvariants();
}

TEST_F(TemporaryDefinitionsTest, ALoadedTableNumbersNewDefinitionsPastItsLoadedOnes) {
  TADLLocalCursor& source = TableOf();
  Insert(source, 2);
  Insert(source, 1);
  TADLMemoryStream stream;
  source.SaveTableToStream(stream, acaNone, 0, 102400, true, true);
  TADLLocalCursor& target = NewCursor();
  stream.SetPosition(0);
  target.LoadTableFromStream(stream);
  Open(target);
  EXPECT_EQ(Ids(target), (std::vector<int32_t>{1, 2, 3}));
  TADLIndexDefs more;
  target.AddIndex(test::AddIndex(more, u"ByName", {u"Name"}));
  EXPECT_EQ(Ids(target), (std::vector<int32_t>{1, 2, 3, 4}));
  target.SetIndexName(u"ById");
  EXPECT_EQ(Keys(target), (std::vector<int32_t>{1, 2}));
}

}  // namespace
}  // namespace adl
