// Filters for comparing the compiled program with the tree: a generator of
// random filters of the parser's grammar over the columns of
// TFilterEvaluators, and a table of cases aimed at the program's typed steps
// and the nodes it leaves to the tree.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace adl::test {

// Random filters of the parser's grammar over the evaluators' table: the
// conditions, predicates and value operators the program compiles, mixed
// with nodes it leaves to the tree, operands of every type so that
// comparisons and arithmetic also fail.
class TRandomFilter {
public:
  explicit TRandomFilter(uint32_t seed) : FRandom(seed) {}

  std::string Condition(int depth) {
    switch (Pick(depth > 0 ? 12 : 6)) {
      case 0: return Value(depth) + " " + Pick({"=", "<>", "<", ">", "<=", ">="}) + " " + Value(depth);
      case 1: return Value(depth) + Pick({" IS NULL", " IS NOT NULL"});
      case 2: return Text(depth) + Pick({" LIKE ", " NOT LIKE "}) + Pattern();
      case 3: return Value(depth) + Pick({" BETWEEN ", " NOT BETWEEN "}) + Value(depth) + " AND " + Value(depth);
      case 4: {
        std::string list = Value(depth);
        for (int i = Pick(3); i >= 0; --i) list += ", " + Value(depth);
        return Value(depth) + Pick({" IN (", " NOT IN ("}) + list + ")";
      }
      case 5: return Pick({"B", "N", "S", "NOT B"});
      case 6: case 7: return "(" + Condition(depth - 1) + " AND " + Condition(depth - 1) + ")";
      case 8: case 9: return "(" + Condition(depth - 1) + " OR " + Condition(depth - 1) + ")";
      case 10: return "NOT (" + Condition(depth - 1) + ")";
      default: return "CASE WHEN " + Condition(depth - 1) + " THEN 1 ELSE 0 END = " + Value(0);
    }
  }

private:
  std::string Value(int depth) {
    switch (Pick(depth > 0 ? 9 : 5)) {
      case 0: case 1: return Pick({"N", "I", "L", "D", "V", "N", "B"});
      case 2: return Text(depth);
      case 3: return Pick({"0", "1", "5", "-3", "2.5", "2147483647", "32768", "NULL", ":P", "1e300"});
      case 4: return Pick({"'ab'", "'AB'", "'x'", "'\xC4" "b'", "'5'", ":Q"});
      case 5: case 6:
        return "(" + Value(depth - 1) + " " + Pick({"+", "-", "*", "/", "%"}) + " " + Value(depth - 1) + ")";
      case 7: return "-" + Value(depth - 1);
      default: return Pick({"ABS(", "COALESCE(N, "}) + Value(depth - 1) + ")";
    }
  }

  std::string Text(int depth) {
    switch (Pick(depth > 0 ? 4 : 2)) {
      case 0: return Pick({"S", "T", "W", "U"});
      case 1: return Pick({"'ab'", "'xAB'", ":Q", "'\xC4" "B'"});
      case 2: return Pick({"UPPER(", "LOWER("}) + Text(depth - 1) + ")";
      default: return Text(depth - 1) + " || " + Text(depth - 1);
    }
  }

  std::string Pattern() {
    return Pick({"'ab%'", "'AB%'", "'x%'", "'%'", "'a_%'", "'%b'", "'a%b%'", "'\xE4" "%'", "'ab'", "S", ":Q",
                 "'ab%' ESCAPE '!'", "'\xC4" "B%'"});
  }

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(FRandom); }
  std::string Pick(std::initializer_list<const char*> choices) {
    return *(choices.begin() + Pick(static_cast<int>(choices.size())));
  }

  std::mt19937 FRandom;
};

// Cases of the typed steps and of the nodes that stay with the tree.
inline const std::vector<const char16_t*>& FocusedFilters() {
  static const std::vector<const char16_t*> filters = {
      // LIKE prefixes as ranges: empty prefix, case, 8-bit letters, NULL
      // rows, a prefix longer than the text, wide columns, a second '%'.
      u"S LIKE '%'", u"S LIKE 'ab%'", u"S LIKE 'AB%'", u"S NOT LIKE 'x%'", u"T LIKE '\u00C4%'",
      u"S LIKE 'xabcdefghij%'", u"W LIKE 'a%'", u"S LIKE 'a%%'", u"S LIKE 'ab\\%' ESCAPE '\\'",
      u"S LIKE :Q", u"S LIKE '%' AND T LIKE 'a%'",
      // IN lists with NULL items and NULL tested values, mixed types.
      u"N IN (5, NULL, 0)", u"N NOT IN (NULL)", u"V IN (1, 11)", u"S IN ('ab', 'AB')", u"N IN (5, 'x')",
      u"I IN (2, 32768)",
      // BETWEEN with NULL bounds and values, and strings by case.
      u"N BETWEEN 0 AND 5", u"N BETWEEN NULL AND 5", u"N NOT BETWEEN 0 AND NULL", u"S BETWEEN 'AA' AND 'ac'",
      // Integers at their type's edges, mixed widths, and against text.
      u"I = 32768", u"I < 32768", u"N > -2147483648", u"L >= 4611686018427387904", u"V = 2147483648",
      u"N = '5'", u"N + 1 > 10", u"N * N > 0", u"I + I > 0", u"N / 0 = 1", u"-N < 0", u"N - 1 = 4",
      // Remainders: by zero, by -1, of NULL, of text and of fractions.
      u"N % 7 = 3", u"N % 0 = 1", u"L % -1 = 0", u"N % NULL IS NULL", u"V % 2.5 = 1", u"S % 2 = 0", u"-N % 3 < 0",
      // Remainders by the same divisor row after row, at the edges of the
      // divided and the divisor, and by a divisor that changes.
      u"N % 1 = 0", u"N % 2147483647 = 5", u"2147483647 % (N + 1) = 1", u"L % 3 = 1", u"N % 65536 = N",
      u"(N + 2147483600) % 641 = 7", u"-N % 5 = -2", u"N % (N % 4 + 1) = 0",
      // Integer + - * % in place: 32- and 64-bit wrap, 16-bit overflow,
      // mixed widths, NULL operands, nested operations, a constant first.
      u"N * N > 0", u"N + 2147483647 < 0", u"L * L = 0", u"L - L = 0", u"I * I > 0", u"I + I > 0", u"I - 32767 < 0",
      u"I * 3 = N", u"N + I = 10", u"(N % 4) * 3 = 3", u"(N + 1) % 2 = 0", u"((N - I) * 2) % 3 > 0", u"5 % N = 0",
      u"7 - N > 0", u"N % I = 0", u"I % N = 1", u"N + NULL IS NULL", u"NULL % N IS NULL", u"N * 2.5 > 5",
      u"N + S = 7", u"(N * N) % L = 0", u"V * 2147483647 > 0",
      // An integer operation against a constant on either side, of a wider
      // type, of another kind, NULL, or a parameter.
      u"3 = N % 7", u"-1 >= N - 5", u"N + 2147483647 = 2147483652", u"I * I < 2147483648", u"N % 7 = 3.0",
      u"N % 7 = '3'", u"N % 7 = NULL", u"NULL <> N * 2", u"N % 7 = :P", u"(N + 1) % 2 <> 0", u"I + 1 < 32768",
      // UPPER and LOWER, wide and 8-bit; conditions of values.
      u"UPPER(S) = 'AB'", u"LOWER(W) = 'a\u0436b'", u"B", u"NOT B", u"N", u"S", u"B = TRUE",
      u"B IS TRUE", u"N IS NULL OR S IS NOT NULL",
  };
  return filters;
}

}  // namespace adl::test
