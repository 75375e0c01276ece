// The query component over a fake executor: the SQL text and its
// parameters, preparing and running through the registered factory, what
// reaches the executor, RowsAffected, the database flags and the master.
#include "engine/dataset/query/query.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/dataset_fixture.h"
#include "engine/core/services/registry.h"
#include "engine/core/session/sql_processor.h"
#include "engine/core/session/sql_processor_factory.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/sql_params.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/session/session_list.h"
#include "engine/table/database/database_registry.h"
#include "rtl/base/scope_guard.h"
#include "rtl/db/dataset/data_source.h"
#include "rtl/text/code_page.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;
using test::DatabaseErrorOf;

// What the fake executors saw.
struct TExecutorLog {
  std::vector<std::u16string> Prepared;  // the text of each executor made
  int Opens = 0;
  int Executes = 0;
  TADLQuery* Query = nullptr;
  bool RequestLive = false;
  bool FailExecute = false;
  bool DropDatabase = false;  // the run removes the query's memory database
  bool ProjectedResult = false;  // the result comes with a projection in force
  std::vector<std::unique_ptr<TADLSQLParam>> Params;  // of the last run
};

void DropMemoryDatabase(const std::string& name) {
  TADLDatabaseRegistry& registry = DatabaseRegistry();
  registry.Sync().Lock(true);
  rtl::Finally([&] { registry.Unregister(registry.FindDatabaseData(true, false, name, u"")).reset(); },
               [&] { registry.Sync().Unlock(); });
}

// Opens its result as a memory table Id, Name; an execution changes 5 rows.
class TFakeProcessor : public TADLSQLProcessor {
public:
  TFakeProcessor(TADLBaseSession& session, TADLQuery* query, TExecutorLog& log)
      : TADLSQLProcessor(query), FSession(session), FLog(log) {}

  TADLCursor* OpenQuery(TADLWideStringList* tableNames) override {
    TADLSQLProcessor::OpenQuery(tableNames);
    FLog.Prepared.back() = SQLText();
    FLog.RequestLive = RequestLive();
    FLog.Params.clear();
    for (int32_t i = 0; i < SQLParams().Count(); ++i) {
      auto copy = std::make_unique<TADLSQLParam>();
      copy->Assign(SQLParams().GetValue(i), true, true);
      FLog.Params.push_back(std::move(copy));
    }
    // ExecSQL holds flag 2 while it runs.
    if (ADLQuery() != nullptr && ADLQuery()->DBFlag(2)) {
      ++FLog.Executes;
      if (FLog.FailExecute) throw EADLException(30001, u"statement failed");
      if (FLog.DropDatabase) DropMemoryDatabase(ADLQuery()->DatabaseName());
      SetRowsAffected(5);
      return nullptr;
    }
    ++FLog.Opens;
    FResult = FSession.CreateCursor(u"QueryResult", false);
    TADLFieldDefs fields;
    test::AddField(fields, u"Id", aftInteger, 0);
    test::AddField(fields, u"Name", aftString, 10);
    TADLIndexDefs indexes;
    TADLConstraintDefs constraints;
    FResult->Flags().InMemory = true;
    FResult->OpenTableByFieldDefs(&fields, &indexes, &constraints);
    FResult->Flags().IsProjectionSet = FLog.ProjectedResult;
    return FResult.get();
  }
  std::unique_ptr<TADLCursor> ResetRootAOCursorInResultDataset() override { return std::move(FResult); }

private:
  TADLBaseSession& FSession;
  TExecutorLog& FLog;
  std::unique_ptr<TADLCursor> FResult;
};

class TFakeFactory : public TADLSQLProcessorFactory {
public:
  explicit TFakeFactory(TExecutorLog& log) : FLog(log) {}
  std::unique_ptr<TADLSQLProcessor> CreateSQLProcessor(TADLBaseSession& session, TADLQuery* query) const override {
    FLog.Query = query;
    FLog.Prepared.emplace_back();
    return std::make_unique<TFakeProcessor>(session, query, FLog);
  }

private:
  TExecutorLog& FLog;
};

class QueryTest : public ::testing::Test {
protected:
  QueryTest() { Query->SetInMemory(true); }
  ~QueryTest() override {
    Query.reset();
    test::FreeMemoryDatabaseComponents();
  }
  void SetSQL(std::u16string_view text) { Query->SQL().SetText(text); }

  TExecutorLog Log;
  TADLScopedService<TADLSQLProcessorFactory> Factory{std::make_unique<TFakeFactory>(Log)};
  std::unique_ptr<TADLQuery> Query = std::make_unique<TADLQuery>(nullptr);
};

TEST_F(QueryTest, QuestionMarksBecomeNamedParametersAndLiteralsSurvive) {
  SetSQL(u"SELECT * FROM T WHERE A = ? AND B = ?");
  ASSERT_EQ(Query->ParamCount(), 2);
  EXPECT_EQ(Query->Params()[0]->Name(), u"ADL_MS_Param0");
  EXPECT_EQ(Query->Params()[1]->Name(), u"ADL_MS_Param1");
  EXPECT_NE(Query->Text().find(u":ADL_MS_Param1"), std::u16string::npos);

  // A "?" in a literal rewrites the text, but the literal means the same and
  // names no parameter.
  const std::u16string literal = u"'a?b :x '' ]'";
  SetSQL(u"SELECT " + literal + u" FROM T");
  EXPECT_EQ(Query->ParamCount(), 0);
  Query->Prepare();
  EXPECT_TRUE(Query->Prepared());
  Query->Open();
  EXPECT_NE(Log.Prepared.back().find(literal), std::u16string::npos) << rtl::WideToAnsi(Log.Prepared.back());
}

TEST_F(QueryTest, ParametersAndSettingsReachTheExecutor) {
  SetSQL(u"UPDATE T SET A = :A, B = :B, C = :C, D = :D, E = :E");
  ASSERT_EQ(Query->ParamCount(), 5);
  Query->ParamByName(u"A")->SetAsString(u"\u0151");  // not in the code page
  Query->ParamByName(u"B")->SetAsString(u"plain");
  Query->ParamByName(u"C")->SetAsBlob({});
  Query->ParamByName(u"D")->SetDataType(rtl::ftBlob);
  Query->ParamByName(u"E")->SetAsInteger(42);
  Query->SetRequestLive(true);
  Query->ExecSQL();
  EXPECT_EQ(Log.Executes, 1);
  EXPECT_EQ(Log.Query, Query.get());
  EXPECT_TRUE(Log.RequestLive);
  ASSERT_EQ(Log.Params.size(), 5u);
  EXPECT_EQ(Log.Params[0]->Name(), u"A");
  EXPECT_EQ(Log.Params[0]->AsWideString(), u"\u0151");
  EXPECT_EQ(Log.Params[1]->AsString(), "plain");
  EXPECT_FALSE(Log.Params[1]->IsWideStringDataType());
  EXPECT_EQ(Log.Params[2]->DataType(), bftBlob);
  EXPECT_FALSE(Log.Params[2]->IsNull());
  EXPECT_TRUE(Log.Params[3]->IsNull());
  EXPECT_EQ(Log.Params[4]->AsInteger(), 42);
  // The run is over: the count is kept, the executor and database let go.
  EXPECT_EQ(Query->RowsAffected(), 5);
  EXPECT_FALSE(Query->Prepared());
  EXPECT_EQ(Query->Database(), nullptr);
}

TEST_F(QueryTest, RowsAffectedPreparingAndReopening) {
  EXPECT_EQ(Query->RowsAffected(), -1);
  SetSQL(u"SELECT * FROM T");
  Query->Prepare();
  EXPECT_EQ(Query->RowsAffected(), -1);
  Query->UnPrepare();
  Query->Open();
  EXPECT_EQ(Query->RowsAffected(), -1);
  EXPECT_EQ(Log.Opens, 1);
  // ExecSQL refuses an open query before anything runs.
  EXPECT_FALSE(DatabaseErrorOf([&] { Query->ExecSQL(); }).empty());
  EXPECT_EQ(Log.Executes, 0);
  EXPECT_EQ(CodeOf([&] { Query->Prepare(); }), 30141);

  // The same text keeps the query open; another closes and unprepares it.
  TADLWideStringList same;
  same.SetText(u"SELECT * FROM T");
  Query->SetSQL(same);
  EXPECT_TRUE(Query->Active());
  TADLWideStringList other;
  other.SetText(u"SELECT * FROM U");
  Query->SetSQL(other);
  EXPECT_FALSE(Query->Active());
  EXPECT_FALSE(Query->Prepared());
  EXPECT_EQ(Query->Database(), nullptr);
}

TEST_F(QueryTest, FailuresReleaseTheDatabase) {
  EXPECT_EQ(CodeOf([&] { Query->Open(); }), 20034);
  SetSQL(u"\r\n");
  EXPECT_EQ(CodeOf([&] { Query->Prepare(); }), 30142);
  EXPECT_EQ(Query->Database(), nullptr);

  SetSQL(u"UPDATE T SET A = 1");
  Log.FailExecute = true;
  EXPECT_EQ(CodeOf([&] { Query->ExecSQL(); }), 30001);
  EXPECT_FALSE(Query->Prepared());
  EXPECT_EQ(Query->Database(), nullptr);
  Log.FailExecute = false;

  // A veto of the database's event stops the run.
  Query->Prepare();
  Query->Database()->SetBeforeExecuteSQL([](TADLQuery*, bool& abort) { abort = true; });
  EXPECT_EQ(DatabaseErrorOf([&] { Query->ExecSQL(); }), u"Execute SQL script is blocked by database event");
  EXPECT_EQ(Log.Executes, 1);
  Query->Database()->SetBeforeExecuteSQL(nullptr);
  Query->UnPrepare();

  // A parameter type the engine has no column type for.
  SetSQL(u"UPDATE T SET A = :A");
  Query->ParamByName(u"A")->SetAsInteger(1);
  Query->ParamByName(u"A")->SetDataType(rtl::ftADT);
  EXPECT_EQ(CodeOf([&] { Query->ExecSQL(); }), 30289);
  EXPECT_FALSE(Query->Prepared());
  EXPECT_EQ(Query->Database(), nullptr);

  const TADLScopedService<TADLSQLProcessorFactory> none(nullptr);
  EXPECT_EQ(DatabaseErrorOf([&] { Query->Prepare(); }), u"No SQL processor is registered");
  EXPECT_EQ(Query->Database(), nullptr);
}

TEST_F(QueryTest, TheResultCursorsProjectionComesWithIt) {
  SetSQL(u"SELECT Id AS Key FROM T");
  Query->Open();
  EXPECT_FALSE(Query->IsProjectionSet());
  Query->Close();
  Log.ProjectedResult = true;
  Query->Open();
  EXPECT_TRUE(Query->IsProjectionSet());
  Query->Close();
  EXPECT_FALSE(Query->IsProjectionSet());
}

// The statement dropped the query's own database: releasing it must not
// close an engine session over a database that is gone.
TEST_F(QueryTest, ADroppedDatabaseIsReleasedWithoutClosingIt) {
  Query->SetDatabaseName("QUERYGONE");
  SetSQL(u"DROP DATABASE MEMORY QUERYGONE");
  Log.DropDatabase = true;
  Query->ExecSQL();
  EXPECT_EQ(Query->Database(), nullptr);
  TADLDatabase* database = DefaultSession()->FindDatabase("QUERYGONE", true, false, nullptr);
  ASSERT_NE(database, nullptr);
  EXPECT_FALSE(database->Connected());
  EXPECT_EQ(FindDatabaseData(true, false, "QUERYGONE", u""), nullptr);
  delete database;
}

// A master whose state the test sets, as a table component entering key
// editing would.
class TKeyedMaster : public test::TFixtureDataSet {
public:
  using test::TFixtureDataSet::TFixtureDataSet;
  using test::TFixtureDataSet::SetState;
};

TEST_F(QueryTest, ScrollingTheMasterReopensWithItsValues) {
  TKeyedMaster master(u"QueryMaster", {{u"Id", aftInteger, 0}});
  master.Open();
  test::AppendIds(master, 1, 2);
  master.First();
  rtl::TDataSource source(nullptr);
  source.SetDataSet(&master);
  SetSQL(u"SELECT * FROM T WHERE Id = :Id");
  Query->SetDataSource(&source);
  Query->Open();
  ASSERT_EQ(Log.Params.size(), 1u);
  EXPECT_EQ(Log.Params[0]->AsInteger(), 1);
  // Stale master definitions are read again before its values are taken.
  master.FieldDefs()->SetUpdated(false);
  master.Next();
  EXPECT_EQ(Log.Opens, 2);
  EXPECT_EQ(Log.Params[0]->AsInteger(), 2);
  EXPECT_TRUE(master.FieldDefs()->Updated());
  // A master editing its search key is no new master record.
  master.SetState(rtl::dsSetKey);
  master.DataEvent(rtl::deDataSetChange, 0);
  EXPECT_EQ(Log.Opens, 2);
  master.SetState(rtl::dsBrowse);
  master.DataEvent(rtl::deDataSetChange, 0);
  EXPECT_EQ(Log.Opens, 3);
  EXPECT_TRUE(Query->Active());
  std::vector<rtl::TField*> masterFields, detailFields;
  Query->GetDetailLinkFields(masterFields, detailFields);
  EXPECT_EQ(masterFields, std::vector<rtl::TField*>{master.FieldByName(u"Id")});
  EXPECT_EQ(detailFields, std::vector<rtl::TField*>{Query->FieldByName(u"Id")});
  // A master that leads back to the query is refused.
  rtl::TDataSource own(nullptr);
  own.SetDataSet(Query.get());
  EXPECT_EQ(DatabaseErrorOf([&] { Query->SetDataSource(&own); }), u"Circular datalinks are not allowed");
  Query->Close();
  Query->SetDataSource(nullptr);
}

}  // namespace
}  // namespace adl
