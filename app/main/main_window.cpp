// The main window's structure: the controls from top to bottom, made in code.
#include "app/main/main_window.h"
#include "app/main/lists/main_window_lists.h"
#include "app/main/options/main_window_options.h"
#include "app/main/style/main_window_style.h"
#include "app/main/tree/main_window_tree.h"

#include <QWidget>
#include <algorithm>
#include <utility>

#include "app/data/data_module.h"
#include "app/data/icon_module.h"
#include "app/forms/new_cat_form.h"
#include "app/lists/category_tree_fill.h"
#include "ui/actions/action.h"
#include "ui/controls/buttons.h"
#include "ui/controls/containers.h"
#include "ui/controls/edits.h"
#include "ui/controls/image_list.h"
#include "ui/controls/labels.h"
#include "ui/controls/page_control.h"
#include "ui/controls/status_bar.h"
#include "ui/controls/title_bar.h"
#include "ui/dragdrop/drop_file_target.h"
#include "ui/forms/place.h"
#include "ui/grids/next_db_grid.h"
#include "ui/grids/next_grid.h"
#include "ui/menus/menu.h"
#include "ui/skins/skin_manager.h"

namespace app {

TfMainWQT* fMainWQT = nullptr;

namespace {

// A control of the window on `parent`, named and aligned.
template <typename T>
T* Aligned(TfMainWQT& form, ui::TControl* parent, std::u16string_view name, ui::TAlign align, int size = 0) {
  T* control = ui::Place<T>(form, parent, name);
  if (size > 0) control->SetBounds(0, 0, size, size);
  control->SetAlign(align);
  return control;
}

// A button showing an action (its caption, hint and icon).
template <typename T>
T* ActionButton(TfMainWQT& form, ui::TControl* parent, std::u16string_view name, std::u16string_view action,
                int left, int top, int width, int height) {
  T* button = ui::Place<T>(form, parent, name);
  button->SetBounds(left, top, width, height);
  button->SetAction(form.ActionByName(action));
  return button;
}

void AddStatusPanels(ui::TsStatusBar& bar) {
  bar.AddPanel(u"", 50, ui::taRightJustify);
  bar.AddPanel(u"", 50, ui::taRightJustify);
  bar.AddPanel(u"", 150, ui::taCenter);
  bar.AddPanel(u"", 50);
}

// The quick search above a list (box, button, word-start check box) and the
// buttons that save and reset the list's layout. In a panel narrower than
// the row as designed, the box gives up width, down to a least, and the
// layout buttons keep to the right edge, so that the row stays in view.
void SearchRow(TfMainWQT& form, ui::TsPanel& top, ui::TSearchBox& box, std::u16string_view button,
               std::u16string_view action, ui::TsCheckBox& fromStart, std::u16string suffix) {
  auto* caption = ui::Place<ui::TsLabel>(form, &top, u"slblSearch" + suffix);
  caption->SetCaption(u"_Suchbegriff:");
  caption->SetBounds(8, 6, 200, 20);
  auto* search = ActionButton<ui::TsButton>(form, &top, button, action, 214, 27, 80, 28);
  fromStart.SetCaption(u"_nur Wortanfang");
  auto* label = ui::Place<ui::TsLabel>(form, &top, u"slblDG" + (suffix == u"KL" ? std::u16string(u"WQ") : suffix));
  label->SetCaption(u"_Datengitter-Einstellungen:");
  // Right-aligned, the caption stands beside the two buttons it names.
  label->SetAlignment(ui::taRightJustify);
  auto* save =
      ActionButton<ui::TsSpeedButton>(form, &top, u"sspdbtnSaveGrid" + suffix, u"actGrid6WriteSettings", 500, 1, 28, 28);
  save->SetCaption(u"");
  auto* reset = ActionButton<ui::TsSpeedButton>(form, &top, u"sspdbtnDeleteGrid" + suffix, u"actGrid6DeleteSettings",
                                                532, 1, 28, 28);
  reset->SetCaption(u"");
  const auto arrange = [&top, &box, search, &fromStart, label, save, reset] {
    constexpr int kMargin = 8;
    constexpr int kGap = 6;
    constexpr int kBoxWidth = 200;
    constexpr int kLeastBoxWidth = 100;
    const int width = top.Width();
    // The check box's text as translated, with its mark.
    const int check = fromStart.Widget()->sizeHint().width();
    const int boxWidth =
        std::clamp(width - 2 * kMargin - 2 * kGap - search->Width() - check, kLeastBoxWidth, kBoxWidth);
    box.SetBounds(kMargin, 28, boxWidth, 26);
    search->SetBounds(kMargin + boxWidth + kGap, 27, search->Width(), 28);
    const int checkLeft = search->Left() + search->Width() + kGap;
    fromStart.SetBounds(checkLeft, 31, std::max(check, std::min(180, width - kMargin - checkLeft)), 22);
    const int saveLeft = std::min(500, width - kMargin - 2 * 28 - 4);
    save->SetBounds(saveLeft, 1, 28, 28);
    reset->SetBounds(saveLeft + 32, 1, 28, 28);
    // As wide as its caption in the language shown.
    const int labelWidth = std::max(206, label->Widget()->sizeHint().width());
    label->SetBounds(saveLeft - labelWidth - 4, 6, labelWidth, 20);
  };
  arrange();
  top.OnResize = [arrange](rtl::TPersistent*) { arrange(); };
}

}  // namespace

TfMainWQT::TfMainWQT(rtl::TComponent* owner, std::u16string programFolder)
    : ui::TForm(owner), FProgramFolder(std::move(programFolder)) {
  SetName(u"fMainWQT");
  SetCaption(u"Talvo Wayquill");
  SetMinSize(933, 600);
  SetFont(u"Tahoma", 12);
  SetShowHint(true);
  FReplacementChooser = std::make_unique<TNewCatChooser>(FOptions);
  FReplacementScope = std::make_unique<TScopedReplacementChooser>(*FReplacementChooser);
  sSkinManager1 = Create<ui::TsSkinManager>(this);
  sSkinManager1->SetName(u"sSkinManager1");
  CreateActions();
  CreateMenus();
  // The designed client area lies below the menu bar.
  SetClientSize(962, 678);
  CreateTitleBar();
  CreateToolbar();
  CreateRibbon();
  CreateStatusBar();
  CreateNotesPane();
  spcMain = Aligned<ui::TsPageControl>(*this, nullptr, u"spcMain", ui::alClient);
  stbsMain = ui::Place<ui::TsTabSheet>(*this, nullptr, u"stbsMain");
  stbsMain->SetPageControl(spcMain);
  stbsSearch = ui::Place<ui::TsTabSheet>(*this, nullptr, u"stbsSearch");
  stbsSearch->SetPageControl(spcMain);
  stbsTemp = ui::Place<ui::TsTabSheet>(*this, nullptr, u"stbsTemp");
  stbsTemp->SetPageControl(spcMain);
  CreateEntryPage();
  CreateKeywordPage();
  smemPrint = ui::Place<ui::TsMemo>(*this, stbsTemp, u"smemPrint");
  smemPrint->SetVisible(false);
  ndbgKL->SetPopupMenu(pmKL);
  ndbgSU->SetPopupMenu(pmSU);
  smemNotiz->SetPopupMenu(pmNotiz);
  FStylePart = std::make_unique<TMainWindowStyle>(
      *this, TStyleControls{*sTitleBar1, *spnToolbar, *spnRibbon, *spcRibbon, *sStatusBar1, *ndbgKL, *ndbgSU, *nxgCat,
                            *sSkinManager1, *pmMode, *pmMain, {mnMain, pmMain, pmKL, pmSU, pmNotiz, pmMode}});
  FOptionsPart = std::make_unique<TMainWindowOptions>(*this, TOptionsControls{*sSkinManager1, *sStatusBar1, *FStylePart});
  FTreePart = std::make_unique<TMainWindowTree>(
      *this, TTreeControls{*nxgCat, *spnMainLeftTop, dynamic_cast<ui::TControl&>(*FindComponent(u"sbbtnTop"))});
  FListsPart = std::make_unique<TMainWindowLists>(
      *this, TListsControls{*spcMain,
                            {*stbsMain, *ndbgKL, *sStatusBarKL, *sedtSearchKL, *sckbSearchFromStartKL},
                            {*stbsSearch, *ndbgSU, *sStatusBarSU, *sedtSearchSU, *sckbSearchFromStartSU},
                            *nxgCat});
  BindHandlers();
  BindRecordEvents();
  OnCreate = [this](rtl::TPersistent* sender) { FormCreate(sender); };
  OnActivate = [this](rtl::TPersistent* sender) { FormActivate(sender); };
  OnClose = [this](rtl::TPersistent* sender, ui::TCloseAction& action) { FormClose(sender, action); };
  if (fMainWQT == nullptr) fMainWQT = this;
}

TfMainWQT::~TfMainWQT() {
  UnbindRecordEvents();
  FListsPart.reset();
  FTreePart.reset();
  FOptionsPart.reset();
  FStylePart.reset();
  if (fMainWQT == this) fMainWQT = nullptr;
}

// Shown by the skin styles only (the style decides which items show).
void TfMainWQT::CreateTitleBar() {
  sTitleBar1 = ui::Place<ui::TsTitleBar>(*this, nullptr, u"sTitleBar1");
  const ui::TImageList& icons = *dmImg24Icons->sailGoogle;
  for (auto [action, icon] : {std::pair{u"actNew", 23}, {u"actOpen", 24}, {u"actPrint", 27}, {u"actDelete", 26}}) {
    ui::TTitleItem& item = sTitleBar1->AddItem();
    item.SetIcon(icons.Icon(icon));
    item.OnClick = [this, action](rtl::TPersistent*) { ActionByName(action)->Execute(); };
  }
  sTitleBar1->AddItem().SetCaption(u"Men\u00fc");
  sTitleBar1->Items(4).SetDropdownMenu(pmMain);
  for (const char16_t* caption : {u"Talvo", u"Wayquill"}) {
    ui::TTitleItem& item = sTitleBar1->AddItem();
    item.SetCaption(caption);
    item.SetAlignment(ui::taCenter);
  }
  ui::TTitleItem& style = sTitleBar1->AddItem();
  style.SetCaption(u"Stil");
  style.SetDropdownMenu(pmMode);
  for (auto [action, icon] : {std::pair{u"actAbout", 39}, {u"actHelp", 37}}) {
    ui::TTitleItem& item = sTitleBar1->AddItem();
    item.SetIcon(icons.Icon(icon));
    item.OnClick = [this, action](rtl::TPersistent*) { ActionByName(action)->Execute(); };
  }
  for (int i = 7; i <= 9; ++i) sTitleBar1->Items(i).SetAlignment(ui::taRightJustify);
  sTitleBar1->SetVisible(false);
}

void TfMainWQT::CreateToolbar() {
  spnToolbar = Aligned<ui::TsPanel>(*this, nullptr, u"spnToolbar", ui::alTop, 40);
  int left = 4;
  for (auto [name, action] :
       {std::pair{u"sspdbtnNew", u"actNew"}, {u"sspdbtnOpen", u"actOpen"}, {u"sspdbtnPrint", u"actPrint"},
        {u"sspdbtnDelete", u"actDelete"}, {u"sspdbtnFirst", u"actFirst"}, {u"sspdbtnPrior", u"actPrior"},
        {u"sspdbtnNext", u"actNext"}, {u"sspdbtnLast", u"actLast"}}) {
    auto* button = ActionButton<ui::TsSpeedButton>(*this, spnToolbar, name, action, left, 3, 34, 34);
    button->SetCaption(u"");
    left += 38;
  }
}

void TfMainWQT::CreateRibbon() {
  spnRibbon = Aligned<ui::TsPanel>(*this, nullptr, u"spnRibbon", ui::alTop, 100);
  spcRibbon = Aligned<ui::TsPageControl>(*this, spnRibbon, u"spcRibbon", ui::alClient);
  const auto page = [this](std::u16string_view name, std::u16string caption) {
    auto* sheet = ui::Place<ui::TsTabSheet>(*this, nullptr, name);
    sheet->SetCaption(caption);
    sheet->SetPageControl(spcRibbon);
    return sheet;
  };
  page(u"stbsModul", u"Men\u00fc");
  const auto buttons = [this](ui::TsTabSheet* sheet, std::initializer_list<std::pair<const char16_t*, const char16_t*>> list) {
    int left = 4;
    for (auto [name, action] : list) {
      ActionButton<ui::TsSpeedButton>(*this, sheet, name, action, left, 2, 96, 56);
      left += 100;
    }
    return left;
  };
  buttons(page(u"stbsView", u"Start"),
          {{u"sbtnRibbonOpen", u"actOpen"}, {u"sbtnRibbonNew", u"actNew"}, {u"sbtnRibbonPrint", u"actPrint"},
           {u"sbtnRibbonDelete", u"actDelete"}, {u"sbtnRibbonFirst", u"actFirst"}, {u"sbtnRibbonPrior", u"actPrior"},
           {u"sbtnRibbonNext", u"actNext"}, {u"sbtnRibbonLast", u"actLast"}});
  buttons(page(u"stbsWQT", u"Wissensdatenbank"), {{u"sbtnRibbonWQT", u"actViewWQT"},
                                                  {u"sbtnRibbonFTS", u"actFTS"},
                                                  {u"sbtnRibbonSearchwords", u"actViewSearchwords"}});
  ui::TsTabSheet* other = page(u"stbsSonst", u"Sonstiges");
  const int left = buttons(other, {{u"sbtnRibbonMail", u"actSendSupportMail"},
                                   {u"sbtnRibbonUpdate", u"actCheckForUpdates"},
                                   {u"sbtnRibbonAbout", u"actAbout"}, {u"sbtnRibbonEBK", u"actEBK"},
                                   {u"sbtnRibbonHelp", u"actHelp"}});
  auto* style = ui::Place<ui::TsSplitButton>(*this, other, u"ssbtnRibbonStyle");
  style->SetBounds(left, 2, 96, 56);
  style->SetCaption(u"Stil");
  style->SetDropDownMenu(pmMode);
  ActionButton<ui::TsSpeedButton>(*this, other, u"sbtnRibbonOptions", u"actOptions", left + 100, 2, 96, 56);
  spcRibbon->SetActivePageIndex(1);
  // The program's style decides which of the bands shows; the menu and the
  // tool band until then.
  spnRibbon->SetVisible(false);
}

void TfMainWQT::CreateStatusBar() {
  sStatusBar1 = ui::Place<ui::TsStatusBar>(*this, nullptr, u"sStatusBar1");
  sStatusBar1->AddPanel(u"Freeware", 150);
  sStatusBar1->AddPanel(u"Ein Programm von Talvo", 300, ui::taCenter);
  sStatusBar1->AddPanel(u"www.example.com", 200, ui::taCenter);
  sStatusBar1->AddPanel(u"", 50);
  sStatusBar1->SetHint(u"Ein Klick \u00f6ffnet die Webseite aus dem dritten Feld");
  sStatusBar1->OnClick = [this](rtl::TPersistent* sender) { sStatusBar1Click(sender); };
  sStatusBar1->OnMouseEnter = [this](rtl::TPersistent* sender) { sStatusBar1MouseEnter(sender); };
  sStatusBar1->OnMouseLeave = [this](rtl::TPersistent* sender) { sStatusBar1MouseLeave(sender); };
}

// Page 0: the category tree on the left, the entry list on the right.
void TfMainWQT::CreateEntryPage() {
  auto* left = Aligned<ui::TsPanel>(*this, stbsMain, u"spnMainLeft", ui::alLeft, 380);
  CreateCategoryPanel(*left);
  auto* right = Aligned<ui::TsPanel>(*this, stbsMain, u"spnMainRight", ui::alClient);
  auto* top = Aligned<ui::TsPanel>(*this, right, u"spnKLTop", ui::alTop, 62);
  sedtSearchKL = ui::Place<ui::TSearchBox>(*this, top, u"sedtSearchKL");
  sckbSearchFromStartKL = ui::Place<ui::TsCheckBox>(*this, top, u"sckbSearchFromStartKL");
  SearchRow(*this, *top, *sedtSearchKL, u"sbtnSearchKL", u"actSearchKL", *sckbSearchFromStartKL, u"KL");
  sedtSearchKL->SetHint(
      u"gesucht wird nur in der Sortierspalte, ansonsten nutzen Sie bitte die Volltextsuche (Strg+F)");
  sStatusBarKL = ui::Place<ui::TsStatusBar>(*this, right, u"sStatusBarKL");
  AddStatusPanels(*sStatusBarKL);
  ndbgKL = Aligned<ui::TNextDBGrid6>(*this, right, u"ndbgKL", ui::alClient);
  ndbgKL->SetDataSource(dm_WQT->DSKL);
  struct TColumn {
    ui::TColumnKind Kind;
    const char16_t* Name;
    const char16_t* Field;
    const char16_t* Header;
    int Width;
    bool Visible;
  };
  for (const TColumn& c : {TColumn{ui::ckText, u"NxDBTextColKLName", u"KL_Name", u"_Bezeichnung", 200, true},
                           {ui::ckMemo, u"NxDBMemoColKLInhalt", u"KL_Inhalt", u"_Beschreibung", 250, true},
                           {ui::ckText, u"NxDBTextColKLSuche1", u"KL_Suche1", u"_Schlagwort 1", 120, true},
                           {ui::ckText, u"NxDBTextColKLSuche2", u"KL_Suche2", u"_Schlagwort 2", 120, true},
                           {ui::ckText, u"NxDBTextColKLSuche3", u"KL_Suche3", u"_Schlagwort 3", 120, true},
                           {ui::ckText, u"NxDBTextColKLCat", u"CA_Name", u"_Kategorie", 120, true},
                           {ui::ckText, u"NxDBTextColKLKey", u"KL_KEY", u"", 80, false},
                           {ui::ckText, u"NxDBTextColDOName", u"DO_Name", u"_Dokumentname", 120, false},
                           {ui::ckMemo, u"NxDBMemoColDODesc", u"DO_Desc", u"_Dokumentbeschreibung", 150, false},
                           {ui::ckText, u"NxDBTextColDOKey", u"DO_KEY", u"", 80, false}}) {
    ui::TDBGridColumn* column = ndbgKL->AddColumn(c.Kind, c.Field, c.Header, c.Width);
    column->SetName(c.Name);
    column->SetVisible(c.Visible);
  }
  ndbgKL->Columns(0)->SetSorted(true);
  ndbgKL->Columns(0)->IncrementalSearch = true;
}

void TfMainWQT::CreateCategoryPanel(ui::TsPanel& left) {
  spnMainLeftTop = Aligned<ui::TsPanel>(*this, &left, u"spnMainLeftTop", ui::alTop, 34);
  ActionButton<ui::TsSpeedButton>(*this, spnMainLeftTop, u"sbbtnTop", u"actShowCatButtons", 2, 2, 30, 30)
      ->SetCaption(u"");
  const auto group = [this](std::u16string_view name, std::u16string caption, int top,
                            std::initializer_list<std::pair<const char16_t*, const char16_t*>> list) {
    auto* box = ui::Place<ui::TsGroupBox>(*this, spnMainLeftTop, name);
    box->SetCaption(caption);
    box->SetBounds(4, top, 370, 60);
    int x = 8;
    for (auto [button, action] : list) {
      ActionButton<ui::TsButton>(*this, box, button, action, x, 24, 110, 28);
      x += 118;
    }
  };
  group(u"sgbUCat", u"_Unterkategorien", 36,
        {{u"sbtnSubCatNew", u"actSubCatNew"}, {u"sbtnSubCatRename", u"actSubCatRename"},
         {u"sbtnSubCatRemove", u"actSubCatRemove"}});
  group(u"sgbCat", u"_Kategorien", 98,
        {{u"sbtnCatNew", u"actCatNew"}, {u"sbtnCatRename", u"actCatRename"}, {u"sbtnCatRemove", u"actCatRemove"}});
  auto* top2 = Aligned<ui::TsPanel>(*this, &left, u"spnMainLeftTop2", ui::alTop, 36);
  ActionButton<ui::TsButton>(*this, top2, u"sbtnAllExpand", u"actAllExpand", 4, 4, 180, 28);
  ActionButton<ui::TsButton>(*this, top2, u"sbtnAllCompress", u"actAllCompress", 190, 4, 180, 28);
  nxgCat = Aligned<ui::TNextGrid6>(*this, &left, u"nxgCat", ui::alClient);
  AddCategoryColumns(*nxgCat);
}

// Page 1: the keyword list.
void TfMainWQT::CreateKeywordPage() {
  auto* top = Aligned<ui::TsPanel>(*this, stbsSearch, u"spnSUTop2", ui::alTop, 62);
  sedtSearchSU = ui::Place<ui::TSearchBox>(*this, top, u"sedtSearchSU");
  sckbSearchFromStartSU = ui::Place<ui::TsCheckBox>(*this, top, u"sckbSearchFromStartSU");
  SearchRow(*this, *top, *sedtSearchSU, u"sbtnRefreshSU", u"actSearchSU", *sckbSearchFromStartSU, u"SU");
  sStatusBarSU = ui::Place<ui::TsStatusBar>(*this, stbsSearch, u"sStatusBarSU");
  AddStatusPanels(*sStatusBarSU);
  ndbgSU = Aligned<ui::TNextDBGrid6>(*this, stbsSearch, u"ndbgSU", ui::alClient);
  ndbgSU->SetDataSource(dm_WQT->DSSU);
  ui::TDBGridColumn* name = ndbgSU->AddColumn(ui::ckText, u"SU_Name", u"_Schlagwort", 400);
  name->SetName(u"NxDBTextColSUName");
  name->SetSorted(true);
  name->IncrementalSearch = true;
  ui::TDBGridColumn* key = ndbgSU->AddColumn(ui::ckText, u"SU_KEY", u"", 80);
  key->SetName(u"NxDBTextColSUKey");
  key->SetVisible(false);
}

}  // namespace app
