// Test fixture: SQL statements run through a query component on the
// built-in memory database, tables opened by name, and the rows a SELECT
// gives. The memory database's components go when the test ends.
#pragma once

#include <gtest/gtest.h>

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
  ~TMemoryStatementTest() override {
    Query.reset();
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

  std::unique_ptr<TADLQuery> Query = [] {
    auto query = std::make_unique<TADLQuery>(nullptr);
    query->SetInMemory(true);
    return query;
  }();
};

}  // namespace adl::test
