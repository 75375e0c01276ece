// Results sorted by keys too long for an index page (two VARCHAR(1024)
// columns: more than half a page) come out exactly as the same values
// sorted by a short key do: collation, NOCASE, NULL first, DESC, ties in
// the order the rows came, TOP, DISTINCT, GROUP BY and IN; in a memory and
// a disk database.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/error/exception.h"
#include "engine/core/meta/constraint_defs.h"
#include "engine/core/meta/field_defs.h"
#include "engine/core/meta/index_defs.h"
#include "engine/core/system/constants.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/definitions/adv_field_defs.h"
#include "engine/dataset/definitions/definition_conversions.h"
#include "engine/sql/operators/result_sort.h"
#include "engine/table/btree/btree_index.h"
#include "engine/table/btree/key_ref.h"
#include "support/engine_sql_database.h"
#include "support/temp_dir.h"

namespace adl::test {
namespace {

// The same rows in a table of short and one of long texts; ties of a and
// of (a, b) with ids out of order, case variants and NULLs.
std::string Tables(const std::string& name, int size) {
  const std::string text = "VARCHAR(" + std::to_string(size) + ")";
  std::string script = "CREATE TABLE " + name + " (id INTEGER, a " + text + ", b " + text + ");";
  const char* rows[] = {"(5, 'b', 'x')",  "(1, 'a', 'y')",    "(7, 'B', 'x')", "(2, NULL, 'z')", "(9, 'a', 'x')",
                        "(3, 'a', 'y')",  "(8, 'A', NULL)",   "(4, 'b', 'x')", "(6, NULL, NULL)", "(10, 'ab', 'x')",
                        "(11, 'a', 'y')", "(12, 'B', 'x')"};
  for (const char* row : rows) script += "INSERT INTO " + name + " VALUES " + row + ";";
  return script;
}

class WideSortKeyTest : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    FEngine = std::make_unique<TEngineSQLDatabase>(GetParam(), FDir, "WIDESORT");
    // The built-in memory database lives as long as the process: tables of
    // earlier tests (of any name used here) may still be there.
    for (const char* table : {"n", "w", "e", "p"}) {
      try {
        FEngine->Execute(std::string("DROP TABLE ") + table);
      } catch (const EADLException&) {
      }
    }
    FEngine->Execute(Tables("n", 8) + Tables("w", 1024));
  }
  void TearDown() override {
    FEngine->Execute("DROP TABLE n; DROP TABLE w");
    FEngine.reset();
  }
  // The statement with "%" standing for the table.
  TSQLRows Rows(std::string select, const char* table) const {
    for (std::size_t at; (at = select.find('%')) != std::string::npos;) select.replace(at, 1, table);
    return FEngine->Rows(select);
  }

  TempDir FDir;
  std::unique_ptr<TEngineSQLDatabase> FEngine;
};

TEST_P(WideSortKeyTest, SortLikeAShortKey) {
  const char* statements[] = {
      "SELECT id, a, b FROM % ORDER BY a, b",
      "SELECT id, a, b FROM % ORDER BY a DESC, b",
      "SELECT id, a, b FROM % ORDER BY b DESC, a DESC",
      "SELECT id, a FROM % ORDER BY a",
      "SELECT id, a, b FROM % ORDER BY a NOCASE, b DESC",
      "SELECT id FROM % ORDER BY b, a",
      "SELECT TOP 4 id, a, b FROM % ORDER BY a DESC, b",
      "SELECT DISTINCT a, b FROM % ORDER BY a, b",
      "SELECT a, b, COUNT(*), MIN(id) FROM % GROUP BY a, b",
      "SELECT a, b, COUNT(*) FROM % GROUP BY a, b ORDER BY 3 DESC, a, b",
      "SELECT id FROM % WHERE a IN (SELECT a FROM % WHERE b = 'y') ORDER BY id",
      "SELECT id FROM % WHERE a NOT IN (SELECT a FROM % WHERE b = 'x') ORDER BY id",
  };
  for (const char* select : statements) {
    SCOPED_TRACE(select);
    try {
      const TSQLRows expected = Rows(select, "n");
      EXPECT_FALSE(expected.empty());
      EXPECT_EQ(Rows(select, "w"), expected);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "raised " << e.what();
    }
  }
}

// Whether a sort key fits an index page is decided from the result's
// columns before its table exists: the same answer as the index's own key
// layout over the table's definitions, on both sides of the limit, for
// texts of each width, a size left to the default and a fixed-width column.
TEST(ResultSortKeyFit, AgreesWithTheIndexKeyLayout) {
  int answers[2] = {0, 0};
  for (const TADLAdvancedFieldType type : {aftChar, aftString, aftWideChar, aftWideString})
    for (int32_t size = 0; size < 1200; size += size < 980 ? 245 : 1) {
      SCOPED_TRACE(std::to_string(type) + " of size " + std::to_string(size));
      TADLAdvFieldDefs columns;
      columns.Add(u"Id", aftInteger, 0, false);
      columns.Add(u"Text", type, size, false);
      TADLWideStringList fields, ascDesc, caseIns;
      for (const char16_t* name : {u"TEXT", u"id"}) {
        fields.Add(name);
        ascDesc.Add(u"ASC");
        caseIns.Add(u"CASE");
      }
      TADLFieldDefs fieldDefs;
      TADLConstraintDefs constraintDefs;
      AdvFieldDefsToEngineDefs(columns, fieldDefs, TADLIndexDefs(), true, constraintDefs);
      TADLIndexDef indexDef;
      indexDef.SetColumnCount(2);
      indexDef.GetIndexColumn(0).SetFieldName(u"Text");
      indexDef.GetIndexColumn(1).SetFieldName(u"Id");
      TADLBTreeKeyRef layout;
      layout.Assign(indexDef, &fieldDefs);
      const bool fits = TADLBTreeIndex::KeysFitPage(layout.KeySize(), MemoryPageSize);
      EXPECT_EQ(ResultSortKeyFitsIndex(columns, {fields, ascDesc, caseIns}), fits);
      ++answers[fits];
    }
  EXPECT_GT(answers[0], 0);
  EXPECT_GT(answers[1], 0);
}

// An index on a user table takes only keys its pages can branch over,
// empty table or not; on disk a table's primary key too (a memory table's
// pages grow to take them). What was there stays.
TEST_P(WideSortKeyTest, AnIndexOnTooLongKeysIsRefusedClearly) {
  FEngine->Execute("CREATE TABLE e (a VARCHAR(1024), b VARCHAR(1024))");
  struct TRefused {
    const char* Statement;
    int32_t Code;
  };
  std::vector<TRefused> refused = {{"CREATE INDEX wide ON w (a, b)", 20082}, {"CREATE INDEX wide ON e (a, b)", 20082}};
  if (GetParam()) refused.push_back({"CREATE TABLE p (a VARCHAR(1024), b VARCHAR(1024), PRIMARY KEY (a, b))", 30248});
  for (const TRefused& r : refused) {
    SCOPED_TRACE(r.Statement);
    try {
      FEngine->Execute(r.Statement);
      ADD_FAILURE() << "done";
    } catch (const EADLException& e) {
      EXPECT_EQ(e.NativeError(), r.Code);
      EXPECT_NE(std::string(e.what()).find("cannot be built: its key of 2052 bytes is longer"), std::string::npos)
          << e.what();
    }
  }
  FEngine->Execute("CREATE INDEX narrow ON w (a); CREATE TABLE p (a VARCHAR(1024), b VARCHAR(1024))");
  EXPECT_EQ(FEngine->Rows("SELECT COUNT(*) FROM w WHERE a = 'a'"), (TSQLRows{{"4"}}));
  FEngine->Execute("INSERT INTO e VALUES ('p', 'q'); DROP TABLE e; DROP TABLE p");
}

INSTANTIATE_TEST_SUITE_P(Tables, WideSortKeyTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Disk" : "Memory"; });

}  // namespace
}  // namespace adl::test
