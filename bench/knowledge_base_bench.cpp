// The knowledge base's own lists against SQLite over the same generated
// files (knowledge_base_files.h: 200 categories, 1,000 keywords, 100,000
// entries of about 60 words; SQLite with synchronous writes off and a
// case-sensitive LIKE, as the engine's). Each statement is the program's
// text, line by line, run by a query component on the engine's side and
// prepared, stepped and finalised on SQLite's; both read every column of
// every row. Before timing, both answers are checked to hold the same
// entries in the same order (for the unordered full-text search, the same
// set).
//   EntryList      all entries with the LEFT JOINs to the category and the
//                  three keywords, ORDER BY KL_Name (target 0.5 x)
//   CategoryFilter the same for one category (target 1.0 x)
//   QuickSearch    Lower(KL_Name) LIKE 'reise%', ORDER BY KL_Name DESC
//                  (target 1.0 x)
//   FullText       a content LIKE and two keywords in the program's lines,
//                  no ORDER BY (target 1.0 x)
// with first=1 each timed run follows a fresh open of both databases, with
// first=0 the runs repeat on open ones.
//   Parse          the entry-list text parsed into a statement against
//                  sqlite3_prepare_v2 + finalize (target 1.0 x)
//   PeakMemory     the entry list's peak resident memory on each side, from
//                  a fresh open (goal: SQLite's + 20 MB)
// "vs_sqlite" is engine time / SQLite time.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/dataset/database/database.h"
#include "engine/dataset/query/query.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/sql/statements/sql_union.h"
#include "against_sqlite.h"
#include "knowledge_base_files.h"
#include "sql_operator_rows.h"

namespace adl {
namespace {

using bench::SecondsOf;
using bench::TKnowledgeBaseFiles;

TKnowledgeBaseFiles& Files() {
  static TKnowledgeBaseFiles files;
  return files;
}

// The entry list as the main window writes it: one string a line, each
// line ending in CR LF.
std::string EntryListSQL(const std::vector<std::string>& conditionLines, const std::string& orderBy) {
  std::vector<std::string> lines = {
      "SELECT k.*, r.SU_Name AS KL_Suche1, s.SU_Name AS KL_Suche2, ",
      "t.SU_Name AS KL_Suche3, c.CA_Name as CA_Name, '' AS DO_KEY, '' AS DO_Name, '' AS DO_Desc FROM Knowledge k ",
      "LEFT JOIN Category c ON c.CA_KEY = k.CA_KEY ",
      "LEFT JOIN Suchbegriffe r ON r.SU_KEY = k.SU_KEY1 ",
      "LEFT JOIN Suchbegriffe s ON s.SU_KEY = k.SU_KEY2 ",
      "LEFT JOIN Suchbegriffe t ON t.SU_KEY = k.SU_KEY3 "};
  if (!conditionLines.empty()) {
    lines.push_back("WHERE " + conditionLines.front());
    lines.insert(lines.end(), conditionLines.begin() + 1, conditionLines.end());
  }
  if (!orderBy.empty()) lines.push_back("ORDER BY " + orderBy);
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The full-text search's lines for one keyword.
std::string KeywordCondition(const std::string& key) {
  return "((SU_KEY1 = '" + key + "') OR (SU_KEY2 = '" + key + "') OR (SU_KEY3 = '" + key + "'))";
}

struct TListCase {
  std::string SQL;
  bool Ordered;
};

TListCase ListCase(int64_t which) {
  switch (which) {
    case 0:
      return {EntryListSQL({}, "KL_Name"), true};
    case 1:
      return {EntryListSQL({"c.CA_KEY = '" + bench::TKnowledgeBaseRows::CategoryKey(42) + "'"}, "KL_Name"), true};
    case 2:
      return {EntryListSQL({"Lower(KL_Name) LIKE 'reise%'"}, "KL_Name DESC"), true};
    default:
      return {EntryListSQL({"(KL_Inhalt LIKE '%Wal%')", " AND ", " (", KeywordCondition(bench::TKnowledgeBaseRows::KeywordKey(7)),
                            " OR ", KeywordCondition(bench::TKnowledgeBaseRows::KeywordKey(123)), ")"},
                           ""),
              false};
  }
}

// Both sides of one run: the engine's database component and query, and a
// connection to SQLite's file; Reopen starts both cold.
class TKnowledgeBase {
public:
  TKnowledgeBase() {
    Files().Build();
    Reopen();
  }
  ~TKnowledgeBase() {
    FQuery.reset();
    FDatabase.reset();
    if (FSQLite != nullptr) sqlite3_close(FSQLite);
  }
  void Reopen() {
    FQuery.reset();
    FDatabase.reset();
    if (FSQLite != nullptr) sqlite3_close(FSQLite);
    FDatabase = Files().EngineDatabase();
    FDatabase->Open();
    FQuery = std::make_unique<TADLQuery>(nullptr);
    FQuery->SetDatabaseName(TKnowledgeBaseFiles::DatabaseName);
    FSQLite = Files().OpenSQLite();
  }

  // The engine's answer: the KL_KEY of each row, or every column's bytes read.
  std::vector<std::string> EngineKeys(const std::string& sql) {
    Open(sql);
    std::vector<std::string> keys;
    rtl::TField* key = FQuery->FieldByName(u"KL_KEY");
    for (FQuery->First(); !FQuery->Eof(); FQuery->Next()) keys.push_back(rtl::WideToUtf8(key->AsString()));
    FQuery->Close();
    return keys;
  }
  int64_t EngineRun(const std::string& sql) {
    Open(sql);
    const int64_t bytes = bench::ReadResult(*FQuery);
    FQuery->Close();
    return bytes;
  }
  std::vector<std::string> SQLiteKeys(const std::string& sql) {
    sqlite3_stmt* statement = Prepare(sql);
    std::vector<std::string> keys;
    while (sqlite3_step(statement) == SQLITE_ROW)
      keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return keys;
  }
  int64_t SQLiteRun(const std::string& sql) { return bench::Step(FSQLite, sql.c_str()); }

private:
  void Open(const std::string& sql) {
    FQuery->SQL().SetText(rtl::Utf8ToWide(sql));
    FQuery->Open();
  }
  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(FSQLite, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(FSQLite));
    return statement;
  }

  std::unique_ptr<TADLDatabase> FDatabase;
  std::unique_ptr<TADLQuery> FQuery;
  sqlite3* FSQLite = nullptr;
};

// Whether both sides list the same entries (in the same order when ordered);
// the difference is described in problem.
bool SameEntries(TKnowledgeBase& base, const TListCase& list, std::string& problem) {
  std::vector<std::string> engine = base.EngineKeys(list.SQL);
  std::vector<std::string> sqlite = base.SQLiteKeys(list.SQL);
  if (!list.Ordered) {
    std::sort(engine.begin(), engine.end());
    std::sort(sqlite.begin(), sqlite.end());
  }
  if (engine == sqlite && !engine.empty()) return true;
  problem = "engine " + std::to_string(engine.size()) + " rows, SQLite " + std::to_string(sqlite.size());
  if (!engine.empty() && !sqlite.empty())
    problem += "; first " + engine.front() + " / " + sqlite.front() + ", last " + engine.back() + " / " + sqlite.back();
  return false;
}

void BM_KnowledgeBaseList(benchmark::State& state) {
  const TListCase list = ListCase(state.range(0));
  const bool first = state.range(1) != 0;
  bench::TSQLEngine engine;
  std::string problem;
  try {
    TKnowledgeBase base;
    if (!SameEntries(base, list, problem)) {
      state.SkipWithError(problem.c_str());
      return;
    }
    double engineSeconds = 0, sqliteSeconds = 0;
    int64_t rows = 0;
    for (auto _ : state) {
      if (first) base.Reopen();
      const double seconds = SecondsOf([&] { benchmark::DoNotOptimize(base.EngineRun(list.SQL)); });
      engineSeconds += seconds;
      state.SetIterationTime(seconds);
      if (first) base.Reopen();
      sqliteSeconds += SecondsOf([&] { benchmark::DoNotOptimize(base.SQLiteRun(list.SQL)); });
    }
    rows = static_cast<int64_t>(base.SQLiteKeys(list.SQL).size());
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["sqlite_ms"] = sqliteSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["vs_sqlite"] = engineSeconds / sqliteSeconds;
  } catch (const std::exception& e) {
    problem = e.what();
    state.SkipWithError(problem.c_str());
  }
}
BENCHMARK(BM_KnowledgeBaseList)
    ->ArgNames({"list", "first"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_KnowledgeBaseParse(benchmark::State& state) {
  constexpr int Parses = 1000;
  bench::TSQLEngine engine;
  Files().Build();  // SQLite prepares against the file's schema
  const std::string sql = EntryListSQL({"(Lower(KL_Name) LIKE 'reise%') AND (c.CA_KEY = '" +
                                        bench::TKnowledgeBaseRows::CategoryKey(42) + "')"},
                                       "KL_Name");
  const std::u16string text = rtl::Utf8ToWide(sql);
  sqlite3* db = Files().OpenSQLite();
  TADLSQLDatabaseParams params;
  params.ParamsSet = true;
  params.DatabaseName = TKnowledgeBaseFiles::DatabaseName;
  double engineSeconds = 0, sqliteSeconds = 0;
  for (auto _ : state) {
    const double seconds = SecondsOf([&] {
      for (int i = 0; i < Parses; ++i) {
        TADLLexer lexer(text, nullptr);
        lexer.GetNextCommand();
        benchmark::DoNotOptimize(TADLSQLCommand::Construct<TADLSQLUnion>(&lexer, params, nullptr));
      }
    });
    engineSeconds += seconds;
    state.SetIterationTime(seconds);
    sqliteSeconds += SecondsOf([&] {
      for (int i = 0; i < Parses; ++i) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        sqlite3_finalize(statement);
      }
    });
  }
  sqlite3_close(db);
  state.counters["engine_us"] = engineSeconds * 1e6 / Parses / static_cast<double>(state.iterations());
  state.counters["sqlite_us"] = sqliteSeconds * 1e6 / Parses / static_cast<double>(state.iterations());
  state.counters["vs_sqlite"] = engineSeconds / sqliteSeconds;
}
BENCHMARK(BM_KnowledgeBaseParse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The process's resident memory in kB: "VmRSS" now or "VmHWM", its peak
// since the last reset.
int64_t ResidentKB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  return 0;
}

// The growth of the peak over the resident memory before work, freed
// memory first handed back, so that one side does not run in what the
// other left.
template <typename Work>
double PeakGrowthMB(Work work) {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak becomes the current size
  const int64_t before = ResidentKB("VmRSS");
  work();
  return static_cast<double>(ResidentKB("VmHWM") - before) / 1024;
}

void BM_KnowledgeBasePeakMemory(benchmark::State& state) {
  const TListCase list = ListCase(0);
  bench::TSQLEngine engine;
  TKnowledgeBase base;
  double engineMB = 0, sqliteMB = 0;
  for (auto _ : state) {
    base.Reopen();
    sqliteMB = PeakGrowthMB([&] { benchmark::DoNotOptimize(base.SQLiteRun(list.SQL)); });
    base.Reopen();
    engineMB = PeakGrowthMB([&] { benchmark::DoNotOptimize(base.EngineRun(list.SQL)); });
  }
  state.counters["engine_peak_mb"] = engineMB;
  state.counters["sqlite_peak_mb"] = sqliteMB;
  state.counters["over_sqlite_mb"] = engineMB - sqliteMB;
}
BENCHMARK(BM_KnowledgeBasePeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace adl
