// The framework's provider answers: the defaults of IProviderSupport and
// TDataSet (flagged key fields, a reset to the first record, no SQL), the
// index selection, and the SQL utility answers a query gives a provider:
// the one table of a statement and the order of its ORDER BY.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "rtl/db/dataset/db_error.h"
#include "rtl/db/defs/params.h"
#include "rtl/db/provider/provider_support.h"
#include "rtl/db/provider/sql_utils.h"
#include "rtl/text/code_page.h"
#include "support/memory_data_set.h"

namespace {

using namespace rtl;
using rtl::testing::TMemoryDataSet;

TEST(ProviderSupportTest, TheFrameworksAnswers) {
  TMemoryDataSet ds;
  ds.FieldDefs()->Add(u"ID", ftInteger);
  ds.FieldDefs()->Add(u"CODE", ftString, 10);
  ds.FieldDefs()->Add(u"NAME", ftString, 20);
  ds.Open();
  for (int i = 1; i <= 3; ++i) ds.AppendRecord({i, Variant(u"c"), Variant(u"n")});
  // The calls go through the interface, as a provider would make them, rather than through the
  // data set's own type.
  IProviderSupport& provider = ds;
  EXPECT_FALSE(provider.PSIsSQLBased());
  EXPECT_FALSE(provider.PSIsSQLSupported());
  EXPECT_FALSE(provider.PSInTransaction());
  EXPECT_EQ(provider.PSGetQuoteChar(), u"\"");
  EXPECT_THROW(provider.PSExecuteStatement(u"DELETE FROM T", nullptr), EDatabaseError);
  std::unique_ptr<TDataSet> result;
  // The overload that hands back a result set refuses just like the one that only executes.
  EXPECT_THROW(provider.PSExecuteStatement(u"SELECT 1", nullptr, result), EDatabaseError);
  EXPECT_THROW(provider.PSExecute(), EDatabaseError);
  EXPECT_FALSE(provider.PSUpdateRecord(ukModify, &ds));
  EXPECT_EQ(provider.PSGetDefaultOrder(), nullptr);
  EXPECT_EQ(provider.PSGetParams(), nullptr);

  EXPECT_EQ(provider.PSGetKeyFields(), u"");
  ds.FieldByName(u"NAME")->SetProviderFlags({pfInKey});
  ds.FieldByName(u"ID")->SetProviderFlags({pfInUpdate, pfInKey});
  // NAME was flagged first, yet ID leads: the answer follows the order of the fields, joined with
  // semicolons, not the order of flagging. Flags besides pfInKey make no difference.
  EXPECT_EQ(provider.PSGetKeyFields(), u"ID;NAME");

  // Moves to the record with ID 3 first, so that finding ID 1 afterwards shows that the reset
  // moved the cursor.
  ds.Last();
  provider.PSReset();
  EXPECT_EQ(ds.FieldByName(u"ID")->AsInteger(), 1);

  // A database error becomes an update error carrying the previous code.
  const EUpdateError previous(u"first", 7, 0);
  // The new error takes its message from the database error and its previous code from the earlier
  // update error, here 7. An exception of another kind gives null, as the EConvertError below
  // shows.
  std::unique_ptr<EUpdateError> error = provider.PSGetUpdateException(EDatabaseError(u"key violation"), &previous);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->Message(), u"key violation");
  EXPECT_EQ(error->PreviousError(), 7);
  EXPECT_EQ(provider.PSGetUpdateException(EConvertError(u"no number"), nullptr), nullptr);
}

TEST(ProviderSupportTest, IndexDefinitionsOfTheAskedKinds) {
  TIndexDefs defs(nullptr);
  defs.Add(u"ByName", u"NAME", {});
  TIndexDef* primary = defs.Add(u"ById", u"ID", {ixPrimary, ixUnique});
  primary->SetDescFields(u"ID");
  defs.Add(u"ByCode", u"CODE", {ixUnique, ixCaseInsensitive});
  // An empty set of kinds means no filter, so all three definitions come back.
  EXPECT_EQ(SelectIndexDefs(defs, {})->Count(), 3);
  // A definition qualifies when its options include the asked one, whatever else they hold: ById
  // is also primary, ByCode also case-insensitive. ByName has no options and drops out.
  std::unique_ptr<TIndexDefs> unique = SelectIndexDefs(defs, {ixUnique});
  ASSERT_EQ(unique->Count(), 2);
  EXPECT_EQ((*unique)[0]->Name(), u"ById");
  // The selection carries the descending fields along, not just names and options.
  EXPECT_EQ((*unique)[0]->DescFields(), u"ID");
  EXPECT_EQ((*unique)[1]->Name(), u"ByCode");
  // No match gives an empty collection, not null, so the count can be read directly.
  EXPECT_EQ(SelectIndexDefs(defs, {ixExpression})->Count(), 0);
}

TEST(ProviderSupportTest, TheTableOfAStatement) {
  struct TCase {
    const char16_t* Sql;
    const char16_t* Table;
  };
  // Brackets and quotes are stripped from the name, but the dot of a qualified name stays. A FROM
  // inside parentheses, a literal or a comment does not count, so the subquery on Other leaves
  // Main as the table. An empty answer means that no single table could be named.
  for (const TCase& c : {
           TCase{u"SELECT * FROM Orders", u"Orders"},
           TCase{u"select a, b from orders o where a > 1", u"orders"},
           TCase{u"SELECT * FROM [Order Items] AS oi ORDER BY 1", u"Order Items"},
           TCase{u"SELECT * FROM \"Sales\".Orders;", u"Sales.Orders"},
           TCase{u"SELECT (SELECT MAX(x) FROM Other) FROM Main -- FROM Comment", u"Main"},
           TCase{u"SELECT 'FROM X' FROM /* FROM Y */ Z GROUP BY a", u"Z"},
           TCase{u"INSERT INTO Log (a) VALUES (1)", u"Log"},
           TCase{u"UPDATE [T] SET a = 1", u"T"},
           TCase{u"DELETE FROM T WHERE a = 1", u"T"},
           TCase{u"DELETE T", u"T"},
           // Not one table: unknown.
           TCase{u"SELECT * FROM A, B", u""},
           TCase{u"SELECT * FROM A JOIN B ON A.k = B.k", u""},
           TCase{u"SELECT * FROM A a LEFT OUTER JOIN B ON a.k = B.k", u""},
           TCase{u"SELECT * FROM (SELECT * FROM A) s", u""},
           TCase{u"SELECT 1", u""},
           TCase{u"CREATE TABLE T (a Integer)", u""},
           TCase{u"", u""},
       }) {
    SCOPED_TRACE(WideToUtf8(c.Sql));
    EXPECT_EQ(GetTableNameFromSQL(c.Sql), c.Table);
  }
}

TEST(ProviderSupportTest, TheOrderOfAStatement) {
  TMemoryDataSet ds;
  // The order of these definitions matters to the cases below: `ORDER BY 2` resolves to NAME, the
  // second field, while 3 lies past the end and gives no index.
  ds.FieldDefs()->Add(u"ID", ftInteger);
  ds.FieldDefs()->Add(u"NAME", ftString, 20);
  ds.Open();
  struct TCase {
    const char16_t* Sql;
    const char16_t* Fields;  // nullptr: no index definition
    const char16_t* DescFields;
  };
  // Table prefixes and brackets are dropped from the names, and an ORDER BY inside a subquery is
  // ignored. One term that is an expression is enough to give no definition at all.
  for (const TCase& c : {
           TCase{u"SELECT * FROM T ORDER BY NAME", u"NAME", u""},
           TCase{u"SELECT * FROM T ORDER BY t.NAME DESC, ID ASC;", u"NAME;ID", u"NAME"},
           TCase{u"SELECT * FROM T ORDER BY 2 desc, [ID]", u"NAME;ID", u"NAME"},
           TCase{u"SELECT * FROM (SELECT * FROM U ORDER BY X) ORDER BY ID", u"ID", u""},
           TCase{u"SELECT * FROM T", nullptr, nullptr},
           TCase{u"SELECT * FROM T ORDER BY 3", nullptr, nullptr},
           TCase{u"SELECT * FROM T ORDER BY UPPER(NAME)", nullptr, nullptr},
           TCase{u"SELECT * FROM T ORDER BY ID + 1", nullptr, nullptr},
       }) {
    SCOPED_TRACE(WideToUtf8(c.Sql));
    std::unique_ptr<TIndexDef> index = GetIndexForOrderBy(c.Sql, &ds);
    // Null and an empty DescFields differ: null means the order cannot be expressed as an index,
    // empty means that all its fields ascend.
    if (c.Fields == nullptr) {
      EXPECT_EQ(index, nullptr);
      continue;
    }
    // Stops the test here on null, since the next lines dereference the pointer.
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->Fields(), c.Fields);
    EXPECT_EQ(index->DescFields(), c.DescFields);
  }
}

}  // namespace
