// The workload of the table benchmarks against SQLite: 100k records of an
// integer key and a 100-character text, keys written in a fixed shuffled
// order (into SQLite's table t (k, s) by InsertRecords); and the engine
// started up to the storage for the benchmark's scope.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "engine/core/system/core_init.h"
#include "engine/crypto/database/services.h"
#include "engine/storage/system/storage_init.h"
#include "engine/table/system/table_init.h"

namespace adl::bench {

inline constexpr int32_t RecordCount = 100000;
inline constexpr int32_t TextLength = 100;

// A fixed shuffle of 0 .. RecordCount - 1.
inline const std::vector<int32_t>& Keys() {
  static const std::vector<int32_t> keys = [] {
    std::vector<int32_t> result(RecordCount);
    std::iota(result.begin(), result.end(), 0);
    std::shuffle(result.begin(), result.end(), std::mt19937(7));
    return result;
  }();
  return keys;
}

inline std::string TextOf(int32_t key) {
  std::string text = std::to_string(key);
  text.resize(TextLength, static_cast<char>('a' + key % 26));
  return text;
}

// Inserts every record into SQLite's table t (k, s) in one transaction.
inline void InsertRecords(sqlite3* db) {
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?)", -1, &insert, nullptr);
  for (int32_t key : Keys()) {
    const std::string text = TextOf(key);
    sqlite3_bind_int(insert, 1, key);
    sqlite3_bind_text(insert, 2, text.c_str(), TextLength, SQLITE_TRANSIENT);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

struct TStorageEngine {
  TStorageEngine() {
    InitEngineCore();
    RegisterEngineCryptoServices();
    InitTableEngine();
    InitStorageEngine();
  }
  ~TStorageEngine() {
    DoneStorageEngine();
    DoneTableEngine();
    DoneEngineCore();
  }
};

}  // namespace adl::bench
