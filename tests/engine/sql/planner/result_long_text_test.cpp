// A result that is not live keeps the long texts it showed. Opened on a
// disk table of wide and 8-bit memos (wide texts of one-byte characters and
// of wider ones; NULL, empty and texts longer than a value page among
// them), its first rows read, the source's memos are updated, rows deleted
// and the table altered, by the same connection or another one of this
// process; emptied, dropped or changed through a table cursor; changed in
// a transaction that is then rolled back, or one the result was opened in;
// or changed by another thread's connection or by another process, whose
// writes are refused until the result has every row. The result then reads the
// same rows forwards and backwards, with the same RecordCount and
// bookmarks. A live result shows the changes.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/dataset/database/database.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/session/session.h"
#include "engine/dataset/table/table.h"
#include "rtl/text/code_page.h"
#include "support/engine_sql_database.h"
#include "support/helper_process.h"
#include "support/operator_result_rows.h"
#include "support/temp_dir.h"

namespace adl::test {
namespace {

using TRows = std::vector<std::string>;

// More rows than a streaming result holds when it opens.
constexpr int EntryCount = 300;

const char* const Changes[] = {
    "UPDATE lt SET w = 'neu', m = 'neu' WHERE id > 100",
    "DELETE FROM lt WHERE id <= 50",
    "ALTER TABLE lt DROP COLUMN m",
};

// Another connection to the test's database: its own session and database
// component.
class TOtherConnection {
public:
  explicit TOtherConnection(const TempDir& dir) {
    FSession.SetSessionName("LongTextOther");
    FDatabase.SetSessionName("LongTextOther");
    FDatabase.SetDatabaseName("LONGTEXT_OTHER");
    FDatabase.SetDatabaseFileName(dir.File("LONGTEXT.adb"));
    FDatabase.Open();
  }
  ~TOtherConnection() { FDatabase.Close(); }
  TOtherConnection(const TOtherConnection&) = delete;
  TOtherConnection& operator=(const TOtherConnection&) = delete;

  void Execute(const std::string& sql) {
    TADLQuery change(nullptr);
    change.SetSessionName("LongTextOther");
    change.SetDatabaseName("LONGTEXT_OTHER");
    change.SQL().SetText(rtl::Utf8ToWide(sql));
    change.ExecSQL();
  }
  // The same from a thread of its own; "" when every statement ran, else
  // the first error's text.
  std::string ExecuteInAnotherThread(const std::vector<std::string>& statements) {
    std::string failure;
    std::thread other([&] {
      try {
        for (const std::string& sql : statements) Execute(sql);
      } catch (const rtl::Exception& e) {
        failure = e.what();
      }
    });
    other.join();
    return failure;
  }

private:
  TADLSession FSession{nullptr};
  TADLDatabase FDatabase{nullptr};
};

class ResultLongTextTest : public ::testing::Test {
protected:
  ResultLongTextTest() { CreateAndFill(); }

  // The table lt with its rows; FExpected the rows as the table gives them.
  void CreateAndFill() {
    FDatabase.Execute("CREATE TABLE lt (id INTEGER, name VARCHAR(20), w WideMemo, m MEMO, PRIMARY KEY [IDX_PRIMARY] (id))");
    FDatabase.Execute("CREATE INDEX lt_name ON lt (name)");
    for (int i = 1; i <= EntryCount; ++i) {
      // Every seventh wide text has a character past one byte; some texts
      // run over several value pages.
      const std::string wide = "Text f\xC3\xBCr Eintrag " + std::to_string(i) + (i % 7 == 0 ? " \xE2\x82\xAC" : "") +
                               std::string(static_cast<std::size_t>(i % 41 == 0 ? 12000 : i % 50), '.');
      FDatabase.Execute("INSERT INTO lt VALUES (" + std::to_string(i) + ", 'N" + std::to_string((i * 37) % EntryCount) +
                        "', '" + wide + "', " + Memo(i) + ")");
    }
    std::unique_ptr<TADLQuery> live = Open(true);
    FExpected = ResultRows(*live, false);
  }

  // The 8-bit memo of entry i as an SQL value: NULL, empty, longer than a
  // value page, or short.
  static std::string Memo(int i) {
    if (i % 30 == 0) return "NULL";
    if (i % 30 == 1) return "''";
    if (i % 43 == 0) return "'lang " + std::to_string(i) + std::string(30000, '-') + "'";
    return "'memo " + std::to_string(i) + "'";
  }

  std::unique_ptr<TADLQuery> Open(bool live) const {
    auto query = std::make_unique<TADLQuery>(nullptr);
    FDatabase.Place(*query);
    query->SetRequestLive(live);
    query->SQL().SetText(u"SELECT id, name, w, m FROM lt ORDER BY name");
    query->Open();
    return query;
  }

  // The result read whole, forwards and backwards, counted and gone back to
  // by a bookmark, is the rows the table had.
  void ExpectTheRowsItWasOpenedWith(TADLQuery& query) const { ExpectRows(query, FExpected); }

  static void ExpectRows(TADLQuery& query, const TRows& expected) {
    EXPECT_EQ(query.RecordCount(), static_cast<int64_t>(expected.size()));
    EXPECT_EQ(ResultRows(query, false), expected);
    TRows backwards;
    for (query.Last(); !query.Bof(); query.Prior()) backwards.insert(backwards.begin(), CurrentResultRow(query));
    EXPECT_EQ(backwards, expected);
    query.First();
    for (int i = 0; i < 10; ++i) query.Next();
    const rtl::TBookmark mark = query.GetBookmark();
    query.Last();
    query.GotoBookmark(mark);
    EXPECT_EQ(CurrentResultRow(query), expected[10]);
    EXPECT_EQ(query.RecordCount(), static_cast<int64_t>(expected.size()));
  }

  // The table made again as it was, whatever the change left of it.
  void Recreate() {
    FDatabase.Execute("DROP TABLE IF EXISTS lt");
    CreateAndFill();
  }

  TempDir FDir;
  TEngineSQLDatabase FDatabase{true, FDir, "LONGTEXT"};
  TRows FExpected;
};

TEST_F(ResultLongTextTest, ChangesOfThisProcessDoNotShow) {
  ASSERT_EQ(FExpected.size(), std::size_t{EntryCount});
  TOtherConnection other(FDir);
  for (const bool sameConnection : {true, false}) {
    SCOPED_TRACE(sameConnection ? "same connection" : "other connection");
    std::unique_ptr<TADLQuery> query = Open(false);
    // The result still has rows to come: a write of this thread, by either
    // connection, lets it take them first.
    for (int i = 0; i < 5; ++i) query->Next();
    for (const char* change : Changes) {
      if (sameConnection)
        FDatabase.Execute(change);
      else
        other.Execute(change);
    }
    ExpectTheRowsItWasOpenedWith(*query);
    query.reset();
    Recreate();
  }
}

// While the result has rows to come, its source stays read-locked against
// another process: the other's write is refused, and goes through once
// the last row is in.
TEST_F(ResultLongTextTest, AnotherProcessesChangesDoNotShowInRowsRead) {
  std::unique_ptr<TADLQuery> query = Open(false);
  for (int i = 0; i < 5; ++i) query->Next();
  THelperProcess other(ADL_SQL_HELPER, {rtl::WideToUtf8(FDir.File("LONGTEXT.adb")), "exec"});
  ASSERT_EQ(other.Receive(), "ready");
  EXPECT_EQ(other.Ask(Changes[0]).rfind("error", 0), 0u);
  query->Last();
  for (const char* change : Changes) EXPECT_EQ(other.Ask(change), "done") << change;
  EXPECT_EQ(other.Finish(), 0);
  ExpectTheRowsItWasOpenedWith(*query);
}

// Every kind of write to the source by this connection, made while the
// result still has rows to come.
TEST_F(ResultLongTextTest, EveryKindOfWriteLeavesTheResultAsOpened) {
  const auto sql = [this](const char* statement) { return [this, statement] { FDatabase.Execute(statement); }; };
  const std::pair<const char*, std::function<void()>> writes[] = {
      {"empty", sql("EMPTY TABLE lt")},
      {"drop", sql("DROP TABLE lt")},
      {"restructure",
       [this] {
         FDatabase.Execute("ALTER TABLE lt ADD (extra INTEGER)");
         FDatabase.Execute("ALTER TABLE lt DROP COLUMN w");
       }},
      {"rolled back",
       [this] {
         FDatabase.Execute("START TRANSACTION");
         FDatabase.Execute("UPDATE lt SET w = 'vorl', m = NULL WHERE id > 20");
         FDatabase.Execute("DELETE FROM lt WHERE id <= 20");
         FDatabase.Execute("ROLLBACK");
       }},
      {"table cursor",
       [this] {
         TADLTable table(nullptr);
         FDatabase.Place(table);
         table.SetTableName(u"lt");
         table.Open();
         for (int i = 0; i < 50 && !table.Eof(); ++i) {
           table.Edit();
           table.FieldByName(u"m")->SetAsString(u"vom Cursor");
           table.FieldByName(u"w")->Clear();
           table.Post();
           table.Next();
         }
         table.Last();
         table.Delete();
       }},
  };
  for (const auto& [name, write] : writes) {
    SCOPED_TRACE(name);
    std::unique_ptr<TADLQuery> query = Open(false);
    for (int i = 0; i < 5; ++i) query->Next();
    write();
    ExpectTheRowsItWasOpenedWith(*query);
    query.reset();
    Recreate();
  }
}

// A result opened inside a transaction shows its uncommitted texts, and
// keeps them when the transaction is rolled back.
TEST_F(ResultLongTextTest, UncommittedTextsStayWhenRolledBack) {
  FDatabase.Execute("START TRANSACTION");
  FDatabase.Execute("UPDATE lt SET w = 'vorl\xC3\xA4ufig', m = 'offen' WHERE id > 150");
  FDatabase.Execute("DELETE FROM lt WHERE id % 3 = 0");
  const TRows uncommitted = ResultRows(*Open(true), false);
  ASSERT_NE(uncommitted, FExpected);
  std::unique_ptr<TADLQuery> query = Open(false);
  for (int i = 0; i < 5; ++i) query->Next();
  FDatabase.Execute("ROLLBACK");
  ExpectRows(*query, uncommitted);
  EXPECT_EQ(ResultRows(*Open(false), false), FExpected);
}

// Another thread's connection: its write is refused while the result has
// rows to come, and goes through once the last row is in.
TEST_F(ResultLongTextTest, AnotherThreadsChangesDoNotShow) {
  TOtherConnection other(FDir);
  std::unique_ptr<TADLQuery> query = Open(false);
  for (int i = 0; i < 5; ++i) query->Next();
  EXPECT_NE(other.ExecuteInAnotherThread({Changes[0]}), "");
  query->Last();
  EXPECT_EQ(other.ExecuteInAnotherThread({Changes, Changes + std::size(Changes)}), "");
  ExpectTheRowsItWasOpenedWith(*query);
}

// A live result reads the source: a change shows once it is read again.
TEST_F(ResultLongTextTest, ALiveResultShowsTheChanges) {
  std::unique_ptr<TADLQuery> query = Open(true);
  for (int i = 0; i < 5; ++i) query->Next();
  FDatabase.Execute("UPDATE lt SET w = NULL, m = 'neu' WHERE id > 100");
  FDatabase.Execute("DELETE FROM lt WHERE id <= 50");
  query->Refresh();
  EXPECT_EQ(ResultRows(*query, false), ResultRows(*Open(false), false));
  EXPECT_NE(ResultRows(*query, false), FExpected);
}

}  // namespace
}  // namespace adl::test
