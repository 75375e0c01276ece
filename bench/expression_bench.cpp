// The expression language on the hot paths: a column compared with a
// constant once per record buffer (every filtered scan), and the lexer over
// a large script (every statement the engine runs).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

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
#include "tests/support/fake_cursor.h"

namespace {

using namespace adl;

constexpr int32_t RowCount = 1000000;

// N > 500000 over a million record buffers (an integer column), per row.
void BM_FieldAgainstConstant(benchmark::State& state) {
  InitEngineCore();
  {
    test::TFakeSession session;
    auto table = std::make_unique<test::TFakeTable>();
    TADLFieldDef* field = table->Fields.AddCreated();
    field->SetName(u"N");
    field->SetFieldDefDataType(aftInteger, 0);
    session.Tables[u"T"] = std::move(table);
    test::TFakeCursor cursor(&session);
    cursor.SetTableName(u"T");
    cursor.OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    const auto size = static_cast<std::size_t>(cursor.RecordBufferSize());
    std::vector<uint8_t> rows(size * RowCount);
    TADLVariant value;
    for (int32_t i = 0; i < RowCount; ++i) {
      uint8_t* row = rows.data() + size * static_cast<std::size_t>(i);
      cursor.InternalInitRecord(row, false);
      value.SetAsInteger(i);
      cursor.SetFieldValue(value, 0, true, row);
    }
    auto constant = std::make_unique<TADLExprNodeConst>(nullptr, true, false);
    constant->Value().SetAsInteger(RowCount / 2);
    TADLExprNodeComparison node(nullptr, doGT, std::make_unique<TADLExprNodeField>(nullptr, &cursor, u"N", u""),
                                std::move(constant), true, true, false);
    int64_t matches = 0;
    for (auto _ : state) {
      for (int32_t i = 0; i < RowCount; ++i) {
        node.AssignCursorBuffer(rows.data() + size * static_cast<std::size_t>(i));
        matches += node.GetBooleanValue();
      }
    }
    benchmark::DoNotOptimize(matches);
    state.SetItemsProcessed(state.iterations() * RowCount);
  }
  DoneEngineCore();
}
BENCHMARK(BM_FieldAgainstConstant)->Unit(benchmark::kMillisecond);

// A table T(N integer, S string(20), R string(20), D date-time) of RowCount
// records in one block of record buffers.
struct TBenchTable {
  test::TFakeSession Session;
  std::unique_ptr<test::TFakeCursor> Cursor;
  std::vector<uint8_t> Rows;
  std::size_t RowSize = 0;

  TBenchTable() {
    auto table = std::make_unique<test::TFakeTable>();
    auto add = [&](std::u16string_view name, TADLAdvancedFieldType type, int32_t size) {
      TADLFieldDef* field = table->Fields.AddCreated();
      field->SetName(name);
      field->SetFieldDefDataType(type, size);
    };
    add(u"N", aftInteger, 0);
    add(u"S", aftString, 20);
    add(u"R", aftString, 20);
    add(u"D", aftDateTime, 0);
    Session.Tables[u"T"] = std::move(table);
    Cursor = std::make_unique<test::TFakeCursor>(&Session);
    Cursor->SetTableName(u"T");
    Cursor->OpenTableByFieldDefs(nullptr, nullptr, nullptr);
    RowSize = static_cast<std::size_t>(Cursor->RecordBufferSize());
    Rows.resize(RowSize * RowCount);
    TADLVariant n, s, d;
    for (int32_t i = 0; i < RowCount; ++i) {
      uint8_t* row = Row(i);
      Cursor->InternalInitRecord(row, false);
      n.SetAsInteger(i % 100);
      Cursor->SetFieldValue(n, 0, true, row);
      s.SetAsString(i % 3 == 0 ? "abcdefghijklmnopqrst" : "xyzdefghijklmnopqrst");
      Cursor->SetFieldValue(s, 1, true, row);
      Cursor->SetFieldValue(s, 2, true, row);
      d.Clear(bftDateTime);
      d.SetAsTDateTime(rtl::EncodeDate(2020, 1, 1) + i % 366);
      Cursor->SetFieldValue(d, 3, true, row);
    }
  }
  uint8_t* Row(int32_t i) { return Rows.data() + RowSize * static_cast<std::size_t>(i); }
  std::unique_ptr<TADLExprNodeField> Field(std::u16string_view name) {
    return std::make_unique<TADLExprNodeField>(nullptr, Cursor.get(), name, u"");
  }
};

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
    TBenchTable table;
    auto upper = std::make_unique<TADLExprNodeStringFunction>(nullptr, doUPPER, table.Field(u"S"), nullptr,
                                                               attBoth, true, false);
    auto like = std::make_unique<TADLExprNodeBoolean>(
        nullptr, doLIKE, std::move(upper), Constant([](TADLVariant& v) { v.SetAsString("AB%"); }), true, false);
    auto times = std::make_unique<TADLExprNodeArithmetic>(nullptr, doMUL, table.Field(u"N"),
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
    auto between = std::make_unique<TADLExprNodeBoolean>(nullptr, doBETWEEN, table.Field(u"D"), date(10), date(300),
                                                         true, false);
    TADLExprNodeBoolean root(nullptr, doAND, std::move(like), std::move(greater), true, false);
    root.AddChild(std::move(between));
    int64_t matches = 0;
    for (auto _ : state) {
      for (int32_t i = 0; i < RowCount; ++i) {
        root.AssignCursorBuffer(table.Row(i));
        matches += root.GetBooleanValue();
      }
    }
    benchmark::DoNotOptimize(matches);
    state.SetItemsProcessed(state.iterations() * RowCount);
  }
  DoneEngineCore();
}
BENCHMARK(BM_ConditionTree)->Unit(benchmark::kMillisecond);

// S || R over two 20-character columns, per row.
void BM_ConcatColumns(benchmark::State& state) {
  InitEngineCore();
  {
    TBenchTable table;
    TADLExprNodeStringFunction concat(nullptr, doCONCAT, table.Field(u"S"), table.Field(u"R"), attBoth, true, false);
    int64_t length = 0;
    for (auto _ : state) {
      for (int32_t i = 0; i < RowCount; ++i) {
        concat.AssignCursorBuffer(table.Row(i));
        length += concat.GetDataValue()->DataSize();
      }
    }
    benchmark::DoNotOptimize(length);
    state.SetItemsProcessed(state.iterations() * RowCount);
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
      v.SetAsTDateTime(rtl::EncodeDate(2020, 5, 8) + rtl::EncodeTime(13, 45, 12, 0));
    });
    TADLExprNodeDateFunction node(nullptr, doTOString, std::move(value), u"DD.MM.YYYY HH24:NN:SS");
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
    while (script.size() < 512 * 1024)  // UTF-16: 1 MB
      script += u"SELECT a, [b c], 'it''s' FROM t WHERE x = :p AND y >= 12.5 -- note\n  OR z <> $1F;\n";
    int64_t tokens = 0;
    for (auto _ : state) {
      TADLLexer lexer(script, nullptr);
      while (lexer.GetNextCommand()) tokens += lexer.CurrentCommand().NumTokens;
    }
    benchmark::DoNotOptimize(tokens);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(script.size() * sizeof(char16_t)));
  }
  DoneEngineCore();
}
BENCHMARK(BM_LexScript)->Unit(benchmark::kMillisecond);

}  // namespace
