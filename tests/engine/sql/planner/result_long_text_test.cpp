// A result that is not live keeps the long texts it showed. Opened on a
// disk table of wide and 8-bit memos (wide texts of one-byte characters and
// of wider ones), its first rows read, the source's memos are updated, rows
// deleted and the table altered, by the same connection or another one of
// this process; or, once every row was read, by another process. The result
// then reads the same rows forwards and backwards, with the same RecordCount
// and bookmarks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/database/database.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/session/session.h"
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

class ResultLongTextTest : public ::testing::Test {
protected:
  ResultLongTextTest() { CreateAndFill(); }

  // The table lt with its rows; FExpected the rows as the table gives them.
  void CreateAndFill() {
    FDatabase.Execute("CREATE TABLE lt (id INTEGER, name VARCHAR(20), w WideMemo, m MEMO, PRIMARY KEY [IDX_PRIMARY] (id))");
    FDatabase.Execute("CREATE INDEX lt_name ON lt (name)");
    for (int i = 1; i <= EntryCount; ++i) {
      // Every seventh wide text has a character past one byte.
      const std::string wide = "Text f\xC3\xBCr Eintrag " + std::to_string(i) + (i % 7 == 0 ? " \xE2\x82\xAC" : "") +
                               std::string(static_cast<std::size_t>(i % 50), '.');
      FDatabase.Execute("INSERT INTO lt VALUES (" + std::to_string(i) + ", 'N" + std::to_string((i * 37) % EntryCount) +
                        "', '" + wide + "', 'memo " + std::to_string(i) + "')");
    }
    std::unique_ptr<TADLQuery> live = Open(true);
    FExpected = ResultRows(*live, false);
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
  void ExpectTheRowsItWasOpenedWith(TADLQuery& query) const {
    EXPECT_EQ(query.RecordCount(), static_cast<int64_t>(FExpected.size()));
    EXPECT_EQ(ResultRows(query, false), FExpected);
    TRows backwards;
    for (query.Last(); !query.Bof(); query.Prior()) backwards.insert(backwards.begin(), CurrentResultRow(query));
    EXPECT_EQ(backwards, FExpected);
    query.First();
    for (int i = 0; i < 10; ++i) query.Next();
    const rtl::TBookmark mark = query.GetBookmark();
    query.Last();
    query.GotoBookmark(mark);
    EXPECT_EQ(CurrentResultRow(query), FExpected[10]);
    EXPECT_EQ(query.RecordCount(), static_cast<int64_t>(FExpected.size()));
  }

  TempDir FDir;
  TEngineSQLDatabase FDatabase{true, FDir, "LONGTEXT"};
  TRows FExpected;
};

TEST_F(ResultLongTextTest, ChangesOfThisProcessDoNotShow) {
  ASSERT_EQ(FExpected.size(), std::size_t{EntryCount});
  // Another connection: its own session and database component.
  TADLSession otherSession(nullptr);
  otherSession.SetSessionName("LongTextOther");
  TADLDatabase otherDatabase(nullptr);
  otherDatabase.SetSessionName("LongTextOther");
  otherDatabase.SetDatabaseName("LONGTEXT_OTHER");
  otherDatabase.SetDatabaseFileName(FDir.File("LONGTEXT.adb"));
  otherDatabase.Open();
  auto runOther = [&](const std::string& sql) {
    TADLQuery change(nullptr);
    change.SetSessionName("LongTextOther");
    change.SetDatabaseName("LONGTEXT_OTHER");
    change.SQL().SetText(rtl::Utf8ToWide(sql));
    change.ExecSQL();
  };
  for (const bool sameConnection : {true, false}) {
    SCOPED_TRACE(sameConnection ? "same connection" : "other connection");
    std::unique_ptr<TADLQuery> query = Open(false);
    // While the result has rows to come, its source is held against
    // another connection's writes.
    if (sameConnection)
      for (int i = 0; i < 5; ++i) query->Next();
    else
      query->Last();
    for (const char* change : Changes) {
      if (sameConnection)
        FDatabase.Execute(change);
      else
        runOther(change);
    }
    ExpectTheRowsItWasOpenedWith(*query);
    query.reset();
    FDatabase.Execute("DROP TABLE lt");
    CreateAndFill();
  }
  otherDatabase.Close();
}

TEST_F(ResultLongTextTest, AnotherProcessesChangesDoNotShowInRowsRead) {
  std::unique_ptr<TADLQuery> query = Open(false);
  query->Last();
  THelperProcess other(ADL_SQL_HELPER, {rtl::WideToUtf8(FDir.File("LONGTEXT.adb")), "exec"});
  ASSERT_EQ(other.Receive(), "ready");
  for (const char* change : Changes) EXPECT_EQ(other.Ask(change), "done") << change;
  EXPECT_EQ(other.Finish(), 0);
  ExpectTheRowsItWasOpenedWith(*query);
}

}  // namespace
}  // namespace adl::test
