// The script loop over stand-in statements: rows affected summed over a
// run, the last command's cursor or none, empty commands, the failed state,
// re-runs of a parameterised script with equal and changed values, the read
// tables of the last command, and the refusal of tokens a statement left
// unread.
#include "engine/sql/processor/local_sql_processor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/cursor/cursor.h"
#include "engine/core/text/wide_string_list.h"
#include "support/sql_stub_commands.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::RaisedBy;
using test::StubLog;
using Log = std::vector<std::string>;

class LocalSQLProcessorTest : public ::testing::Test {
protected:
  LocalSQLProcessorTest() {
    StubLog().clear();
    Processor.SetCommandConstructors(&test::StubbedConstructors());
  }
  ~LocalSQLProcessorTest() override { Processor.CheckInvariants(); }
  TADLCursor* Open(std::u16string_view text) {
    Processor.PrepareStatement(text);
    TADLCursor* cursor = Processor.OpenQuery(nullptr);
    Processor.CheckInvariants();
    return cursor;
  }

  TADLLocalSQLProcessor Processor{nullptr, false};
};

TEST_F(LocalSQLProcessorTest, RowsAreSummedAndTheLastCommandGivesTheCursor) {
  TADLCursor* cursor = Open(u"INSERT 2; INSERT 3;\nSELECT CURSOR");
  ASSERT_NE(cursor, nullptr);
  EXPECT_TRUE(cursor->FirstPosition);
  EXPECT_EQ(Processor.RowsAffected(), 5);
  EXPECT_EQ(StubLog(), (Log{"INSERT 2", "INSERT 3", "SELECT 0"}));
  // Without parameters only the last command is kept; it owns the cursor.
  EXPECT_NE(Processor.Query(), nullptr);
  EXPECT_TRUE(Processor.QueryList().empty());
  std::unique_ptr<TADLCursor> handed = Processor.ResetRootAOCursorInResultDataset();
  EXPECT_EQ(handed.get(), cursor);

  EXPECT_EQ(Open(u"SELECT CURSOR; DELETE 4"), nullptr);
  EXPECT_EQ(Processor.RowsAffected(), 4);
}

TEST_F(LocalSQLProcessorTest, EmptyScriptsAndEmptyCommands) {
  for (const char16_t* text : {u"", u"  -- nothing\n", u";", u"INSERT 1;", u"INSERT 1;;"}) {
    EXPECT_EQ(Open(text), nullptr);
    EXPECT_FALSE(Processor.NeverOpened());
  }
  EXPECT_EQ(Processor.RowsAffected(), 1);
  // An empty command between two others is refused, after the first ran.
  StubLog().clear();
  EXPECT_EQ(test::CodeOf([&] { Open(u"INSERT 1;; INSERT 2"); }), 30146);
  EXPECT_EQ(StubLog(), Log{"INSERT 1"});
  EXPECT_TRUE(Processor.NeverOpened());
}

TEST_F(LocalSQLProcessorTest, AFailureFreesEveryCommandAndTheNextOpenParsesAgain) {
  Processor.SQLParams().AddCreated()->SetName(u"n");
  Processor.PrepareStatement(u"INSERT 1; DELETE 2 FAIL; INSERT 3");
  EXPECT_EQ(test::CodeOf([&] { Processor.ExecuteQuery(); }), 99999);
  EXPECT_EQ(StubLog(), (Log{"INSERT 1", "DELETE 2"}));
  EXPECT_TRUE(Processor.NeverOpened());
  Processor.CheckInvariants();
  EXPECT_EQ(Processor.Query(), nullptr);
  EXPECT_TRUE(Processor.QueryList().empty());
  // Parsed afresh: no command is re-run.
  StubLog().clear();
  EXPECT_EQ(test::CodeOf([&] { Processor.ExecuteQuery(); }), 99999);
  EXPECT_EQ(StubLog(), (Log{"INSERT 1", "DELETE 2"}));
}

TEST_F(LocalSQLProcessorTest, AParameterisedScriptIsKeptAndReboundOnlyWhenItsValuesChange) {
  TADLSQLParam* n = Processor.SQLParams().AddCreated();
  n->SetName(u"n");
  n->SetAsInteger(5);
  ASSERT_NE(Open(u"INSERT :n; SELECT :n CURSOR"), nullptr);
  EXPECT_EQ(Processor.RowsAffected(), 10);
  EXPECT_EQ(Processor.Query(), nullptr);
  ASSERT_EQ(Processor.QueryList().size(), 2u);

  StubLog().clear();
  ASSERT_NE(Processor.OpenQuery(nullptr), nullptr);
  EXPECT_EQ(StubLog(), (Log{"INSERT 5 again", "SELECT 5 again"}));

  StubLog().clear();
  n->SetAsInteger(7);
  Processor.OpenQuery(nullptr);
  EXPECT_EQ(StubLog(), (Log{"rebind INSERT", "rebind SELECT", "INSERT 7 again", "SELECT 7 again"}));
  EXPECT_EQ(Processor.RowsAffected(), 14);
}

TEST_F(LocalSQLProcessorTest, AScriptWithoutParametersIsParsedAtEachOpen) {
  Open(u"INSERT 1");
  Processor.OpenQuery(nullptr);
  EXPECT_EQ(StubLog(), (Log{"INSERT 1", "INSERT 1"}));
}

TEST_F(LocalSQLProcessorTest, TheLastCommandNamesTheTablesItReads) {
  Processor.PrepareStatement(u"SELECT READS a; SELECT CURSOR READS b READS [c d]");
  TADLWideStringList names;
  ASSERT_NE(Processor.OpenQuery(&names), nullptr);
  EXPECT_EQ(names.Text(), u"a\r\nb\r\nc d\r\n");
}

// A statement at the top of a script that left tokens unread is refused
// before it runs, naming the first of them; earlier statements keep their
// effects.
TEST_F(LocalSQLProcessorTest, TokensAStatementLeftUnreadAreRefused) {
  struct TCase {
    const char16_t* Text;
    std::u16string Message;
    Log Ran;
  };
  const TCase cases[] = {
      {u"DELETE 1 a = 2", u"Unexpected token 'a' found at line 1, column 10 - Native error: 30246", {}},
      {u"INSERT 1;\nINSERT 2 (2)", u"Unexpected token '(' found at line 2, column 10 - Native error: 30246",
       {"INSERT 1"}},
      {u"INSERT 1 CURSOR VALUE", u"Unexpected token 'VALUE' found at line 1, column 17 - Native error: 30246", {}},
  };
  for (const TCase& c : cases) {
    StubLog().clear();
    Processor.PrepareStatement(c.Text);
    EXPECT_EQ(RaisedBy([&] { Processor.ExecuteQuery(); }).Message(), c.Message);
    EXPECT_EQ(StubLog(), c.Ran);
    EXPECT_TRUE(Processor.NeverOpened());
  }
}

}  // namespace
}  // namespace adl
