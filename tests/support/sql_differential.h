// The SQL differential runner: the same statements over the same rows in the
// engine and in an in-process SQLite, and the two answers compared, as
// multisets, or as sequences where the statement orders its rows totally.
// On a difference both row sets are printed.
//
// The SQLite side is filled with SQLite's own SQL (Execute); the engine
// side's rows come from the caller, as text. SQLite compares texts as the
// engine does through two collations, ADL (case-sensitive) and ADL_NOCASE,
// which tables declare on their text columns (a TEXT COLLATE ADL); LIKE is
// case-sensitive or not as the runner is made, and LOWER and UPPER map
// characters as the engine does. SQLite links into test programs and
// benchmarks only.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtl/text/code_page.h"
#include "rtl/text/text_case.h"

namespace adl::test {

// One row: a value's text, std::nullopt for NULL. Numbers as SQLite writes
// them (integers in decimal, reals with 15 significant digits).
using TSQLRow = std::vector<std::optional<std::string>>;
using TSQLRows = std::vector<TSQLRow>;

class TSQLDifferential {
public:
  explicit TSQLDifferential(bool caseSensitiveLike = false) {
    if (sqlite3_open(":memory:", &FDatabase) != SQLITE_OK) throw std::runtime_error("sqlite3_open failed");
    sqlite3_create_collation(FDatabase, "ADL", SQLITE_UTF8, nullptr, &CompareCaseSensitive);
    sqlite3_create_collation(FDatabase, "ADL_NOCASE", SQLITE_UTF8, nullptr, &CompareIgnoringCase);
    // SQLite's own LOWER and UPPER map ASCII letters only.
    for (auto [name, function] : {std::pair{"lower", &Lower}, std::pair{"upper", &Upper}})
      sqlite3_create_function(FDatabase, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, function, nullptr,
                              nullptr);
    Execute(caseSensitiveLike ? "PRAGMA case_sensitive_like = ON" : "PRAGMA case_sensitive_like = OFF");
  }
  ~TSQLDifferential() { sqlite3_close(FDatabase); }
  TSQLDifferential(const TSQLDifferential&) = delete;
  TSQLDifferential& operator=(const TSQLDifferential&) = delete;

  // Runs SQLite statements (the tables and rows both sides start from).
  void Execute(std::string_view script) {
    char* error = nullptr;
    if (sqlite3_exec(FDatabase, std::string(script).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string text = error != nullptr ? error : "sqlite3_exec failed";
      sqlite3_free(error);
      throw std::runtime_error(text);
    }
  }

  TSQLRows Rows(std::string_view select) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(FDatabase, select.data(), static_cast<int>(select.size()), &statement, nullptr) !=
        SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(FDatabase));
    TSQLRows rows;
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
      TSQLRow row;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) row.push_back(ValueText(statement, i));
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    if (step != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(FDatabase));
    return rows;
  }

  // The engine's answer against SQLite's to the same SELECT; ordered when
  // the statement's ORDER BY is total.
  ::testing::AssertionResult Compare(std::string_view select, const TSQLRows& engineRows, bool ordered) {
    return SameRows(engineRows, Rows(select), ordered);
  }

  static ::testing::AssertionResult SameRows(TSQLRows engine, TSQLRows sqlite, bool ordered) {
    const std::string engineText = Print(engine);
    const std::string sqliteText = Print(sqlite);
    if (!ordered) {
      std::sort(engine.begin(), engine.end());
      std::sort(sqlite.begin(), sqlite.end());
    }
    if (engine == sqlite) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << (ordered ? "the rows differ in content or order" : "the row multisets differ")
                                         << "\nengine (" << engine.size() << " rows):\n"
                                         << engineText << "sqlite (" << sqlite.size() << " rows):\n"
                                         << sqliteText;
  }

  static std::string Print(const TSQLRows& rows) {
    std::string text;
    for (const TSQLRow& row : rows) {
      text += "  ";
      for (std::size_t i = 0; i < row.size(); ++i) text += (i > 0 ? " | " : "") + row[i].value_or("NULL");
      text += "\n";
    }
    return text;
  }

private:
  static std::optional<std::string> ValueText(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
      case SQLITE_NULL:
        return std::nullopt;
      case SQLITE_FLOAT: {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.15g", sqlite3_column_double(statement, column));
        return std::string(buffer);
      }
      default:
        return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                           static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    }
  }
  static std::u16string Wide(const void* text, int size) {
    return rtl::Utf8ToWide(std::string_view(static_cast<const char*>(text), static_cast<std::size_t>(size)));
  }
  static int CompareCaseSensitive(void*, int aSize, const void* a, int bSize, const void* b) {
    return rtl::WideCompareStr(Wide(a, aSize), Wide(b, bSize));
  }
  static int CompareIgnoringCase(void*, int aSize, const void* a, int bSize, const void* b) {
    return rtl::WideCompareText(Wide(a, aSize), Wide(b, bSize));
  }

  static void ChangeCase(sqlite3_context* context, sqlite3_value* value, bool upper) {
    if (sqlite3_value_type(value) == SQLITE_NULL) {
      sqlite3_result_null(context);
      return;
    }
    const std::u16string text = Wide(sqlite3_value_text(value), sqlite3_value_bytes(value));
    const std::string mapped = rtl::WideToUtf8(upper ? rtl::WideUpperCase(text) : rtl::WideLowerCase(text));
    sqlite3_result_text(context, mapped.c_str(), static_cast<int>(mapped.size()), SQLITE_TRANSIENT);
  }
  static void Lower(sqlite3_context* context, int, sqlite3_value** values) { ChangeCase(context, values[0], false); }
  static void Upper(sqlite3_context* context, int, sqlite3_value** values) { ChangeCase(context, values[0], true); }

  sqlite3* FDatabase = nullptr;
};

}  // namespace adl::test
