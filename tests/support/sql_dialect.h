// Where the engine's SQL and SQLite's mean different things, and how the
// random differential tester (sql_random_differential.h) writes one
// statement in both so that they mean the same. Every difference the tester
// knows is here, one function or table entry per rule; the generator writes
// each shape through these and never leaves a shape out because of them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace adl::test::dialect {

// Both sides of one piece of SQL.
struct TBoth {
  std::string Engine, SQLite;
};

// Column types: the engine's VARCHAR compares with its case-sensitive
// collation, which the runner registers in SQLite as ADL; INTEGER is the
// same in both.
inline TBoth TextType() { return {"VARCHAR(8)", "TEXT COLLATE ADL"}; }
inline TBoth IntegerType() { return {"INTEGER", "INTEGER"}; }

// Conditions are two-valued in the engine: a comparison with NULL is false
// (<> too) and NOT, AND and OR work on those answers. Each condition atom
// is therefore wrapped for SQLite so that unknown becomes false before any
// NOT, AND or OR sees it.
inline TBoth Atom(const std::string& text) { return {text, "COALESCE(" + text + ", 0)"}; }

// A negated predicate (x NOT IN (..), x NOT LIKE .., x NOT BETWEEN ..) is
// in the engine the negation of the two-valued positive predicate: true
// where the positive one is false, NULLs included.
inline TBoth NegatedAtom(const std::string& engine, const std::string& positive) {
  return {engine, "NOT COALESCE(" + positive + ", 0)"};
}

// LIKE is case-sensitive in the engine: the runner sets SQLite's
// case_sensitive_like (TSQLDifferential(true)). Texts stay inside the
// engine's 8-bit code page, and the runner gives SQLite the engine's LOWER
// and UPPER (SQLite's own map ASCII letters only).
constexpr bool CaseSensitiveLike = true;

// TOP n [, m] (m the first row, from 1) is LIMIT n OFFSET m - 1.
inline TBoth Top(int count, int first) {
  if (count < 0) return {};
  return {"TOP " + std::to_string(count) + (first > 0 ? ", " + std::to_string(first) : "") + " ",
          " LIMIT " + std::to_string(count) + (first > 0 ? " OFFSET " + std::to_string(first - 1) : "")};
}

// Aggregates over an integer expression x.
// SUM: the engine's SUM of rows whose values are all NULL is 0; over no
// rows it is NULL.
inline TBoth Sum(const std::string& x, bool distinct) {
  const std::string d = distinct ? "DISTINCT " : "";
  return {"SUM(" + d + x + ")", "(CASE WHEN COUNT(*) = 0 THEN NULL ELSE COALESCE(SUM(" + d + x + "), 0) END)"};
}
// AVG is a float in both, also over integers; NULL over no values.
inline TBoth Avg(const std::string& x, bool distinct) {
  const std::string both = "AVG(" + std::string(distinct ? "DISTINCT " : "") + x + ")";
  return {both, both};
}

// A value stored into an INTEGER column: the engine stores a float there as
// its integer field takes one, rounded to the nearest integer with a tie
// going to the even one (2.5 to 2, 3.5 to 4, -2.5 to -2), while SQLite keeps
// a real value as it is. SQLite is given that rounding: its CAST truncates
// and its ROUND takes a tie away from zero, so a tie is rounded as half of
// it, twice: value / 2 then lies a quarter off an integer, where ROUND
// cannot tie. Integers go through unchanged (ROUND of an integer is
// itself). The value is named once, in a FROM of its own, so that it is
// computed once. (An UPDATE whose SET values are all constants stores them
// by a cast, which truncates; the generator writes no float constant.)
inline TBoth IntegerColumnValue(const std::string& value) {
  const std::string v = "adl_value";
  return {value, "(SELECT CAST(CASE WHEN ABS(" + v + " - CAST(" + v + " AS INTEGER)) = 0.5 THEN 2 * ROUND(" + v +
                     " / 2) ELSE ROUND(" + v + ") END AS INTEGER) FROM (SELECT " + value + " AS " + v + "))"};
}

// An UPDATE or DELETE reads the table it changes as it was before the
// statement, as SQL has it and the engine does: no row the statement
// changes bears on which rows it picks or on the values it computes.
// SQLite (3.40) evaluates a sub-query when it first needs it, while it is
// already changing rows one by one, so a sub-query over the changed table
// may meet rows the statement has changed or deleted. SQLite is therefore
// given a copy of the table as it was, in its temp schema under the same
// name (made by Before), which every name of the statement finds first
// (sub-queries included), while the statement itself changes main.<table>
// (the changed table's text, ChangedTable).
inline TBoth ChangedTable(const std::string& table) { return {table, "main." + table}; }
inline std::string Before(const std::string& table, const std::string& sqliteColumns) {
  return "CREATE TEMP TABLE " + table + " (" + sqliteColumns + "); INSERT INTO temp." + table + " SELECT * FROM main." +
         table + "; ";
}

// Numbers: SQLite's real values print with 15 significant digits, the
// engine's values through their own text; any value whose whole text reads
// as a number is compared by that number, printed the same way on both sides.
inline std::optional<std::string> NumberText(const std::optional<std::string>& value) {
  if (!value || value->empty()) return value;
  char* end = nullptr;
  const double number = std::strtod(value->c_str(), &end);
  if (end != value->c_str() + value->size()) return value;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.15g", number);
  return std::string(buffer);
}

// Engine errors that are the dialect's documented limits, not faults: a
// statement the engine refuses with one of these codes is counted apart.
struct TDialectLimit {
  int32_t Code;
  const char* Reason;
};
inline const std::vector<TDialectLimit>& DialectLimits() {
  static const std::vector<TDialectLimit> limits = {
      // An outer join's ON may only hold conditions the join can evaluate
      // itself: equalities between its sides and conditions on the side
      // that is not preserved.
      {12230, "an outer join's ON condition reaches the preserved side"},
  };
  return limits;
}
inline const TDialectLimit* DialectLimit(int32_t code) {
  for (const TDialectLimit& limit : DialectLimits())
    if (limit.Code == code) return &limit;
  return nullptr;
}

}  // namespace adl::test::dialect
