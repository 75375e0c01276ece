// LIKE on memo columns, which a disk table's filter matches on the bytes it
// stores and a memory table on the value it reads (and on plain text
// columns, read where the record holds them): an 8-bit memo, a wide
// one and a compressed wide one (which only its stream expands) give the
// same rows for each pattern, through LOWER and UPPER, ESCAPE, NOT LIKE,
// NULL and empty memos, text longer than a short buffer holds, and beside
// other operands of an AND, in WHERE and in a dataset filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/dataset/table/table.h"
#include "rtl/text/code_page.h"
#include "support/engine_sql_database.h"
#include "support/operator_result_rows.h"
#include "support/temp_dir.h"

namespace adl::test {
namespace {

using TRows = std::vector<std::string>;

class MemoLikeTest : public ::testing::TestWithParam<bool> {
protected:
  MemoLikeTest() : FDatabase(GetParam(), FDir, "MEMOLIKE") {
    FDatabase.Execute("CREATE TABLE memolike (id INTEGER, a MEMO, w WideMemo, "
                      "z WideMemo BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 6)");
    const std::string texts[] = {"'Garten'", "'garten weg'", "NULL", "''", "'a_b%c'", "'\xC3\x84pfel'",
                                 // Past the buffer's inline room.
                                 "'" + std::string(300, 'x') + " Hafen'"};
    for (std::size_t i = 0; i < std::size(texts); ++i)
      FDatabase.Execute("INSERT INTO memolike VALUES (" + std::to_string(i + 1) + ", " + texts[i] + ", " + texts[i] +
                        ", " + texts[i] + ")");
  }
  ~MemoLikeTest() override {
    if (!FDatabase.OnDisk()) FDatabase.Execute("DROP TABLE memolike");
  }

  TRows Ids(const std::u16string& condition) const {
    TRows ids;
    for (const TSQLRow& row : FDatabase.Rows("SELECT id FROM memolike WHERE " + rtl::WideToUtf8(condition)))
      ids.push_back(row.at(0).value_or("NULL"));
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  TRows FilteredIds(const std::u16string& filter) const {
    TADLTable dataset(nullptr);
    FDatabase.Place(dataset);
    dataset.SetTableName(u"memolike");
    return adl::test::FilteredIds(dataset, filter);
  }

  TempDir FDir;
  TEngineSQLDatabase FDatabase;
};

TEST_P(MemoLikeTest, EveryMemoKindMatchesAsItsText) {
  const struct {
    const char16_t* Condition;  // "$" stands for the column
    TRows Ids;
  } cases[] = {
      {u"$ LIKE '%arten%'", {"1", "2"}},
      {u"$ LIKE 'G%'", {"1"}},
      {u"LOWER($) LIKE 'garten%'", {"1", "2"}},
      {u"UPPER($) LIKE '%\u00C4PFEL' OR UPPER($) LIKE '%HAFEN'", {"6", "7"}},
      {u"$ LIKE 'a!_b!%c' ESCAPE '!'", {"5"}},
      {u"$ LIKE 'a_b%c'", {"5"}},
      {u"$ LIKE '%'", {"1", "2", "5", "6", "7"}},
      {u"$ NOT LIKE '%fen'", {"1", "2", "3", "4", "5", "6"}},
      {u"$ LIKE NULL", {}},
      // The memo is tested after the other operands of an AND, with the
      // same outcome.
      {u"$ LIKE '%arten%' AND id > 1", {"2"}},
      {u"(id < 7 AND $ LIKE '%e%') AND (id <> 2 OR $ LIKE 'G%')", {"1", "6"}},
      {u"$ NOT LIKE 'G%' AND id >= 3 AND id <= 4", {"3", "4"}},
  };
  for (const char16_t* column : {u"a", u"w", u"z"}) {
    for (const auto& c : cases) {
      std::u16string condition = c.Condition;
      for (std::size_t at = condition.find(u'$'); at != std::u16string::npos; at = condition.find(u'$'))
        condition.replace(at, 1, column);
      SCOPED_TRACE(rtl::WideToUtf8(condition));
      EXPECT_EQ(Ids(condition), c.Ids);
      EXPECT_EQ(FilteredIds(condition), c.Ids);
    }
  }
}

// Plain text columns of either width are matched where the record holds
// them: each LIKE answers as the same LIKE over the column's value made
// anew ("+ ''"), which reads it as any other operand, and a few as known.
TEST_P(MemoLikeTest, PlainColumnsMatchAsTheirValues) {
  FDatabase.Execute("CREATE TABLE plainlike (id INTEGER, s VARCHAR(400), w WideString(400), f VARCHAR(6))");
  const std::string texts[] = {"'Garten'", "'garten weg'", "NULL", "''", "'a_b%c'", "'\xC3\x84pfel'",
                               "'Im Obstgarten, im GEM\xC3\x9CSEGARTEN'", "'" + std::string(300, 'x') + " Hafen'",
                               "'\xE2\x84\xAAlee'"};  // the Kelvin sign
  for (std::size_t i = 0; i < std::size(texts); ++i)
    FDatabase.Execute("INSERT INTO plainlike VALUES (" + std::to_string(i + 1) + ", " + texts[i] + ", " + texts[i] +
                      ", " + (i == 0 ? "'abcdef'" : texts[i].size() <= 8 ? texts[i] : "NULL") + ")");
  const auto ids = [&](const std::string& condition) {
    TRows rows;
    for (const TSQLRow& row : FDatabase.Rows("SELECT id FROM plainlike WHERE " + condition))
      rows.push_back(row.at(0).value_or("NULL"));
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  const char* conditions[] = {"$ LIKE '%arten%'",       "LOWER($) LIKE '%garten%'", "UPPER($) LIKE '%GARTEN'",
                              "$ LIKE 'G%'",            "$ NOT LIKE '%en%'",        "$ LIKE 'a!_b!%c' ESCAPE '!'",
                              "$ LIKE 'a_b%c'",         "$ LIKE '%'",               "$ LIKE ''",
                              "$ LIKE NULL",            "LOWER($) LIKE '%k%'",      "$ LIKE '%\xC3\x84%'",
                              "$ LIKE '%x_Hafen'",      "$ LIKE 'abcdef'",          "$ LIKE '%f'"};
  for (const char* column : {"s", "w", "f"})
    for (std::string condition : conditions) {
      std::string value = condition;
      for (std::size_t at = condition.find('$'); at != std::string::npos; at = condition.find('$')) {
        condition.replace(at, 1, column);
        value.replace(value.find('$'), 1, std::string("(") + column + " + '')");
      }
      SCOPED_TRACE(condition);
      EXPECT_EQ(ids(condition), ids(value));
    }
  EXPECT_EQ(ids("LOWER(s) LIKE '%garten%'"), (TRows{"1", "2", "7"}));
  EXPECT_EQ(ids("UPPER(w) LIKE '%GARTEN'"), (TRows{"1", "7"}));
  EXPECT_EQ(ids("f LIKE 'abcdef'"), (TRows{"1"}));
  if (!FDatabase.OnDisk()) FDatabase.Execute("DROP TABLE plainlike");
}

INSTANTIATE_TEST_SUITE_P(Tables, MemoLikeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Disk" : "Memory"; });

}  // namespace
}  // namespace adl::test
