// A provider driving a dataset through the framework's provider interface
// against a real SQL processor: statements with parameters inside a
// provider transaction, a result dataset handed over, changes applied by
// OnUpdateRecord, a rollback and a commit, with the database's rows checked
// afterwards; database reference flag 10 released after a failing
// statement and a failing commit; the query's own provider answers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/table/table.h"
#include "rtl/db/defs/params.h"
#include "rtl/db/provider/provider_support.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

constexpr const char* ProviderDatabaseName = "PROVIDER_DB";

// What a provider does with a dataset's interface: statements built with
// the dataset's quote string and run with positional parameters.
class TTestProvider {
public:
  explicit TTestProvider(rtl::IProviderSupport& source) : FSource(source) {}

  std::u16string Quoted(const std::u16string& name) { return FSource.PSGetQuoteChar() + name + FSource.PSGetQuoteChar(); }

  int SetName(const std::u16string& table, int id, const std::u16string& name) {
    rtl::TParams params;
    params.CreateParam(rtl::ftWideString, u"P1", rtl::ptInput)->SetAsWideString(name);
    params.CreateParam(rtl::ftInteger, u"P2", rtl::ptInput)->SetAsInteger(id);
    return FSource.PSExecuteStatement(u"UPDATE" + Quoted(table) + u"SET" + Quoted(u"Name") + u"= :P1 WHERE" +
                                          Quoted(u"Id") + u"= :P2",
                                      &params);
  }

  // The rows of table at or above id, through the handed-over result.
  std::vector<std::u16string> Select(const std::u16string& table, int id) {
    rtl::TParams params;
    params.CreateParam(rtl::ftInteger, u"Low", rtl::ptInput)->SetAsInteger(id);
    std::unique_ptr<rtl::TDataSet> result;
    FSource.PSExecuteStatement(u"SELECT * FROM" + Quoted(table) + u"WHERE" + Quoted(u"Id") + u">= :Low ORDER BY Id",
                               &params, result);
    EXPECT_NE(result, nullptr);
    std::vector<std::u16string> rows;
    result->Open();
    for (result->First(); !result->Eof(); result->Next())
      rows.push_back(result->FieldByName(u"Id")->AsWideString() + u":" + result->FieldByName(u"Name")->AsWideString());
    return rows;
  }

private:
  rtl::IProviderSupport& FSource;
};

class ProviderStatementsTest : public ::testing::Test {
protected:
  ProviderStatementsTest() {
    Run(u"CREATE TABLE T (Id Integer, Name VarChar(20))");
    Run(u"INSERT INTO T (Id, Name) VALUES (1, 'a')");
    Run(u"INSERT INTO T (Id, Name) VALUES (2, 'b')");
    Table.SetInMemory(true);
    Table.SetDatabaseName(ProviderDatabaseName);
    Table.SetTableName(u"T");
  }
  ~ProviderStatementsTest() override {
    Table.Close();
    Run(u"DROP TABLE T");
  }

  static std::unique_ptr<TADLQuery> NewQuery(const std::u16string& sql) {
    auto query = std::make_unique<TADLQuery>(nullptr);
    query->SetInMemory(true);
    query->SetDatabaseName(ProviderDatabaseName);
    query->SQL().SetText(sql);
    return query;
  }
  static void Run(const std::u16string& sql) { NewQuery(sql)->ExecSQL(); }

  // The committed rows, read by a query of its own.
  static std::vector<std::u16string> ProviderRows() {
    auto query = NewQuery(u"SELECT Id, Name FROM T ORDER BY Id");
    query->Open();
    std::vector<std::u16string> rows;
    for (; !query->Eof(); query->Next())
      rows.push_back(query->FieldByName(u"Id")->AsWideString() + u":" + query->FieldByName(u"Name")->AsWideString());
    return rows;
  }

  TADLTable Table{nullptr};
};

TEST_F(ProviderStatementsTest, AProviderRoundTrip) {
  TTestProvider provider(Table);
  EXPECT_FALSE(Table.PSInTransaction());
  Table.PSStartTransaction();
  EXPECT_TRUE(Table.DBFlag(10));
  EXPECT_TRUE(Table.PSInTransaction());
  EXPECT_EQ(provider.SetName(u"T", 1, u"changed"), 1);
  EXPECT_EQ(provider.Select(u"T", 1), (std::vector<std::u16string>{u"1:changed", u"2:b"}));
  EXPECT_TRUE(Table.DBFlag(10)) << "a statement inside the transaction keeps its flag";

  // The dataset applies no change itself, until OnUpdateRecord does.
  EXPECT_FALSE(Table.PSUpdateRecord(rtl::ukInsert, &Table));
  Table.SetOnUpdateRecord([&](rtl::TDataSet*, rtl::TUpdateKind kind, rtl::TUpdateAction& action) {
    if (kind == rtl::ukInsert) {
      Run(u"INSERT INTO T (Id, Name) VALUES (3, 'c')");
      action = rtl::uaApplied;
    }
  });
  EXPECT_TRUE(Table.PSUpdateRecord(rtl::ukInsert, &Table));
  EXPECT_FALSE(Table.PSUpdateRecord(rtl::ukDelete, &Table));
  EXPECT_EQ(provider.Select(u"T", 2), (std::vector<std::u16string>{u"2:b", u"3:c"}));

  Table.PSEndTransaction(false);
  EXPECT_FALSE(Table.DBFlag(10));
  EXPECT_FALSE(Table.PSInTransaction());
  EXPECT_EQ(ProviderRows(), (std::vector<std::u16string>{u"1:a", u"2:b"}));

  Table.PSStartTransaction();
  EXPECT_EQ(provider.SetName(u"T", 2, u"kept"), 1);
  Table.PSEndTransaction(true);
  EXPECT_FALSE(Table.DBFlag(10));
  EXPECT_EQ(ProviderRows(), (std::vector<std::u16string>{u"1:a", u"2:kept"}));

  // Outside a transaction a statement holds the flag only while it runs.
  EXPECT_EQ(provider.SetName(u"T", 1, u"alone"), 1);
  EXPECT_FALSE(Table.DBFlag(10));
  EXPECT_EQ(ProviderRows(), (std::vector<std::u16string>{u"1:alone", u"2:kept"}));
}

TEST_F(ProviderStatementsTest, FailuresReleaseTheProviderFlag) {
  TTestProvider provider(Table);
  EXPECT_THROW(provider.SetName(u"NoSuchTable", 1, u"x"), rtl::Exception);
  EXPECT_FALSE(Table.DBFlag(10));
  EXPECT_THROW(Table.PSExecuteStatement(u"SELECT `a` FROM T", nullptr), rtl::Exception);
  EXPECT_FALSE(Table.DBFlag(10));

  // A commit that fails: the transaction was ended behind the provider's back.
  Table.PSStartTransaction();
  EXPECT_EQ(provider.SetName(u"T", 1, u"gone"), 1);
  Table.Database()->Rollback();
  EXPECT_THROW(Table.PSEndTransaction(true), rtl::Exception);
  EXPECT_FALSE(Table.DBFlag(10));
  EXPECT_EQ(ProviderRows(), (std::vector<std::u16string>{u"1:a", u"2:b"}));
}

TEST_F(ProviderStatementsTest, TheQuerysProviderAnswers) {
  auto query = NewQuery(u"SELECT Id, Name FROM T WHERE Id >= :Low ORDER BY Name DESC, 1");
  EXPECT_EQ(query->PSGetTableName(), u"T");
  EXPECT_EQ(query->PSGetParams(), &query->Params());
  query->ParamByName(u"Low")->SetAsInteger(2);
  query->Open();
  std::unique_ptr<rtl::TIndexDef> order = query->PSGetDefaultOrder();
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->Fields(), u"Name;Id");
  EXPECT_EQ(order->DescFields(), u"Name");

  // New parameters close the query; an empty collection keeps them.
  rtl::TParams params;
  params.CreateParam(rtl::ftInteger, u"Low", rtl::ptInput)->SetAsInteger(1);
  query->PSSetParams(&params);
  EXPECT_FALSE(query->Active());
  EXPECT_EQ(query->ParamByName(u"Low")->AsInteger(), 1);
  rtl::TParams none;
  query->PSSetParams(&none);
  EXPECT_EQ(query->ParamByName(u"Low")->AsInteger(), 1);

  query->PSSetCommandText(u"");
  EXPECT_EQ(query->PSGetTableName(), u"T");
  query->PSSetCommandText(u"UPDATE T SET Name = 'q'");
  query->PSExecute();
  EXPECT_EQ(query->RowsAffected(), 2);
  EXPECT_EQ(ProviderRows(), (std::vector<std::u16string>{u"1:q", u"2:q"}));
}

}  // namespace
}  // namespace adl
