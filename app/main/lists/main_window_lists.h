// TMainWindowLists: the main window's two lists, the entries of the
// category chosen in the tree (page 0) and the keywords (page 1): their
// runs with the category filter, the quick search and the full-text lines,
// the record counter and the navigation actions, the sort order and the
// grid layouts, and the switch between the two pages.
//
// Made by the main window once its controls exist, with the window as its
// host (TListsHost); the controls it receives are owned by the window and
// outlive it, and the part unbinds their events when it goes. Its action
// handlers are published by name like the window's. User-interface thread
// only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/main/lists/lists_host.h"
#include "app/main/published_handler.h"
#include "ui/grids/db_grid_column.h"

namespace rtl {
class TDataSet;
class TStringList;
}
namespace ui {
class TControl;
class TNextDBGrid6;
class TSearchBox;
class TsCheckBox;
class TsPageControl;
class TsStatusBar;
class TsTabSheet;
}  // namespace ui

namespace app {

// One list's controls: the grid, its status bar and its quick search.
struct TListControls {
  ui::TsTabSheet& Page;
  ui::TNextDBGrid6& Grid;
  ui::TsStatusBar& Status;
  ui::TSearchBox& Search;
  ui::TsCheckBox& FromStart;
};

// The window's controls the lists part works on.
struct TListsControls {
  ui::TsPageControl& Pages;
  TListControls Entries;
  TListControls Keywords;
  // The control that takes the focus when the entry page is shown.
  ui::TControl& EntryPageFocus;
};

class TMainWindowLists {
public:
  TMainWindowLists(TListsHost& host, TListsControls controls);
  ~TMainWindowLists();
  TMainWindowLists(const TMainWindowLists&) = delete;
  TMainWindowLists& operator=(const TMainWindowLists&) = delete;

  static const std::vector<TPublishedHandler<TMainWindowLists>>& PublishedHandlers();

  // The pages of the window's page control.
  static constexpr int kPageEntries = 0;
  static constexpr int kPageKeywords = 1;
  // The panels of a list's status bar: record number and count, filter,
  // sort column.
  static constexpr int kPanelRecord = 0;
  static constexpr int kPanelCount = 1;
  static constexpr int kPanelFilter = 2;
  static constexpr int kPanelSort = 3;

  // What the record commands ask of the lists (New, Open and Delete act on
  // the list of the visible page; files dropped land in the entries
  // without category).
  // The page shown: kPageEntries, kPageKeywords or another.
  int VisiblePage() const;
  // The dataset of that page's list (a record dialog moves through it);
  // nullptr for another page.
  rtl::TDataSet* ListData(int page) const;
  // The same positioned on its current row; nullptr while the list is
  // closed or has no row.
  rtl::TDataSet* CurrentRow(int page) const;
  // That list's record number and count as its status bar shows them, for
  // the counter of a record dialog opened on it.
  std::u16string RecordNumberText(int page) const;
  std::u16string RecordCountText(int page) const;
  // The entry list shows the results of the full-text search.
  bool ShowsFullTextResults() const;
  // The entry list shows the entries without category.
  bool ShowsEntriesWithoutCategory() const { return FCatSearchKey.empty(); }

  // The entry list's category filter: a category key, empty for the
  // entries without category, or one of the list statements' filter words.
  const std::u16string& CategoryFilter() const { return FCatSearchKey; }
  void SetCategoryFilter(std::u16string key) { FCatSearchKey = std::move(key); }

  // Runs the entry list for the category filter: with full-text condition
  // lines (and a documents join, or '') as the full-text search hands them
  // in, else with the quick search on the sorted column. The last
  // full-text lines and join are kept: a run without lines while the
  // full-text results are the filter repeats them (and lists nothing
  // before the first full-text search). A statement the engine rejects is
  // raised to the caller, the list left closed.
  void SearchKL(const rtl::TStringList* slVTS, const std::u16string& sDokJoin);
  void SearchSU();
  // Runs the list of the visible page again.
  void RefreshActivePage();
  void ShowCountsKL();
  void ShowCountsSU();
  // iList 0 the entry list, 1 the keyword list; iOp 0 first, 1 prior,
  // 2 next, 3 last; the four navigation actions follow the new row.
  void MoveRecord(uint16_t iList, uint16_t iOp);
  void LoadGridLayoutKL(bool bStandard);
  void LoadGridLayoutSU(bool bStandard);
  // The entry list's filter text cleared when the full-text search ends.
  void ClearEntryFilterText();
  // The sort and filter texts of both status bars again from the language
  // file in use.
  void RetranslateStatus();

  void actRefreshExecute(rtl::TPersistent* sender);
  void actSearchKLExecute(rtl::TPersistent* sender);
  void actSearchSUExecute(rtl::TPersistent* sender);
  void actFirstExecute(rtl::TPersistent* sender);
  void actPriorExecute(rtl::TPersistent* sender);
  void actNextExecute(rtl::TPersistent* sender);
  void actLastExecute(rtl::TPersistent* sender);
  void actPrior2Execute(rtl::TPersistent* sender);
  void actPrior3Execute(rtl::TPersistent* sender);
  void actNext2Execute(rtl::TPersistent* sender);
  void actNext3Execute(rtl::TPersistent* sender);
  void actViewWQTExecute(rtl::TPersistent* sender);
  void actViewSearchwordsExecute(rtl::TPersistent* sender);
  void actGrid6WriteSettingsExecute(rtl::TPersistent* sender);
  void actGrid6DeleteSettingsExecute(rtl::TPersistent* sender);

  // Grid events: a click sets the navigation actions from the row and shows
  // the counts; a sort request names the column in the status bar.
  void ndbgKLClick(rtl::TPersistent* sender);
  void ndbgSUClick(rtl::TPersistent* sender);
  void ndbgKLSortQuery(rtl::TPersistent* sender, int column, ui::TSortKind kind);
  void ndbgSUSortQuery(rtl::TPersistent* sender, int column, ui::TSortKind kind);
  void spcMainChange(rtl::TPersistent* sender);

private:
  void BindEvents();
  void UnbindEvents();
  // Enables the navigation actions for `row` of a list of `count` records
  // (row -1: none).
  void SetNavigation(int row, int count);
  // MoveRecord's list number of the visible page.
  uint16_t VisibleList() const;
  // The controls of the list on that page; nullptr for another page.
  const TListControls* ListOn(int page) const;
  void ShowCounts(const TListControls& list);
  void ShowSortText(const TListControls& list, int column, ui::TSortKind kind);
  void RetranslateListStatus(const TListControls& list);
  void LoadGridLayout(const TListControls& list, bool bStandard);

  TListsHost& FHost;
  TListsControls FControls;
  std::u16string FCatSearchKey;
  // The last full-text condition lines and documents join, repeated by a
  // run of the entry list without lines while the results are the filter.
  std::vector<std::u16string> FLastVTS;
  std::u16string FLastDokJoin;
  bool FHasVTS = false;
};

}  // namespace app
