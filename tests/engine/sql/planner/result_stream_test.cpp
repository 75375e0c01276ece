// A result that streams (rows appended to its table as the table is read)
// against what the statement yields when every row is in before the first
// is read: the same rows in the same order, count and bookmarks whichever
// way the result is walked; a result that is not live keeps the rows it was
// opened with while the tables change before its last row was read; and a
// result closed early leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/dataset/query/query.h"
#include "engine/dataset/table/table.h"
#include "rtl/collections/string_list.h"
#include "rtl/text/code_page.h"
#include "support/dataset_fixture.h"
#include "support/memory_queries.h"
#include "support/operator_result_rows.h"

namespace adl::test {
namespace {

using TRows = std::vector<std::string>;

// More rows than a streaming result holds when it opens.
constexpr int StreamedEntryCount = 300;

std::string StreamedName(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "N%03d", (i * 37) % StreamedEntryCount);
  return text;
}

// The entries' rows: id, name, category, body.
std::vector<std::vector<std::string>> StreamedEntries() {
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= StreamedEntryCount; ++i)
    rows.push_back({std::to_string(i), StreamedName(i), i % 5 == 0 ? "NULL" : "c" + std::to_string(i % 4),
                    "body of entry " + std::to_string(i)});
  return rows;
}

// skb: entries under a name index, each in one of the categories c0 to c3
// (c3 missing from scat) or in none.
class ResultStreamTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    RunMemorySQL(u"CREATE TABLE skb (id INTEGER, name VARCHAR(20), cat VARCHAR(5), body MEMO, PRIMARY KEY [IDX_PRIMARY] (id))");
    RunMemorySQL(u"CREATE INDEX skb_name ON skb (name)");
    RunMemorySQL(u"CREATE TABLE scat (ck VARCHAR(5), title VARCHAR(20), PRIMARY KEY [IDX_PRIMARY] (ck))");
    FillMemoryTable(u"skb", StreamedEntries());
    FillMemoryTable(u"scat", {{"c0", "Null"}, {"c1", "Eins"}, {"c2", "Zwei"}});
  }
  static void TearDownTestSuite() {
    RunMemorySQL(u"DROP TABLE skb");
    RunMemorySQL(u"DROP TABLE scat");
    FreeMemoryDatabaseComponents();
  }
  ~ResultStreamTest() override { FreeMemoryDatabaseComponents(); }
};

// The entry list's shape: the entries in the order of their name index, each
// with its category looked up twice.
constexpr std::u16string_view StreamedEntryList =
    u"SELECT k.id, k.name, c.title, d.title AS t2, k.body FROM skb k LEFT JOIN scat c ON c.ck = k.cat "
    u"LEFT JOIN scat d ON d.ck = k.cat ORDER BY k.name";

// The rows the entry list must give, made from the table's contents.
TRows ExpectedStreamedList() {
  std::vector<std::pair<std::string, std::string>> byName;
  const char* titles[] = {"Null", "Eins", "Zwei", nullptr};
  for (int i = 1; i <= StreamedEntryCount; ++i) {
    const char* title = i % 5 == 0 ? nullptr : titles[i % 4];
    const std::string t = title != nullptr ? title : "NULL";
    byName.emplace_back(StreamedName(i), std::to_string(i) + "|" + StreamedName(i) + "|" + t + "|" + t + "|body of entry " +
                                     std::to_string(i));
  }
  std::sort(byName.begin(), byName.end());
  TRows rows;
  for (const auto& [name, row] : byName) rows.push_back(row);
  return rows;
}

// "" when the rows are the expected ones, else where they differ first
// (the lists are too long to print whole).
std::string Difference(const TRows& rows, const TRows& expected) {
  for (std::size_t i = 0; i < std::min(rows.size(), expected.size()); ++i)
    if (rows[i] != expected[i]) return "row " + std::to_string(i) + ": " + rows[i] + " instead of " + expected[i];
  if (rows.size() != expected.size())
    return std::to_string(rows.size()) + " rows instead of " + std::to_string(expected.size());
  return "";
}

int TemporaryTablesOfThread() {
  TADLTable probe(nullptr);
  probe.SetTemporary(true);
  rtl::TStringList names;
  probe.GetTableNames(names);
  return names.Count();
}

// The entries of one table read in the order of its name index, a row
// left out by the filter: what a single table's result streams.
constexpr std::u16string_view StreamedTableList = u"SELECT id, name, cat, body FROM skb WHERE id <> 7 ORDER BY name";

TRows ExpectedStreamedTableList() {
  std::vector<std::pair<std::string, std::string>> byName;
  for (const std::vector<std::string>& row : StreamedEntries())
    if (row[0] != "7") byName.emplace_back(row[1], row[0] + "|" + row[1] + "|" + row[2] + "|" + row[3]);
  std::sort(byName.begin(), byName.end());
  TRows rows;
  for (const auto& [name, row] : byName) rows.push_back(row);
  return rows;
}

TEST_F(ResultStreamTest, EveryWalkGivesTheWholeResult) {
  const std::pair<std::u16string_view, TRows> statements[] = {
      {StreamedEntryList, ExpectedStreamedList()},
      {StreamedTableList, ExpectedStreamedTableList()},
  };
  for (const auto& [sql, expected] : statements)
    for (const bool live : {false, true}) {
      SCOPED_TRACE(rtl::WideToUtf8(sql) + (live ? " live" : " not live"));
      ASSERT_GT(expected.size(), std::size_t{250});
      auto open = [&] { return OpenMemoryQuery(sql, live); };
      // Forward from the start.
      EXPECT_EQ(Difference(ResultRows(*open(), false), expected), "");
      // Counted first.
      {
        std::unique_ptr<TADLQuery> query = open();
        EXPECT_EQ(query->RecordCount(), static_cast<int64_t>(expected.size()));
        EXPECT_EQ(Difference(ResultRows(*query, false), expected), "");
      }
      // From the end backwards.
      {
        std::unique_ptr<TADLQuery> query = open();
        TRows rows;
        for (query->Last(); !query->Bof(); query->Prior()) rows.insert(rows.begin(), CurrentResultRow(*query));
        EXPECT_EQ(Difference(rows, expected), "");
      }
      // A bookmark taken among the first rows, gone back to from past them;
      // a record number past the rows read so far.
      {
        std::unique_ptr<TADLQuery> query = open();
        for (int i = 0; i < 10; ++i) query->Next();
        const rtl::TBookmark mark = query->GetBookmark();
        EXPECT_EQ(CurrentResultRow(*query), expected[10]);
        for (int i = 0; i < 200; ++i) query->Next();
        EXPECT_EQ(CurrentResultRow(*query), expected[210]);
        query->GotoBookmark(mark);
        EXPECT_EQ(CurrentResultRow(*query), expected[10]);
        query->SetRecNo(250);
        EXPECT_EQ(CurrentResultRow(*query), expected[249]);
      }
      // Found by Locate past the rows read so far.
      {
        std::unique_ptr<TADLQuery> query = open();
        ASSERT_TRUE(query->Locate(u"id", rtl::Variant(int32_t{StreamedEntryCount}), {}));
        const std::string key = std::to_string(StreamedEntryCount) + "|";
        const auto found = std::find_if(expected.begin(), expected.end(),
                                        [&](const std::string& row) { return row.starts_with(key); });
        ASSERT_NE(found, expected.end());
        EXPECT_EQ(CurrentResultRow(*query), *found);
      }
    }
}

// A copy ordered by an index of its table (every row of a category
// together) keeps equal keys in the table's order, as a sorted copy does,
// NULL first; TOP takes its rows from where it starts.
TEST_F(ResultStreamTest, IndexOrderedCopyKeepsTiesInTableOrder) {
  RunMemorySQL(u"CREATE INDEX skb_cat ON skb (cat)");
  TRows expected;
  for (const std::string cat : {"NULL", "c0", "c1", "c2", "c3"})
    for (const std::vector<std::string>& row : StreamedEntries())
      if (row[2] == cat) expected.push_back(row[0] + "|" + cat);
  for (const bool live : {false, true}) {
    SCOPED_TRACE(live ? "live" : "not live");
    EXPECT_EQ(Difference(ResultRows(*OpenMemoryQuery(u"SELECT id, cat FROM skb ORDER BY cat", live), false), expected),
              "");
    EXPECT_EQ(ResultRows(*OpenMemoryQuery(u"SELECT TOP 2, 70 id, cat FROM skb ORDER BY cat", live), false),
              TRows(expected.begin() + 69, expected.begin() + 71));
  }
  RunMemorySQL(u"DROP INDEX skb.skb_cat");
}

// A change made while the result still has rows to come, to the driving or
// the joined table, by the statement that reads the same join too, does
// not show in it; nor in a single table's list.
TEST_F(ResultStreamTest, NotLiveResultKeepsItsRowsWhileStreaming) {
  const std::pair<std::u16string_view, TRows> statements[] = {
      {StreamedEntryList, ExpectedStreamedList()},
      {StreamedTableList, ExpectedStreamedTableList()},
  };
  const std::u16string changes[] = {
      u"UPDATE skb SET name = 'AAA', body = 'changed' WHERE id > 100",
      u"DELETE FROM skb WHERE id > 10",
      u"INSERT INTO skb (id, name, cat, body) VALUES (1000, 'A000', 'c1', 'new')",
      u"UPDATE scat SET title = 'Anders'",
      u"INSERT INTO skb SELECT k.id + 1000, k.name, k.cat, c.title FROM skb k LEFT JOIN scat c ON c.ck = k.cat",
  };
  for (const auto& [sql, expected] : statements) {
    for (const std::u16string& change : changes) {
      SCOPED_TRACE(rtl::WideToUtf8(sql) + " / " + rtl::WideToUtf8(change));
      const std::unique_ptr<TADLQuery> query = OpenMemoryQuery(sql);
      EXPECT_EQ(CurrentResultRow(*query), expected[0]);
      RunMemorySQL(change);
      TRows rows;
      for (; !query->Eof(); query->Next()) rows.push_back(CurrentResultRow(*query));
      EXPECT_EQ(Difference(rows, expected), "");
      // The tables as they were.
      RunMemorySQL(u"DELETE FROM skb WHERE id > " + rtl::AnsiToWide(std::to_string(StreamedEntryCount)));
      RunMemorySQL(u"UPDATE scat SET title = 'Null' WHERE ck = 'c0'");
      RunMemorySQL(u"UPDATE scat SET title = 'Eins' WHERE ck = 'c1'");
      RunMemorySQL(u"UPDATE scat SET title = 'Zwei' WHERE ck = 'c2'");
      if (ResultRows(*OpenMemoryQuery(sql), false) != expected) {
        // Restore what a failed case changed before the next one runs.
        RunMemorySQL(u"DELETE FROM skb");
        FillMemoryTable(u"skb", StreamedEntries());
      }
    }
  }
}

// Every statement shape, over more rows than a streaming result holds when
// it opens: read as they come, or counted first (every row in before the
// first is read), the rows are the same; and a change made after the first
// row was read does not show in the rest.
TEST_F(ResultStreamTest, EveryShapeStreamedOrFilledWholeAgrees) {
  const std::u16string shapes[] = {
      u"SELECT * FROM skb",
      u"SELECT id, name FROM skb WHERE cat = 'c1' OR id > 250",
      u"SELECT * FROM skb ORDER BY name",
      u"SELECT id, body FROM skb ORDER BY body DESC",
      std::u16string(StreamedEntryList),
      u"SELECT k.id, c.title FROM skb k LEFT JOIN scat c ON c.ck = k.cat WHERE k.id > 20",
      u"SELECT k.id, c.title FROM skb k INNER JOIN scat c ON c.ck = k.cat",
      u"SELECT k.id, c.title FROM skb k LEFT JOIN scat c ON c.ck = k.cat ORDER BY c.title, k.id",
      u"SELECT cat, COUNT(*) FROM skb GROUP BY cat ORDER BY cat",
      u"SELECT DISTINCT cat FROM skb",
      u"SELECT name FROM skb WHERE id < 100 UNION SELECT title FROM scat",
      u"SELECT id FROM skb WHERE cat IN (SELECT ck FROM scat WHERE title <> 'Zwei')",
      u"SELECT k.id, (SELECT title FROM scat WHERE ck = k.cat) AS t FROM skb k LEFT JOIN scat c ON c.ck = k.cat",
  };
  for (const std::u16string& sql : shapes) {
    SCOPED_TRACE(rtl::WideToUtf8(sql));
    TRows whole;
    {
      const std::unique_ptr<TADLQuery> query = OpenMemoryQuery(sql);
      const int64_t count = query->RecordCount();
      whole = ResultRows(*query, false);
      EXPECT_EQ(count, static_cast<int64_t>(whole.size()));
    }
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(Difference(ResultRows(*OpenMemoryQuery(sql), false), whole), "");
    const std::unique_ptr<TADLQuery> query = OpenMemoryQuery(sql);
    TRows rows{CurrentResultRow(*query)};
    RunMemorySQL(u"UPDATE scat SET title = 'Anders' WHERE ck = 'c2'");
    RunMemorySQL(u"UPDATE skb SET name = 'AAA', cat = 'c2' WHERE id > 200");
    for (query->Next(); !query->Eof(); query->Next()) rows.push_back(CurrentResultRow(*query));
    EXPECT_EQ(Difference(rows, whole), "");
    RunMemorySQL(u"UPDATE scat SET title = 'Zwei' WHERE ck = 'c2'");
    RunMemorySQL(u"DELETE FROM skb");
    FillMemoryTable(u"skb", StreamedEntries());
  }
}

// Closed with rows still to come, or left behind by a later statement of
// its script: no temporary table stays.
TEST_F(ResultStreamTest, ResultClosedEarlyLeavesNothing) {
  const int before = TemporaryTablesOfThread();
  {
    const std::unique_ptr<TADLQuery> query = OpenMemoryQuery(StreamedEntryList);
    query->Next();
    EXPECT_GT(TemporaryTablesOfThread(), before);
  }
  EXPECT_EQ(TemporaryTablesOfThread(), before);
  {
    const std::unique_ptr<TADLQuery> query =
        OpenMemoryQuery(std::u16string(StreamedEntryList) + u";\nSELECT id FROM skb WHERE id < 3 ORDER BY id");
    EXPECT_EQ(ResultRows(*query, false), (TRows{"1", "2"}));
  }
  EXPECT_EQ(TemporaryTablesOfThread(), before);
}

}  // namespace
}  // namespace adl::test
