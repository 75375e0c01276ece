// The main window's two lists: the entries of the category chosen in the
// tree (page 0) and the keywords (page 1). Each run replaces its query's
// statement (list_statements.h) and opens it; the grids read the open
// query. The lists' status bars show the record number and count (panels 0
// and 1), the filter (2) and the sort column (3).
#include "app/data/data_module.h"
#include "app/lists/list_statements.h"
#include "app/main/main_window.h"
#include "app/support/grids/grid_layout.h"
#include "app/support/language/language_file.h"
#include "engine/dataset/query/query.h"
#include "rtl/collections/string_list.h"
#include "rtl/text/number_text.h"
#include "rtl/text/text_case.h"
#include "rtl/text/trim.h"
#include "ui/actions/action.h"
#include "ui/controls/buttons.h"
#include "ui/controls/edits.h"
#include "ui/controls/page_control.h"
#include "ui/controls/status_bar.h"
#include "ui/grids/next_db_grid.h"
#include "ui/grids/next_grid.h"
#include "ui/menus/menu.h"
#include "ui/skins/skin_manager.h"

namespace app {
namespace {

// Runs the two lists and keeps the window around them in step. A run gathers the quick-search
// text, the category and the sort mark, opens the statement made from them, selects the first row
// and then updates the navigation actions and the status bar. The last full-text search is kept in
// members so that a refresh can repeat it. A tag of 1 on a page's status area marks its list as
// run, and the view actions read it. BindListEvents connects the controls to these methods, and
// UnbindListEvents cuts them off again.
constexpr int kPanelRecord = 0;
constexpr int kPanelCount = 1;
constexpr int kPanelFilter = 2;
constexpr int kPanelSort = 3;
// The document columns of the entry grid, shown only with a documents join.
constexpr int kColDOName = 7;
constexpr int kColDODesc = 8;
constexpr int kEnterKey = Qt::Key_Return;

// The quick-search text as the statement wants it: trimmed, in lower case.
std::u16string QuickText(const ui::TSearchBox& box) { return rtl::WideLowerCase(rtl::Trim(box.Caption())); }

// The search boxes take lower case only.
void ForceLowerCase(ui::TSearchBox& box) {
  box.OnChange = [&box](rtl::TPersistent*) {
    const std::u16string text = box.Caption();
    const std::u16string lower = rtl::WideLowerCase(text);
    // Setting the caption may raise OnChange again. The comparison ends that: "Abc" is set to
    // "abc", and a second call finds nothing left to change.
    if (lower != text) box.SetCaption(lower);
  };
}

}  // namespace

std::u16string TfMainWQT::LangText(const std::u16string& id) const {
  return support::GetLangMessage(id, rcOpt.sLangFile, false);
}

void TfMainWQT::BindListEvents() {
  nxgCat->OnEnter = [this](rtl::TPersistent* sender) { nxgCatEnter(sender); };
  nxgCat->OnSelectQuery = [this](rtl::TPersistent* sender, int row, bool& accept) {
    nxgCatSelectQuery(sender, row, accept);
  };
  nxgCat->OnSelect = [this](rtl::TPersistent* sender, int row) { nxgCatSelect(sender, row); };
  // One row per list, so that a single loop can wire both grids and search boxes alike.
  struct TList {
    ui::TNextDBGrid6* Grid;
    ui::TSearchBox* Box;
    const char16_t* Search;
    void (TfMainWQT::*Click)(rtl::TPersistent*);
    void (TfMainWQT::*Sort)(rtl::TPersistent*, int, ui::TSortKind);
    void (TfMainWQT::*Counts)();
  };
  for (const TList& list : {TList{ndbgKL, sedtSearchKL, u"actSearchKL", &TfMainWQT::ndbgKLClick,
                                  &TfMainWQT::ndbgKLSortQuery, &TfMainWQT::ShowCountsKL},
                            TList{ndbgSU, sedtSearchSU, u"actSearchSU", &TfMainWQT::ndbgSUClick,
                                  &TfMainWQT::ndbgSUSortQuery, &TfMainWQT::ShowCountsSU}}) {
    // The member pointer is copied into the handler. The rows live only as long as the loop, so a
    // reference to one would be invalid when the event comes.
    list.Grid->OnClick = [this, click = list.Click](rtl::TPersistent* sender) { (this->*click)(sender); };
    list.Grid->OnSortRequest = [this, sort = list.Sort](rtl::TPersistent* sender, int column, ui::TSortKind kind) {
      (this->*sort)(sender, column, kind);
    };
    list.Grid->OnKeyUp = [this, counts = list.Counts](rtl::TPersistent*, int& key, Qt::KeyboardModifiers) {
      // Any key may have moved the row, so the counts are written anew. Return is left out; in the
      // entry grid ndbgKLKeyDown opens the entry with it.
      if (!bStart && key != kEnterKey) (this->*counts)();
    };
    list.Grid->OnVerticalScroll = [this, counts = list.Counts](rtl::TPersistent*) { (this->*counts)(); };
    // The print command reads the tree's focus mark.
    list.Grid->OnEnter = [this](rtl::TPersistent*) { nxgCat->SetTag(0); };
    ForceLowerCase(*list.Box);
    // Goes through the action rather than calling the search directly, so the box runs whatever
    // handler is bound to that name. The action has to exist by the time the search is invoked.
    list.Box->OnInvokeSearch = [this, action = list.Search](rtl::TPersistent*) { ActionByName(action)->Execute(); };
  }
  // The first keyword column follows the grid's width less 20: a grid 400 wide gets a column of
  // 380.
  ndbgSU->OnResize = [this](rtl::TPersistent*) { ndbgSU->Columns(0)->SetWidth(ndbgSU->Width() - 20); };
  auto cellColor = [this](rtl::TPersistent*, int, int, QColor& color, bool selected) {
    GridCellColor(color, selected);
  };
  ndbgKL->OnCellColor = cellColor;
  ndbgSU->OnCellColor = cellColor;
  nxgCat->OnCellColor = cellColor;
  spcMain->OnChange = [this](rtl::TPersistent* sender) { spcMainChange(sender); };
  BindEntryEditorEvents();
}

void TfMainWQT::GridCellColor(QColor& color, bool selected) const {
  // Selected cells, and every cell while no skin is active, keep the colour the grid passed in.
  if (!selected && sSkinManager1->Active()) color = sSkinManager1->GlobalColor();
}

// The handlers hold a pointer to this window, so they have to be cleared before the window goes
// while its controls can still raise events.
void TfMainWQT::UnbindListEvents() {
  nxgCat->OnEnter = nullptr;
  nxgCat->OnSelectQuery = nullptr;
  nxgCat->OnSelect = nullptr;
  for (ui::TNextDBGrid6* grid : {ndbgKL, ndbgSU}) {
    grid->OnClick = nullptr;
    grid->OnSortRequest = nullptr;
    grid->OnKeyUp = nullptr;
    grid->OnVerticalScroll = nullptr;
    grid->OnEnter = nullptr;
    grid->OnResize = nullptr;
    grid->OnCellColor = nullptr;
    // BindListEvents does not set this event or OnKeyDown itself, yet both are cleared here with
    // the rest.
    grid->OnDblClick = nullptr;
    grid->OnKeyDown = nullptr;
  }
  nxgCat->OnCellColor = nullptr;
  for (ui::TSearchBox* box : {sedtSearchKL, sedtSearchSU}) {
    box->OnChange = nullptr;
    box->OnInvokeSearch = nullptr;
  }
  spcMain->OnChange = nullptr;
}

// ---- Running the lists ---------------------------------------------------------

void TfMainWQT::SearchKL(const rtl::TStringList* slVTS, const std::u16string& sDokJoin) {
  // The lines and the join are copied, so the caller may free its list afterwards. Later runs pass
  // null and fall back on these copies while the results row is chosen.
  if (slVTS != nullptr) {
    FLastVTS.clear();
    for (int i = 0; i < slVTS->Count(); ++i) FLastVTS.push_back(slVTS->Strings(i));
    FLastDokJoin = sDokJoin;
    FHasVTS = true;
  }
  // Without lines while the results row is chosen, the last full-text
  // search runs again.
  const bool fullText = slVTS != nullptr || (sCatSearchKey == kCatSearchFullText && FHasVTS);
  TEntryListRequest request;
  request.CatSearchKey = sCatSearchKey;
  // A refresh passes an empty join, so a repeated full-text search has to take the remembered one
  // to get its document columns back.
  request.DocJoin = fullText ? FLastDokJoin : sDokJoin;
  // Full-text results keep the list's sort order too, as the status bar
  // states it.
  if (const ui::TDBGridColumn* sorted = ndbgKL->SortedColumn()) {
    // Without a sorted column the request keeps its default order.
    request.SortField = sorted->FieldName();
    request.Descending = sorted->SortKind() == ui::skDescending;
  }
  if (fullText) {
    // The request only points to the remembered lines; that is enough because it is used up within
    // this call.
    request.FullTextLines = &FLastVTS;
    sStatusBarKL->SetPanelText(kPanelFilter, LangText(u"MsgSearchFTS"));
  } else {
    // The quick-search box and its check mark count only here; a full-text run ignores both.
    request.QuickText = QuickText(*sedtSearchKL);
    request.FromStart = sckbSearchFromStartKL->Checked();
    sStatusBarKL->SetPanelText(kPanelFilter, request.QuickText.empty() ? u"" : LangText(u"MsgSearchFilterON"));
  }
  ndbgKL->Columns(kColDOName)->SetVisible(!request.DocJoin.empty());
  ndbgKL->Columns(kColDODesc)->SetVisible(!request.DocJoin.empty());
  adl::TADLQuery& qryKL = *dm_WQT->qryKL;
  OpenStatement(qryKL, EntryListStatement(request));
  qryKL.First();
  // Selects the first row and sets the navigation actions. It comes before ShowCountsKL, which
  // reads the record number of the row then current.
  MoveRecord(0, 0);
  ShowCountsKL();
  // Marks the entry list as run, so actViewWQTExecute need not run it again. An exception further
  // up skips this line and leaves the tag as it was.
  stbsMain->SetTag(1);
}

void TfMainWQT::SearchSU() {
  const std::u16string text = QuickText(*sedtSearchSU);
  sStatusBarSU->SetPanelText(kPanelFilter, text.empty() ? u"" : u"Filter EIN");
  // The keyword list sorts by its one name column; it runs backwards only if that column is both
  // sorted and marked descending.
  const ui::TDBGridColumn& name = *ndbgSU->Columns(0);
  adl::TADLQuery& qrySU = *dm_WQT->qrySU;
  OpenStatement(qrySU, KeywordListStatement(text, sckbSearchFromStartSU->Checked(),
                                            name.Sorted() && name.SortKind() == ui::skDescending));
  qrySU.First();
  MoveRecord(1, 0);
  ShowCountsSU();
  // The same mark as in SearchKL, read by actViewSearchwordsExecute.
  stbsSearch->SetTag(1);
}

void TfMainWQT::RefreshActivePage() {
  // On any other page index nothing happens.
  if (spcMain->ActivePageIndex() == kPageEntries) {
    SearchKL(nullptr, u"");
  } else if (spcMain->ActivePageIndex() == kPageKeywords) {
    SearchSU();
  }
}

void TfMainWQT::actRefreshExecute(rtl::TPersistent*) { RefreshActivePage(); }
void TfMainWQT::actSearchKLExecute(rtl::TPersistent*) { SearchKL(nullptr, u""); }
void TfMainWQT::actSearchSUExecute(rtl::TPersistent*) { SearchSU(); }

// ---- Counts and moving ----------------------------------------------------------

void TfMainWQT::ShowCounts(ui::TNextDBGrid6& grid, ui::TsStatusBar& bar) {
  rtl::TDataSet* data = grid.DataSet();
  // The order of the tests matters: a missing data set must not be asked anything, and only an
  // open one is asked whether it is empty. In all three cases the bar shows 0 and 0.
  if (data == nullptr || !data->Active() || data->IsEmpty()) {
    bar.SetPanelText(kPanelRecord, u"0");
    bar.SetPanelText(kPanelCount, u"0");
    return;
  }
  bar.SetPanelText(kPanelRecord, rtl::IntToStr(data->RecNo()));
  bar.SetPanelText(kPanelCount, rtl::IntToStr(data->RecordCount()));
}

void TfMainWQT::ShowCountsKL() { ShowCounts(*ndbgKL, *sStatusBarKL); }
void TfMainWQT::ShowCountsSU() { ShowCounts(*ndbgSU, *sStatusBarSU); }

// Rows count from 0, and -1 means no row. With 5 rows, row 0 enables only actNext and actLast, row
// 4 only actFirst and actPrior, and row 2 all four. With a single row or none, all four are off.
void TfMainWQT::SetNavigation(int row, int count) {
  // Needed for the case of no selected row: with row -1 and 5 rows neither end is reached, and
  // without this test all four actions would be enabled.
  const bool any = row >= 0 && count > 0;
  const bool several = count >= 2;
  const bool atFirst = row == 0;
  const bool atLast = row == count - 1;
  const bool backward = any && several && !atFirst;
  const bool forward = any && several && !atLast;
  for (const char16_t* name : {u"actFirst", u"actPrior"}) ActionByName(name)->SetEnabled(backward);
  for (const char16_t* name : {u"actNext", u"actLast"}) ActionByName(name)->SetEnabled(forward);
}

void TfMainWQT::MoveRecord(uint16_t iList, uint16_t iOp) {
  // The callers cast the active page index to an unsigned number, so -1 arrives as 65535 and is
  // dropped here with every other page that has no list.
  if (iList > 1) return;
  ui::TNextDBGrid6& grid = iList == 0 ? *ndbgKL : *ndbgSU;
  switch (iOp) {
    case 0:
      grid.SelectFirst();
      break;
    case 1:
      grid.SelectPrior();
      break;
    case 2:
      grid.SelectNext();
      break;
    case 3:
      grid.SelectLast();
      break;
    default:
      // An unknown operation leaves both the selection and the navigation actions alone.
      return;
  }
  // Read after the move, so the actions fit the row now selected.
  SetNavigation(grid.SelectedRow(), grid.RowCount());
}

// The page index serves as the list number: entries are 0 and keywords 1. The last argument is the
// operation, from 0 for first to 3 for last.
void TfMainWQT::actFirstExecute(rtl::TPersistent*) { MoveRecord(uint16_t(spcMain->ActivePageIndex()), 0); }
void TfMainWQT::actPriorExecute(rtl::TPersistent*) { MoveRecord(uint16_t(spcMain->ActivePageIndex()), 1); }
void TfMainWQT::actNextExecute(rtl::TPersistent*) { MoveRecord(uint16_t(spcMain->ActivePageIndex()), 2); }
void TfMainWQT::actLastExecute(rtl::TPersistent*) { MoveRecord(uint16_t(spcMain->ActivePageIndex()), 3); }
// The twins give the same move further keys, set in FormCreate: Backspace and Left go back, Space
// and Right go forward.
void TfMainWQT::actPrior2Execute(rtl::TPersistent* sender) { actPriorExecute(sender); }
void TfMainWQT::actPrior3Execute(rtl::TPersistent* sender) { actPriorExecute(sender); }
void TfMainWQT::actNext2Execute(rtl::TPersistent* sender) { actNextExecute(sender); }
void TfMainWQT::actNext3Execute(rtl::TPersistent* sender) { actNextExecute(sender); }

// ---- Grid events ------------------------------------------------------------------

void TfMainWQT::ndbgKLClick(rtl::TPersistent*) {
  // A click can change the row without MoveRecord, so the navigation actions are set from the grid
  // here.
  SetNavigation(ndbgKL->SelectedRow(), ndbgKL->RowCount());
  ShowCountsKL();
}

void TfMainWQT::ndbgSUClick(rtl::TPersistent*) {
  SetNavigation(ndbgSU->SelectedRow(), ndbgSU->RowCount());
  ShowCountsSU();
}

void TfMainWQT::ShowSortText(ui::TNextDBGrid6& grid, ui::TsStatusBar& bar, int column, ui::TSortKind kind) {
  // Joins label, column header and direction. Anything but descending reads as ascending, an
  // unsorted column included.
  bar.SetPanelText(kPanelSort, LangText(u"MsgKLSort") + u" " + grid.Columns(column)->Header() + u" " +
                                   LangText(kind == ui::skDescending ? u"MsgSortDesc" : u"MsgSortAsc"));
}

void TfMainWQT::RetranslateListStatus(ui::TNextDBGrid6& grid, ui::TsStatusBar& bar) {
  for (int i = 0; i < grid.ColumnCount(); ++i) {
    // Stops at the first sorted column; if there is none, the sort panel stays as it is.
    if (!grid.Columns(i)->Sorted()) continue;
    ShowSortText(grid, bar, i, grid.Columns(i)->SortKind());
    break;
  }
  if (!bar.PanelText(kPanelFilter).empty()) bar.SetPanelText(kPanelFilter, LangText(u"MsgSearchFilterON"));
}

void TfMainWQT::ndbgKLSortQuery(rtl::TPersistent*, int column, ui::TSortKind kind) {
  // Only the text is written here. SearchKL reads the order from the grid's sorted column when the
  // list next runs.
  ShowSortText(*ndbgKL, *sStatusBarKL, column, kind);
}

void TfMainWQT::ndbgSUSortQuery(rtl::TPersistent*, int column, ui::TSortKind kind) {
  ShowSortText(*ndbgSU, *sStatusBarSU, column, kind);
}

// ---- Pages ------------------------------------------------------------------------

void TfMainWQT::spcMainChange(rtl::TPersistent*) {
  const int page = spcMain->ActivePageIndex();
  if (page != kPageEntries && page != kPageKeywords) return;
  // Both the main menu and the popup have such a submenu. The items are dereferenced without a
  // test, so CreateMenus must have run and the names must match those in FillMainMenu.
  for (const char16_t* name : {u"miWQT1", u"miWQT2"})
    dynamic_cast<ui::TMenuItem&>(*FindComponent(name)).SetEnabled(page == kPageEntries);
  for (const char16_t* name : {u"miKeywords1", u"miKeywords2"})
    dynamic_cast<ui::TMenuItem&>(*FindComponent(name)).SetEnabled(page == kPageKeywords);
}

void TfMainWQT::actViewWQTExecute(rtl::TPersistent* sender) {
  spcMain->SetActivePageIndex(kPageEntries);
  // Called directly as well, so that the submenus are right even if this page was active already.
  spcMainChange(sender);
  nxgCat->SetFocus();
  // A list that has run keeps its rows. The navigation actions are shared by both pages, though,
  // so they have to be set anew for this grid; ndbgKLClick does that and refreshes the counts.
  if (stbsMain->Tag() == 1) {
    ndbgKLClick(sender);
  } else {
    RefreshActivePage();
  }
}

void TfMainWQT::actViewSearchwordsExecute(rtl::TPersistent* sender) {
  spcMain->SetActivePageIndex(kPageKeywords);
  spcMainChange(sender);
  ndbgSU->SetFocus();
  // The same choice as for the entries: the keywords are queried on the first visit and merely
  // shown again later.
  if (stbsSearch->Tag() == 1) {
    ndbgSUClick(sender);
  } else {
    RefreshActivePage();
  }
}

// ---- Grid layouts -----------------------------------------------------------------

void TfMainWQT::actGrid6WriteSettingsExecute(rtl::TPersistent*) {
  const int page = spcMain->ActivePageIndex();
  // Saves the grid of the active page only; the other grid's layout is not touched.
  if (page == kPageEntries) support::SaveGridLayout(*ndbgKL, rcOpt.sPathGrid);
  if (page == kPageKeywords) support::SaveGridLayout(*ndbgSU, rcOpt.sPathGrid);
}

void TfMainWQT::actGrid6DeleteSettingsExecute(rtl::TPersistent*) {
  const int page = spcMain->ActivePageIndex();
  if (page == kPageEntries) {
    support::DeleteGridLayout(*ndbgKL, rcOpt.sPathGrid);
    // The stored layout is deleted first, then the grid is loaded with the standard flag, so the
    // change shows at once.
    LoadGridLayoutKL(true);
  } else if (page == kPageKeywords) {
    support::DeleteGridLayout(*ndbgSU, rcOpt.sPathGrid);
    LoadGridLayoutSU(true);
  }
}

void TfMainWQT::LoadGridLayout(ui::TNextDBGrid6& grid, ui::TsStatusBar& bar, bool bStandard) {
  support::LoadGridLayout(grid, rcOpt.sPathGrid, bStandard);
  // Column 0 stands in when no column is sorted, so the grid needs at least one column. If several
  // are marked, the last one is named.
  int sorted = 0;
  for (int i = 0; i < grid.ColumnCount(); ++i) {
    if (grid.Columns(i)->Sorted()) sorted = i;
  }
  ShowSortText(grid, bar, sorted, grid.Columns(sorted)->SortKind());
}

// FormActivate passes false for both grids; true comes from deleting a stored layout.
void TfMainWQT::LoadGridLayoutKL(bool bStandard) { LoadGridLayout(*ndbgKL, *sStatusBarKL, bStandard); }
void TfMainWQT::LoadGridLayoutSU(bool bStandard) { LoadGridLayout(*ndbgSU, *sStatusBarSU, bStandard); }

}  // namespace app
