// The rows the dataset and table benchmarks read, in both stores: a
// dataset over a memory table of the benchmark shape (K integer with a
// unique index, A and B strings of 30 characters, D double) and SQLite's
// in-memory table B of the same rows, with the scans both sides time.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <string>

#include "engine/core/cursor/cursor.h"
#include "engine/dataset/dataset/dataset.h"

namespace adl::bench {

inline constexpr int BenchRows = 100000;

inline std::string BenchText(int row, char tag) {
  std::string text(30, tag);
  const std::string digits = std::to_string(row);
  text.replace(0, digits.size(), digits);
  return text;
}

inline double BenchDouble(int row) { return row * 0.5; }

// Opens the dataset and gives both stores the rows 1 .. BenchRows; the
// dataset is left on its first record. The dataset is the caller's.
class TStores {
public:
  explicit TStores(TADLDataSet& dataSet) : FDataSet(dataSet) {
    FDataSet.Open();
    TADLCursor& cursor = *FDataSet.Handle();
    // The rows are posted through a buffer of their own; the dataset's goes
    // back before that one is freed.
    uint8_t* const datasetRecord = cursor.CurrentRecordBuffer();
    uint8_t* record = cursor.AllocateRecordBuffer();
    cursor.SetCurrentRecordBuffer(record);
    for (int row = 1; row <= BenchRows; ++row) {
      cursor.InternalInitRecord(record, true);
      const int32_t key = row;
      const std::string a = BenchText(row, 'a');
      const std::string b = BenchText(row, 'b');
      const double d = BenchDouble(row);
      cursor.SetFieldData(0, &key, record);
      cursor.SetFieldData(1, a.c_str(), record);
      cursor.SetFieldData(2, b.c_str(), record);
      cursor.SetFieldData(3, &d, record);
      cursor.InternalInsert();
      cursor.InternalPost(true);
    }
    cursor.SetCurrentRecordBuffer(datasetRecord);
    cursor.FreeRecordBuffer(record);
    FDataSet.Refresh();
    sqlite3_open(":memory:", &FSQLite);
    Execute("CREATE TABLE B (K INTEGER PRIMARY KEY, A VARCHAR(30), B VARCHAR(30), D DOUBLE)");
    Execute("BEGIN");
    sqlite3_stmt* insert = Prepare("INSERT INTO B VALUES (?, ?, ?, ?)");
    for (int row = 1; row <= BenchRows; ++row) {
      const std::string a = BenchText(row, 'a');
      const std::string b = BenchText(row, 'b');
      sqlite3_bind_int(insert, 1, row);
      sqlite3_bind_text(insert, 2, a.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, b.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(insert, 4, BenchDouble(row));
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    Execute("COMMIT");
  }
  ~TStores() { sqlite3_close(FSQLite); }
  TStores(const TStores&) = delete;
  TStores& operator=(const TStores&) = delete;

  sqlite3_stmt* Prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(FSQLite, sql, -1, &statement, nullptr);
    return statement;
  }
  void Execute(const char* sql) { sqlite3_exec(FSQLite, sql, nullptr, nullptr, nullptr); }

private:
  TADLDataSet& FDataSet;
  sqlite3* FSQLite = nullptr;
};

// Reads every column of every row the statement gives; the sum keeps the
// reads alive.
inline int64_t SQLiteScan(sqlite3_stmt* select) {
  int64_t sum = 0;
  while (sqlite3_step(select) == SQLITE_ROW) {
    sum += sqlite3_column_int(select, 0);
    sum += sqlite3_column_bytes(select, 1) + sqlite3_column_text(select, 1)[0];
    sum += sqlite3_column_bytes(select, 2) + sqlite3_column_text(select, 2)[0];
    sum += static_cast<int64_t>(sqlite3_column_double(select, 3));
  }
  sqlite3_reset(select);
  return sum;
}

// Reads every field of the current record into the field's buffer.
inline int64_t ReadFields(TADLDataSet& dataSet) {
  std::array<uint8_t, 64> buffer{};
  int64_t sum = 0;
  const int fieldCount = dataSet.FieldCount();
  for (int i = 0; i < fieldCount; ++i)
    if ((*dataSet.Fields())[i]->GetData(buffer.data())) sum += buffer[0];
  return sum;
}

// Every field of every record from the dataset's current position on.
inline int64_t ScanOnwards(TADLDataSet& dataSet) {
  int64_t sum = 0;
  for (; !dataSet.Eof(); dataSet.Next()) sum += ReadFields(dataSet);
  return sum;
}

inline int64_t DataSetScan(TADLDataSet& dataSet) {
  dataSet.First();
  return ScanOnwards(dataSet);
}

}  // namespace adl::bench
