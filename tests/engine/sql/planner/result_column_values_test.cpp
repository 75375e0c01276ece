// Every kind of column the entry list shows comes out of a result exactly as
// its source table gives it: wide text, wide and 8-bit memos (empty, NULL,
// of one-byte characters and of wider ones, and long enough to run over
// several value pages), dates, date-times, integers, and the NULLs of a
// LEFT JOIN's missing side. The result is read as the grid reads it, field
// by field, while it is still streaming and again once complete.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/query/query.h"
#include "engine/dataset/table/table.h"
#include "rtl/text/code_page.h"
#include "support/engine_sql_database.h"
#include "support/temp_dir.h"

namespace adl::test {
namespace {

// More rows than a streaming result holds when it opens.
constexpr int ValueRowCount = 200;

// A memo of `units` characters, of one-byte characters or with a wider one
// every so often; "" for an empty one.
std::string ColumnMemoText(int i, int units, bool wide) {
  const std::u16string piece = u"Zeile " + rtl::Utf8ToWide(std::to_string(i)) + (wide ? u" \u20AC " : u" f\u00FCr ");
  std::u16string text;
  while (static_cast<int>(text.size()) < units) text += piece;
  return rtl::WideToUtf8(text.substr(0, static_cast<std::size_t>(std::max(units, 0))));
}

// Row i's memo length: NULL (-1), empty, short, or long enough for several
// value pages.
int ColumnMemoUnits(int i) {
  switch (i % 10) {
    case 0: return -1;
    case 1: return 0;
    case 2: return 30000 + i;
    case 3: return 9000;
    default: return 10 + i % 40;
  }
}

std::string ColumnSQLText(int units, const std::string& text) { return units < 0 ? "NULL" : "'" + text + "'"; }

// A row as the grid reads it: each field NULL or its text.
std::vector<std::string> GridReadRow(TADLDataSet& dataset) {
  std::vector<std::string> row;
  for (int i = 0; i < dataset.FieldCount(); ++i) {
    rtl::TField* field = dataset.Fields()->Fields(i);
    row.push_back(field->IsNull() ? "<NULL>" : rtl::WideToUtf8(field->AsString()));
  }
  return row;
}

class ResultColumnValuesTest : public ::testing::Test {
protected:
  ResultColumnValuesTest() {
    FDatabase.Execute(
        "CREATE TABLE cv (id INTEGER, name WideString(40), made Date, changed DateTime, cat VARCHAR(5), "
        "body WideMemo, note MEMO, PRIMARY KEY [IDX_PRIMARY] (id))");
    FDatabase.Execute("CREATE INDEX cv_name ON cv (name)");
    FDatabase.Execute("CREATE TABLE cc (ck VARCHAR(5), title WideString(30), PRIMARY KEY [IDX_PRIMARY] (ck))");
    FDatabase.Execute("INSERT INTO cc VALUES ('c1', 'Eins \xE2\x82\xAC')");
    FDatabase.Execute("INSERT INTO cc VALUES ('c2', 'Zwei')");
    for (int i = 1; i <= ValueRowCount; ++i) {
      const int units = ColumnMemoUnits(i);
      const int noteUnits = ColumnMemoUnits(i + 3);
      const std::string made = i % 9 == 0 ? "NULL" : "'0" + std::to_string(1 + i % 9) + "/1" + std::to_string(i % 10) + "/2026'";
      const std::string changed =
          i % 11 == 0 ? "NULL" : "'03/0" + std::to_string(1 + i % 9) + "/2025 1" + std::to_string(i % 10) + ":4" +
                                     std::to_string(i % 6) + ":0" + std::to_string(i % 10) + "'";
      FDatabase.Execute("INSERT INTO cv VALUES (" + std::to_string(i) + ", 'N\xC3\xA4me " + std::to_string(1000 + (i * 37) % ValueRowCount) +
                        "', " + made + ", " + changed + ", " + (i % 4 == 0 ? "NULL" : "'c" + std::to_string(i % 4) + "'") +
                        ", " + ColumnSQLText(units, ColumnMemoText(i, units, i % 3 == 0)) + ", " +
                        ColumnSQLText(noteUnits, ColumnMemoText(i, noteUnits, false)) + ")");
    }
  }

  // The rows the statement must give, read from the tables themselves, in
  // name order: an entry's fields, then its category's title or NULL.
  std::vector<std::vector<std::string>> ExpectedRows() const {
    std::map<std::string, std::string> titles;
    TADLTable categories(nullptr);
    FDatabase.Place(categories);
    categories.SetTableName(u"cc");
    categories.Open();
    for (categories.First(); !categories.Eof(); categories.Next()) {
      const std::vector<std::string> row = GridReadRow(categories);
      titles[row[0]] = row[1];
    }
    std::map<std::string, std::vector<std::string>> byName;
    TADLTable entries(nullptr);
    FDatabase.Place(entries);
    entries.SetTableName(u"cv");
    entries.Open();
    for (entries.First(); !entries.Eof(); entries.Next()) {
      std::vector<std::string> row = GridReadRow(entries);
      const auto title = titles.find(row[4]);
      row.erase(row.begin() + 4);
      row.push_back(title != titles.end() ? title->second : "<NULL>");
      byName[row[1]] = row;
    }
    std::vector<std::vector<std::string>> rows;
    for (auto& [name, row] : byName) rows.push_back(row);
    return rows;
  }

  TempDir FDir;
  TEngineSQLDatabase FDatabase{true, FDir, "COLUMNVALUES"};
};

TEST_F(ResultColumnValuesTest, EveryColumnReadsBackAsItsTableGivesIt) {
  const std::vector<std::vector<std::string>> expected = ExpectedRows();
  ASSERT_EQ(expected.size(), std::size_t{ValueRowCount});
  TADLQuery query(nullptr);
  FDatabase.Place(query);
  query.SetRequestLive(false);
  query.SQL().SetText(
      u"SELECT e.id, e.name, e.made, e.changed, e.body, e.note, c.title FROM cv e LEFT JOIN cc c ON c.ck = e.cat "
      u"ORDER BY e.name");
  query.Open();
  // Read while the rows stream in, then again once all are in.
  for (const char* pass : {"streaming", "complete"}) {
    SCOPED_TRACE(pass);
    std::size_t n = 0;
    for (query.First(); !query.Eof(); query.Next(), ++n) {
      ASSERT_LT(n, expected.size());
      ASSERT_EQ(GridReadRow(query), expected[n]) << "row " << n;
    }
    EXPECT_EQ(n, expected.size());
  }
  EXPECT_EQ(query.RecordCount(), static_cast<int>(expected.size()));
}

}  // namespace
}  // namespace adl::test
