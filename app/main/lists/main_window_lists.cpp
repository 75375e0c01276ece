// The main window's two lists. Each run replaces its query's statement
// (list_statements.h) and opens it; the grids read the open query.
#include "app/main/lists/main_window_lists.h"

#include "app/data/data_module.h"
#include "app/lists/list_statements.h"
#include "app/options/options_record.h"
#include "app/support/grids/grid_layout.h"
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
#include "ui/menus/menu.h"

namespace app {
namespace {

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
    if (lower != text) box.SetCaption(lower);
  };
}

}  // namespace

TMainWindowLists::TMainWindowLists(TListsHost& host, TListsControls controls)
    : FHost(host), FControls(std::move(controls)) {
  BindEvents();
}

TMainWindowLists::~TMainWindowLists() { UnbindEvents(); }

const std::vector<TPublishedHandler<TMainWindowLists>>& TMainWindowLists::PublishedHandlers() {
  static const std::vector<TPublishedHandler<TMainWindowLists>> handlers = {
      {u"actRefreshExecute", &TMainWindowLists::actRefreshExecute},
      {u"actSearchKLExecute", &TMainWindowLists::actSearchKLExecute},
      {u"actSearchSUExecute", &TMainWindowLists::actSearchSUExecute},
      {u"actFirstExecute", &TMainWindowLists::actFirstExecute},
      {u"actPriorExecute", &TMainWindowLists::actPriorExecute},
      {u"actNextExecute", &TMainWindowLists::actNextExecute},
      {u"actLastExecute", &TMainWindowLists::actLastExecute},
      {u"actPrior2Execute", &TMainWindowLists::actPrior2Execute},
      {u"actPrior3Execute", &TMainWindowLists::actPrior3Execute},
      {u"actNext2Execute", &TMainWindowLists::actNext2Execute},
      {u"actNext3Execute", &TMainWindowLists::actNext3Execute},
      {u"actViewWQTExecute", &TMainWindowLists::actViewWQTExecute},
      {u"actViewSearchwordsExecute", &TMainWindowLists::actViewSearchwordsExecute},
      {u"actGrid6WriteSettingsExecute", &TMainWindowLists::actGrid6WriteSettingsExecute},
      {u"actGrid6DeleteSettingsExecute", &TMainWindowLists::actGrid6DeleteSettingsExecute},
  };
  return handlers;
}

void TMainWindowLists::BindEvents() {
  struct TList {
    const TListControls& Controls;
    const char16_t* Search;
    void (TMainWindowLists::*Click)(rtl::TPersistent*);
    void (TMainWindowLists::*Sort)(rtl::TPersistent*, int, ui::TSortKind);
    void (TMainWindowLists::*Counts)();
  };
  for (const TList& list :
       {TList{FControls.Entries, u"actSearchKL", &TMainWindowLists::ndbgKLClick, &TMainWindowLists::ndbgKLSortQuery,
              &TMainWindowLists::ShowCountsKL},
        TList{FControls.Keywords, u"actSearchSU", &TMainWindowLists::ndbgSUClick, &TMainWindowLists::ndbgSUSortQuery,
              &TMainWindowLists::ShowCountsSU}}) {
    ui::TNextDBGrid6& grid = list.Controls.Grid;
    grid.OnClick = [this, click = list.Click](rtl::TPersistent* sender) { (this->*click)(sender); };
    grid.OnSortRequest = [this, sort = list.Sort](rtl::TPersistent* sender, int column, ui::TSortKind kind) {
      (this->*sort)(sender, column, kind);
    };
    grid.OnKeyUp = [this, counts = list.Counts](rtl::TPersistent*, int& key, Qt::KeyboardModifiers) {
      if (!FHost.Starting() && key != kEnterKey) (this->*counts)();
    };
    grid.OnVerticalScroll = [this, counts = list.Counts](rtl::TPersistent*) { (this->*counts)(); };
    grid.OnEnter = [this](rtl::TPersistent*) { FHost.ListFocused(); };
    ForceLowerCase(list.Controls.Search);
    list.Controls.Search.OnInvokeSearch = [this, action = list.Search](rtl::TPersistent*) {
      FHost.NamedAction(action).Execute();
    };
  }
  ui::TNextDBGrid6& keywords = FControls.Keywords.Grid;
  keywords.OnResize = [&keywords](rtl::TPersistent*) { keywords.Columns(0)->SetWidth(keywords.Width() - 20); };
  FControls.Pages.OnChange = [this](rtl::TPersistent* sender) { spcMainChange(sender); };
}

void TMainWindowLists::UnbindEvents() {
  for (const TListControls* list : {&FControls.Entries, &FControls.Keywords}) {
    list->Grid.OnClick = nullptr;
    list->Grid.OnSortRequest = nullptr;
    list->Grid.OnKeyUp = nullptr;
    list->Grid.OnVerticalScroll = nullptr;
    list->Grid.OnEnter = nullptr;
    list->Grid.OnResize = nullptr;
    list->Search.OnChange = nullptr;
    list->Search.OnInvokeSearch = nullptr;
  }
  FControls.Pages.OnChange = nullptr;
}

// ---- Running the lists ---------------------------------------------------------

void TMainWindowLists::SearchKL(const rtl::TStringList* slVTS, const std::u16string& sDokJoin) {
  if (slVTS != nullptr) {
    FLastVTS.clear();
    for (int i = 0; i < slVTS->Count(); ++i) FLastVTS.push_back(slVTS->Strings(i));
    FLastDokJoin = sDokJoin;
    FHasVTS = true;
  }
  const TListControls& list = FControls.Entries;
  // Without lines while the results row is chosen, the last full-text
  // search runs again.
  const bool fullText = slVTS != nullptr || (FCatSearchKey == kCatSearchFullText && FHasVTS);
  TEntryListRequest request;
  request.CatSearchKey = FCatSearchKey;
  request.DocJoin = fullText ? FLastDokJoin : sDokJoin;
  // Full-text results keep the list's sort order too, as the status bar
  // states it.
  if (const ui::TDBGridColumn* sorted = list.Grid.SortedColumn()) {
    request.SortField = sorted->FieldName();
    request.Descending = sorted->SortKind() == ui::skDescending;
  }
  if (fullText) {
    request.FullTextLines = &FLastVTS;
    list.Status.SetPanelText(kPanelFilter, FHost.LangText(u"MsgSearchFTS"));
  } else {
    request.QuickText = QuickText(list.Search);
    request.FromStart = list.FromStart.Checked();
    list.Status.SetPanelText(kPanelFilter, request.QuickText.empty() ? u"" : FHost.LangText(u"MsgSearchFilterON"));
  }
  list.Grid.Columns(kColDOName)->SetVisible(!request.DocJoin.empty());
  list.Grid.Columns(kColDODesc)->SetVisible(!request.DocJoin.empty());
  adl::TADLQuery& qryKL = *dm_WQT->qryKL;
  OpenStatement(qryKL, EntryListStatement(request));
  qryKL.First();
  MoveRecord(0, 0);
  ShowCountsKL();
  list.Page.SetTag(1);
}

void TMainWindowLists::SearchSU() {
  const TListControls& list = FControls.Keywords;
  const std::u16string text = QuickText(list.Search);
  list.Status.SetPanelText(kPanelFilter, text.empty() ? u"" : u"Filter EIN");
  const ui::TDBGridColumn& name = *list.Grid.Columns(0);
  adl::TADLQuery& qrySU = *dm_WQT->qrySU;
  OpenStatement(qrySU, KeywordListStatement(text, list.FromStart.Checked(),
                                            name.Sorted() && name.SortKind() == ui::skDescending));
  qrySU.First();
  MoveRecord(1, 0);
  ShowCountsSU();
  list.Page.SetTag(1);
}

void TMainWindowLists::RefreshActivePage() {
  if (FControls.Pages.ActivePageIndex() == kPageEntries) {
    SearchKL(nullptr, u"");
  } else if (FControls.Pages.ActivePageIndex() == kPageKeywords) {
    SearchSU();
  }
}

void TMainWindowLists::actRefreshExecute(rtl::TPersistent*) { RefreshActivePage(); }
void TMainWindowLists::actSearchKLExecute(rtl::TPersistent*) { SearchKL(nullptr, u""); }
void TMainWindowLists::actSearchSUExecute(rtl::TPersistent*) { SearchSU(); }

void TMainWindowLists::ClearEntryFilterText() { FControls.Entries.Status.SetPanelText(kPanelFilter, u""); }

// ---- Counts and moving ----------------------------------------------------------

void TMainWindowLists::ShowCounts(const TListControls& list) {
  rtl::TDataSet* data = list.Grid.DataSet();
  if (data == nullptr || !data->Active() || data->IsEmpty()) {
    list.Status.SetPanelText(kPanelRecord, u"0");
    list.Status.SetPanelText(kPanelCount, u"0");
    return;
  }
  list.Status.SetPanelText(kPanelRecord, rtl::IntToStr(data->RecNo()));
  list.Status.SetPanelText(kPanelCount, rtl::IntToStr(data->RecordCount()));
}

void TMainWindowLists::ShowCountsKL() { ShowCounts(FControls.Entries); }
void TMainWindowLists::ShowCountsSU() { ShowCounts(FControls.Keywords); }

void TMainWindowLists::SetNavigation(int row, int count) {
  const bool any = row >= 0 && count > 0;
  const bool several = count >= 2;
  const bool atFirst = row == 0;
  const bool atLast = row == count - 1;
  const bool backward = any && several && !atFirst;
  const bool forward = any && several && !atLast;
  for (const char16_t* name : {u"actFirst", u"actPrior"}) FHost.NamedAction(name).SetEnabled(backward);
  for (const char16_t* name : {u"actNext", u"actLast"}) FHost.NamedAction(name).SetEnabled(forward);
}

uint16_t TMainWindowLists::VisibleList() const { return uint16_t(FControls.Pages.ActivePageIndex()); }

// ---- What the record commands ask --------------------------------------------

int TMainWindowLists::VisiblePage() const { return FControls.Pages.ActivePageIndex(); }

const TListControls* TMainWindowLists::ListOn(int page) const {
  if (page == kPageEntries) return &FControls.Entries;
  if (page == kPageKeywords) return &FControls.Keywords;
  return nullptr;
}

rtl::TDataSet* TMainWindowLists::ListData(int page) const {
  const TListControls* list = ListOn(page);
  return list != nullptr ? list->Grid.DataSet() : nullptr;
}

rtl::TDataSet* TMainWindowLists::CurrentRow(int page) const {
  rtl::TDataSet* data = ListData(page);
  return data != nullptr && data->Active() && !data->IsEmpty() ? data : nullptr;
}

std::u16string TMainWindowLists::RecordNumberText(int page) const {
  const TListControls* list = ListOn(page);
  return list != nullptr ? list->Status.PanelText(kPanelRecord) : std::u16string();
}

std::u16string TMainWindowLists::RecordCountText(int page) const {
  const TListControls* list = ListOn(page);
  return list != nullptr ? list->Status.PanelText(kPanelCount) : std::u16string();
}

bool TMainWindowLists::ShowsFullTextResults() const {
  return FControls.Entries.Status.PanelText(kPanelFilter) == FHost.LangText(u"MsgSearchFTS");
}

void TMainWindowLists::MoveRecord(uint16_t iList, uint16_t iOp) {
  if (iList > 1) return;
  ui::TNextDBGrid6& grid = iList == 0 ? FControls.Entries.Grid : FControls.Keywords.Grid;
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
      return;
  }
  SetNavigation(grid.SelectedRow(), grid.RowCount());
}

// The navigation actions move through the list of the visible page.
void TMainWindowLists::actFirstExecute(rtl::TPersistent*) { MoveRecord(VisibleList(), 0); }
void TMainWindowLists::actPriorExecute(rtl::TPersistent*) { MoveRecord(VisibleList(), 1); }
void TMainWindowLists::actNextExecute(rtl::TPersistent*) { MoveRecord(VisibleList(), 2); }
void TMainWindowLists::actLastExecute(rtl::TPersistent*) { MoveRecord(VisibleList(), 3); }
void TMainWindowLists::actPrior2Execute(rtl::TPersistent* sender) { actPriorExecute(sender); }
void TMainWindowLists::actPrior3Execute(rtl::TPersistent* sender) { actPriorExecute(sender); }
void TMainWindowLists::actNext2Execute(rtl::TPersistent* sender) { actNextExecute(sender); }
void TMainWindowLists::actNext3Execute(rtl::TPersistent* sender) { actNextExecute(sender); }

// ---- Grid events ------------------------------------------------------------------

void TMainWindowLists::ndbgKLClick(rtl::TPersistent*) {
  SetNavigation(FControls.Entries.Grid.SelectedRow(), FControls.Entries.Grid.RowCount());
  ShowCountsKL();
}

void TMainWindowLists::ndbgSUClick(rtl::TPersistent*) {
  SetNavigation(FControls.Keywords.Grid.SelectedRow(), FControls.Keywords.Grid.RowCount());
  ShowCountsSU();
}

void TMainWindowLists::ShowSortText(const TListControls& list, int column, ui::TSortKind kind) {
  list.Status.SetPanelText(kPanelSort, FHost.LangText(u"MsgKLSort") + u" " + list.Grid.Columns(column)->Header() +
                                           u" " +
                                           FHost.LangText(kind == ui::skDescending ? u"MsgSortDesc" : u"MsgSortAsc"));
}

void TMainWindowLists::RetranslateListStatus(const TListControls& list) {
  for (int i = 0; i < list.Grid.ColumnCount(); ++i) {
    if (!list.Grid.Columns(i)->Sorted()) continue;
    ShowSortText(list, i, list.Grid.Columns(i)->SortKind());
    break;
  }
  if (!list.Status.PanelText(kPanelFilter).empty())
    list.Status.SetPanelText(kPanelFilter, FHost.LangText(u"MsgSearchFilterON"));
}

void TMainWindowLists::RetranslateStatus() {
  RetranslateListStatus(FControls.Entries);
  RetranslateListStatus(FControls.Keywords);
}

void TMainWindowLists::ndbgKLSortQuery(rtl::TPersistent*, int column, ui::TSortKind kind) {
  ShowSortText(FControls.Entries, column, kind);
}

void TMainWindowLists::ndbgSUSortQuery(rtl::TPersistent*, int column, ui::TSortKind kind) {
  ShowSortText(FControls.Keywords, column, kind);
}

// ---- Pages ------------------------------------------------------------------------

void TMainWindowLists::spcMainChange(rtl::TPersistent*) {
  const int page = FControls.Pages.ActivePageIndex();
  if (page != kPageEntries && page != kPageKeywords) return;
  for (const char16_t* name : {u"miWQT1", u"miWQT2"}) FHost.NamedMenuItem(name).SetEnabled(page == kPageEntries);
  for (const char16_t* name : {u"miKeywords1", u"miKeywords2"})
    FHost.NamedMenuItem(name).SetEnabled(page == kPageKeywords);
}

void TMainWindowLists::actViewWQTExecute(rtl::TPersistent* sender) {
  FControls.Pages.SetActivePageIndex(kPageEntries);
  spcMainChange(sender);
  FControls.EntryPageFocus.SetFocus();
  if (FControls.Entries.Page.Tag() == 1) {
    ndbgKLClick(sender);
  } else {
    RefreshActivePage();
  }
}

void TMainWindowLists::actViewSearchwordsExecute(rtl::TPersistent* sender) {
  FControls.Pages.SetActivePageIndex(kPageKeywords);
  spcMainChange(sender);
  FControls.Keywords.Grid.SetFocus();
  if (FControls.Keywords.Page.Tag() == 1) {
    ndbgSUClick(sender);
  } else {
    RefreshActivePage();
  }
}

// ---- Grid layouts -----------------------------------------------------------------

void TMainWindowLists::actGrid6WriteSettingsExecute(rtl::TPersistent*) {
  const int page = FControls.Pages.ActivePageIndex();
  if (page == kPageEntries) support::SaveGridLayout(FControls.Entries.Grid, FHost.Options().sPathGrid);
  if (page == kPageKeywords) support::SaveGridLayout(FControls.Keywords.Grid, FHost.Options().sPathGrid);
}

void TMainWindowLists::actGrid6DeleteSettingsExecute(rtl::TPersistent*) {
  const int page = FControls.Pages.ActivePageIndex();
  if (page == kPageEntries) {
    support::DeleteGridLayout(FControls.Entries.Grid, FHost.Options().sPathGrid);
    LoadGridLayoutKL(true);
  } else if (page == kPageKeywords) {
    support::DeleteGridLayout(FControls.Keywords.Grid, FHost.Options().sPathGrid);
    LoadGridLayoutSU(true);
  }
}

void TMainWindowLists::LoadGridLayout(const TListControls& list, bool bStandard) {
  support::LoadGridLayout(list.Grid, FHost.Options().sPathGrid, bStandard);
  int sorted = 0;
  for (int i = 0; i < list.Grid.ColumnCount(); ++i) {
    if (list.Grid.Columns(i)->Sorted()) sorted = i;
  }
  ShowSortText(list, sorted, list.Grid.Columns(sorted)->SortKind());
}

void TMainWindowLists::LoadGridLayoutKL(bool bStandard) { LoadGridLayout(FControls.Entries, bStandard); }
void TMainWindowLists::LoadGridLayoutSU(bool bStandard) { LoadGridLayout(FControls.Keywords, bStandard); }

}  // namespace app
