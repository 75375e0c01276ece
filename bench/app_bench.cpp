// The program's main window offscreen on the generated knowledge base
// (knowledge_base_rows.h: 200 categories in three levels, 1,000 keywords,
// 100,000 entries) in a program folder of its own, against SQLite preparing
// and stepping the same entry list to its end over the same rows.
//   AppOpenShowAll  the program made and first activated (knowledge base,
//                   options, tree, the start-up list), then the row "all"
//                   selected, until the entry grid's first paint
//                   (target 1.0 x)
//   AppRefreshAll   "all" run again and painted, the window open
//                   (target 0.5 x)
//   AppScrollPage   the entry grid scrolled a page at a time from top to
//                   bottom and round again: the time per page, and
//                   "read_per_page", the records read for display per page,
//                   beside "rows_per_page", the rows a page shows
// "vs_sqlite" is program time / SQLite time.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <memory>
#include <stdexcept>
#include <string>

#include "against_sqlite.h"
#include "app/data/data_module.h"
#include "app/data/icon_module.h"
#include "app/lists/list_statements.h"
#include "app/main/lists/main_window_lists.h"
#include "app/main/main_window.h"
#include "bench_application.h"
#include "knowledge_base_files.h"
#include "sql_operator_rows.h"
#include "support/scripted_dialogs.h"
#include "ui/grids/next_db_grid.h"
#include "ui/grids/next_grid.h"

namespace adl {
namespace {

using bench::SecondsOf;

constexpr int kRowAll = 2;

// The program folder with its installed knowledge base holding the
// generated rows, and SQLite's file of the same rows; made once, removed at
// the end.
bench::TKnowledgeBaseFiles& Folder() {
  static bench::TKnowledgeBaseFiles files;
  return files;
}

// The entry list of the row "all", as the window writes it, as one text.
std::string AllEntriesSQL() {
  app::TEntryListRequest request;
  request.CatSearchKey = app::kCatSearchAll;
  request.SortField = u"KL_Name";
  std::u16string text;
  for (const std::u16string& line : app::EntryListStatement(request)) text += line + u"\r\n";
  return rtl::WideToUtf8(text);
}

// The program as its start makes it, first activated; boxes are answered
// by the scripted dialog service.
class TProgram {
 public:
  TProgram() {
    FIcons = std::make_unique<app::TdmImg24Icons>(nullptr);
    FData = std::make_unique<app::Tdm_WQT>(nullptr);
    Window = ui::Application()->CreateForm<app::TfMainWQT>(Folder().ProgramFolder());
    Window->Show();
    Window->Window()->activateWindow();
    for (int i = 0; i < 1000 && Window->bStart; ++i) QApplication::processEvents();
    if (Window->bStart) throw std::runtime_error("the main window did not start");
  }
  ~TProgram() {
    if (ui::Application()->IsFormAlive(Window)) delete Window;
  }
  TProgram(const TProgram&) = delete;
  TProgram& operator=(const TProgram&) = delete;

  ui::TNextDBGrid6& Grid() { return *Window->ndbgKL; }
  void Paint() { Grid().View()->viewport()->repaint(); }
  void ShowAll() {
    Window->nxgCat->SetSelectedRow(kRowAll);
    Paint();
  }

  app::TfMainWQT* Window = nullptr;

 private:
  ui::test::ScriptedDialogs FDialogs;
  std::unique_ptr<app::TdmImg24Icons> FIcons;
  std::unique_ptr<app::Tdm_WQT> FData;
};

// SQLite's time to prepare and step the "all" list to its end.
double SQLiteSeconds(sqlite3* db, const std::string& sql) {
  return SecondsOf([&] { benchmark::DoNotOptimize(bench::Step(db, sql.c_str())); });
}

template <typename Run>
void AgainstSQLite(benchmark::State& state, Run run) {
  bench::TSQLEngine engine;
  bench::EnsureApplication();
  try {
    Folder().Build();
    const std::string sql = AllEntriesSQL();
    sqlite3* db = Folder().OpenSQLite();
    double programSeconds = 0, sqliteSeconds = 0;
    run(state, [&](double seconds) {
      programSeconds += seconds;
      state.SetIterationTime(seconds);
      sqliteSeconds += SQLiteSeconds(db, sql);
    });
    sqlite3_close(db);
    state.counters["sqlite_ms"] = sqliteSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["vs_sqlite"] = programSeconds / sqliteSeconds;
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void BM_AppOpenShowAll(benchmark::State& state) {
  AgainstSQLite(state, [](benchmark::State& s, auto&& record) {
    for (auto _ : s) {
      std::unique_ptr<TProgram> program;
      record(SecondsOf([&] {
        program = std::make_unique<TProgram>();
        program->ShowAll();
      }));
      s.counters["rows"] = program->Grid().RowCount();
    }
  });
}
BENCHMARK(BM_AppOpenShowAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AppRefreshAll(benchmark::State& state) {
  AgainstSQLite(state, [](benchmark::State& s, auto&& record) {
    TProgram program;
    program.ShowAll();
    for (auto _ : s) {
      record(SecondsOf([&] {
        program.Window->Lists().actRefreshExecute(nullptr);
        program.Paint();
      }));
    }
  });
}
BENCHMARK(BM_AppRefreshAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AppScrollPage(benchmark::State& state) {
  bench::TSQLEngine engine;
  bench::EnsureApplication();
  try {
    Folder().Build();
    TProgram program;
    program.ShowAll();
    QScrollBar* bar = program.Grid().View()->verticalScrollBar();
    const int64_t before = program.Grid().RecordsRead();
    for (auto _ : state) {
      bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + bar->pageStep());
      program.Paint();
    }
    const double pages = static_cast<double>(state.iterations());
    state.counters["read_per_page"] = static_cast<double>(program.Grid().RecordsRead() - before) / pages;
    state.counters["rows_per_page"] = bar->pageStep();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}
BENCHMARK(BM_AppScrollPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace adl
