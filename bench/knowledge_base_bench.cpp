// The knowledge base's own statements against SQLite over the same rows
// (knowledge_base_files.h: the program's installed tables holding 200
// categories in three levels, 1,000 keywords and ADL_KB_ENTRIES entries,
// 100,000 by default, with their documents; SQLite with synchronous writes
// off and a case-sensitive LIKE, as the engine's). Each statement is built by
// the program's own builders (app/lists, app/search), run by a query
// component on the engine's side and prepared, stepped and finalised on
// SQLite's; the engine's rows are read as the grid reads them (every field's
// text through the dataset), SQLite's as text. Both sides run in turn, each
// run timed; the figures are medians. Before timing, both answers are
// checked to hold the same rows in the same order (for the unordered
// full-text searches, the same set).
//   KnowledgeBaseList/statement:
//     0 EntryList            all entries with the LEFT JOINs to the category
//                            and the three keywords, ORDER BY KL_Name
//     1 CategoryFilter       the same for one category
//     2 QuickSearchStart     Lower(KL_Name) LIKE 'reise%'
//     3 QuickSearchAnywhere  Lower(KL_Name) LIKE '%garten%'
//     4 FullTextContent      a content LIKE and two keywords
//     5 FullTextDocuments    a name LIKE and a document description LIKE
//                            through the documents join
//     6 KeywordList          the keyword list, ORDER BY SU_Name
//   "engine_ms", "sqlite_ms" and "vs_sqlite" (engine / SQLite), "rows", and
//   the peak resident memory's growth while a result is read on each side
//   ("engine_peak_mb", "sqlite_peak_mb", the largest of the runs), and what
//   the engine holds once the last row is read: the result's records and
//   BLOB file ("engine_result_mb") and all its memory manager's blocks, the
//   page cache's among them ("engine_blocks_mb"), the largest of the runs.
//   KnowledgeBaseFirstRows   the first 50 rows of the entry list against
//                            SQLite's whole list (target 0.05)
//   KnowledgeBaseCategoryTree  the category tree's statements, one per level
//                            and parent, each row read
//   KnowledgeBaseEdit/filled: 1,000 inserts, then 1,000 updates and 1,000
//                            deletes of the same new entries, each in its
//                            own transaction, on a fresh open (0) or after
//                            the entry list and the searches ran (1); the
//                            time per statement and the ratio of each
//   KnowledgeBaseParse       the entry list's text parsed into a statement,
//                            against sqlite3_prepare_v2 + finalize
//                            ("engine_ms" and "sqlite_ms" are here the
//                            microseconds of one parse)
//   KnowledgeBaseNewProcess  a new process starts the engine, opens the
//                            knowledge base and reads the entry list; its
//                            time and its peak resident memory, beside a new
//                            process doing the same with SQLite
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/lists/category_statements.h"
#include "app/lists/entry_statements.h"
#include "app/lists/list_statements.h"
#include "app/search/search_conditions.h"
#include "app/sql/sql_values.h"
#include "app/sql/statement.h"
#include "against_sqlite.h"
#include "engine/core/system/memory_manager.h"
#include "engine/dataset/database/database.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/system/format_settings.h"
#include "engine/expr/lexer/lexer.h"
#include "engine/sql/statements/sql_union.h"
#include "engine/storage/temporary/record_memory_budget.h"
#include "knowledge_base_files.h"
#include "rtl/db/field/field.h"
#include "rtl/time/date_time_text.h"
#include "sql_operator_rows.h"

extern char** environ;

namespace adl {
namespace {

using bench::SecondsOf;
using bench::TKnowledgeBaseFiles;
using bench::TKnowledgeBaseRows;

TKnowledgeBaseFiles& Files() {
  static TKnowledgeBaseFiles files;
  return files;
}

std::string JoinedSQL(const app::TSQLLines& lines) {
  std::u16string text;
  for (const std::u16string& line : lines) text += line + u"\r\n";
  return rtl::WideToUtf8(text);
}

struct TStatementCase {
  const char* Name;
  app::TSQLLines Lines;
  bool Ordered;
};

app::TSQLLines EntryList(const std::u16string& catSearchKey, const std::u16string& quickText, bool fromStart) {
  app::TEntryListRequest request;
  request.CatSearchKey = catSearchKey;
  request.QuickText = quickText;
  request.FromStart = fromStart;
  request.SortField = u"KL_Name";
  return app::EntryListStatement(request);
}

app::TSQLLines FullTextList(const app::TFullTextSearch& search) {
  const app::TFullTextConditions conditions = app::BuildFullTextConditions(search);
  app::TEntryListRequest request;
  request.CatSearchKey = app::kCatSearchFullText;
  request.FullTextLines = &conditions.Lines;
  request.DocJoin = conditions.DocJoin;
  return app::EntryListStatement(request);
}

std::u16string WideKey(const std::string& key) { return rtl::Utf8ToWide(key); }

TStatementCase StatementCase(int64_t which) {
  const std::u16string all(app::kCatSearchAll);
  switch (which) {
    case 0:
      return {"EntryList", EntryList(all, u"", false), true};
    case 1:
      return {"CategoryFilter", EntryList(WideKey(TKnowledgeBaseRows::CategoryKey(42)), u"", false), true};
    case 2:
      return {"QuickSearchStart", EntryList(all, u"reise", true), true};
    case 3:
      return {"QuickSearchAnywhere", EntryList(all, u"garten", false), true};
    case 4: {
      app::TFullTextSearch search;
      search.Content = u"Wal";
      search.KeywordKeys = {WideKey(TKnowledgeBaseRows::KeywordKey(7)), WideKey(TKnowledgeBaseRows::KeywordKey(123)),
                            u""};
      return {"FullTextContent", FullTextList(search), false};
    }
    case 5: {
      app::TFullTextSearch search;
      search.Name = u"tan";
      search.DocDesc = u"fen";
      return {"FullTextDocuments", FullTextList(search), false};
    }
    default:
      return {"KeywordList", app::KeywordListStatement(u"", false, false), true};
  }
}
constexpr int64_t StatementCases = 7;

// The process's resident memory in kB: "VmRSS" now or "VmHWM", its peak
// since the last reset.
int64_t ResidentKB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
  return 0;
}

// Runs the work and returns the growth of the peak resident memory over the
// memory before it in MB, freed memory first handed back, so that one side
// does not run in what the other left.
template <typename Work>
double PeakGrowthMB(Work&& work) {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";  // the peak becomes the current size
  const int64_t before = ResidentKB("VmRSS");
  work();
  return static_cast<double>(ResidentKB("VmHWM") - before) / 1024;
}

double MedianTime(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The engine's side: a database component on the knowledge base and a query
// on it, as the program runs its lists.
class TEngineSide {
public:
  explicit TEngineSide(const std::u16string& file) {
    FDatabase = std::make_unique<TADLDatabase>(nullptr);
    FDatabase->SetDatabaseName(TKnowledgeBaseFiles::DatabaseName);
    FDatabase->SetDatabaseFileName(file);
    app::SetKnowledgeBaseParams(*FDatabase);
    FDatabase->Open();
    FQuery = NewQuery();
  }
  ~TEngineSide() {
    FQuery.reset();
    FDatabase->Close();
  }
  TEngineSide(const TEngineSide&) = delete;
  TEngineSide& operator=(const TEngineSide&) = delete;

  std::unique_ptr<TADLQuery> NewQuery() const {
    auto query = std::make_unique<TADLQuery>(nullptr);
    query->SetDatabaseName(TKnowledgeBaseFiles::DatabaseName);
    return query;
  }
  TADLQuery& Query() { return *FQuery; }
  TADLDatabase& Database() { return *FDatabase; }

  // The rows' first column, the result left closed.
  std::vector<std::string> Keys(const app::TSQLLines& lines) {
    app::OpenStatement(*FQuery, lines);
    std::vector<std::string> keys;
    for (FQuery->First(); !FQuery->Eof(); FQuery->Next())
      keys.push_back(rtl::WideToUtf8(FQuery->Fields()->Fields(0)->AsString()));
    FQuery->Close();
    return keys;
  }
  // Up to `rows` rows read as the grid reads them, the first field's text
  // kept in keys when given; the characters read.
  static int64_t ReadRows(TADLQuery& query, int64_t rows = INT64_MAX, std::vector<std::u16string>* keys = nullptr) {
    int64_t characters = 0;
    const int fields = query.FieldCount();
    for (query.First(); rows > 0 && !query.Eof(); query.Next(), --rows) {
      for (int i = 0; i < fields; ++i) {
        rtl::TField* field = query.Fields()->Fields(i);
        if (!field->IsNull()) characters += static_cast<int64_t>(field->AsString().size());
      }
      if (keys != nullptr) keys->push_back(query.Fields()->Fields(0)->AsString());
    }
    return characters;
  }
  int64_t Run(const app::TSQLLines& lines, int64_t rows = INT64_MAX) {
    app::OpenStatement(*FQuery, lines);
    const int64_t characters = ReadRows(*FQuery, rows);
    FResultMB = std::max(FResultMB, static_cast<double>(TemporaryRecordMemoryInUse()) / MB);
    FBlocksMB = std::max(FBlocksMB, static_cast<double>(EngineMemoryManager->TotalMemAllocated()) / MB);
    FQuery->Close();
    return characters;
  }
  // The most the result and the engine's blocks held at a last row read.
  double ResultMB() const { return FResultMB; }
  double BlocksMB() const { return FBlocksMB; }

private:
  static constexpr double MB = 1024.0 * 1024.0;
  std::unique_ptr<TADLDatabase> FDatabase;
  std::unique_ptr<TADLQuery> FQuery;
  double FResultMB = 0;
  double FBlocksMB = 0;
};

// SQLite's side: one connection to its file.
class TSQLiteSide {
public:
  explicit TSQLiteSide(sqlite3* db) : FDb(db) {}
  ~TSQLiteSide() { sqlite3_close(FDb); }
  TSQLiteSide(const TSQLiteSide&) = delete;
  TSQLiteSide& operator=(const TSQLiteSide&) = delete;

  std::vector<std::string> Keys(const std::string& sql) {
    sqlite3_stmt* statement = Prepare(sql);
    std::vector<std::string> keys;
    while (sqlite3_step(statement) == SQLITE_ROW)
      keys.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return keys;
  }
  // Every column's text of every row, the first column's kept in keys when
  // given; the bytes read.
  int64_t Run(const std::string& sql, std::vector<std::u16string>* keys = nullptr) {
    sqlite3_stmt* statement = Prepare(sql);
    int64_t bytes = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      for (int i = 0; i < columns; ++i) {
        sqlite3_column_text(statement, i);
        bytes += sqlite3_column_bytes(statement, i);
      }
      if (keys != nullptr)
        keys->push_back(rtl::Utf8ToWide(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
    }
    sqlite3_finalize(statement);
    return bytes;
  }
  void Exec(const std::string& sql) { TKnowledgeBaseFiles::Exec(FDb, sql); }
  sqlite3* Db() const { return FDb; }

private:
  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(FDb, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(FDb));
    return statement;
  }

  sqlite3* FDb;
};

// Both sides, opened on the built files.
struct TEngineAndSQLite {
  TEngineAndSQLite() : Engine(Files().EngineFile()), SQLite(Files().OpenSQLite()) {}
  TEngineSide Engine;
  TSQLiteSide SQLite;
};

std::unique_ptr<TEngineAndSQLite> OpenBoth() {
  Files().Build();
  return std::make_unique<TEngineAndSQLite>();
}

// Whether both sides give the same rows (in the same order when ordered);
// the difference is described in problem.
bool SameRows(TEngineAndSQLite& sides, const TStatementCase& statement, std::string& problem) {
  std::vector<std::string> engine = sides.Engine.Keys(statement.Lines);
  std::vector<std::string> sqlite = sides.SQLite.Keys(JoinedSQL(statement.Lines));
  if (!statement.Ordered) {
    std::sort(engine.begin(), engine.end());
    std::sort(sqlite.begin(), sqlite.end());
  }
  if (engine == sqlite && !engine.empty()) return true;
  problem = std::string(statement.Name) + ": engine " + std::to_string(engine.size()) + " rows, SQLite " +
            std::to_string(sqlite.size());
  if (!engine.empty() && !sqlite.empty())
    problem += "; first " + engine.front() + " / " + sqlite.front() + ", last " + engine.back() + " / " + sqlite.back();
  return false;
}

// Runs the benchmark's body, a failure reported as the benchmark's error.
template <typename Body>
void Guarded(benchmark::State& state, Body&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void SetRatio(benchmark::State& state, const std::string& prefix, const std::vector<double>& engine,
              const std::vector<double>& sqlite, double perItem = 1) {
  const double engineMedian = MedianTime(engine), sqliteMedian = MedianTime(sqlite);
  state.counters[prefix + "engine_ms"] = engineMedian * 1000 / perItem;
  state.counters[prefix + "sqlite_ms"] = sqliteMedian * 1000 / perItem;
  state.counters[prefix + "vs_sqlite"] = engineMedian / sqliteMedian;
}

void BM_KnowledgeBaseList(benchmark::State& state) {
  const TStatementCase statement = StatementCase(state.range(0));
  const std::string sql = JoinedSQL(statement.Lines);
  bench::TSQLEngine engine;
  Guarded(state, [&] {
    std::unique_ptr<TEngineAndSQLite> sides = OpenBoth();
    std::string problem;
    if (!SameRows(*sides, statement, problem)) throw std::runtime_error(problem);
    std::vector<double> engineSeconds, sqliteSeconds;
    double enginePeak = 0, sqlitePeak = 0;
    for (auto _ : state) {
      double seconds = 0;
      enginePeak = std::max(enginePeak, PeakGrowthMB([&] {
                              seconds = SecondsOf([&] { benchmark::DoNotOptimize(sides->Engine.Run(statement.Lines)); });
                            }));
      engineSeconds.push_back(seconds);
      state.SetIterationTime(seconds);
      sqlitePeak = std::max(sqlitePeak, PeakGrowthMB([&] {
                              sqliteSeconds.push_back(
                                  SecondsOf([&] { benchmark::DoNotOptimize(sides->SQLite.Run(sql)); }));
                            }));
    }
    SetRatio(state, "", engineSeconds, sqliteSeconds);
    state.counters["rows"] = static_cast<double>(sides->SQLite.Keys(sql).size());
    state.counters["engine_peak_mb"] = enginePeak;
    state.counters["sqlite_peak_mb"] = sqlitePeak;
    state.counters["engine_result_mb"] = sides->Engine.ResultMB();
    state.counters["engine_blocks_mb"] = sides->Engine.BlocksMB();
    state.SetLabel(statement.Name);
  });
}
BENCHMARK(BM_KnowledgeBaseList)
    ->ArgName("statement")
    ->DenseRange(0, StatementCases - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);

void BM_KnowledgeBaseFirstRows(benchmark::State& state) {
  constexpr int64_t Rows = 50;
  const app::TSQLLines lines = StatementCase(0).Lines;
  const std::string sql = JoinedSQL(lines);
  bench::TSQLEngine engine;
  Guarded(state, [&] {
    std::unique_ptr<TEngineAndSQLite> sides = OpenBoth();
    std::vector<double> engineSeconds, sqliteSeconds;
    for (auto _ : state) {
      const double seconds = SecondsOf([&] { benchmark::DoNotOptimize(sides->Engine.Run(lines, Rows)); });
      engineSeconds.push_back(seconds);
      state.SetIterationTime(seconds);
      sqliteSeconds.push_back(SecondsOf([&] { benchmark::DoNotOptimize(sides->SQLite.Run(sql)); }));
    }
    SetRatio(state, "", engineSeconds, sqliteSeconds);
  });
}
BENCHMARK(BM_KnowledgeBaseFirstRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

// The category tree as the program loads it: the top level, then each top
// category's second level and each second-level category's third level,
// every row read; `run` runs one statement and calls back for each row's
// CA_KEY. Returns the number of statements.
template <typename RunStatement>
int LoadCategoryTree(RunStatement&& run) {
  int statements = 0;
  std::vector<std::u16string> tops, seconds;
  run(app::TopCategoriesStatement(), tops);
  ++statements;
  for (const std::u16string& top : tops) {
    seconds.clear();
    run(app::SecondLevelCategoriesStatement(top), seconds);
    ++statements;
    std::vector<std::u16string> thirds;
    for (const std::u16string& second : seconds) {
      run(app::ThirdLevelCategoriesStatement(second), thirds);
      ++statements;
    }
  }
  return statements;
}

void BM_KnowledgeBaseCategoryTree(benchmark::State& state) {
  bench::TSQLEngine engine;
  Guarded(state, [&] {
    std::unique_ptr<TEngineAndSQLite> sides = OpenBoth();
    // The program's three queries, one per level.
    std::unique_ptr<TADLQuery> levels[3] = {sides->Engine.NewQuery(), sides->Engine.NewQuery(),
                                            sides->Engine.NewQuery()};
    std::vector<double> engineSeconds, sqliteSeconds;
    int statements = 0;
    for (auto _ : state) {
      int level = 0;
      const double seconds = SecondsOf([&] {
        statements = LoadCategoryTree([&](const app::TSQLLines& lines, std::vector<std::u16string>& keys) {
          TADLQuery& query = *levels[std::min(level++, 2)];
          app::OpenStatement(query, lines);
          benchmark::DoNotOptimize(TEngineSide::ReadRows(query, INT64_MAX, &keys));
          query.Close();
        });
      });
      engineSeconds.push_back(seconds);
      state.SetIterationTime(seconds);
      sqliteSeconds.push_back(SecondsOf([&] {
        LoadCategoryTree([&](const app::TSQLLines& lines, std::vector<std::u16string>& keys) {
          benchmark::DoNotOptimize(sides->SQLite.Run(JoinedSQL(lines), &keys));
        });
      }));
    }
    SetRatio(state, "", engineSeconds, sqliteSeconds);
    state.counters["statements"] = statements;
  });
}
BENCHMARK(BM_KnowledgeBaseCategoryTree)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);

// A time stamp as the entry form writes it: in the engine's date and time
// format.
std::u16string Stamp(rtl::TDateTime time) { return rtl::DateTimeToStr(time, EngineFormatSettings()); }

// The entry as the entry form hands it to its statements.
app::TEntryFields Fields(const bench::TKnowledgeEntry& entry) {
  const auto wide = [](const std::string& text) { return rtl::Utf8ToWide(text); };
  return {wide(entry.Name),           wide(entry.Source),         wide(entry.Content),
          wide(entry.CategoryKey),    wide(entry.KeywordKeys[0]), wide(entry.KeywordKeys[1]),
          wide(entry.KeywordKeys[2]), wide(entry.Address),        wide(entry.EMail),
          wide(entry.Web)};
}

void BM_KnowledgeBaseEdit(benchmark::State& state) {
  constexpr int64_t Edits = 1000;
  const bool filled = state.range(0) != 0;
  bench::TSQLEngine engine;
  Guarded(state, [&] {
    std::unique_ptr<TEngineAndSQLite> sides = OpenBoth();
    const TKnowledgeBaseRows& rows = Files().Rows();
    if (filled)
      for (int64_t which = 0; which < StatementCases; ++which) {
        const TStatementCase statement = StatementCase(which);
        sides->Engine.Run(statement.Lines);
        sides->SQLite.Run(JoinedSQL(statement.Lines));
      }
    // Entries past the last one, inserted, changed to the next entry's
    // texts and deleted again, so every run starts from the same rows.
    const auto entry = [&](int64_t i) {
      bench::TKnowledgeEntry row;
      rows.Entry(rows.Size().Entries + i, row);
      return row;
    };
    const auto changed = [&](int64_t i) {
      bench::TKnowledgeEntry row;
      rows.Entry(rows.Size().Entries + Edits + i, row);
      return row;
    };
    const auto key = [&](int64_t i) { return WideKey(TKnowledgeBaseRows::EntryKey(rows.Size().Entries + i)); };
    // The entry form's statements for a new entry and a change of it, and
    // the main window's removal of an entry with its documents.
    const auto insert = [&](int64_t i) {
      const bench::TKnowledgeEntry row = entry(i);
      return app::InsertEntryStatement(key(i), Fields(row), Stamp(row.Captured));
    };
    const auto update = [&](int64_t i) {
      const bench::TKnowledgeEntry row = changed(i);
      return app::UpdateEntryStatement(key(i), Fields(row), Stamp(row.Changed));
    };
    const auto deletes = [&](int64_t i) {
      return std::vector<app::TSQLLines>{app::DeleteEntryDocumentsStatement(key(i)), app::DeleteEntryStatement(key(i))};
    };
    std::vector<double> engineSeconds[3], sqliteSeconds[3];
    const auto timeBoth = [&](int op, auto&& engineStep, auto&& sqliteStep) {
      const double seconds = SecondsOf([&] {
        for (int64_t i = 0; i < Edits; ++i) engineStep(i);
      });
      engineSeconds[op].push_back(seconds);
      sqliteSeconds[op].push_back(SecondsOf([&] {
        for (int64_t i = 0; i < Edits; ++i) sqliteStep(i);
      }));
      return seconds;
    };
    TADLQuery& query = sides->Engine.Query();
    for (auto _ : state) {
      double seconds = timeBoth(
          0, [&](int64_t i) { app::ExecStatement(query, insert(i)); },
          [&](int64_t i) { sides->SQLite.Exec(JoinedSQL(insert(i))); });
      seconds += timeBoth(
          1, [&](int64_t i) { app::ExecStatement(query, update(i)); },
          [&](int64_t i) { sides->SQLite.Exec(JoinedSQL(update(i))); });
      seconds += timeBoth(
          2,
          [&](int64_t i) {
            sides->Engine.Database().StartTransaction();
            for (const app::TSQLLines& lines : deletes(i)) app::ExecStatement(query, lines);
            sides->Engine.Database().Commit(false);
          },
          [&](int64_t i) {
            sides->SQLite.Exec("BEGIN");
            for (const app::TSQLLines& lines : deletes(i)) sides->SQLite.Exec(JoinedSQL(lines));
            sides->SQLite.Exec("COMMIT");
          });
      state.SetIterationTime(seconds);
    }
    const char* prefixes[3] = {"insert_", "update_", "delete_"};
    for (int op = 0; op < 3; ++op)
      SetRatio(state, prefixes[op], engineSeconds[op], sqliteSeconds[op], static_cast<double>(Edits));
  });
}
BENCHMARK(BM_KnowledgeBaseEdit)
    ->ArgName("filled")
    ->DenseRange(0, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The entry list with a quick search in one category parsed into a
// statement, against sqlite3_prepare_v2 + finalize.
void BM_KnowledgeBaseParse(benchmark::State& state) {
  constexpr int Parses = 1000;
  bench::TSQLEngine engine;
  Guarded(state, [&] {
    Files().Build();  // SQLite prepares against the file's schema
    const std::string sql = JoinedSQL(EntryList(WideKey(TKnowledgeBaseRows::CategoryKey(42)), u"reise", true));
    const std::u16string text = rtl::Utf8ToWide(sql);
    TSQLiteSide sqlite(Files().OpenSQLite());
    TADLSQLDatabaseParams params;
    params.ParamsSet = true;
    params.DatabaseName = TKnowledgeBaseFiles::DatabaseName;
    std::vector<double> engineSeconds, sqliteSeconds;
    for (auto _ : state) {
      const double seconds = SecondsOf([&] {
        for (int i = 0; i < Parses; ++i) {
          TADLLexer lexer(text, nullptr);
          lexer.GetNextCommand();
          benchmark::DoNotOptimize(TADLSQLCommand::Construct<TADLSQLUnion>(&lexer, params, nullptr));
        }
      });
      engineSeconds.push_back(seconds);
      state.SetIterationTime(seconds);
      sqliteSeconds.push_back(SecondsOf([&] {
        for (int i = 0; i < Parses; ++i) {
          sqlite3_stmt* statement = nullptr;
          sqlite3_prepare_v2(sqlite.Db(), sql.c_str(), -1, &statement, nullptr);
          sqlite3_finalize(statement);
        }
      }));
    }
    SetRatio(state, "", engineSeconds, sqliteSeconds, Parses / 1000.0);
  });
}
BENCHMARK(BM_KnowledgeBaseParse)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- A new process ---------------------------------------------------------
// The parent starts this program again with ADL_KB_CHILD set to "engine" or
// "sqlite", the files in ADL_KB_CHILD_ENGINE_FILE and ADL_KB_CHILD_SQLITE_FILE
// and the file for its figures in ADL_KB_CHILD_OUT; only then is the child's
// benchmark registered, and it is the only one run.

const char* ChildSide() { return std::getenv("ADL_KB_CHILD"); }

void BM_KnowledgeBaseChild(benchmark::State& state) {
  const std::string side = ChildSide();
  const app::TSQLLines lines = StatementCase(0).Lines;
  for (auto _ : state) {
    const int64_t startKB = ResidentKB("VmRSS");
    const double seconds = SecondsOf([&] {
      if (side == "engine") {
        bench::TSQLEngine engine;
        TEngineSide sideOfEngine(rtl::Utf8ToWide(std::getenv("ADL_KB_CHILD_ENGINE_FILE")));
        benchmark::DoNotOptimize(sideOfEngine.Run(lines));
      } else {
        sqlite3* db = nullptr;
        sqlite3_open(std::getenv("ADL_KB_CHILD_SQLITE_FILE"), &db);
        TSQLiteSide sqlite(db);
        sqlite.Exec("PRAGMA synchronous = OFF");
        sqlite.Exec("PRAGMA case_sensitive_like = ON");
        benchmark::DoNotOptimize(sqlite.Run(JoinedSQL(lines)));
      }
    });
    std::ofstream(std::getenv("ADL_KB_CHILD_OUT")) << seconds << ' ' << ResidentKB("VmHWM") << ' ' << startKB << '\n';
  }
}

[[maybe_unused]] const bool ChildRegistered = [] {
  if (ChildSide() != nullptr)
    benchmark::RegisterBenchmark("BM_KnowledgeBaseChild", BM_KnowledgeBaseChild)->Iterations(1);
  return true;
}();

struct TChildFigures {
  double Seconds = 0;
  double PeakMB = 0, StartMB = 0;
};

TChildFigures RunChild(const std::string& side) {
  const std::string out = Files().SQLiteFile() + ".child";
  std::vector<std::string> variables = {"ADL_KB_CHILD=" + side,
                                        "ADL_KB_CHILD_ENGINE_FILE=" + rtl::WideToUtf8(Files().EngineFile()),
                                        "ADL_KB_CHILD_SQLITE_FILE=" + Files().SQLiteFile(), "ADL_KB_CHILD_OUT=" + out};
  std::vector<char*> environment;
  for (char** v = environ; *v != nullptr; ++v)
    if (std::string(*v).rfind("ADL_KB_CHILD", 0) != 0) environment.push_back(*v);
  for (std::string& v : variables) environment.push_back(v.data());
  environment.push_back(nullptr);
  std::string program = "/proc/self/exe", filter = "--benchmark_filter=^BM_KnowledgeBaseChild/";
  char* arguments[] = {program.data(), filter.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, arguments, environment.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) throw std::runtime_error("posix_spawn failed");
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the child process failed");
  TChildFigures figures;
  int64_t peakKB = 0, startKB = 0;
  std::ifstream figuresFile(out);
  if (!(figuresFile >> figures.Seconds >> peakKB >> startKB)) throw std::runtime_error("the child process ran nothing");
  figuresFile.close();
  std::remove(out.c_str());
  figures.PeakMB = static_cast<double>(peakKB) / 1024;
  figures.StartMB = static_cast<double>(startKB) / 1024;
  return figures;
}

void BM_KnowledgeBaseNewProcess(benchmark::State& state) {
  Guarded(state, [&] {
    {
      bench::TSQLEngine engine;
      Files().Build();
    }
    std::vector<double> engineSeconds, sqliteSeconds;
    TChildFigures engine, sqlite;
    for (auto _ : state) {
      engine = RunChild("engine");
      engineSeconds.push_back(engine.Seconds);
      state.SetIterationTime(engine.Seconds);
      sqlite = RunChild("sqlite");
      sqliteSeconds.push_back(sqlite.Seconds);
    }
    SetRatio(state, "", engineSeconds, sqliteSeconds);
    state.counters["engine_peak_mb"] = engine.PeakMB;
    state.counters["sqlite_peak_mb"] = sqlite.PeakMB;
    state.counters["engine_growth_mb"] = engine.PeakMB - engine.StartMB;
    state.counters["sqlite_growth_mb"] = sqlite.PeakMB - sqlite.StartMB;
  });
}
BENCHMARK(BM_KnowledgeBaseNewProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace adl
