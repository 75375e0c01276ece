// The table component's keys, ranges and master link: key search on an
// index, nearest search, key field counts and exclusive keys, ranges and
// their current bounds, and a detail following its master.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/text/code_page.h"
#include "support/raised_error.h"
#include "table_fixture.h"

namespace adl {
namespace {

using test::CodeOf;
using test::Column;
using test::DatabaseErrorOf;
using test::NewMemoryTable;
using test::TChangeCounter;

using TableKeysTest = test::TableTest;

// Rows (Id, A, B, C) ordered by the index ABC over A;B;C:
// (1,1,1,1) (2,1,2,1) (3,1,2,2) (4,2,1,1) (5,3,3,3).
std::unique_ptr<TADLTable> ThreeFieldTable() {
  auto table = NewMemoryTable(
      {{u"Id", rtl::ftInteger}, {u"A", rtl::ftInteger}, {u"B", rtl::ftInteger}, {u"C", rtl::ftInteger}},
      {{u"ById", u"Id", {rtl::ixPrimary, rtl::ixUnique}}, {u"ABC", u"A;B;C", {}}});
  table->Open();
  for (const std::vector<rtl::Variant>& row :
       std::vector<std::vector<rtl::Variant>>{{5, 3, 3, 3}, {3, 1, 2, 2}, {1, 1, 1, 1}, {4, 2, 1, 1}, {2, 1, 2, 1}})
    table->AppendRecord(row);
  table->SetIndexName(u"ABC");
  table->First();
  return table;
}

int CurrentId(TADLTable& table) { return table.FieldByName(u"Id")->AsInteger(); }

TEST_F(TableKeysTest, FindKeySearchesOnAsManyFieldsAsValuesAreGiven) {
  auto table = ThreeFieldTable();
  EXPECT_TRUE(table->FindKey({1, 2}));
  EXPECT_EQ(CurrentId(*table), 2);
  EXPECT_TRUE(table->FindKey({1, 2, 2}));
  EXPECT_EQ(CurrentId(*table), 3);
  EXPECT_TRUE(table->FindKey({2}));
  EXPECT_EQ(CurrentId(*table), 4);
  // Not found: false, and the dataset stays where it was.
  EXPECT_FALSE(table->FindKey({1, 3}));
  EXPECT_EQ(CurrentId(*table), 4);
  table->Next();
  EXPECT_EQ(CurrentId(*table), 5);
}

// A key search on the whole key of an index takes one descent of it; the
// answer and the position it leaves are those of the general search (the
// nearest search on the same key, which scans), and a Next goes on in index
// order. Rows (Id, Code, Grp, N):
// (1,'Kb',2,5) (2,'ka2',1,7) (3,'KA',1,3) (4,'kc',2,5) (5,NULL,3,NULL) (6,'x',NULL,9).
TEST_F(TableKeysTest, WholeKeyLookupsAnswerAsTheGeneralSearch) {
  auto table = NewMemoryTable({{u"Id", rtl::ftInteger},
                               {u"Code", rtl::ftWideString, 10},
                               {u"Grp", rtl::ftInteger},
                               {u"N", rtl::ftInteger}},
                              {{u"ById", u"Id", {rtl::ixPrimary, rtl::ixUnique}},
                               {u"ByCode", u"Code", {rtl::ixUnique, rtl::ixCaseInsensitive}},
                               {u"ByGrp", u"Grp", {}},
                               {u"ByGrpN", u"Grp;N", {}},
                               {u"ByNDesc", u"N", {rtl::ixDescending}}});
  table->Open();
  const rtl::Variant null = rtl::Variant::Null();
  for (const std::vector<rtl::Variant>& row : std::vector<std::vector<rtl::Variant>>{{1, u"Kb", 2, 5},
                                                                                    {2, u"ka2", 1, 7},
                                                                                    {3, u"KA", 1, 3},
                                                                                    {4, u"kc", 2, 5},
                                                                                    {5, null, 3, null},
                                                                                    {6, u"x", null, 9}})
    table->AppendRecord(row);
  struct TCase {
    const char16_t* Index;
    std::vector<rtl::Variant> Key;
    const char16_t* Filter;  // nullptr: none
    std::vector<rtl::Variant> RangeStart, RangeEnd;  // empty: no range
    int Id;    // 0: not found
    int Next;  // 0: the end
  };
  const std::vector<TCase> cases = {
      {u"ById", {4}, nullptr, {}, {}, 4, 5},
      {u"ById", {9}, nullptr, {}, {}, 0, 0},
      // Case-blind: 'ka' finds 'KA'; NULL sorts first.
      {u"ByCode", {u"ka"}, nullptr, {}, {}, 3, 2},
      {u"ByCode", {null}, nullptr, {}, {}, 5, 3},
      {u"ByCode", {u"kd"}, nullptr, {}, {}, 0, 0},
      // The first of equal keys.
      {u"ByGrp", {1}, nullptr, {}, {}, 2, 3},
      {u"ByGrp", {null}, nullptr, {}, {}, 6, 2},
      {u"ByGrpN", {2, 5}, nullptr, {}, {}, 1, 4},
      {u"ByGrpN", {1}, nullptr, {}, {}, 3, 2},  // a partial key
      {u"ByGrpN", {1, 5}, nullptr, {}, {}, 0, 0},
      {u"ByNDesc", {5}, nullptr, {}, {}, 1, 4},
      {u"ByNDesc", {3}, nullptr, {}, {}, 3, 5},
      {u"ByNDesc", {4}, nullptr, {}, {}, 0, 0},
      // The filter tested on the one record of a unique key; among equal
      // keys the first that passes.
      {u"ByCode", {u"KB"}, u"Grp = 2", {}, {}, 1, 4},
      {u"ByCode", {u"ka"}, u"Grp = 2", {}, {}, 0, 0},
      {u"ByGrp", {2}, u"Id = 4", {}, {}, 4, 0},
      // Ranges, also on a descending index.
      {u"ByGrp", {2}, nullptr, {1}, {2}, 1, 4},
      {u"ByGrp", {3}, nullptr, {1}, {2}, 0, 0},
      {u"ByCode", {u"KA"}, nullptr, {u"ka2"}, {u"kc"}, 0, 0},
      {u"ByCode", {u"KC"}, nullptr, {u"ka2"}, {u"kc"}, 4, 0},
      {u"ByNDesc", {5}, nullptr, {7}, {5}, 1, 4},
      {u"ByNDesc", {9}, nullptr, {7}, {5}, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << rtl::WideToUtf8(c.Index) << " key " << c.Key.size() << " values, Id "
                                      << c.Id);
    table->CancelRange();
    table->SetFiltered(false);
    table->SetIndexName(c.Index);
    if (c.Filter != nullptr) {
      table->SetFilterText(c.Filter);
      table->SetFiltered(true);
    }
    if (!c.RangeStart.empty()) table->SetRange(c.RangeStart, c.RangeEnd);
    table->First();
    const int before = CurrentId(*table);
    EXPECT_EQ(table->FindKey(c.Key), c.Id != 0);
    EXPECT_EQ(CurrentId(*table), c.Id != 0 ? c.Id : before);
    if (c.Id == 0) continue;
    table->Next();
    EXPECT_EQ(table->Eof() ? 0 : CurrentId(*table), c.Next);
    // The general search, from elsewhere, lands on the same record.
    table->Last();
    table->FindNearest(c.Key);
    EXPECT_EQ(CurrentId(*table), c.Id);
  }
}

TEST_F(TableKeysTest, AKeyFieldCountOfZeroSearchesOnEveryIndexField) {
  auto table = ThreeFieldTable();
  table->SetKey();
  table->FieldByName(u"A")->SetAsInteger(2);
  table->FieldByName(u"B")->SetAsInteger(1);
  EXPECT_EQ(table->KeyFieldCount(), 0);
  table->Post();
  EXPECT_FALSE(table->GotoKey());  // C is NULL in the key
  table->EditKey();
  EXPECT_EQ(table->FieldByName(u"A")->AsInteger(), 2);  // kept
  table->SetKeyFieldCount(2);
  table->Post();
  EXPECT_TRUE(table->GotoKey());
  EXPECT_EQ(CurrentId(*table), 4);
  EXPECT_EQ(table->State(), rtl::dsBrowse);
}

TEST_F(TableKeysTest, GotoNearestLandsOnTheNextKeyOrTheLastRecord) {
  struct TCase {
    std::vector<rtl::Variant> Key;
    bool Exclusive;
    int ExpectedId;
  };
  const std::vector<TCase> cases = {
      {{1, 2}, false, 2},   // equal key
      {{1, 2}, true, 4},    // an equal key skipped
      {{1, 5}, false, 4},   // between keys
      {{0}, false, 1},      // below every key
      {{9}, false, 5},      // above every key: the last record
      {{3, 3, 3}, true, 5}, // the last key, exclusive: nothing above it
  };
  auto table = ThreeFieldTable();
  for (const TCase& c : cases) {
    table->SetKey();
    for (std::size_t i = 0; i < c.Key.size(); ++i) table->GetIndexField(static_cast<int>(i))->SetValue(c.Key[i]);
    table->SetKeyFieldCount(static_cast<int32_t>(c.Key.size()));
    table->SetKeyExclusive(c.Exclusive);
    EXPECT_TRUE(table->KeyExclusive() == c.Exclusive);
    table->Post();
    table->GotoNearest();
    EXPECT_EQ(CurrentId(*table), c.ExpectedId) << "key " << c.Key.size() << " fields, exclusive " << c.Exclusive;
  }
  table->FindNearest({1, 2});
  EXPECT_EQ(CurrentId(*table), 2);
}

TEST_F(TableKeysTest, KeyEditingChecksStateIndexAndFields) {
  auto table = ThreeFieldTable();
  EXPECT_EQ(DatabaseErrorOf([&] { table->KeyExclusive(); }), u"Dataset not in edit or insert mode");
  EXPECT_EQ(DatabaseErrorOf([&] { table->SetKeyFieldCount(1); }), u"Dataset not in edit or insert mode");
  table->SetKey();
  EXPECT_EQ(CodeOf([&] { table->FieldByName(u"Id")->SetAsInteger(1); }), 20019);
  EXPECT_EQ(DatabaseErrorOf([&] { table->GetIndexField(3); }), u"Field index out of range");
  table->Post();
  EXPECT_EQ(DatabaseErrorOf([&] { table->FindKey({1, 1, 1, 1}); }), u"Field index out of range");
  EXPECT_EQ(table->State(), rtl::dsBrowse);  // the temporary key state is left
  table->SetIndexName(u"");
  EXPECT_EQ(DatabaseErrorOf([&] { table->FindKey({1}); }), u"No index currently active");
}

TEST_F(TableKeysTest, AnIndexFieldWithoutDatasetFieldCannotBeReached) {
  auto table = ThreeFieldTable();
  table->Close();
  for (const char16_t* name : {u"Id", u"B"}) table->FieldDefs()->Find(name)->CreateField();
  table->Open();
  EXPECT_EQ(DatabaseErrorOf([&] { table->GetIndexField(0); }), u"Cannot access index field 'A'");
  EXPECT_EQ(table->GetIndexField(1), table->FieldByName(u"B"));
}

TEST_F(TableKeysTest, OperationsOnAClosedTableRaiseTheirCodes) {
  TADLTable table(nullptr);
  const std::vector<std::pair<int32_t, std::function<void()>>> cases = {
      {10286, [&] { table.SetKey(); }},
      {10286, [&] { table.EditRangeEnd(); }},
      {10282, [&] { table.KeyExclusive(); }},
      {10283, [&] { table.SetKeyExclusive(true); }},
      {10284, [&] { table.KeyFieldCount(); }},
      {10285, [&] { table.SetKeyFieldCount(1); }},
      {10290, [&] { table.GotoKey(); }},
      {10291, [&] { table.GotoNearest(); }},
      {10296, [&] { table.SetCursorRange(); }},
  };
  for (const auto& [code, action] : cases) EXPECT_EQ(CodeOf(action), code);
}

TEST_F(TableKeysTest, RangesLimitTheTableAndReapplyOnlyNewBounds) {
  auto table = ThreeFieldTable();
  table->SetRange({1, 2}, {2});
  EXPECT_EQ(Column(*table, u"Id"), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(table->RecordCount(), 3);

  // The same bounds again: no repositioning.
  table->First();
  table->Next();
  table->ApplyRange();
  EXPECT_EQ(CurrentId(*table), 3);
  // An exclusive start edited in place.
  table->EditRangeStart();
  table->SetKeyExclusive(true);
  table->Post();
  table->ApplyRange();
  EXPECT_EQ(CurrentId(*table), 4);  // repositioned on the first record
  EXPECT_EQ(Column(*table, u"Id"), (std::vector<int>{4}));

  // The range being edited leaves the one in force alone until applied.
  table->SetRangeStart();
  table->FieldByName(u"A")->SetAsInteger(3);
  table->Post();
  EXPECT_EQ(Column(*table, u"Id"), (std::vector<int>{4}));

  TChangeCounter counter(*table);
  table->CancelRange();
  EXPECT_GT(counter.Changes, 0);
  EXPECT_EQ(Column(*table, u"Id"), (std::vector<int>{1, 2, 3, 4, 5}));
  counter.Changes = 0;
  table->CancelRange();  // no range: no resynchronisation
  EXPECT_EQ(counter.Changes, 0);
}

TEST_F(TableKeysTest, ChangingTheIndexDropsTheRange) {
  auto table = ThreeFieldTable();
  table->SetRange({2}, {3});
  EXPECT_EQ(Column(*table, u"Id"), (std::vector<int>{4, 5}));
  table->SetIndexName(u"ById");
  EXPECT_EQ(Column(*table, u"Id"), (std::vector<int>{1, 2, 3, 4, 5}));
}

// Master (Id) and detail (Id, MasterId) tables; the detail follows the
// master through a data source.
class MasterDetailTest : public test::TableTest {
protected:
  void SetUp() override {
    Master = NewMemoryTable({{u"Id", rtl::ftInteger}}, {{u"ById", u"Id", {rtl::ixPrimary, rtl::ixUnique}}});
    Master->Open();
    for (int id = 1; id <= 3; ++id) Master->AppendRecord({id});
    Master->First();
    Detail = NewMemoryTable({{u"Id", rtl::ftInteger}, {u"MasterId", rtl::ftInteger}},
                            {{u"ById", u"Id", {rtl::ixPrimary, rtl::ixUnique}}, {u"ByMaster", u"MasterId", {}}});
    Detail->Open();
    for (const auto& [id, masterId] : std::vector<std::pair<int, int>>{{10, 1}, {11, 2}, {12, 1}, {13, 3}})
      Detail->AppendRecord({id, masterId});
    Detail->Close();
    Detail->SetIndexName(u"ByMaster");
    MasterSource.SetDataSet(Master.get());
  }
  void TearDown() override {
    Detail.reset();
    Master.reset();
    test::TableTest::TearDown();
  }
  std::unique_ptr<TADLTable> Master;
  std::unique_ptr<TADLTable> Detail;
  rtl::TDataSource MasterSource{nullptr};
};

TEST_F(MasterDetailTest, TheDetailFollowsTheMastersRecord) {
  Detail->SetMasterSource(&MasterSource);
  Detail->SetMasterFields(u"Id");
  Detail->Open();  // the master's range applies as it opens
  EXPECT_EQ(Column(*Detail, u"Id"), (std::vector<int>{10, 12}));
  Master->Next();
  EXPECT_EQ(Column(*Detail, u"Id"), (std::vector<int>{11}));
  Master->Last();
  EXPECT_EQ(Column(*Detail, u"Id"), (std::vector<int>{13}));
  // Switching the index drops the range; the master's comes back with it.
  Detail->SetIndexName(u"bymaster");
  EXPECT_EQ(Column(*Detail, u"Id"), (std::vector<int>{13}));

  // A new detail record takes the master's key.
  Detail->Append();
  EXPECT_EQ(Detail->FieldByName(u"MasterId")->AsInteger(), 3);
  Detail->FieldByName(u"Id")->SetAsInteger(14);
  Detail->Post();
  EXPECT_EQ(Column(*Detail, u"Id"), (std::vector<int>{13, 14}));

  // Without master fields the link lets the whole table through.
  Detail->SetMasterFields(u"");
  EXPECT_EQ(Column(*Detail, u"Id").size(), 5u);
}

TEST_F(MasterDetailTest, ACircularLinkIsRefused) {
  rtl::TDataSource detailSource(nullptr);
  detailSource.SetDataSet(Detail.get());
  Detail->SetMasterSource(&MasterSource);
  EXPECT_EQ(DatabaseErrorOf([&] { Master->SetMasterSource(&detailSource); }), u"Circular datalinks are not allowed");
  EXPECT_EQ(Master->MasterSource(), nullptr);
  EXPECT_EQ(Detail->GetDataSource(), &MasterSource);
}

}  // namespace
}  // namespace adl
