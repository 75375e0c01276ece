// The expression layer's tables over the table component: the aggregates
// give over temporary value tables what they give over the in-memory fake,
// and leave no table behind; LASTAUTOINC reads a real table.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/dataset/table/table.h"
#include "engine/expr/node/system_node.h"
#include "engine/expr/seams/expr_tables.h"
#include "rtl/collections/string_list.h"
#include "support/aggregate_cases.h"
#include "support/dataset_fixture.h"

namespace adl::test {
namespace {

// The temporary tables of the calling thread.
int TemporaryTableCount() {
  TADLTable probe(nullptr);
  probe.SetTemporary(true);
  rtl::TStringList names;
  probe.GetTableNames(names);
  return names.Count();
}

class ExprTables : public ::testing::Test {
protected:
  void TearDown() override {
    EXPECT_EQ(TemporaryTableCount(), 0);
    FreeMemoryDatabaseComponents();
  }
};

TEST_F(ExprTables, AggregatesGiveWhatTheyGiveOverTheFake) { ExpectAggregateGroupCases(); }

TEST_F(ExprTables, ValueTablesOrderFindAndCompareCaseSensitively) {
  const int before = TemporaryTableCount();
  {
    std::unique_ptr<TADLValueTable> table = ExprTableFactory().CreateValueTable(aftString, 10, true);
    EXPECT_EQ(TemporaryTableCount(), before + 1);
    TADLVariant value;
    for (const char* text : {"b", "a", "c", "B"}) {
      value.SetAsString(text);
      table->Insert(value);
    }
    // A search positions on an equal value, also when repeated.
    for (const char* text : {"a", "b", "a", "a", "B"}) {
      value.SetAsString(text);
      EXPECT_TRUE(table->GotoKey(value)) << text;
      table->GetValue(value);
      EXPECT_EQ(rtl::WideToUtf8(value.AsWideString()), text);
    }
    value.SetAsString("A");
    EXPECT_FALSE(table->GotoKey(value));
    std::string order;
    for (table->First(); !table->Eof(); table->Next()) {
      table->GetValue(value);
      order += rtl::WideToUtf8(value.AsWideString());
    }
    EXPECT_EQ(order, "cBba");  // the engine's collation, descending
  }
  EXPECT_EQ(TemporaryTableCount(), before);
}

TEST_F(ExprTables, LastAutoincReadsTheTable) {
  TADLTable orders(nullptr);
  orders.SetInMemory(true);
  orders.SetTableName(u"Orders");
  orders.EditAdvFieldDefs().Add(u"ID", aftAutoIncLargeint, 0, false);
  orders.EditAdvFieldDefs().Add(u"NAME", aftString, 10, false);
  orders.CreateTable();
  orders.Open();
  for (int i = 0; i < 3; ++i) {
    orders.Append();
    orders.FieldByName(u"NAME")->SetAsString(u"x");
    orders.Post();
  }

  {
    TADLExprNodeSystem node(nullptr, doLASTAUTOINC, u"Orders", u"id", true, "Default", "");
    EXPECT_EQ(node.GetDataType(), aftAutoIncLargeint);
    EXPECT_EQ(node.GetDataValue()->DataType(), bftSignedInt64);
    EXPECT_EQ(node.GetDataValue()->AsInt64(), orders.LastAutoincValue(u"ID"));
    orders.Append();
    orders.Post();
    EXPECT_EQ(node.GetDataValue()->AsInt64(), orders.LastAutoincValue(u"ID"));
    EXPECT_EQ(node.GetDataValue()->AsInt64(), 4);
  }
  orders.Close();
  orders.DeleteTable();
}

}  // namespace
}  // namespace adl::test
