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

// One column of each type a result copies, with the literals its rows hold
// (NULL among them): each comes out of the result as the table gives it.
TEST(ResultColumnTypes, EveryTypeReadsBackAsItsTableGivesIt) {
  struct TColumn {
    const char* Type;
    std::vector<std::string> Values;  // one per row
  };
  const std::vector<TColumn> columns = {
      {"SHORTINT", {"-128", "NULL", "0", "127"}},
      {"BYTE", {"255", "0", "NULL", "7"}},
      {"SMALLINT", {"-32768", "NULL", "256", "32767"}},
      {"WORD", {"65535", "1", "NULL", "0"}},
      {"INTEGER", {"-2147483647", "0", "NULL", "65536"}},
      {"CARDINAL", {"4294967295", "NULL", "16777216", "0"}},
      {"LARGEINT", {"-9007199254740993", "NULL", "4294967296", "0"}},
      {"SINGLE", {"1.5", "NULL", "-0.25", "3.4e38"}},
      {"DOUBLE", {"-1.0e-300", "0", "NULL", "123456789.125"}},
      {"EXTENDED", {"2.5", "NULL", "-7.75", "1e100"}},
      {"CURRENCY", {"12.34", "-0.01", "NULL", "0"}},
      {"BOOLEAN", {"TRUE", "FALSE", "NULL", "TRUE"}},
      {"DATE", {"'12/31/1899'", "'01/01/0001'", "NULL", "'02/29/2024'"}},
      {"TIME", {"'00:00:00'", "NULL", "'23:59:59'", "'12:00:01'"}},
      {"DATETIME", {"'12/30/1899 00:00:00'", "'03/01/2025 10:40:07'", "NULL", "'12/31/9999 23:59:59'"}},
      {"TIMESTAMP", {"NULL", "'07/04/1776 12:30:00'", "'01/02/2026 00:00:00'", "'10/10/2010 10:10:10'"}},
      {"CHAR(6)", {"'abc'", "NULL", "'\xC3\xA4\xC3\xB6\xC3\xBC'", "'sechs6'"}},
      {"VARCHAR(12)", {"'x'", "''", "NULL", "'twelve chars'"}},
      {"WideString(10)", {"'\xE2\x82\xAC uro'", "NULL", "'\xE6\x97\xA5\xE6\x9C\xAC'", "'ten  chars'"}},
      {"MEMO", {"'note'", "NULL", "''", "'l\xC3\xA4nger'"}},
      {"WideMemo", {"NULL", "'\xCE\xA9 wide'", "'plain'", "''"}},
  };
  TempDir dir;
  TEngineSQLDatabase database{true, dir, "COLUMNTYPES"};
  std::string create = "CREATE TABLE ct (id INTEGER";
  for (std::size_t c = 0; c < columns.size(); ++c) create += ", c" + std::to_string(c) + " " + columns[c].Type;
  database.Execute(create + ", PRIMARY KEY [IDX_PRIMARY] (id))");
  const std::size_t rows = columns[0].Values.size();
  for (std::size_t r = 0; r < rows; ++r) {
    std::string insert = "INSERT INTO ct VALUES (" + std::to_string(r + 1);
    for (const TColumn& column : columns) insert += ", " + column.Values[r];
    database.Execute(insert + ")");
  }
  TADLTable table(nullptr);
  database.Place(table);
  table.SetTableName(u"ct");
  table.Open();
  std::vector<std::vector<std::string>> expected;
  for (table.First(); !table.Eof(); table.Next()) expected.push_back(GridReadRow(table));
  ASSERT_EQ(expected.size(), rows);
  // Every column holds a NULL and a value somewhere.
  for (std::size_t c = 1; c <= columns.size(); ++c) {
    const auto isNull = [c](const std::vector<std::string>& row) { return row[c] == "<NULL>"; };
    EXPECT_TRUE(std::ranges::any_of(expected, isNull)) << columns[c - 1].Type;
    EXPECT_FALSE(std::ranges::all_of(expected, isNull)) << columns[c - 1].Type;
  }
  // Filled row by row from the table and from a join's side (the same row
  // found by its key), read as the grid reads them.
  for (const char16_t* sql : {u"SELECT * FROM ct ORDER BY id",
                              u"SELECT b.* FROM ct a LEFT JOIN ct b ON b.id = a.id ORDER BY a.id"}) {
    SCOPED_TRACE(rtl::WideToUtf8(sql));
    TADLQuery query(nullptr);
    database.Place(query);
    query.SetRequestLive(false);
    query.SQL().SetText(sql);
    query.Open();
    std::vector<std::vector<std::string>> read;
    for (query.First(); !query.Eof(); query.Next()) read.push_back(GridReadRow(query));
    EXPECT_EQ(read, expected);
  }
}

}  // namespace
}  // namespace adl::test
