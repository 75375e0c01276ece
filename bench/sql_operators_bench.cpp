// The operators' materialisation against SQLite over the same rows: sorting
// 1M rows by an integer and by a 20-character text into a result and
// reading it, against stepping SELECT * FROM t ORDER BY k; DISTINCT over 1M
// rows with 1,000 distinct values; and filling 100k entry-list rows (an
// integer key, two 60-character texts, a date, two memos of about 300
// bytes) with a sort index on an 80-character text, against SQLite's
// INSERT INTO temp.r SELECT ... and CREATE INDEX in one transaction. The
// engine's rows come from a leaf that makes them as they are read, SQLite's
// from its table; "engine_allocs/row" counts the engine memory manager's
// allocations of the fill.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "against_sqlite.h"
#include "sql_operator_rows.h"
#include "engine/core/system/memory_manager.h"
#include "engine/dataset/dataset/dataset.h"
#include "engine/dataset/system/engine_init.h"
#include "engine/sql/operators/ao.h"
#include "engine/sql/processor/sql_services.h"

namespace adl {
namespace {

using bench::Exec;
using bench::FillSQLite;
using bench::KeyText;
using bench::OpenSQLite;
using bench::ReadResult;
using bench::Scatter;
using bench::Step;
using bench::TSQLEngine;
using bench::TGeneratedLeafAO;
using bench::TRowMaker;

// Runs a root over the leaf: the select list, DISTINCT, ORDER BY; reads the
// result; counts the fill's engine allocations.
int64_t RunTree(std::unique_ptr<TADLAO> leaf, const std::vector<std::u16string>& columns, bool distinct,
                const std::vector<TADLSortSpecification>& orderBy, int64_t& allocations) {
  // The reference borrows from the leaf parameter, which keeps ownership until this function
  // returns. The result dataset is reached through the root, so it has to be read here, before the
  // leaf is destroyed.
  TADLAO& root = *leaf;
  std::vector<TADLSelectListItem> items(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) items[i].FieldName = columns[i];
  root.SetResultFields(items, distinct);
  // An empty list means no sort at all, which is how the DISTINCT benchmark calls this.
  if (!orderBy.empty()) root.SetOrderBy(orderBy, u"");
  // The counter is read directly around Execute, so neither the setup above nor the reading below
  // enters the difference. The difference is added to the caller's total, which keeps growing over
  // repeated runs.
  const int64_t before = EngineMemoryManager->GetMemCallCount();
  root.Execute(true);
  allocations += EngineMemoryManager->GetMemCallCount() - before;
  return ReadResult(*root.ResultDataset());
}

// Shared by the sort and DISTINCT benchmarks. The row makers narrow row numbers to int32_t, so a
// larger count has to stay within that range.
constexpr int64_t SortRows = 1000000;

// Argument 0 sorts by the integer key and 1 by the text key. Both sides compute the key from
// Scatter(row), so they sort the same values from the same input order. The SQLite table is filled
// once, before the measured runs start.
void BM_SortIntoResult(benchmark::State& state) {
  const bool textKey = state.range(0) != 0;
  TSQLEngine engine;
  sqlite3* db = OpenSQLite();
  FillSQLite(db, textKey ? "CREATE TABLE t (id INTEGER, k TEXT)" : "CREATE TABLE t (id INTEGER, k INTEGER)",
             "INSERT INTO t VALUES (?, ?)", SortRows, [textKey](sqlite3_stmt* insert, int64_t row) {
               sqlite3_bind_int64(insert, 1, row);
               if (textKey) {
                 char key[32];
                 // Leading zeros make text order equal number order: Scatter(1) is 427799, which
                 // becomes 00000000000000427799. KeyText also writes a terminator after the 20
                 // digits, so the buffer needs at least 21 characters.
                 KeyText(key, 20, Scatter(row));
                 // The key buffer is gone by the time FillSQLite steps the statement, so SQLite
                 // has to take its own copy. The length of 20 leaves the terminator out.
                 sqlite3_bind_text(insert, 2, key, 20, SQLITE_TRANSIENT);
               } else {
                 sqlite3_bind_int64(insert, 2, Scatter(row));
               }
             });
  int64_t allocations = 0;
  // Must produce the same columns as the insert above, or the two sides would sort different data.
  // It is built once and copied into the leaf of each run.
  const TRowMaker maker = [textKey](int64_t row, int32_t column, TADLVariant& value) {
    if (column == 0) {
      value.Clear(bftSignedInt32);
      value.SetAsInteger(static_cast<int32_t>(row));
    } else if (textKey) {
      char text[32];
      KeyText(text, 20, Scatter(row));
      value.Clear(bftVarchar);
      value.SetAsString(std::string_view(text, 20));
    } else {
      value.Clear(bftSignedInt32);
      value.SetAsInteger(static_cast<int32_t>(Scatter(row)));
    }
  };
  bench::RunAgainstSQLite(
      state, SortRows,
      [&] {
        // RunTree consumes the leaf, so a run needs a new one, with its row position back at 0.
        auto leaf = std::make_unique<TGeneratedLeafAO>(
            std::vector<std::pair<std::u16string, TADLAdvancedFieldType>>{{u"id", aftInteger},
                                                                          {u"k", textKey ? aftString : aftInteger}},
            std::vector<int32_t>{0, textKey ? 20 : 0}, SortRows, maker);
        benchmark::DoNotOptimize(RunTree(std::move(leaf), {u"id", u"k"}, false, {{u"", u"k", -1, false, false}}, allocations));
      },
      [&] { benchmark::DoNotOptimize(Step(db, "SELECT * FROM t ORDER BY k")); });
  // The total covers the runs together, hence the division by iterations as well as by rows.
  state.counters["engine_allocs/row"] = static_cast<double>(allocations) / static_cast<double>(state.iterations() * SortRows);
  sqlite3_close(db);
}
BENCHMARK(BM_SortIntoResult)->Arg(0)->Arg(1)->ArgName("text_key")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Scatter(row) % 1000 spreads the repeats over the input instead of grouping equal values
// together. The same expression appears in the SQLite insert and in the leaf, and the two must
// stay alike.
void BM_DistinctIntoResult(benchmark::State& state) {
  TSQLEngine engine;
  sqlite3* db = OpenSQLite();
  FillSQLite(db, "CREATE TABLE t (k INTEGER)", "INSERT INTO t VALUES (?)", SortRows,
             [](sqlite3_stmt* insert, int64_t row) { sqlite3_bind_int64(insert, 1, Scatter(row) % 1000); });
  int64_t allocations = 0;
  bench::RunAgainstSQLite(
      state, SortRows,
      [&] {
        auto leaf = std::make_unique<TGeneratedLeafAO>(
            std::vector<std::pair<std::u16string, TADLAdvancedFieldType>>{{u"k", aftInteger}}, std::vector<int32_t>{0},
            SortRows, [](int64_t row, int32_t, TADLVariant& value) {
              value.Clear(bftSignedInt32);
              value.SetAsInteger(static_cast<int32_t>(Scatter(row) % 1000));
            });
        benchmark::DoNotOptimize(RunTree(std::move(leaf), {u"k"}, true, {}, allocations));
      },
      [&] { benchmark::DoNotOptimize(Step(db, "SELECT DISTINCT k FROM t")); });
  state.counters["engine_allocs/row"] = static_cast<double>(allocations) / static_cast<double>(state.iterations() * SortRows);
  sqlite3_close(db);
}
BENCHMARK(BM_DistinctIntoResult)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

constexpr int64_t EntryRows = 100000;

// The entry list's row: Id, Title, Keywords, Changed, Notes, Body, SortKey.
std::string EntryText(int64_t row, int32_t length, char tag) {
  // The text starts as one repeated character and its first ten are then overwritten by digits.
  // For row 1, length 60 and tag 't' (116), 427799 + 116 gives 0000427915 followed by fifty t's. A
  // length below 10 would still return ten characters.
  std::string text(static_cast<std::size_t>(length), tag);
  char number[32];
  // Adding the tag gives a row different digits in each text column. Ten digits hold any uint32_t,
  // and the terminator KeyText writes is what ends the replacement below.
  KeyText(number, 10, Scatter(row) + static_cast<uint32_t>(tag));
  text.replace(0, 10, number);
  return text;
}

// Builds its root inline rather than through RunTree, because the first read has to fall inside
// the allocation count and the rows are not read back afterwards.
void BM_MaterializeEntryList(benchmark::State& state) {
  TSQLEngine engine;
  sqlite3* db = OpenSQLite();
  FillSQLite(db,
             "CREATE TABLE t (Id INTEGER, Title VARCHAR(60), Keywords VARCHAR(60), Changed DOUBLE, Notes TEXT, Body TEXT, "
             "SortKey VARCHAR(80))",
             "INSERT INTO t VALUES (?, ?, ?, ?, ?, ?, ?)", EntryRows, [](sqlite3_stmt* insert, int64_t row) {
               sqlite3_bind_int64(insert, 1, row);
               // In column order without Id and Changed, so entries 0 to 4 go to parameters 2, 3,
               // 5, 6 and 7.
               const std::string texts[] = {EntryText(row, 60, 't'), EntryText(row, 60, 'k'), EntryText(row, 300, 'n'),
                                            EntryText(row, 300, 'b'), EntryText(row, 80, 's')};
               sqlite3_bind_text(insert, 2, texts[0].c_str(), -1, SQLITE_TRANSIENT);
               sqlite3_bind_text(insert, 3, texts[1].c_str(), -1, SQLITE_TRANSIENT);
               sqlite3_bind_double(insert, 4, 45000.0 + static_cast<double>(row % 3000));
               sqlite3_bind_text(insert, 5, texts[2].c_str(), -1, SQLITE_TRANSIENT);
               sqlite3_bind_text(insert, 6, texts[3].c_str(), -1, SQLITE_TRANSIENT);
               sqlite3_bind_text(insert, 7, texts[4].c_str(), -1, SQLITE_TRANSIENT);
             });
  // The leaf's texts are made once; a row only points at them.
  std::vector<std::string> texts[5];
  // Lengths and tags are matched by index and must agree with the texts bound for SQLite above and
  // with the leaf's field sizes.
  const int32_t lengths[] = {60, 60, 300, 300, 80};
  const char tags[] = {'t', 'k', 'n', 'b', 's'};
  // Filled completely before any run, since a later push_back could move the strings and leave
  // values pointing at old memory. It also keeps making the texts out of the measured work.
  for (int c = 0; c < 5; ++c)
    for (int64_t row = 0; row < EntryRows; ++row) texts[c].push_back(EntryText(row, lengths[c], tags[c]));
  int64_t allocations = 0;
  int run = 0;
  bench::RunAgainstSQLite(
      state, EntryRows,
      [&] {
        auto leaf = std::make_unique<TGeneratedLeafAO>(
            std::vector<std::pair<std::u16string, TADLAdvancedFieldType>>{
                {u"Id", aftInteger}, {u"Title", aftString}, {u"Keywords", aftString}, {u"Changed", aftDateTime},
                {u"Notes", aftMemo}, {u"Body", aftMemo}, {u"SortKey", aftString}},
            std::vector<int32_t>{0, 60, 60, 0, 0, 0, 80}, EntryRows,
            [&texts](int64_t row, int32_t column, TADLVariant& value) {
              switch (column) {
                case 0:
                  value.Clear(bftSignedInt32);
                  value.SetAsInteger(static_cast<int32_t>(row));
                  break;
                case 3:
                  value.Clear(bftDateTime);
                  value.SetAsTDateTime(45000.0 + static_cast<double>(row % 3000));
                  break;
                default: {
                  // Skips the two columns without text: columns 1, 2, 4, 5 and 6 read texts 0, 1,
                  // 2, 3 and 4.
                  const std::string& text = texts[column == 1 ? 0 : column == 2 ? 1 : column == 4 ? 2 : column == 5 ? 3 : 4]
                                                 [static_cast<std::size_t>(row)];
                  // A memo passes its bare byte count, 300, while a string counts its terminator
                  // too, so a 60-character title passes 61. std::string guarantees that the extra
                  // byte is there and is zero.
                  if (column == 4 || column == 5)
                    value.SetData(const_cast<char*>(text.data()), static_cast<int32_t>(text.size()), bftClob, false, false);
                  else
                    value.SetData(const_cast<char*>(text.data()), static_cast<int32_t>(text.size()) + 1, bftVarchar, false, false);
                }
              }
            });
        TADLAO& root = *leaf;
        std::vector<TADLSelectListItem> items(7);
        const char16_t* names[] = {u"Id", u"Title", u"Keywords", u"Changed", u"Notes", u"Body", u"SortKey"};
        for (int i = 0; i < 7; ++i) items[static_cast<std::size_t>(i)].FieldName = names[i];
        root.SetResultFields(items, false);
        const TADLSortSpecification byKey[] = {{u"", u"SortKey", -1, false, false}};
        root.SetOrderBy(byKey, u"");
        const int64_t before = EngineMemoryManager->GetMemCallCount();
        root.Execute(true);
        // The sort index is built when the result is first read.
        root.ResultDataset()->First();
        // Taken after First so that the index's allocations are counted along with those of the
        // fill.
        allocations += EngineMemoryManager->GetMemCallCount() - before;
      },
      [&] {
        std::string table = "r";
        // Numbers the tables r0, r1 and so on, giving each run its own table and index names.
        table += std::to_string(run++);
        Exec(db, "BEGIN");
        // WHERE 0 matches nothing, so this copies only the columns and leaves the rows to the
        // INSERT.
        Exec(db, "CREATE TEMP TABLE " + table + " AS SELECT * FROM t WHERE 0");
        Exec(db, "INSERT INTO temp." + table + " SELECT * FROM t");
        // SQLite takes the schema name on the index, not on the table after ON, and looks for the
        // table in that same schema.
        Exec(db, "CREATE INDEX temp." + table + "_k ON " + table + " (SortKey)");
        Exec(db, "COMMIT");
        Exec(db, "DROP TABLE temp." + table);
      });
  state.counters["engine_allocs/row"] = static_cast<double>(allocations) / static_cast<double>(state.iterations() * EntryRows);
  // Closing succeeds only once no statement is left open; FillSQLite finalizes its insert before
  // it returns.
  sqlite3_close(db);
}
BENCHMARK(BM_MaterializeEntryList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace adl
