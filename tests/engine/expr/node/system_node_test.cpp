/*
 * Checks the node that reads a table's last auto-increment value, against a fake table factory
 * registered as a service for each test. The node opens its table through that service while it is
 * being constructed, so failures to find a table or column appear there. The value is fetched anew
 * on each evaluation.
 */
#include "engine/expr/node/system_node.h"

#include <gtest/gtest.h>

#include "engine/core/services/registry.h"
#include "rtl/text/code_page.h"
#include "support/fake_expr_tables.h"
#include "support/raised_error.h"

namespace adl::test {
namespace {

// LASTAUTOINC over the fake's table "Orders" with an auto-increment "ID".
class SystemNode : public ::testing::Test {
protected:
  void SetUp() override {
    auto tables = std::make_unique<TFakeExprTables>();
    // The pointer is taken before ownership moves to the scoped service below, so the tests can
    // still change the fake.
    FTables = tables.get();
    TFakeAutoincTable& orders = FTables->Tables[u"Orders"];
    orders.Fields = {{u"ID", aftAutoIncLargeint}, {u"NAME", aftString}};
    orders.LastAutoinc[u"ID"] = 41;
    FScope = std::make_unique<TADLScopedService<TADLExprTableFactory>>(std::move(tables));
  }

  std::unique_ptr<TADLExprNodeSystem> Make(std::u16string_view column, std::u16string_view table = u"Orders") {
    return std::make_unique<TADLExprNodeSystem>(nullptr, doLASTAUTOINC, table, column, true, "Default", "");
  }

  TFakeExprTables* FTables = nullptr;
  std::unique_ptr<TADLScopedService<TADLExprTableFactory>> FScope;
};

TEST_F(SystemNode, ReadsTheValueAnewOnEveryEvaluation) {
  auto node = Make(u"id");  // columns are found ignoring case
  EXPECT_EQ(FTables->LastSessionName, "Default");
  EXPECT_EQ(FTables->LastDatabaseName, "");
  EXPECT_TRUE(FTables->LastInMemory);
  EXPECT_EQ(node->GetDataType(), aftAutoIncLargeint);
  EXPECT_EQ(node->GetDataSize(), 0);
  const TADLVariant* value = node->GetDataValue();
  EXPECT_EQ(value->DataType(), bftSignedInt64);
  EXPECT_EQ(value->AsInt64(), 41);
  // The table changes after the node was built and read, so a remembered 41 would be caught here.
  FTables->Tables[u"Orders"].LastAutoinc[u"ID"] = 42;
  EXPECT_EQ(node->GetDataValue()->AsInt64(), 42);
  node->CheckInvariants();
}

TEST_F(SystemNode, ValueTakesTheColumnsStorageType) {
  // A smallint column must give a 16-bit value even though the same operator gave 64 bits for the
  // other table.
  FTables->Tables[u"Small"].Fields = {{u"N", aftAutoIncSmallint}};
  FTables->Tables[u"Small"].LastAutoinc[u"N"] = 7;
  auto node = Make(u"N", u"Small");
  EXPECT_EQ(node->GetDataValue()->DataType(), bftSignedInt16);
  EXPECT_EQ(node->GetDataValue()->AsInteger(), 7);
}

TEST_F(SystemNode, Errors) {
  const EADLException missing = RaisedBy([&] { Make(u"Nope"); });
  EXPECT_EQ(missing.NativeError(), 30337);
  EXPECT_NE(rtl::WideToUtf8(missing.Message()).find("Field 'Nope' not found"), std::string::npos);
  EXPECT_EQ(CodeOf([&] { Make(u"ID", u"Absent"); }), 1);  // the table's own failure passes through

  TADLExprNodeSystem other(nullptr, doTOBLOB, u"Orders", u"ID", false, "Default", "DB");
  EXPECT_EQ(FTables->LastDatabaseName, "DB");
  EXPECT_EQ(CodeOf([&] { other.GetDataValue(); }), 30338);

  // Registering a null service hides the fixture's factory for the rest of this test.
  TADLScopedService<TADLExprTableFactory> none(nullptr);
  EXPECT_EQ(CodeOf([&] { Make(u"ID"); }), 10919);
}

TEST_F(SystemNode, CopiesOpenTheirOwnTable) {
  auto source = Make(u"ID");
  TADLExprNode::TNodePtr copy = source->MakeCopy(nullptr);
  // The source goes away first, so a copy that leaned on its table could not answer.
  source.reset();
  FTables->Tables[u"Orders"].LastAutoinc[u"ID"] = 50;
  EXPECT_EQ(copy->GetDataType(), aftAutoIncLargeint);
  EXPECT_EQ(copy->GetDataValue()->AsInt64(), 50);
  copy->CheckInvariants();
}

}  // namespace
}  // namespace adl::test
