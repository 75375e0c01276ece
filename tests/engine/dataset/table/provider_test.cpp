// The datasets' answers to a provider that need no SQL processor: the
// provider SQL in the engine's form, token kind by kind with the refused
// ones; the table's keys, order, index definitions and its parameters as
// a range over a two-field index; OnUpdateRecord; the version text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/dataset/dataset.h"
#include "engine/dataset/system/engine_version.h"
#include "rtl/db/dataset/db_error.h"
#include "rtl/db/defs/params.h"
#include "rtl/text/code_page.h"
#include "support/raised_error.h"
#include "table_fixture.h"

namespace adl {
namespace {

using test::Column;
using test::NewMemoryTable;

using DatasetProviderTest = test::TableTest;

TEST_F(DatasetProviderTest, ProviderSQLInTheEnginesForm) {
  TADLDataSet dataSet(nullptr);
  EXPECT_EQ(dataSet.PSGetQuoteChar(), u" @ ");
  EXPECT_TRUE(dataSet.PSIsSQLBased());
  EXPECT_TRUE(dataSet.PSIsSQLSupported());
  struct TCase {
    const char16_t* Sql;
    const char16_t* Expected;
  };
  for (const TCase& c : {
           // Quoted names, a parameter, the reserved words as written.
           TCase{u"UPDATE @ T @ SET @ A @ = :P1", u"UPDATE [T] SET [A] = :P1 ;\r\n"},
           // Two commands, each ended.
           TCase{u"DELETE FROM @ T @;delete from U", u"DELETE FROM [T] ;\r\ndelete from U ;\r\n"},
           // Strings in double quotes, their quotes doubled.
           TCase{u"SELECT 'it''s', \"say \"\"hi\"\"\" FROM T", u"SELECT \"it's\" , \"say \"\"hi\"\"\" FROM T ;\r\n"},
           // A "]" inside a name cannot end it early.
           TCase{u"SELECT [a]]b] FROM @ \"x]y\" @", u"SELECT [a]]b] FROM [x]]y] ;\r\n"},
           // Numbers, parentheses, commas, dots.
           TCase{u"SELECT T.A FROM T WHERE A IN (1, 2.5)", u"SELECT T . A FROM T WHERE A IN ( 1 , 2.5 ) ;\r\n"},
           TCase{u"", u""},
       }) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Sql));
    EXPECT_EQ(dataSet.TranslateProviderSQL(c.Sql), c.Expected);
  }
  // What cannot be written back is refused, never dropped.
  for (const char16_t* refused : {u"SELECT `a` FROM T", u"SELECT :x := 1", u"UPDATE @ T SET A = 1",
                                  u"UPDATE @ T"}) {
    SCOPED_TRACE(rtl::WideToUtf8(refused));
    EXPECT_THROW(dataSet.TranslateProviderSQL(refused), rtl::EDatabaseError);
  }
}

// Rows (Id, A, B) with a unique index on Id and an index AB over A;B.
std::unique_ptr<TADLTable> ProviderRangeTable() {
  auto table = NewMemoryTable({{u"Id", rtl::ftInteger}, {u"A", rtl::ftInteger}, {u"B", rtl::ftInteger}},
                              {{u"AB", u"A;B", {}}, {u"ById", u"Id", {rtl::ixUnique}}});
  table->Open();
  for (const std::vector<rtl::Variant>& row :
       std::vector<std::vector<rtl::Variant>>{{1, 1, 1}, {2, 1, 2}, {3, 1, 2}, {4, 2, 2}, {5, 2, 1}})
    table->AppendRecord(row);
  table->SetIndexName(u"AB");
  return table;
}

TEST_F(DatasetProviderTest, TheTablesParametersAreARangeOverItsIndex) {
  auto table = ProviderRangeTable();
  rtl::TParams params;
  // Unnamed: the index fields by position.
  params.AddParameter()->SetAsInteger(1);
  params.AddParameter()->SetAsInteger(2);
  table->PSSetParams(&params);
  EXPECT_EQ(Column(*table, u"Id"), (std::vector<int>{2, 3}));
  // Named: the fields of those names.
  params.Clear();
  params.CreateParam(rtl::ftInteger, u"B", rtl::ptInput)->SetAsInteger(1);
  params.CreateParam(rtl::ftInteger, u"A", rtl::ptInput)->SetAsInteger(2);
  table->PSSetParams(&params);
  EXPECT_EQ(Column(*table, u"Id"), (std::vector<int>{5}));
  // None: the range goes.
  params.Clear();
  table->PSSetParams(&params);
  EXPECT_EQ(Column(*table, u"Id"), (std::vector<int>{1, 2, 3, 5, 4}));
  // A closed table opens for its parameters.
  table->Close();
  params.AddParameter()->SetAsInteger(2);
  params.AddParameter()->SetAsInteger(2);
  table->PSSetParams(&params);
  EXPECT_TRUE(table->Active());
  EXPECT_EQ(Column(*table, u"Id"), (std::vector<int>{4}));
}

TEST_F(DatasetProviderTest, TheTablesKeysOrderAndIndexes) {
  auto table = ProviderRangeTable();
  EXPECT_EQ(table->PSGetTableName(), table->TableName());
  EXPECT_EQ(table->PSGetKeyFields(), u"Id");
  // Flagged key fields win.
  table->FieldByName(u"A")->SetProviderFlags({rtl::pfInKey});
  table->FieldByName(u"B")->SetProviderFlags({rtl::pfInKey, rtl::pfInWhere});
  EXPECT_EQ(table->PSGetKeyFields(), u"A;B");

  std::unique_ptr<rtl::TIndexDef> order = table->PSGetDefaultOrder();
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->Name(), u"AB");
  EXPECT_EQ(order->Fields(), u"A;B");
  table->SetIndexFieldNames(u"Id");
  order = table->PSGetDefaultOrder();
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->Name(), u"ById");
  // No selection: the first unique index.
  table->SetIndexName(u"");
  order = table->PSGetDefaultOrder();
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->Name(), u"ById");

  std::unique_ptr<rtl::TIndexDefs> unique = table->PSGetIndexDefs({rtl::ixUnique});
  ASSERT_EQ(unique->Count(), 1);
  EXPECT_EQ((*unique)[0]->Name(), u"ById");
  EXPECT_EQ(table->PSGetIndexDefs({})->Count(), 2);

  // The command text names the table.
  table->Close();
  table->PSSetCommandText(u"");
  EXPECT_NE(table->TableName(), u"");
  table->PSSetCommandText(u"Other");
  EXPECT_EQ(table->TableName(), u"Other");
}

TEST_F(DatasetProviderTest, UpdateRecordAndVersion) {
  auto table = ProviderRangeTable();
  EXPECT_FALSE(table->PSUpdateRecord(rtl::ukModify, table.get()));
  std::vector<rtl::TUpdateKind> kinds;
  bool apply = false;
  table->SetOnUpdateRecord([&](rtl::TDataSet* delta, rtl::TUpdateKind kind, rtl::TUpdateAction& action) {
    EXPECT_EQ(delta, table.get());
    EXPECT_EQ(action, rtl::uaFail);
    kinds.push_back(kind);
    if (apply) action = rtl::uaApplied;
  });
  EXPECT_FALSE(table->PSUpdateRecord(rtl::ukInsert, table.get()));
  apply = true;
  EXPECT_TRUE(table->PSUpdateRecord(rtl::ukDelete, table.get()));
  EXPECT_EQ(kinds, (std::vector<rtl::TUpdateKind>{rtl::ukInsert, rtl::ukDelete}));

  table->SetCurrentVersion(u"1.00 ");
  EXPECT_EQ(table->CurrentVersion(), u"16.00 ");
  EXPECT_EQ(table->CurrentVersion(), EngineVersionText());
}

}  // namespace
}  // namespace adl
