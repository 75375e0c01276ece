// A statement's sorted result at every size, none, one, a few rows and more
// than a buffer of them: its rows in the ORDER BY's order with equal keys in
// the order the rows came, the same read backwards, counted, numbered by
// position and found again by bookmark, for keys of two types in both
// directions, DISTINCT and GROUP BY; and a statement that fails while its
// rows come in leaves nothing that spoils the next one.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/dataset/query/query.h"
#include "rtl/text/code_page.h"
#include "support/dataset_fixture.h"
#include "support/memory_queries.h"
#include "support/operator_result_rows.h"
#include "support/raised_error.h"

namespace adl::test {
namespace {

using TRows = std::vector<std::string>;

// Row i of n: k cycles over 0..4 with every sixth NULL, s over four names
// that differ only in case in pairs, so that both keys repeat.
struct TRow {
  int Id;
  std::optional<int> K;
  std::string S;
};

std::vector<TRow> MakeRows(int n) {
  static const char* const names[] = {"Birke", "ahorn", "BIRKE", "Ahorn"};
  std::vector<TRow> rows;
  for (int i = 0; i < n; ++i)
    rows.push_back({i, i % 6 == 5 ? std::nullopt : std::optional<int>((i * 7) % 5), names[(i * 3) % 4]});
  return rows;
}

std::string Text(const std::optional<int>& k) { return k ? std::to_string(*k) : "NULL"; }

// The rows the statements give, worked out here: a stable sort keeps equal
// keys in the order the rows were added (the table has no index, so that
// is the order they are read in).
struct TExpected {
  std::u16string Sql;
  TRows Rows;
};

std::vector<TExpected> Expected(const std::vector<TRow>& rows) {
  std::vector<TExpected> cases;
  auto sorted = [&](auto less) {
    std::vector<TRow> copy = rows;
    std::stable_sort(copy.begin(), copy.end(), less);
    return copy;
  };
  // NULL sorts below every number.
  auto kLess = [](const TRow& a, const TRow& b) { return a.K < b.K; };
  TRows byK;
  for (const TRow& row : sorted(kLess)) byK.push_back(std::to_string(row.Id) + "|" + Text(row.K));
  cases.push_back({u"SELECT id, k FROM t ORDER BY k", byK});
  // A text key compares by the collation: upper case after lower case of
  // the same word, "ahorn" before "Birke".
  static const std::map<std::string, int> textOrder = {{"ahorn", 0}, {"Ahorn", 1}, {"Birke", 2}, {"BIRKE", 3}};
  TRows bySDesc;
  for (const TRow& row : sorted([](const TRow& a, const TRow& b) { return textOrder.at(a.S) > textOrder.at(b.S); }))
    bySDesc.push_back(row.S + "|" + std::to_string(row.Id));
  cases.push_back({u"SELECT s, id FROM t ORDER BY s DESC", bySDesc});
  TRows distinct;
  for (const TRow& row : sorted([](const TRow& a, const TRow& b) { return a.K > b.K; }))
    if (distinct.empty() || distinct.back() != Text(row.K)) distinct.push_back(Text(row.K));
  cases.push_back({u"SELECT DISTINCT k FROM t ORDER BY k DESC", distinct});
  std::map<std::optional<int>, int> counts;
  for (const TRow& row : rows) ++counts[row.K];
  std::vector<std::pair<int, std::optional<int>>> groups;
  for (const auto& [k, count] : counts) groups.emplace_back(count, k);
  std::stable_sort(groups.begin(), groups.end());
  TRows grouped;
  for (const auto& [count, k] : groups) grouped.push_back(Text(k) + "|" + std::to_string(count));
  cases.push_back({u"SELECT k, COUNT(*) FROM t GROUP BY k ORDER BY 2, 1", grouped});
  return cases;
}

class SortedResultTest : public ::testing::Test {
protected:
  ~SortedResultTest() override {
    RunMemorySQL(u"DROP TABLE t");
    FreeMemoryDatabaseComponents();
  }
  static void MakeTable(const std::vector<TRow>& rows) {
    RunMemorySQL(u"CREATE TABLE t (id INTEGER, k INTEGER, s VARCHAR(10))");
    std::vector<TRows> texts;
    for (const TRow& row : rows) texts.push_back({std::to_string(row.Id), Text(row.K), row.S});
    FillMemoryTable(u"t", texts);
  }
};

TEST_F(SortedResultTest, EverySizeReadsInOrderBothWaysWithNumbersAndBookmarks) {
  for (const int n : {0, 1, 2, 7, 2500}) {
    SCOPED_TRACE(n);
    const std::vector<TRow> rows = MakeRows(n);
    MakeTable(rows);
    for (const TExpected& expected : Expected(rows)) {
      SCOPED_TRACE(rtl::WideToUtf8(expected.Sql));
      std::unique_ptr<TADLQuery> query = OpenMemoryQuery(expected.Sql);
      ASSERT_EQ(ResultRows(*query, false), expected.Rows);
      EXPECT_EQ(query->RecordCount(), static_cast<int64_t>(expected.Rows.size()));
      TRows backwards;
      for (query->Last(); !query->Bof(); query->Prior()) backwards.push_back(CurrentResultRow(*query));
      std::reverse(backwards.begin(), backwards.end());
      EXPECT_EQ(backwards, expected.Rows);
      if (expected.Rows.empty()) continue;
      ExpectMiddleRowFoundAgain(*query, expected.Rows);
      query->SetRecNo(static_cast<int>(expected.Rows.size()));
      EXPECT_EQ(CurrentResultRow(*query), expected.Rows.back());
    }
    RunMemorySQL(u"DROP TABLE t");
  }
  MakeTable({});
}

// A division by zero in the third row's ORDER BY value ends the statement
// with its error; the next sorted statement is whole.
TEST_F(SortedResultTest, AStatementThatFailedHalfWayLeavesTheNextWhole) {
  const std::vector<TRow> rows = MakeRows(7);
  MakeTable(rows);
  const TRows expected = Expected(rows)[0].Rows;
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_EQ(CodeOf([] { OpenMemoryQuery(u"SELECT id, 10 / (id - 2) AS q FROM t ORDER BY q"); }),
              CodeOf([] { RunMemorySQL(u"SELECT 1 / 0 FROM t"); }));
    EXPECT_EQ(ResultRows(*OpenMemoryQuery(u"SELECT id, k FROM t ORDER BY k"), false), expected);
  }
}

}  // namespace
}  // namespace adl::test
