// Rows for the SQL operator benchmarks: a leaf operator that makes its rows
// as they are read, and the SQLite side's table filling and reading.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/against_sqlite.h"
#include "engine/dataset/dataset/dataset.h"
#include "engine/dataset/system/engine_init.h"
#include "engine/sql/operators/ao.h"
#include "engine/sql/processor/sql_services.h"

namespace adl::bench {

// Column c of row r, written into the value.
using TRowMaker = std::function<void(int64_t row, int32_t column, TADLVariant& value)>;

class TGeneratedLeafAO : public TADLAO {
public:
  TGeneratedLeafAO(const std::vector<std::pair<std::u16string, TADLAdvancedFieldType>>& columns,
                   const std::vector<int32_t>& sizes, int64_t rows, TRowMaker maker, std::u16string_view tableName = u"t")
      : TADLAO(nullptr, nullptr, nullptr, nullptr, tableName, u"", u""), FRows(rows), FMaker(std::move(maker)) {
    FIsAOTable = true;
    const auto table = std::make_shared<const TADLLinkTable>(TADLLinkTable{FTableName, u""});
    for (std::size_t i = 0; i < columns.size(); ++i) {
      TADLFieldLink link;
      link.FieldName = columns[i].first;
      link.Table = table;
      link.FieldType = columns[i].second;
      link.FieldSize = sizes[i];
      link.BLOBBlockSize = 102400;
      link.IsHidden = true;
      AddFieldLink(std::move(link));
    }
  }
  void InternalFirst() override { FRow = 0; }
  void InternalNext() override { ++FRow; }
  bool InternalEof() override { return FRow >= FRows; }
  int64_t InternalRecordCount() override { return FRows; }
  void GetFieldValue(TADLVariant& value, int32_t fieldNo, bool copy, bool accessToHidden) override {
    if (IsMaterialized()) return TADLAO::GetFieldValue(value, fieldNo, copy, accessToHidden);
    FMaker(FRow, fieldNo, value);
  }

private:
  int64_t FRows;
  int64_t FRow = 0;
  TRowMaker FMaker;
};

inline uint32_t Scatter(int64_t row) { return static_cast<uint32_t>(row * 2654435761u) % 1000003u; }

// A text of `length` characters that orders as the number does.
inline void KeyText(char* out, int32_t length, uint32_t number) {
  for (int32_t i = length - 1; i >= 0; --i, number /= 10) out[i] = static_cast<char>('0' + number % 10);
  out[length] = 0;
}

// The engine with the SQL services registered, for the benchmarks that run SQL.
struct TSQLEngine {
  TSQLEngine() { EngineInit(RegisterSQLServices); }
  ~TSQLEngine() { EngineDone(); }
};

inline sqlite3* OpenSQLite() {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  return db;
}

// Creates the table and inserts `rows` rows in one transaction, bind giving
// each row's values to the insert.
inline void FillSQLite(sqlite3* db, const char* create, const char* insertSQL, int64_t rows,
                const std::function<void(sqlite3_stmt*, int64_t)>& bind) {
  Exec(db, create);
  Exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, insertSQL, -1, &insert, nullptr);
  for (int64_t row = 0; row < rows; ++row) {
    bind(insert, row);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Exec(db, "COMMIT");
}

// Every column of every row of the statement.
inline int64_t Step(sqlite3* db, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
  int64_t sum = 0;
  while (sqlite3_step(statement) == SQLITE_ROW)
    for (int i = 0; i < sqlite3_column_count(statement); ++i) sum += sqlite3_column_bytes(statement, i);
  sqlite3_finalize(statement);
  return sum;
}

// Every column of every row of the result.
inline int64_t ReadResult(TADLDataSet& result) {
  TADLVariant value;
  int64_t sum = 0;
  for (result.First(); !result.Eof(); result.Next())
    for (int32_t i = 0; i < result.FieldCount(); ++i) {
      result.GetFieldValue(value, i, false, false);
      sum += value.DataSize();
    }
  return sum;
}

}  // namespace adl::bench
