// Stored functions: SELECT f(a, b) FROM t over 100,000 rows against the
// same SELECT with the expression f wraps written inline (the cost of a
// call per row: lookup, parameter copy, a copy of the body's statement),
// and a catalogue Load of 1,000 functions, once with every script unchanged
// (the parsed functions are kept) and once with every script changed
// (each is parsed again on first use, which the benchmark also asks for).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/stream/memory_stream.h"
#include "engine/core/text/wide_string_list.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/system/engine_init.h"
#include "engine/dataset/table/table.h"
#include "engine/sql/functions/function_catalog.h"
#include "engine/sql/processor/local_sql_processor.h"
#include "engine/sql/processor/sql_services.h"
#include "engine/storage/session/local_session.h"
#include "engine/table/database/database_data.h"
#include "engine/table/database/database_registry.h"
#include "rtl/text/code_page.h"

namespace adl {
namespace {

constexpr int FunctionRows = 100000;
constexpr int Functions = 1000;

// A memory database of its own (the built-in one is shared) with a
// table t of FunctionRows rows and the function f.
class TFunctionDatabase {
public:
  TFunctionDatabase() {
    EngineInit(RegisterSQLServices);
    FSession = std::make_unique<TADLLocalSession>();
    FSession->SetInMemory(true);
    FSession->SetDatabaseName("FUNCBENCH");
    FSession->SetConnected(true);
  }
  ~TFunctionDatabase() {
    FSession->SetConnected(false);
    if (TADLDatabaseData* database = FindDatabaseData(true, false, "FUNCBENCH", u""))
      DatabaseRegistry().Unregister(database);
    FSession.reset();
    EngineDone();
  }
  void Run(std::u16string_view sql) {
    std::unique_ptr<TADLSQLProcessor> processor = TADLLocalSQLProcessorFactory().CreateSQLProcessor(*FSession, nullptr);
    processor->PrepareStatement(sql);
    processor->ExecuteQuery();
  }
  void FillTable() {
    Run(u"CREATE TABLE t (a INTEGER, b INTEGER)");
    TADLTable table(nullptr);
    table.SetInMemory(true);
    table.SetDatabaseName("FUNCBENCH");
    table.SetTableName(u"t");
    table.Open();
    for (int i = 0; i < FunctionRows; ++i) {
      table.Append();
      table.FieldByName(u"a")->SetAsInteger(i % 1000);
      table.FieldByName(u"b")->SetAsInteger(i % 7);
      table.Post();
    }
  }
  // Opens the query and reads every row.
  int64_t ReadAll(std::u16string_view sql) {
    TADLQuery query(nullptr);
    query.SetInMemory(true);
    query.SetDatabaseName("FUNCBENCH");
    query.SQL().SetText(sql);
    query.Open();
    int64_t rows = 0;
    for (query.First(); !query.Eof(); query.Next()) ++rows;
    return rows;
  }
  TADLSQLStoredFunctionCatalog& Catalog() const {
    return static_cast<TADLSQLStoredFunctionCatalog&>(*FSession->DatabaseData()->StoredFunctionsManager());
  }
  TADLLocalSession& Session() const { return *FSession; }

private:
  std::unique_ptr<TADLLocalSession> FSession;
};

void SelectOver100kRows(benchmark::State& state, std::u16string_view sql) {
  TFunctionDatabase database;
  database.FillTable();
  database.Run(u"CREATE FUNCTION f(a, b: INTEGER): INTEGER; BEGIN RESULT := a * 3 + b; END;");
  for (auto _ : state) benchmark::DoNotOptimize(database.ReadAll(sql));
  state.SetItemsProcessed(state.iterations() * FunctionRows);
}

void BM_SelectStoredFunctionPerRow(benchmark::State& state) { SelectOver100kRows(state, u"SELECT f(a, b) FROM t"); }
void BM_SelectInlineExpressionPerRow(benchmark::State& state) {
  SelectOver100kRows(state, u"SELECT a * 3 + b FROM t");
}
BENCHMARK(BM_SelectStoredFunctionPerRow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectInlineExpressionPerRow)->Unit(benchmark::kMillisecond);

std::vector<uint8_t> SavedCatalog(TADLLocalSession& session, bool changed) {
  TADLSQLStoredFunctionCatalog catalog;
  for (int i = 0; i < Functions; ++i) {
    const std::u16string name = u"f" + rtl::Utf8ToWide(std::to_string(i));
    catalog.CreateStoredFunction(session, u"CREATE FUNCTION " + name + u"(a, b: INTEGER): INTEGER; BEGIN RESULT := a * " +
                                              (changed ? u"5" : u"3") + u" + b; END;");
  }
  TADLMemoryStream stream;
  catalog.Save(stream, false);
  return std::vector<uint8_t>(stream.Buffer(), stream.Buffer() + stream.Size());
}

void LoadThousandFunctions(benchmark::State& state, bool changed) {
  TFunctionDatabase database;
  const std::vector<uint8_t> original = SavedCatalog(database.Session(), false);
  const std::vector<uint8_t> next = SavedCatalog(database.Session(), changed);
  const auto load = [&](const std::vector<uint8_t>& bytes) {
    TADLMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    stream.Seek(0, rtl::soBeginning);
    database.Catalog().Load(stream, false);
    // Every function in use again, as after a reload that callers go on
    // using: kept ones cost nothing, changed ones are parsed.
    for (int i = 0; i < Functions; ++i)
      benchmark::DoNotOptimize(database.Catalog().AcquireStoredFunction(
          u"f" + rtl::Utf8ToWide(std::to_string(i)), &database.Session()));
  };
  load(original);
  for (auto _ : state) {
    load(next);
    state.PauseTiming();
    load(original);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * Functions);
}

void BM_LoadThousandFunctionsUnchanged(benchmark::State& state) { LoadThousandFunctions(state, false); }
void BM_LoadThousandFunctionsChanged(benchmark::State& state) { LoadThousandFunctions(state, true); }
BENCHMARK(BM_LoadThousandFunctionsUnchanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadThousandFunctionsChanged)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
