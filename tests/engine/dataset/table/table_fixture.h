// Table components over memory tables of the built-in "MEMORY" database:
// each test gets tables of names of their own, created on first open from
// the component's field and index definitions.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/dataset/table/table.h"
#include "rtl/db/dataset/data_source.h"
#include "rtl/db/defs/field_defs.h"
#include "rtl/db/defs/index_defs.h"
#include "rtl/text/code_page.h"
#include "support/dataset_fixture.h"

namespace adl::test {

inline std::u16string NewTableName() {
  static int counter = 0;
  return u"Tbl" + rtl::AnsiToWide(std::to_string(++counter));
}

struct TFieldSpec {
  const char16_t* Name;
  rtl::TFieldType Type;
  int32_t Size = 0;
};

struct TIndexSpec {
  const char16_t* Name;
  const char16_t* Fields;
  rtl::TIndexOptions Options;
};

// A closed table component over a new memory table of these columns and
// indexes (created when it first opens).
inline std::unique_ptr<TADLTable> NewMemoryTable(const std::vector<TFieldSpec>& fields,
                                                 const std::vector<TIndexSpec>& indexes = {}) {
  auto table = std::make_unique<TADLTable>(nullptr);
  table->SetInMemory(true);
  table->SetTableName(NewTableName());
  for (const TFieldSpec& field : fields) table->FieldDefs()->Add(field.Name, field.Type, field.Size);
  for (const TIndexSpec& index : indexes) table->IndexDefs().Add(index.Name, index.Fields, index.Options);
  return table;
}

// The integer field's values in the table's order.
inline std::vector<int> Column(rtl::TDataSet& dataSet, const char16_t* field) {
  std::vector<int> values;
  for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) values.push_back(dataSet.FieldByName(field)->AsInteger());
  return values;
}

// Counts the data-set changes a resynchronisation announces.
struct TChangeCounter {
  explicit TChangeCounter(rtl::TDataSet& dataSet) {
    Source.SetDataSet(&dataSet);
    Source.OnDataChange = [this](rtl::TDataSource*, rtl::TField* field) {
      if (field == nullptr) ++Changes;
    };
  }
  rtl::TDataSource Source{nullptr};
  int Changes = 0;
};

// Frees the memory database components the tables' opens made.
class TableTest : public ::testing::Test {
protected:
  void TearDown() override { FreeMemoryDatabaseComponents(); }
};

}  // namespace adl::test
