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
#include "engine/expr/node/field_node.h"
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
