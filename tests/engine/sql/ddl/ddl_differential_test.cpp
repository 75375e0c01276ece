// The definition statements against SQLite over the same random rows: a
// table made by CREATE TABLE and filled by INSERT gives its values back
// within the declared sizes; CREATE and DROP INDEX leave every answer as it
// was; a view answers as its SELECT does.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/dataset/query/query.h"
#include "rtl/text/code_page.h"
#include "support/memory_statements.h"
#include "support/operator_result_rows.h"
#include "support/sql_differential.h"

namespace adl::test {
namespace {

// The ordered queries end in k, the primary key, so rows that tie on s, w or f still have one
// right order on both sides.
const char* const Selects[] = {
    "SELECT * FROM d",
    "SELECT s, k FROM d WHERE s >= 'a' ORDER BY s, k",
    "SELECT k, w FROM d WHERE w < 0 AND l > 0 ORDER BY w DESC, k",
    "SELECT k, f FROM d WHERE f > 100 ORDER BY f, k",
};

class DDLDifferential : public TMemoryStatementTest {
protected:
  // Both sides get their rows from one finished string, so they hold the same data whatever the
  // generator drew. The seed is fixed, which keeps a failure repeatable.
  DDLDifferential() {
    Run(u"CREATE TABLE d (k INTEGER NOT NULL, s VARCHAR(12), w SMALLINT, l LARGEINT, f DOUBLE, PRIMARY KEY (k))");
    FSQLite.Execute(
        "CREATE TABLE d (k INTEGER NOT NULL PRIMARY KEY, s TEXT COLLATE ADL, w SMALLINT, l BIGINT, f DOUBLE)");
    // No empty texts: the dialect reads '' as NULL.
    std::mt19937 random(60);
    // The quote and the space are there to exercise quoting and text comparison.
    const std::string letters = "abAB 'x";
    std::string inserts;
    for (int k = 1; k <= 120; ++k) {
      std::string s;
      // The length runs from 1 to 12, so the longest text just fills VARCHAR(12).
      for (int n = 1 + static_cast<int>(random() % 12); n > 0; --n) s += letters[random() % letters.size()];
      std::string quoted;
      // A quote inside a literal is doubled: a'b is written 'a''b'.
      for (char c : s) quoted += c == '\'' ? std::string("''") : std::string(1, c);
      // About one row in nine has NULL in both s and f.
      const bool nulls = random() % 9 == 0;
      // w spans the whole SMALLINT range, -32768 to 32767. l reaches about 4.5e15 either way, far
      // past 32 bits but within 64. f ends in .25, which a double holds exactly, so no rounding
      // can separate the two sides.
      inserts += "INSERT INTO d VALUES (" + std::to_string(k) + ", " + (nulls ? "NULL" : "'" + quoted + "'") + ", " +
                 std::to_string(static_cast<int>(random() % 65536) - 32768) + ", " +
                 std::to_string((static_cast<int64_t>(random() % 3000000) - 1500000) * 3000000007LL) + ", " +
                 (nulls ? "NULL" : std::to_string(static_cast<int>(random() % 4000) - 2000) + ".25") + ");";
    }
    Run(rtl::Utf8ToWide(inserts));
    FSQLite.Execute(inserts);
  }
  // The view goes first because it reads d. IF EXISTS is needed as just one of the tests makes it.
  ~DDLDifferential() override {
    Run(u"DROP VIEW IF EXISTS dv");
    Run(u"DROP TABLE d");
  }
  TSQLRows EngineRows(std::string_view select) {
    TADLQuery query(nullptr);
    query.SetInMemory(true);
    query.SQL().SetText(rtl::Utf8ToWide(select));
    query.Open();
    return ResultValueRows(query);
  }
  // The statement's answer on both sides.
  ::testing::AssertionResult Same(std::string_view select, bool ordered) {
    return FSQLite.Compare(select, EngineRows(select), ordered);
  }
  void ExpectSameAnswers() {
    // Row order counts only where the query's text has ORDER in it; other answers are compared
    // without regard to order.
    for (const char* select : Selects)
      EXPECT_TRUE(Same(select, std::string_view(select).find("ORDER") != std::string_view::npos)) << select;
  }

  TSQLDifferential FSQLite;
};

TEST_F(DDLDifferential, ValuesComeBackWithinTheirDeclaredSizes) {
  ExpectSameAnswers();
}

TEST_F(DDLDifferential, IndexesLeaveTheAnswersUnchanged) {
  // ixl is UNIQUE, so the statement needs 120 different values in l; they are drawn from three
  // million.
  Run(u"CREATE INDEX ixs ON d (s, k DESC); CREATE UNIQUE INDEX ixl ON d (l); CREATE INDEX ixf ON d (f DESC)");
  ExpectSameAnswers();
  Run(u"DROP INDEX d.ixs; DROP INDEX d.ixl; DROP INDEX d.ixf");
  // Asked again so that dropping the indexes is shown to leave the rows alone.
  ExpectSameAnswers();
}

TEST_F(DDLDifferential, AViewAnswersAsItsSelect) {
  // One text defines the view on both sides. Rows with a NULL in s drop out, since NULL <> 'a' is
  // not true.
  const std::string view = "CREATE VIEW dv AS SELECT k, s, f FROM d WHERE w > 0 AND s <> 'a'";
  Run(rtl::Utf8ToWide(view));
  FSQLite.Execute(view);
  EXPECT_TRUE(Same("SELECT * FROM dv", false));
  EXPECT_TRUE(Same("SELECT k, s FROM dv ORDER BY k DESC", true));
}

}  // namespace
}  // namespace adl::test
