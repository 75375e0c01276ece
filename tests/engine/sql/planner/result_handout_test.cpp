// A result handed out as it is read against the same result copied: each
// statement shape gives the same rows in the same order, the same record
// count and the same bookmarked rows whether the caller asks for a live
// result (handed out where the tree allows) or not (copied); and a result
// that is not live keeps the rows it was opened with while the tables
// change underneath.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/query/query.h"
#include "rtl/text/code_page.h"
#include "support/dataset_fixture.h"
#include "support/memory_queries.h"
#include "support/operator_result_rows.h"

namespace adl::test {
namespace {

using TRows = std::vector<std::string>;

// kb: entries with a key, a name under an index, a category key and a
// memo; cat: the categories by key, one of them missing; both with NULLs
// and duplicate names.
class ResultHandOutTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    RunMemorySQL(u"CREATE TABLE kb (id INTEGER, name VARCHAR(20), cat VARCHAR(5), body MEMO, PRIMARY KEY [IDX_PRIMARY] (id))");
    RunMemorySQL(u"CREATE INDEX kb_name ON kb (name)");
    RunMemorySQL(u"CREATE TABLE cat (ck VARCHAR(5), title VARCHAR(20), PRIMARY KEY [IDX_PRIMARY] (ck))");
    FillMemoryTable(u"kb", {{"1", "Garten", "c1", "long text one"},
                            {"2", "Anbau", "c2", "long text two"},
                            {"3", "Reise", "NULL", "NULL"},
                            {"4", "Garten", "c9", "long text four"},
                            {"5", "NULL", "c1", "five"},
                            {"6", "Zucht", "c2", "six"}});
    FillMemoryTable(u"cat", {{"c1", "Pflanzen"}, {"c2", "Tiere"}, {"c3", "Leer"}});
  }
  static void TearDownTestSuite() {
    RunMemorySQL(u"DROP TABLE kb");
    RunMemorySQL(u"DROP TABLE cat");
    FreeMemoryDatabaseComponents();
  }
  ~ResultHandOutTest() override { FreeMemoryDatabaseComponents(); }

  static std::unique_ptr<TADLQuery> Open(std::u16string_view sql, bool live) { return OpenMemoryQuery(sql, live); }
};

// Every shape the planner builds, ordered where the statement says so.
const std::vector<std::u16string>& Shapes() {
  static const std::vector<std::u16string> shapes = {
      u"SELECT * FROM kb",
      u"SELECT id, name FROM kb WHERE cat = 'c1' OR id > 4",
      u"SELECT * FROM kb ORDER BY name, id",
      u"SELECT id, body FROM kb ORDER BY body DESC",
      u"SELECT k.*, c.title FROM kb k LEFT JOIN cat c ON c.ck = k.cat ORDER BY k.name, k.id",
      u"SELECT k.id, c.title, d.title AS t2 FROM kb k LEFT JOIN cat c ON c.ck = k.cat "
      u"LEFT JOIN cat d ON d.ck = k.cat WHERE k.id < 5 ORDER BY k.id",
      u"SELECT cat, COUNT(*) FROM kb GROUP BY cat ORDER BY cat",
      u"SELECT DISTINCT name FROM kb ORDER BY name",
      u"SELECT name FROM kb WHERE id < 3 UNION SELECT title FROM cat ORDER BY 1",
      u"SELECT id FROM kb WHERE cat IN (SELECT ck FROM cat WHERE title <> 'Tiere') ORDER BY id",
      u"SELECT id, (SELECT title FROM cat WHERE ck = kb.cat) AS t FROM kb ORDER BY id",
  };
  return shapes;
}

TEST_F(ResultHandOutTest, LiveAndCopiedResultsAgree) {
  for (const std::u16string& sql : Shapes()) {
    SCOPED_TRACE(rtl::WideToUtf8(sql));
    std::unique_ptr<TADLQuery> live = Open(sql, true);
    std::unique_ptr<TADLQuery> copied = Open(sql, false);
    const TRows rows = ResultRows(*copied, false);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(ResultRows(*live, false), rows);
    EXPECT_EQ(live->RecordCount(), static_cast<int64_t>(rows.size()));
    EXPECT_EQ(copied->RecordCount(), static_cast<int64_t>(rows.size()));
    // A bookmark taken on the second-to-last row brings that row back after
    // the cursor moved away, on either side.
    for (TADLQuery* query : {live.get(), copied.get()}) {
      query->Last();
      query->Prior();
      const rtl::TBookmark mark = query->GetBookmark();
      EXPECT_EQ(CurrentResultRow(*query), rows[rows.size() - 2]);
      query->First();
      query->GotoBookmark(mark);
      EXPECT_EQ(CurrentResultRow(*query), rows[rows.size() - 2]);
    }
  }
}

// A result that is not live is what the statement saw when it ran: rows
// changed, added or deleted afterwards do not show in it, read again from
// the start or counted.
TEST_F(ResultHandOutTest, CopiedResultKeepsItsRows) {
  for (const std::u16string& sql : Shapes()) {
    SCOPED_TRACE(rtl::WideToUtf8(sql));
    std::unique_ptr<TADLQuery> copied = Open(sql, false);
    const TRows before = ResultRows(*copied, false);
    RunMemorySQL(u"UPDATE kb SET name = 'Umbenannt', cat = 'c3', body = 'changed' WHERE id = 1");
    RunMemorySQL(u"INSERT INTO kb (id, name, cat, body) VALUES (7, 'Aaa', 'c1', 'new')");
    RunMemorySQL(u"DELETE FROM kb WHERE id = 6");
    RunMemorySQL(u"UPDATE cat SET title = 'Flora' WHERE ck = 'c1'");
    EXPECT_EQ(ResultRows(*copied, false), before);
    EXPECT_EQ(copied->RecordCount(), static_cast<int64_t>(before.size()));
    copied.reset();
    RunMemorySQL(u"UPDATE kb SET name = 'Garten', cat = 'c1', body = 'long text one' WHERE id = 1");
    RunMemorySQL(u"DELETE FROM kb WHERE id = 7");
    RunMemorySQL(u"INSERT INTO kb (id, name, cat, body) VALUES (6, 'Zucht', 'c2', 'six')");
    RunMemorySQL(u"UPDATE cat SET title = 'Pflanzen' WHERE ck = 'c1'");
    EXPECT_EQ(ResultRows(*Open(sql, false), false), before);
  }
}

}  // namespace
}  // namespace adl::test
