// The tables the expression benchmarks run over: rows of the test tree's
// in-memory kind in one block of record buffers (what a filtered scan hands
// an expression, one buffer per record), and the same rows in an in-memory
// SQLite table, the peer the engine is measured against.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/expr/node/field_node.h"
#include "tests/support/fake_cursor.h"

namespace adl::bench {

struct TBenchColumn {
  std::u16string_view Name;
  TADLAdvancedFieldType Type;
  int32_t Size;
};

// Table T of `rows` records; fill sets the values of row i, one value per
// column in column order.
class TBenchRecordTable {
public:
  TBenchRecordTable(std::initializer_list<TBenchColumn> columns, int32_t rows,
                    const std::function<void(int32_t, std::vector<TADLVariant>&)>& fill) {
    auto table = std::make_unique<test::TFakeTable>();
    for (const TBenchColumn& column : columns) {
      TADLFieldDef* field = table->Fields.AddCreated();
      field->SetName(column.Name);
      field->SetFieldDefDataType(column.Type, column.Size);
    }
    FSession.Tables[u"T"] = std::move(table);
    FCursor = std::make_unique<test::TFakeCursor>(&FSession);
    FCursor->SetTableName(u"T");
    FCursor->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    FRowSize = static_cast<std::size_t>(FCursor->RecordBufferSize());
    FRows.resize(FRowSize * static_cast<std::size_t>(rows));
    std::vector<TADLVariant> values(columns.size());
    for (int32_t i = 0; i < rows; ++i) {
      uint8_t* row = Row(i);
      FCursor->InternalInitRecord(row, false);
      fill(i, values);
      for (std::size_t k = 0; k < values.size(); ++k)
        FCursor->SetFieldValue(values[k], static_cast<int32_t>(k), true, row);
    }
    FCursor->SetCurrentRecordBuffer(Row(0));
  }

  uint8_t* Row(int32_t i) { return FRows.data() + FRowSize * static_cast<std::size_t>(i); }
  test::TFakeSession& Session() { return FSession; }
  test::TFakeCursor* Cursor() { return FCursor.get(); }
  // A column reference bound to the table's cursor.
  std::unique_ptr<TADLExprNodeField> Column(std::u16string_view name) {
    return std::make_unique<TADLExprNodeField>(nullptr, FCursor.get(), name, u"");
  }

private:
  test::TFakeSession FSession;
  std::unique_ptr<test::TFakeCursor> FCursor;
  std::vector<uint8_t> FRows;
  std::size_t FRowSize = 0;
};

// An in-memory SQLite database with one table made by createSQL and filled
// in one transaction by `rows` runs of insertSQL, bind setting the
// parameters of row i.
class TBenchSQLiteTable {
public:
  TBenchSQLiteTable(const char* createSQL, const char* insertSQL, int32_t rows,
                    const std::function<void(sqlite3_stmt*, int32_t)>& bind) {
    sqlite3_open(":memory:", &FDb);
    sqlite3_exec(FDb, createSQL, nullptr, nullptr, nullptr);
    sqlite3_exec(FDb, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(FDb, insertSQL, -1, &insert, nullptr);
    for (int32_t i = 0; i < rows; ++i) {
      bind(insert, i);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(FDb, "COMMIT", nullptr, nullptr, nullptr);
  }
  ~TBenchSQLiteTable() { sqlite3_close(FDb); }
  TBenchSQLiteTable(const TBenchSQLiteTable&) = delete;
  TBenchSQLiteTable& operator=(const TBenchSQLiteTable&) = delete;

  sqlite3* Db() const { return FDb; }

private:
  sqlite3* FDb = nullptr;
};

}  // namespace adl::bench
