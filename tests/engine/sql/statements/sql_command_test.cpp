// The command base: table references with their default-database rules,
// optional and required tokens, name and column lists, parameter re-binding
// and the copy protocol.
#include "engine/sql/statements/sql_command.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/collections/pointer_list.h"
#include "engine/core/text/name_hash.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/core/value/sql_params.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/expr/node/const_node.h"
#include "engine/expr/seams/ao.h"
#include "engine/sql/statements/transaction_commands.h"
#include "engine/storage/session/local_session.h"
#include "support/raised_error.h"

namespace adl {
namespace {

using test::CodeOf;
using test::RaisedBy;

// Parses "X <rest>" with Action from the token after X.
class TProbeCommand : public TADLSQLCommand {
public:
  using TADLSQLCommand::TADLSQLCommand;
  using TADLSQLCommand::SetParamExprNodes;
  // Assign puts this text into its error message, where the last test looks for it as
  // Source.ClassName.
  const char* ClassName() const override { return "TProbeCommand"; }
  void ExecSQL(bool, bool, bool&) override {}
  // ReadNextToken steps from X to the token after it, so Action starts on the first token of the
  // text under test. With a null Action nothing more is read, which suits the tests that only need
  // a command object.
  void Parse() override {
    ReadNextToken();
    if (Action) Action(*this);
  }
  // Reports the first token the action did not consume, or <end> when none is left. It asks the
  // lexer again after parsing, so it must be called before the fixture's next Parse replaces that
  // lexer.
  std::u16string Unread() {
    TToken token;
    return Lexer()->GetCurrentToken(token) ? token.Text : u"<end>";
  }
  // Static because parsing happens inside Construct, before the test has an object it could set a
  // member on.
  static inline std::function<void(TProbeCommand&)> Action;
};

// Builds probe commands over a lexer the fixture owns. Params is handed over at construction, so a
// test changes it before calling Parse.
class SQLCommandTest : public ::testing::Test {
protected:
  // With ParamsSet on, DB is the database that an unqualified table name is expected to receive.
  SQLCommandTest() {
    Params.ParamsSet = true;
    Params.DatabaseName = "DB";
  }
  // Action outlives the test and may hold references to the test's locals, so it is cleared here.
  ~SQLCommandTest() override { TProbeCommand::Action = nullptr; }
  // Sets the lexer and the action first, because Construct already parses; an error from the
  // action therefore leaves through this call. The leading "X " takes two columns, so a token at
  // column 1 of rest is reported at column 3.
  std::unique_ptr<TProbeCommand> Parse(std::u16string_view rest, std::function<void(TProbeCommand&)> action) {
    Lexer = std::make_unique<TADLLexer>(u"X " + std::u16string(rest), nullptr);
    // Moves the lexer to the command in the text; Construct then reads its tokens from there.
    Lexer->GetNextCommand();
    TProbeCommand::Action = std::move(action);
    std::unique_ptr<TADLSQLCommand> command = TADLSQLCommand::Construct<TProbeCommand>(Lexer.get(), Params, nullptr);
    // The downcast holds because Construct was asked for a TProbeCommand; release passes the
    // ownership on to the returned pointer.
    return std::unique_ptr<TProbeCommand>(static_cast<TProbeCommand*>(command.release()));
  }

  TADLSQLDatabaseParams Params;
  std::unique_ptr<TADLLexer> Lexer;
};

// Runs each text through ParseTableName and compares the parts taken with the first token left
// unread.
TEST_F(SQLCommandTest, TableReferencesAndTheirDefaultDatabase) {
  struct TCase {
    std::u16string Text;
    bool QueryInMemory;
    std::string Database;
    std::u16string Table, Alias;
    bool IntoMemory;
    std::u16string Unread;
  };
  // WHERE after an alias stays unread, while SELECT in first place is taken as the table name. In
  // "t. 5" the dot is consumed although no name follows: t stays the table, gets the default
  // database, and 5 is left over. MEMORY without a database gives an empty name instead of DB.
  const TCase cases[] = {
      {u"db.t", false, "db", u"t", u"", false, u"<end>"},
      {u"t x WHERE", false, "DB", u"t", u"x", false, u"WHERE"},
      {u"[my t] AS \"y\"", false, "DB", u"my t", u"y", false, u"<end>"},
      {u"MEMORY t", false, "", u"t", u"", true, u"<end>"},
      {u"MEMORY db.t", false, "db", u"t", u"", true, u"<end>"},
      {u"t. 5", false, "DB", u"t", u"", false, u"5"},
      {u"t (a)", false, "DB", u"t", u"", false, u"("},
      // A query in memory takes every name as a memory table of its database.
      {u"t", true, "DB", u"t", u"", true, u"<end>"},
      {u"SELECT", false, "DB", u"SELECT", u"", false, u"<end>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(rtl::WideToUtf8(c.Text));
    // Must be set before Parse, since the command receives Params when it is constructed.
    Params.InMemory = c.QueryInMemory;
    auto command = Parse(c.Text, [](TProbeCommand& p) { p.ParseTableName(); });
    EXPECT_EQ(command->DatabaseName(), c.Database);
    EXPECT_EQ(command->TableName(), c.Table);
    EXPECT_EQ(command->TableAlias(), c.Alias);
    EXPECT_EQ(command->IntoMemory(), c.IntoMemory);
    EXPECT_EQ(command->Unread(), c.Unread);
  }
  // Without database parameters a plain name gets no database.
  Params.ParamsSet = false;
  // Params.DatabaseName still holds DB here, so the empty result is due to ParamsSet alone.
  EXPECT_EQ(Parse(u"t", [](TProbeCommand& p) { p.ParseTableName(); })->DatabaseName(), "");
}

TEST_F(SQLCommandTest, TableReferenceErrors) {
  auto parse = [](TProbeCommand& p) { p.ParseTableName(); };
  // At the end of the text the error points to the last token read: in "X t AS" the word AS starts
  // at column 5.
  EXPECT_EQ(RaisedBy([&] { Parse(u"t AS", parse); }).Message(),
            u"Unexpected end of SQL command found at line 1, column 5 - Native error: 30161");
  // After MEMORY a wrong token has its own code, 30231, and is named in the message. In "X MEMORY
  // 5" the 5 stands at column 10.
  EXPECT_EQ(RaisedBy([&] { Parse(u"MEMORY 5", parse); }).Message(),
            u"Table name expected, but '5' found at line 1, column 10 - Native error: 30231");
  // With no name in first place the code is 30230, both for a wrong token and for an empty text.
  EXPECT_EQ(CodeOf([&] { Parse(u"(a)", parse); }), 30230);
  EXPECT_EQ(CodeOf([&] { Parse(u"", parse); }), 30230);
  // AS makes the alias mandatory, so a number after it raises an error instead of being left
  // unread.
  EXPECT_EQ(CodeOf([&] { Parse(u"t AS 5", parse); }), 12430);
}

// The second argument selects the behaviour on a mismatch: -1 returns false, while a positive
// number is raised as the error code.
TEST_F(SQLCommandTest, OptionalAndRequiredTokens) {
  bool answer = true;
  // The text ends after a, so there is no next token; with -1 that gives false and no error.
  auto command = Parse(u"a", [&](TProbeCommand& p) { answer = p.ExpectNextToken(NameTokens, -1); });
  EXPECT_FALSE(answer);
  Parse(u"a 5", [&](TProbeCommand& p) { answer = p.ExpectNextToken(NameTokens, -1); });
  EXPECT_FALSE(answer);
  // An empty token set accepts whatever comes next, so the number passes.
  Parse(u"a 5", [&](TProbeCommand& p) { answer = p.ExpectNextToken({}, 1); });
  EXPECT_TRUE(answer);
  EXPECT_EQ(RaisedBy([&] { Parse(u"a\n 5", [](TProbeCommand& p) { p.ExpectNextToken(NameTokens, 777, u"x %s %d %d"); }); })
                .Message(),
            u"x 5 2 2 - Native error: 00777");
  // At the end of the text the general code 30161 is raised in place of the caller's 777.
  EXPECT_EQ(CodeOf([&] { Parse(u"a", [](TProbeCommand& p) { p.ExpectNextToken(NameTokens, 777, u"x"); }); }), 30161);
}

// ParseNameList creates the list itself and returns it through the reference. Brackets and quotes
// are stripped, and the list ends at the first token that is not preceded by a comma, here e.
TEST_F(SQLCommandTest, NameLists) {
  std::unique_ptr<TADLWideStringList> list;
  auto parse = [&](TProbeCommand& p) { p.ParseNameList(list); };
  auto command = Parse(u"a, [b c] ,\"d\" e", parse);
  EXPECT_EQ(list->Text(), u"a\r\nb c\r\nd\r\n");
  EXPECT_EQ(command->Unread(), u"e");
  // A wrong token raises 10408 in first place but 10406 after a comma; a text that ends after the
  // comma raises 30161.
  EXPECT_EQ(CodeOf([&] { Parse(u"5", parse); }), 10408);
  EXPECT_EQ(CodeOf([&] { Parse(u"a, 5", parse); }), 10406);
  EXPECT_EQ(CodeOf([&] { Parse(u"a,", parse); }), 30161);
}

class TItems : public TADLFieldsBase {
public:
  // The dot is added even without a table, so a plain column a is recorded as ".a" and differs
  // from a qualified one.
  void Append(const TADLSelectListItem& item) override { Names.push_back(item.TableName + u"." + item.FieldName); }
  std::vector<std::u16string> Names;
};

// Each parsed column reaches TItems through Append. HAVING ends the list and stays unread for the
// caller; an item that is not a plain column raises 10409 in first place and 10410 after a comma.
TEST_F(SQLCommandTest, ColumnLists) {
  TItems items;
  auto parse = [&](TProbeCommand& p) { p.ParseFieldList(items); };
  auto command = Parse(u"a, t.b HAVING", parse);
  EXPECT_EQ(items.Names, (std::vector<std::u16string>{u".a", u"t.b"}));
  EXPECT_EQ(command->Unread(), u"HAVING");
  EXPECT_EQ(CodeOf([&] { Parse(u"1 + a", parse); }), 10409);
  EXPECT_EQ(CodeOf([&] { Parse(u"a, 5", parse); }), 10410);
}

// Nodes whose parameter is missing from the new values keep theirs.
TEST_F(SQLCommandTest, UpdateParamsRebindsTheNamedParameters) {
  auto command = Parse(u"", nullptr);
  auto nodes = std::make_unique<TADLList>(0, 4, 16);
  TADLExprNodeConst a(nullptr, false, false), b(nullptr, false, false);
  // The node carries the hash of "A" while the new value is named "a" further down; they match
  // because the names are hashed without regard to case.
  a.SetParamCRC(GetNameHashW(u"A", true));
  b.SetParamCRC(GetNameHashW(u"b", true));
  a.Value().SetAsInteger(1);
  b.Value().SetAsInteger(2);
  nodes->Add(&a);
  nodes->Add(&b);
  // The list holds the addresses of the two local nodes, so the update can be read back directly
  // from a and b.
  command->SetParamExprNodes(nodes.release(), true);
  TADLSQLParams values;
  TADLSQLParam* value = values.AddCreated();
  value->SetName(u"a");
  value->SetAsInteger(10);
  command->UpdateParams(values);
  EXPECT_EQ(a.Value().AsInteger(), 10);
  EXPECT_EQ(b.Value().AsInteger(), 2);
}

TEST_F(SQLCommandTest, CopiesAreMadeWithoutParsing) {
  TADLLexer lexer(u"COMMIT FLUSH", nullptr);
  lexer.GetNextCommand();
  std::unique_ptr<TADLSQLCommand> commit = TADLSQLCommand::Construct<TADLCommit>(&lexer, Params, nullptr);
  TADLLocalSession session;
  session.SetDatabaseName("OTHER");
  // Without a session the copy keeps the original's database DB; with one it takes the session's
  // database OTHER.
  for (TADLBaseSession* where : {static_cast<TADLBaseSession*>(nullptr), static_cast<TADLBaseSession*>(&session)}) {
    TADLSQLParams locals;
    std::unique_ptr<TADLSQLCommand> copy = commit->MakeCopy(where, &locals);
    ASSERT_STREQ(copy->ClassName(), "TADLCommit");
    EXPECT_TRUE(static_cast<TADLCommit&>(*copy).FlushFileBuffers());
    // The copy has no lexer, so its FLUSH setting can only have been carried over from the
    // original.
    EXPECT_EQ(copy->Lexer(), nullptr);
    EXPECT_EQ(copy->LocalParams(), &locals);
    EXPECT_EQ(copy->DatabaseParams().Session, where);
    EXPECT_EQ(copy->DatabaseParams().DatabaseName, where ? "OTHER" : "DB");
  }
  // Assign refuses a null source and a source of another class with separate codes, and the second
  // message names both classes.
  EXPECT_EQ(CodeOf([&] { commit->Assign(nullptr); }), 12184);
  auto probe = Parse(u"", nullptr);
  EXPECT_EQ(RaisedBy([&] { commit->Assign(probe.get()); }).Message(),
            u"Error in Assign method - invalid source class. Self.ClassName = TADLCommit, Source.ClassName = "
            u"TProbeCommand - Native error: 12185");
  // The probe defines no copying of its own, and MakeCopy refuses it with 12186.
  EXPECT_EQ(CodeOf([&] { probe->MakeCopy(nullptr, nullptr); }), 12186);
}

}  // namespace
}  // namespace adl
