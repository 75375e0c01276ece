// The data-bound grid on the offscreen platform: opening to the first paint
// should cost the rows shown, not the size of the result; scrolling costs a
// window read per page; a header sort reads the column once and sorts it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench_application.h"
#include "rtl/db/dataset/data_source.h"
#include "rtl/text/number_text.h"
#include "support/memory_data_set.h"
#include "ui/application/application.h"
#include "ui/forms/form.h"
#include "ui/grids/next_db_grid.h"

namespace {

using adl::bench::EnsureApplication;

// A dataset of `rows` records (ID, NAME) with names in a scrambled order.
std::unique_ptr<rtl::testing::TMemoryDataSet> MakeDataSet(int rows) {
  auto ds = std::make_unique<rtl::testing::TMemoryDataSet>();
  ds->FieldDefs()->Add(u"ID", rtl::ftInteger);
  ds->FieldDefs()->Add(u"NAME", rtl::ftString, 30);
  ds->Open();
  for (int i = 0; i < rows; ++i) {
    const int scrambled = int((uint32_t(i) * 2654435761u) % 1000003u);
    std::vector<rtl::Variant> values;
    values.emplace_back(int32_t{i + 1});
    values.emplace_back(u"Eintrag " + rtl::IntToStr(scrambled));
    ds->AppendRecord(values);
  }
  ds->First();
  return ds;
}

struct GridForm {
  explicit GridForm(rtl::TDataSource& source, ui::TColumnKind nameKind = ui::ckText) {
    grid = rtl::TComponent::Create<ui::TNextDBGrid6>(&form);
    grid->SetParent(&form);
    grid->SetAlign(ui::alClient);
    grid->AddColumn(ui::ckText, u"ID", u"Id", 60);
    grid->AddColumn(nameKind, u"NAME", u"Name", 200);
    form.SetBounds(0, 0, 500, 600);
    grid->SetDataSource(&source);
    form.Show();
    QApplication::processEvents();  // exposes the window, so that it paints
    grid->View()->viewport()->repaint();
  }
  ui::TForm form{nullptr};
  ui::TNextDBGrid6* grid = nullptr;
};

// A shown grid over its own dataset of `rows` records.
struct ShownGrid {
  explicit ShownGrid(int rows, ui::TColumnKind nameKind = ui::ckText)
      : ds(MakeDataSet(rows)), shown(source, nameKind) {
    source.SetDataSet(ds.get());
  }
  std::unique_ptr<rtl::testing::TMemoryDataSet> ds;
  rtl::TDataSource source{nullptr};
  GridForm shown;
};

void BM_GridOpenToFirstPaint(benchmark::State& state) {
  EnsureApplication();
  auto ds = MakeDataSet(int(state.range(0)));
  rtl::TDataSource source(nullptr);
  source.SetDataSet(ds.get());
  for (auto _ : state) {
    GridForm shown(source);
    benchmark::DoNotOptimize(shown.grid->RowCount());
  }
}
BENCHMARK(BM_GridOpenToFirstPaint)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Arg 1 shows the names as a memo column, whose rows in view are fitted to
// their text before each paint.
void BM_GridScrollPerPage(benchmark::State& state) {
  EnsureApplication();
  ShownGrid shown(100000, state.range(0) == 1 ? ui::ckMemo : ui::ckText);
  QScrollBar* bar = shown.shown.grid->View()->verticalScrollBar();
  for (auto _ : state) {
    bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + bar->pageStep());
    shown.shown.grid->View()->viewport()->repaint();
  }
}
BENCHMARK(BM_GridScrollPerPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GridLocalSortTexts(benchmark::State& state) {
  EnsureApplication();
  ShownGrid shown(100000);
  bool descending = false;
  for (auto _ : state) {
    shown.shown.grid->SortByColumn(1, descending ? ui::skDescending : ui::skAscending);
    descending = !descending;
  }
}
BENCHMARK(BM_GridLocalSortTexts)->Unit(benchmark::kMillisecond);

}  // namespace
