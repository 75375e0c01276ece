// WHERE conditions on the right side of a LEFT JOIN: an entry without a
// partner row gets NULL there, so a condition that holds for NULL (IS NULL,
// "= ''", an OR with IS NULL) keeps it, while one that rejects NULL drops
// it. Tables with a primary key and indexes give the rows the same tables
// without any give, on memory and disk.
#include <gtest/gtest.h>

#include <string>

#include "support/engine_sql_database.h"
#include "support/temp_dir.h"

namespace adl::test {
namespace {

class LeftJoinWhereTest : public ::testing::TestWithParam<bool> {
protected:
  LeftJoinWhereTest() : FDatabase(GetParam(), FDir, "LEFTWHERE") {
    // e/c have the keys and indexes of the program's entries and
    // categories; pe/pc are the same without any.
    FDatabase.Execute("CREATE TABLE c (ck WideString(25) NOT NULL, cname WideString(80), PRIMARY KEY (ck)); "
                      "CREATE TABLE e (ek WideString(25) NOT NULL, ename WideString(80), ck WideString(25), PRIMARY KEY (ek)); "
                      "CREATE INDEX ByCk ON e (ck); CREATE INDEX ByName ON e (ename); "
                      "CREATE TABLE pc (ck WideString(25) NOT NULL, cname WideString(80)); "
                      "CREATE TABLE pe (ek WideString(25) NOT NULL, ename WideString(80), ck WideString(25))");
    for (const char* prefix : {"", "p"}) {
      for (const char* values : {"'x', 'Ix'", "'y', NULL", "'z', 'Zet'"})
        FDatabase.Execute(std::string("INSERT INTO ") + prefix + "c VALUES (" + values + ")");
      // More categories than entries, so that the entries may look theirs
      // up by key, a missing key among them.
      for (int i = 0; i < 8; ++i)
        FDatabase.Execute(std::string("INSERT INTO ") + prefix + "c VALUES ('u" + std::to_string(i) + "', 'U')");
      // e4 and e7 have no category, e5 a dangling one; nobody is in z.
      for (const char* values : {"'e1', 'Rom', 'x'", "'e2', 'Alpen', 'x'", "'e3', 'Plan', 'y'", "'e4', 'Ohne', ''",
                                 "'e5', 'Weg', 'q'", "'e6', 'Meer', 'x'", "'e7', 'Notiz', NULL"})
        FDatabase.Execute(std::string("INSERT INTO ") + prefix + "e VALUES (" + values + ")");
    }
  }
  ~LeftJoinWhereTest() override {
    if (!FDatabase.OnDisk()) FDatabase.Execute("DROP TABLE c; DROP TABLE e; DROP TABLE pc; DROP TABLE pe");
  }

  // The statement's rows over the indexed tables and over the plain ones.
  std::pair<TSQLRows, TSQLRows> BothRows(const std::string& where, const std::string& orderBy) const {
    const auto select = [&](const std::string& prefix) {
      return FDatabase.Rows("SELECT k.ek, c.ck, c.cname FROM " + prefix + "e k LEFT JOIN " + prefix +
                            "c c ON c.ck = k.ck WHERE " + where + " ORDER BY " + orderBy);
    };
    return {select(""), select("p")};
  }

  TempDir FDir;
  TEngineSQLDatabase FDatabase;
};

TEST_P(LeftJoinWhereTest, RightSideConditionsMatchTheTablesWithoutIndexes) {
  const struct {
    const char* Where;
    std::size_t Rows;
  } cases[] = {
      {"c.ck IS NULL", 3},
      {"c.ck = ''", 3},
      {"c.ck = 'x'", 3},
      {"c.ck = 'z'", 0},
      {"c.ck IS NOT NULL", 4},
      {"c.ck = 'y' OR c.ck IS NULL", 4},
      {"c.cname IS NULL", 4},  // y's name is NULL too
      {"c.cname = 'Ix' AND c.ck = 'x'", 3},
      {"c.ck = '' AND k.ename <> 'Ohne'", 2},
      {"(c.ck = '') OR (k.ek = 'e1')", 4},
  };
  for (const auto& c : cases) {
    for (const char* orderBy : {"k.ename", "k.ek"}) {
      const auto [indexed, plain] = BothRows(c.Where, orderBy);
      EXPECT_EQ(indexed, plain) << c.Where << " ORDER BY " << orderBy;
      EXPECT_EQ(plain.size(), c.Rows) << c.Where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, LeftJoinWhereTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Disk" : "Memory"; });

}  // namespace
}  // namespace adl::test
