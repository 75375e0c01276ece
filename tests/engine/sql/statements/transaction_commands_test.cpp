// Transaction statements run through the script loop in a session of a
// shared test table: their changes stay invisible to another session until
// COMMIT and are gone after ROLLBACK; the session's errors and the parse
// errors come through with their codes.
#include "engine/sql/statements/transaction_commands.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/expr/lexer/lexer.h"
#include "engine/sql/processor/local_sql_processor.h"
#include "engine/sql/processor/sql_services.h"
#include "engine/storage/session/local_session.h"
#include "engine/storage/temporary/temporary_database_data.h"
#include "support/raised_error.h"
#include "support/transaction_table.h"

namespace adl {
namespace {

using test::CodeOf;

class TransactionStatementTest : public ::testing::Test, protected test::TTransactionTable {
protected:
  TransactionStatementTest() : TTransactionTable("TXSQL") {}
  void Run(std::u16string_view sql, TADLBaseSession* session = nullptr) {
    std::unique_ptr<TADLSQLProcessor> processor =
        TADLLocalSQLProcessorFactory().CreateSQLProcessor(session ? *session : *FSession, nullptr);
    processor->PrepareStatement(sql);
    processor->ExecuteQuery();
  }
};

TEST_F(TransactionStatementTest, CommitShowsAndRollbackDropsTheChanges) {
  Run(u"START TRANSACTION");
  EXPECT_TRUE(FSession->InTransaction());
  ASSERT_TRUE(Insert(1));
  EXPECT_EQ(Committed(), 0u);
  Run(u"COMMIT WORK");
  EXPECT_FALSE(FSession->InTransaction());
  EXPECT_EQ(Committed(), 1u);

  Run(u"start transaction");
  ASSERT_TRUE(Insert(2));
  Run(u"ROLLBACK WORK");
  EXPECT_FALSE(FSession->InTransaction());
  EXPECT_EQ(Committed(), 1u);

  // One script: the statements that read nothing further end cleanly.
  Run(u"START TRANSACTION; COMMIT FLUSH; START TRANSACTION anything; ROLLBACK");
  EXPECT_FALSE(FSession->InTransaction());
}

TEST_F(TransactionStatementTest, ErrorsOfTheSessionAndOfTheStatements) {
  EXPECT_EQ(CodeOf([&] { Run(u"COMMIT"); }), 10816);
  EXPECT_EQ(CodeOf([&] { Run(u"ROLLBACK"); }), 10818);
  EXPECT_EQ(CodeOf([&] { Run(u"START TRANSACTION; START TRANSACTION"); }), 10814);
  EXPECT_TRUE(FSession->InTransaction());  // the first start stays
  Run(u"ROLLBACK");
  EXPECT_EQ(test::RaisedBy([&] { Run(u"\n  START"); }).Message(),
            u"Unexpected end of SQL command found at line 2, column 3 - Native error: 10845");
  EXPECT_EQ(test::RaisedBy([&] { Run(u"START WORK"); }).Message(),
            u"SQL token expected, but 'WORK' found at line 1, column 7 - Native error: 10846");

  TADLLocalSession temporary;
  temporary.SetTemporary(true);
  temporary.SetDatabaseName(TADLTemporaryDatabaseData::Name);
  temporary.SetConnected(true);
  EXPECT_EQ(CodeOf([&] { Run(u"START TRANSACTION", &temporary); }), 10831);

  // A processor outside any session.
  for (auto [sql, code] : {std::pair{u"START TRANSACTION", 10813}, {u"COMMIT", 10815}, {u"ROLLBACK", 10817}}) {
    TADLLocalSQLProcessor processor(nullptr, false);
    processor.PrepareStatement(sql);
    EXPECT_EQ(CodeOf([&] { processor.ExecuteQuery(); }), code);
  }
}

// FLUSH counts only right after COMMIT; any other word there is passed over.
TEST(CommitStatement, FlushOnlyWhenAskedFor) {
  for (auto [sql, flush] : {std::pair{u"COMMIT FLUSH", true}, {u"COMMIT", false}, {u"COMMIT WORK FLUSH", false},
                            {u"COMMIT 'FLUSH'", false}}) {
    TADLLexer lexer(sql, nullptr);
    lexer.GetNextCommand();
    auto commit = TADLSQLCommand::Construct<TADLCommit>(&lexer, TADLSQLDatabaseParams{}, nullptr);
    EXPECT_EQ(static_cast<TADLCommit&>(*commit).FlushFileBuffers(), flush) << rtl::WideToUtf8(sql);
  }
}

}  // namespace
}  // namespace adl
