// The expression language on the hot paths: a column compared with a
// constant once per record buffer (every filtered scan), and the lexer over
// a large script (every statement the engine runs).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/bench_tables.h"
#include "engine/core/system/core_init.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/expr/node/comparison_node.h"
#include "engine/expr/node/const_node.h"
#include "engine/expr/node/arithmetic_node.h"
#include "engine/expr/node/date_function_nodes.h"
#include "engine/expr/node/field_node.h"
#include "engine/expr/node/logical_node.h"
#include "engine/expr/node/string_function_node.h"
#include "rtl/time/date_time.h"

namespace {

using namespace adl;

// Times expression nodes evaluated row by row, a date formatted as text, and the lexer on a long
// script. The row benchmarks build a table of record buffers and a node tree by hand, then for
// each row point the root at the buffer and ask it for its value. Parents take ownership of their
// children, so trees are built from the leaves up. Tables, nodes and scripts sit in an inner block
// so that they are destroyed before DoneEngineCore.
constexpr int32_t ExpressionRows = 1000000;

// N > 500000 over a million record buffers (an integer column), per row.
void BM_FieldAgainstConstant(benchmark::State& state) {
  InitEngineCore();
  {
    bench::TBenchRecordTable table({{u"N", aftInteger, 0}}, ExpressionRows,
                                   [](int32_t i, std::vector<TADLVariant>& values) { values[0].SetAsInteger(i); });
    auto constant = std::make_unique<TADLExprNodeConst>(nullptr, true, false);
    constant->Value().SetAsInteger(ExpressionRows / 2);
    TADLExprNodeComparison node(nullptr, doGT, table.Column(u"N"), std::move(constant), true, true, false);
    // Rows hold 0 to 999999, so each pass adds 499999 matches. The sum runs on over all passes and
    // is handed to DoNotOptimize, which keeps the compiler from dropping the evaluation.
    int64_t matches = 0;
    for (auto _ : state) {
      for (int32_t i = 0; i < ExpressionRows; ++i) {
        // The buffer must be set before the value is asked for, as the column node reads from the
        // current one.
        node.AssignCursorBuffer(table.Row(i));
        matches += node.GetBooleanValue();
      }
    }
    benchmark::DoNotOptimize(matches);
    state.SetItemsProcessed(state.iterations() * ExpressionRows);
  }
  DoneEngineCore();
}
BENCHMARK(BM_FieldAgainstConstant)->Unit(benchmark::kMillisecond);

// A table T(N integer, S string(20), R string(20), D date-time) of ExpressionRows
// records in one block of record buffers.
bench::TBenchRecordTable BenchTable() {
  // The contents follow from the row number alone, so every run sees the same data. S and R are
  // equal within a row and fill their 20 characters exactly; one row in three starts with "abc". D
  // runs through the 366 days of 2020, a leap year.
  return bench::TBenchRecordTable(
      {{u"N", aftInteger, 0}, {u"S", aftString, 20}, {u"R", aftString, 20}, {u"D", aftDateTime, 0}}, ExpressionRows,
      [](int32_t i, std::vector<TADLVariant>& values) {
        values[0].SetAsInteger(i % 100);
        values[1].SetAsString(i % 3 == 0 ? "abcdefghijklmnopqrst" : "xyzdefghijklmnopqrst");
        values[2].SetAsString(i % 3 == 0 ? "abcdefghijklmnopqrst" : "xyzdefghijklmnopqrst");
        values[3].Clear(bftDateTime);
        values[3].SetAsTDateTime(rtl::EncodeDate(2020, 1, 1) + i % 366);
      });
}

// Builds a constant leaf: the callable receives the node's value and fills it before the node is
// handed to its parent, so one helper serves integers, strings and dates.
template <typename Value>
std::unique_ptr<TADLExprNodeConst> Constant(Value set) {
  auto node = std::make_unique<TADLExprNodeConst>(nullptr, true, false);
  set(node->Value());
  return node;
}

// UPPER(S) LIKE 'AB%' AND N * 2 + 1 > 10 AND D BETWEEN a AND b, per row.
void BM_ConditionTree(benchmark::State& state) {
  InitEngineCore();
  {
    bench::TBenchRecordTable table = BenchTable();
    // The column holds lower-case text, so the pattern 'AB%' can match only through UPPER; it does
    // so on every third row.
    auto upper = std::make_unique<TADLExprNodeStringFunction>(nullptr, doUPPER, table.Column(u"S"), nullptr,
                                                               attBoth, true, false);
    auto like = std::make_unique<TADLExprNodeBoolean>(
        nullptr, doLIKE, std::move(upper), Constant([](TADLVariant& v) { v.SetAsString("AB%"); }), true, false);
    // N * 2 + 1 > 10 holds from N = 5 on (11 > 10), which is 95 of every 100 rows.
    auto times = std::make_unique<TADLExprNodeArithmetic>(nullptr, doMUL, table.Column(u"N"),
                                                          Constant([](TADLVariant& v) { v.SetAsInteger(2); }), true,
                                                          false);
    auto plus = std::make_unique<TADLExprNodeArithmetic>(nullptr, doADD, std::move(times),
                                                         Constant([](TADLVariant& v) { v.SetAsInteger(1); }), true,
                                                         false);
    auto greater = std::make_unique<TADLExprNodeComparison>(
        nullptr, doGT, std::move(plus), Constant([](TADLVariant& v) { v.SetAsInteger(10); }), true, true, false);
    auto date = [](double days) {
      return Constant([days](TADLVariant& v) {
        v.Clear(bftDateTime);
        v.SetAsTDateTime(rtl::EncodeDate(2020, 1, 1) + days);
      });
    };
    // The bounds are day offsets from 1 January 2020: 11 January and 27 October.
    auto between = std::make_unique<TADLExprNodeBoolean>(nullptr, doBETWEEN, table.Column(u"D"), date(10), date(300),
                                                         true, false);
    TADLExprNodeBoolean root(nullptr, doAND, std::move(like), std::move(greater), true, false);
    // The constructor takes two operands, so the third is added as a further child of the same
    // AND. Row 15 passes all three: its text starts with "abc", 15 * 2 + 1 is 31, and its date is
    // day offset 15. Row 0 fails on N, row 16 on the text.
    root.AddChild(std::move(between));
    int64_t matches = 0;
    for (auto _ : state) {
      for (int32_t i = 0; i < ExpressionRows; ++i) {
        // One call on the root is enough for the S, N and D columns below it.
        root.AssignCursorBuffer(table.Row(i));
        matches += root.GetBooleanValue();
      }
    }
    benchmark::DoNotOptimize(matches);
    state.SetItemsProcessed(state.iterations() * ExpressionRows);
  }
  DoneEngineCore();
}
BENCHMARK(BM_ConditionTree)->Unit(benchmark::kMillisecond);

// S || R over two 20-character columns, per row.
void BM_ConcatColumns(benchmark::State& state) {
  InitEngineCore();
  {
    bench::TBenchRecordTable table = BenchTable();
    TADLExprNodeStringFunction concat(nullptr, doCONCAT, table.Column(u"S"), table.Column(u"R"), attBoth, true, false);
    // Adding up the result sizes gives each concatenation a use, so it cannot be optimised away.
    int64_t length = 0;
    for (auto _ : state) {
      for (int32_t i = 0; i < ExpressionRows; ++i) {
        concat.AssignCursorBuffer(table.Row(i));
        length += concat.GetDataValue()->DataSize();
      }
    }
    benchmark::DoNotOptimize(length);
    state.SetItemsProcessed(state.iterations() * ExpressionRows);
  }
  DoneEngineCore();
}
BENCHMARK(BM_ConcatColumns)->Unit(benchmark::kMillisecond);

// TOSTRING(date-time, 'DD.MM.YYYY HH24:NN:SS'), per call.
void BM_ToStringDateTime(benchmark::State& state) {
  InitEngineCore();
  {
    auto value = Constant([](TADLVariant& v) {
      v.Clear(bftDateTime);
      // Whole days plus a fraction of a day: 8 May 2020, 13:45:12.
      v.SetAsTDateTime(rtl::EncodeDate(2020, 5, 8) + rtl::EncodeTime(13, 45, 12, 0));
    });
    TADLExprNodeDateFunction node(nullptr, doTOString, std::move(value), u"DD.MM.YYYY HH24:NN:SS");
    // No record buffer is assigned, since the argument is a constant and not a column.
    for (auto _ : state) benchmark::DoNotOptimize(node.GetDataValue()->PData());
  }
  DoneEngineCore();
}
BENCHMARK(BM_ToStringDateTime);

// Every command of a 1 MB script, bytes per second.
void BM_LexScript(benchmark::State& state) {
  InitEngineCore();
  {
    std::u16string script;
    // Whole lines are appended until 524288 UTF-16 units are reached, so the script ends on a
    // complete command and may run over by part of a line. Each line mixes a bracketed name, a
    // doubled quote, a parameter, a decimal, a comment and a $ number; the newline after the
    // comment lets the OR part be read as code.
    while (script.size() < 512 * 1024)  // UTF-16: 1 MB
      script += u"SELECT a, [b c], 'it''s' FROM t WHERE x = :p AND y >= 12.5 -- note\n  OR z <> $1F;\n";
    int64_t tokens = 0;
    for (auto _ : state) {
      // The loop below reads the lexer to its end, so each pass needs a new one.
      TADLLexer lexer(script, nullptr);
      while (lexer.GetNextCommand()) tokens += lexer.CurrentCommand().NumTokens;
    }
    benchmark::DoNotOptimize(tokens);
    // size() counts 16-bit units, so it is multiplied by 2 to give bytes.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(script.size() * sizeof(char16_t)));
  }
  DoneEngineCore();
}
BENCHMARK(BM_LexScript)->Unit(benchmark::kMillisecond);

}  // namespace
