// Test fixture: SQL statements run through a query component on the
// built-in memory database, tables opened by name, and the rows a SELECT
// gives. The tables a test made in the memory database and the database's
// components go when the test ends, so that no test sees another's tables.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/table/table.h"
#include "support/dataset_fixture.h"
#include "support/operator_result_rows.h"

namespace adl::test {

class TMemoryStatementTest : public ::testing::Test {
protected:
  TMemoryStatementTest() : FTablesBefore(MemoryTableNames()) {}
  ~TMemoryStatementTest() override {
    Query.reset();
    DropTablesMadeSinceStart();
    FreeMemoryDatabaseComponents();
  }
  void Run(std::u16string_view sql) {
    Query->Close();
    Query->SQL().SetText(sql);
    Query->ExecSQL();
  }
  std::unique_ptr<TADLTable> Open(std::u16string_view name) {
    auto table = std::make_unique<TADLTable>(nullptr);
    table->SetInMemory(true);
    table->SetTableName(name);
    table->Open();
    return table;
  }
  // The rows of a SELECT, fields joined by "|", sorted.
  std::vector<std::string> Rows(std::u16string_view select) {
    TADLQuery query(nullptr);
    query.SetInMemory(true);
    query.SQL().SetText(select);
    query.Open();
    return ResultRows(query, true);
  }

  static std::vector<std::u16string> MemoryTableNames() {
    TADLWideStringList list;
    DefaultSession()->GetTableNames("MEMORY", true, false, list);
    std::vector<std::u16string> names;
    for (int32_t i = 0; i < list.Count(); ++i) names.push_back(list.Strings(i));
    return names;
  }
  // One at a time, reading the names again: dropping a referenced table
  // drops the tables that refer to it as well.
  void DropTablesMadeSinceStart() {
    std::u16string last;
    for (;;) {
      const std::vector<std::u16string> names = MemoryTableNames();
      const auto made = std::find_if(names.begin(), names.end(), [&](const std::u16string& name) {
        return std::find(FTablesBefore.begin(), FTablesBefore.end(), name) == FTablesBefore.end();
      });
      if (made == names.end()) return;
      if (*made == last) {
        ADD_FAILURE() << "a test's memory table could not be dropped";
        return;
      }
      last = *made;
      TADLTable table(nullptr);
      table.SetInMemory(true);
      table.SetTableName(*made);
      table.DeleteTable(true);
    }
  }

  const std::vector<std::u16string> FTablesBefore;
  std::unique_ptr<TADLQuery> Query = [] {
    auto query = std::make_unique<TADLQuery>(nullptr);
    query->SetInMemory(true);
    return query;
  }();
};

}  // namespace adl::test
