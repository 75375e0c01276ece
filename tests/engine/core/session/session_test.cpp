// The abstract session's own bodies, the SQL processor's re-prepare
// protocol, and views run through the registered SQL processor.
#include "engine/core/session/session.h"

#include <gtest/gtest.h>

#include "engine/core/services/registry.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/session/sql_processor_factory.h"
#include "engine/core/session/sql_processor.h"
#include "support/fake_cursor.h"
#include "support/raised_error.h"

namespace {

using namespace adl;
using adl::test::CodeOf;
using adl::test::TFakeCursor;
using adl::test::TFakeSession;

TEST(BaseSession, NamedObjectsAndSequenceValues) {
  TFakeSession session;
  EXPECT_EQ(session.SessionID(), -1);
  EXPECT_EQ(session.SessionVariables(), nullptr);
  session.SetSequenceValue(u"Orders.Id", 5);
  session.SetSequenceValue(u"Orders.Id", 6);  // updates the one object
  session.SetSequenceValue(u"Items.Id", 1);
  // The named object is looked up through its general type, so the cast also proves that
  // SetSequenceValue stored a sequence value object.
  auto* value = dynamic_cast<TADLSessionNamedObjectSequenceValue*>(session.GetNamedObject(u"Orders.Id"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->Value(), 6);
  EXPECT_EQ(session.GetNamedObject(u"ORDERS.ID"), nullptr);  // names compare exactly
}

// Pins what a session gets without overriding anything: creating a database raises, table comments
// read as empty, and the lock and cache calls simply return.
TEST(BaseSession, DefaultsOfTheBase) {
  TFakeSession session;
  EXPECT_EQ(test::RaisedBy([&] { session.CreateDatabase(); }).Message(),
            u"Error - operation is not supported - Native error: 10888");
  EXPECT_EQ(session.GetTableComment(u"T"), u"");
  session.SetTableComment(u"T", u"c");
  session.RemoveAllLocks();
  session.ClearCache();

  session.SetDatabaseName("db");
  session.SetSessionName("s1");
  session.SetInMemory(true);
  session.SetCaseInsensitive(true);
  // Session and ParamsSet show that the call filled in the structure. RequestLive is expected to
  // be true and Params null, though the test sets neither on the session.
  TADLSQLDatabaseParams params;
  session.SetDatabaseParams(params);
  EXPECT_EQ(params.Session, &session);
  EXPECT_TRUE(params.ParamsSet);
  EXPECT_EQ(params.DatabaseName, "db");
  EXPECT_EQ(params.SessionName, "s1");
  EXPECT_TRUE(params.InMemory);
  EXPECT_TRUE(params.RequestLive);
  EXPECT_EQ(params.Params, nullptr);
  EXPECT_TRUE(params.CaseInsensitive);
}

// An executor that counts the re-binding of its parameters and can run a
// query over a table of its session.
class TFakeProcessor : public TADLSQLProcessor {
public:
  int32_t UpdateParamsCount = 0;
  TFakeSession* Session = nullptr;
  std::u16string ResultTable;  // none: the statement returns no cursor
  std::vector<std::u16string> ReadTables;
  std::u16string* RunText = nullptr;  // receives the text each open runs

  // Lets the base class handle the parameters first, then plays the part of running the statement:
  // it reports the tables read and opens a cursor over ResultTable. The returned pointer is
  // borrowed, as the processor keeps the cursor in FResult.
  TADLCursor* OpenQuery(TADLWideStringList* tableNames) override {
    TADLSQLProcessor::OpenQuery(tableNames);
    if (RunText != nullptr) *RunText = SQLText();
    // Cleared after the base call, so that during the first open the base still finds the flag as
    // it was initialised.
    FNeverOpened = false;
    if (tableNames != nullptr)
      for (const std::u16string& table : ReadTables) tableNames->Add(table);
    if (ResultTable.empty()) return nullptr;
    // Assigning here destroys the cursor of an earlier open, so a pointer returned by that open is
    // no longer valid.
    FResult = std::make_unique<TFakeCursor>(Session);
    FResult->SetTableName(ResultTable);
    FResult->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    FCursor = FResult.get();
    return FCursor;
  }
  // Called by the base when it finds changed values. The count shows how often that happened.
  void UpdateParams() override {
    TADLSQLProcessor::UpdateParams();
    ++UpdateParamsCount;
  }
  // Hands the cursor to the caller, who then owns it and can keep it after the processor is gone.
  // FCursor is cleared so that the processor does not go on pointing to a cursor it no longer
  // owns.
  std::unique_ptr<TADLCursor> ResetRootAOCursorInResultDataset() override {
    FCursor = nullptr;
    return std::move(FResult);
  }
  bool ParamsChanged() const { return FParamsChanged; }

private:
  // Owns the cursor that FCursor points to, until ResetRootAOCursorInResultDataset moves it out.
  std::unique_ptr<TFakeCursor> FResult;
};

// Follows one parameter through five opens. Value 1 is remembered and then found unchanged, value
// 2 causes a single re-binding, and the next open finds 2 again and resets the changed flag.
TEST(SQLProcessor, ChangedParametersAreBoundAgainOnLaterOpens) {
  TFakeProcessor processor;
  processor.OpenQuery(nullptr);
  processor.OpenQuery(nullptr);
  EXPECT_EQ(processor.UpdateParamsCount, 0);  // no parameters

  TFakeProcessor withParams;
  TADLSQLParam* param = withParams.SQLParams().AddCreated();
  param->SetAsInteger(1);
  withParams.SetRowsAffected(9);
  withParams.ExecuteQuery();  // the first open only remembers the values
  EXPECT_EQ(withParams.UpdateParamsCount, 0);
  // The 9 set above is gone, so executing starts the count of affected rows afresh.
  EXPECT_EQ(withParams.RowsAffected(), 0);
  withParams.OpenQuery(nullptr);  // unchanged
  EXPECT_EQ(withParams.UpdateParamsCount, 0);
  param->SetAsInteger(2);
  withParams.OpenQuery(nullptr);
  EXPECT_EQ(withParams.UpdateParamsCount, 1);
  EXPECT_TRUE(withParams.ParamsChanged());
  withParams.OpenQuery(nullptr);
  EXPECT_EQ(withParams.UpdateParamsCount, 1);
  EXPECT_FALSE(withParams.ParamsChanged());
}

// A session whose SQL runs through TFakeProcessor over its table Base.
class SessionViewTest : public ::testing::Test {
protected:
  // Makes processors that run the statement as the fixture says.
  class TFakeProcessorFactory final : public TADLSQLProcessorFactory {
  public:
    explicit TFakeProcessorFactory(SessionViewTest& test) : FTest(test) {}
    std::unique_ptr<TADLSQLProcessor> CreateSQLProcessor(TADLBaseSession& session, TADLQuery*) const override {
      auto processor = std::make_unique<TFakeProcessor>();
      // The cast holds because the fixture passes its own TFakeSession to the functions under
      // test.
      processor->Session = static_cast<TFakeSession*>(&session);
      // The result table and the read tables are copied when the processor is made, so a test must
      // change the fixture's values before the call that creates one. The run text goes the other
      // way, through a pointer into the fixture.
      processor->ResultTable = FTest.FResultTable;
      processor->ReadTables = FTest.FReadTables;
      processor->RunText = &FTest.FRunText;
      return processor;
    }

  private:
    SessionViewTest& FTest;
  };

  // Gives Base two integer columns, A and B. The view tests rely on that count of two.
  void SetUp() override {
    auto table = std::make_unique<test::TFakeTable>();
    for (const char16_t* name : {u"A", u"B"}) {
      TADLFieldDef* field = table->Fields.AddCreated();
      field->SetName(name);
      field->SetFieldDefDataType(aftInteger, 0);
    }
    FSession.Tables[u"Base"] = std::move(table);
  }

  // Registers the factory for the life of the fixture and then restores the earlier one. The
  // factory may take a reference to the fixture before the members below exist, because it reads
  // them only when a processor is created.
  TADLScopedService<TADLSQLProcessorFactory> FFactory{std::make_unique<TFakeProcessorFactory>(*this)};
  TFakeSession FSession;
  std::u16string FResultTable = u"Base";
  std::vector<std::u16string> FReadTables = {u"Base"};
  std::u16string FRunText;
};

// The view is defined as V but opened as v. The cursor keeps the defined name in its view data and
// takes the requested one as its table name.
TEST_F(SessionViewTest, ViewCursorIsTheQueryResultUnderTheViewsNames) {
  TADLWideStringList children, columns;
  children.Add(u"Base");
  columns.Add(u"X");
  columns.Add(u"Y");
  TADLViewDef view(u"V", u"select A, B from Base", children, &columns, true, u"about V");
  std::unique_ptr<TADLCursor> cursor = OpenViewCursor(FSession, view, u"v");
  ASSERT_NE(cursor, nullptr);
  EXPECT_TRUE(cursor->IsOpen());
  EXPECT_TRUE(cursor->View().IsView);
  EXPECT_TRUE(cursor->View().IsViewWithCheckOption);
  EXPECT_EQ(cursor->View().ViewName, u"V");
  EXPECT_EQ(cursor->Comment(), u"about V");
  EXPECT_EQ(cursor->View().ViewSelect, u"select A, B from Base");
  EXPECT_EQ(cursor->View().ViewColumns, u"X,Y");
  // The second column of Base is B; the view's column list renames it to Y.
  EXPECT_EQ(cursor->VisibleFieldDefs()->GetDef(1)->Name(), u"Y");
  EXPECT_EQ(cursor->TableName(), u"v");
  EXPECT_EQ(cursor->Session(), &FSession);

  // With no result table the fake query returns no cursor, which must be reported with the view's
  // name and its statement.
  FResultTable.clear();
  EXPECT_EQ(test::RaisedBy([&] { OpenViewCursor(FSession, view, u"v"); }).Message(),
            u"Error - cannot create view 'v'. Invalid SQL statement - no cursor returned: \r\n"
            u"select A, B from Base - Native error: 12574");
  // Without a registered factory there is no processor to run the statement, and the caller gets
  // the same code.
  const TADLScopedService<TADLSQLProcessorFactory> none(nullptr);
  EXPECT_EQ(CodeOf([&] { OpenViewCursor(FSession, view, u"v"); }), 12574);
}

// Creating a definition runs the query once, to learn the tables it reads and to compare its
// column count with the given names.
TEST_F(SessionViewTest, NewViewsAreCheckedAgainstTheirQuery) {
  TADLWideStringList two, three;
  for (const char16_t* name : {u"X", u"Y"}) two.Add(name);
  for (const char16_t* name : {u"X", u"Y", u"Z"}) three.Add(name);
  std::unique_ptr<TADLViewDef> view = CreateViewDef(FSession, u"V", u"select * from Base", &two, false, u"c");
  EXPECT_EQ(FRunText, u"select * from Base");
  EXPECT_EQ(view->Name(), u"V");
  // The child names come from the tables the processor reported while opening, not from the
  // caller.
  EXPECT_EQ(view->ChildrenNames().GetString(0), u"Base");
  // The child is listed as Base, so the hash made with true must come out the same whatever the
  // case of the letters.
  EXPECT_TRUE(view->FindChild(GetNameHashW(u"BASE", true)));
  EXPECT_EQ(view->ColumnNames().Count(), 2);
  EXPECT_EQ(view->Comment(), u"c");
  // A null column list is accepted, and then there is no count to compare.
  EXPECT_NE(CreateViewDef(FSession, u"V", u"select * from Base", nullptr, false, u""), nullptr);

  // Three names against the two columns of Base. The message quotes both counts.
  EXPECT_EQ(test::RaisedBy([&] { CreateViewDef(FSession, u"V", u"select *", &three, false, u""); }).Message(),
            u"Error - cannot create view 'V'. Invalid columns count specified ( 3 ), query returns 2 columns, SQL "
            u"statement: \r\nselect * - Native error: 12577");
  // A query that reads no table leaves the view without children, which has a code of its own.
  FReadTables.clear();
  EXPECT_EQ(CodeOf([&] { CreateViewDef(FSession, u"V", u"select 1", nullptr, false, u""); }), 12570);
}

}  // namespace
