// A table filtered by conditions indexes serve shows what the same
// condition shows where no index serves it ("F OR F"): the rows in the
// cursor's order, read forwards and backwards, counted, and reached again by
// bookmark, also after rows that meet the condition are added and changed
// out of it through the filtered view itself, changed into it through an
// unfiltered one, and then the first shown is deleted (through either view)
// or changed out once more. One equality an index answers whole; two ANDed
// conditions on two indexes, ranges, NULLs and conditions left for the rows
// to answer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/table/data/record_bitmap.h"
#include "rtl/text/code_page.h"
#include "table_fixture.h"

namespace adl {
namespace {

using test::NewMemoryTable;
using FilteredIndexViewTest = test::TableTest;

struct TView {
  std::vector<int> Forwards, Backwards;
  int Count = 0;
  int Bookmarked = 0;  // the second row's Id, reached again by its bookmark (0: fewer rows)
};

int Id(TADLTable& table) { return table.FieldByName(u"Id")->AsInteger(); }

TView Read(TADLTable& table) {
  TView view;
  for (table.First(); !table.Eof(); table.Next()) view.Forwards.push_back(Id(table));
  for (table.Last(); !table.Bof(); table.Prior()) view.Backwards.insert(view.Backwards.begin(), Id(table));
  view.Count = table.RecordCount();
  table.First();
  table.Next();
  if (table.Eof() || view.Forwards.size() < 2) return view;
  const rtl::TBookmark mark = table.GetBookmark();
  table.Last();
  table.GotoBookmark(mark);
  view.Bookmarked = Id(table);
  return view;
}

enum TLastStep { DeletedUnfiltered, DeletedFiltered, ChangedOutFiltered };

// Each last step, with the cursor on no index and on the one given.
std::vector<std::pair<const char16_t*, TLastStep>> IndexAndLastStep(const char16_t* index) {
  std::vector<std::pair<const char16_t*, TLastStep>> runs;
  for (const char16_t* i : {u"", index})
    for (TLastStep step : {DeletedUnfiltered, DeletedFiltered, ChangedOutFiltered}) runs.emplace_back(i, step);
  return runs;
}

void ExpectSame(const TView& indexed, const TView& scanned) {
  EXPECT_EQ(indexed.Forwards, scanned.Forwards);
  EXPECT_EQ(indexed.Backwards, scanned.Backwards);
  EXPECT_EQ(indexed.Count, scanned.Count);
  EXPECT_EQ(indexed.Bookmarked, scanned.Bookmarked);
}

struct TFilterCase {
  const char16_t* Filter;
  const char16_t* Index;
  std::vector<rtl::Variant> Added;  // Name, N, G, H
  std::vector<rtl::Variant> Out;
};

// The bitmap a filtered view has made, checked.
void CheckBitmap(TADLTable& table) {
  if (auto* bitmap = dynamic_cast<TADLRecordBitmap*>(table.Handle()->RecordBitmap())) bitmap->CheckInvariants();
}

// Each filter on a new table of these rows (Id, Name, N, G, H), with the
// cursor on no index and on the one given; then a row is appended that
// meets it (Added), one is changed into it (ChangedIn: the first row in
// storage order that does not meet it gets the values of Added) and one
// out of it (the first shown gets Id+100 and Out's values), and the first
// shown is deleted or changed out (Id+200) as the last step.
void ExpectIndexedViewsShowWhatScansShow(const std::vector<TFilterCase>& cases) {
  const auto columns = std::vector<test::TFieldSpec>{
      {u"Id", rtl::ftInteger}, {u"Name", rtl::ftWideString, 10}, {u"N", rtl::ftInteger}, {u"G", rtl::ftInteger},
      {u"H", rtl::ftInteger}};
  const auto indexes = std::vector<test::TIndexSpec>{
      {u"ByName", u"Name", {}}, {u"ByN", u"N", {}}, {u"ByGH", u"G;H", {}}, {u"ByNDesc", u"N", {rtl::ixDescending}}};
  const rtl::Variant null = rtl::Variant::Null();
  const std::vector<std::vector<rtl::Variant>> rows = {
      {1, u"ab", 3, 1, 5},  {2, u"AB", 7, 2, 1},   {3, u"ab  ", 3, 2, 4}, {4, null, null, 2, 2},
      {5, u"abc", 3, null, 1}, {6, u"ab", null, 1, 1}, {7, null, 5, 3, 3},   {8, u"x", 3, 2, 9}};
  const char* const lastStepNames[] = {"deleted through an unfiltered view", "deleted through the filtered view",
                                       "changed out through the filtered view"};
  for (const TFilterCase& c : cases) {
    for (const auto& [index, lastStep] : IndexAndLastStep(c.Index)) {
      SCOPED_TRACE(::testing::Message() << rtl::WideToUtf8(c.Filter) << " on index '" << rtl::WideToUtf8(index)
                                        << "', last " << lastStepNames[lastStep]);
      auto indexed = NewMemoryTable(columns, indexes);
      indexed->Open();
      for (const auto& row : rows) indexed->AppendRecord(row);
      TADLTable scanned(nullptr);
      scanned.SetInMemory(true);
      scanned.SetTableName(indexed->TableName());
      scanned.Open();
      indexed->SetIndexName(index);
      scanned.SetIndexName(index);
      indexed->SetFilterText(c.Filter);
      indexed->SetFiltered(true);
      const std::u16string unserved = u"(" + std::u16string(c.Filter) + u") OR (" + c.Filter + u")";
      scanned.SetFilterText(unserved);
      scanned.SetFiltered(true);
      const auto compare = [&](const char* step) {
        SCOPED_TRACE(step);
        // The scanning view reads the table afresh; the indexed one keeps
        // its view in step with the changes made through it.
        scanned.SetFiltered(false);
        scanned.SetFiltered(true);
        ExpectSame(Read(*indexed), Read(scanned));
        CheckBitmap(*indexed);
      };
      compare("as filled");

      std::vector<rtl::Variant> added = {100};
      added.insert(added.end(), c.Added.begin(), c.Added.end());
      indexed->AppendRecord(added);
      compare("after a matching row was added");

      // A row that does not meet the filter, changed into it through an
      // unfiltered view of the same table.
      scanned.SetFiltered(false);
      for (scanned.First(); !scanned.Eof(); scanned.Next()) {
        if (Id(scanned) >= 100) continue;
        bool shown = false;
        for (indexed->First(); !indexed->Eof() && !shown; indexed->Next()) shown = Id(*indexed) == Id(scanned);
        if (shown) continue;
        scanned.Edit();
        for (int k = 0; k < 4; ++k) scanned.Fields()->Fields(k + 1)->SetValue(c.Added[static_cast<std::size_t>(k)]);
        scanned.Post();
        break;
      }
      indexed->Refresh();
      scanned.SetFiltered(true);
      compare("after a row was changed into the filter");

      const auto changeOut = [&](int idStep) {
        indexed->First();
        if (indexed->Eof()) return;
        indexed->Edit();
        indexed->FieldByName(u"Id")->SetValue(Id(*indexed) + idStep);
        for (int k = 0; k < 4; ++k) indexed->Fields()->Fields(k + 1)->SetValue(c.Out[static_cast<std::size_t>(k)]);
        indexed->Post();
      };
      changeOut(100);
      compare("after a shown row was changed out of the filter");

      // The first shown is often the row appended last: the last record
      // in storage leaving the view must leave its bitmap too.
      indexed->First();
      if (!indexed->Eof()) {
        switch (lastStep) {
          case DeletedUnfiltered: {
            const int shown = Id(*indexed);
            scanned.SetFiltered(false);
            for (scanned.First(); !scanned.Eof(); scanned.Next())
              if (Id(scanned) == shown) {
                scanned.Delete();
                break;
              }
            indexed->Refresh();
            break;
          }
          case DeletedFiltered: indexed->Delete(); break;
          case ChangedOutFiltered: changeOut(200); break;
        }
      }
      compare("after the first shown row was deleted or changed out");
    }
  }
}

TEST_F(FilteredIndexViewTest, AnIndexedEqualityShowsWhatTheUnservedConditionShows) {
  const rtl::Variant null = rtl::Variant::Null();
  ExpectIndexedViewsShowWhatScansShow({
      // Text: case and trailing spaces count as the index orders them.
      {u"Name = 'ab'", u"ByName", {u"ab", 1, 1, 1}, {u"ab ", 1, 1, 1}},
      {u"Name = 'AB'", u"ByName", {u"AB", 1, 1, 1}, {u"Ab", 1, 1, 1}},
      {u"Name = 'ab  '", u"ByName", {u"ab  ", 1, 1, 1}, {u"abc", 1, 1, 1}},
      // Integers: many, one, none; a descending index.
      {u"N = 3", u"ByN", {u"n", 3, 1, 1}, {u"n", null, 1, 1}},
      {u"N = 7", u"ByNDesc", {u"n", 7, 1, 1}, {u"n", 8, 1, 1}},
      {u"N = 99", u"ByN", {u"n", 99, 1, 1}, {u"n", 98, 1, 1}},
      {u"3 = N", u"ByNDesc", {u"n", 3, 1, 1}, {u"n", 2, 1, 1}},
      // An empty text is NULL: the NULL keys answer it.
      {u"Name = ''", u"ByName", {null, 1, 1, 1}, {u"y", 1, 1, 1}},
      // The first column of a two-column key.
      {u"G = 2", u"ByGH", {u"g", 1, 2, 0}, {u"g", 1, null, 0}},
  });
}

TEST_F(FilteredIndexViewTest, ConditionsOnSeveralIndexesShowWhatTheUnservedConditionShows) {
  const rtl::Variant null = rtl::Variant::Null();
  ExpectIndexedViewsShowWhatScansShow({
      // Two equalities on two indexes: one bounds the scan, the other is
      // tested on each record it meets; an IS NULL as either.
      {u"(N = 3) AND (G = 2)", u"ByN", {u"n", 3, 2, 0}, {u"n", 3, 1, 0}},
      {u"(Name = 'ab') AND (N = 3)", u"ByName", {u"ab", 3, 1, 1}, {u"ab", 4, 1, 1}},
      {u"(N = 3) AND (Name = '')", u"ByN", {null, 3, 1, 1}, {u"z", 3, 1, 1}},
      {u"(Name = '') AND (N = 5)", u"ByName", {null, 5, 1, 1}, {null, 6, 1, 1}},
      {u"(Name = '') AND (G = 2)", u"ByGH", {null, 1, 2, 1}, {null, 1, 3, 1}},
      {u"(Name = '') AND (N IS NULL)", u"ByName", {null, null, 1, 1}, {null, 1, 1, 1}},
      // A range on one index, with and without an equality on another.
      {u"(N > 3) AND (N <= 7)", u"ByN", {u"r", 4, 1, 1}, {u"r", 8, 1, 1}},
      {u"(N >= 3) AND (G = 2)", u"ByNDesc", {u"r", 9, 2, 1}, {u"r", 2, 2, 1}},
      {u"(G < 3) AND (Name = 'ab')", u"ByGH", {u"ab", 1, 0, 1}, {u"ab", 1, 3, 1}},
      // A condition no index serves beside served ones: the rows decide it.
      {u"(N = 3) AND (H > 3)", u"ByN", {u"h", 3, 1, 7}, {u"h", 3, 1, 2}},
      {u"(N = 3) AND (G = 2) AND (H < 9)", u"ByN", {u"h", 3, 2, 1}, {u"h", 3, 2, 9}},
      {u"(N = 3) OR (G = 2)", u"ByN", {u"o", 1, 2, 1}, {u"o", 1, 1, 1}},
      // Conditions on one index that contradict each other show nothing.
      {u"(N = 3) AND (N = 5)", u"ByN", {u"c", 3, 1, 1}, {u"c", 5, 1, 1}},
  });
}

}  // namespace
}  // namespace adl
