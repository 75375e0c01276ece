// The main window's structure: the controls from top to bottom, made in code.
#include "app/main/main_window.h"

#include <QBoxLayout>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "app/data/data_module.h"
#include "app/data/icon_module.h"
#include "app/forms/new_cat_form.h"
#include "app/lists/category_tree_fill.h"
#include "app/main/lists/main_window_lists.h"
#include "app/main/options/main_window_options.h"
#include "app/main/style/main_window_style.h"
#include "app/main/tree/main_window_tree.h"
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
#include "ui/forms/form_rows.h"
#include "ui/forms/place.h"
#include "ui/grids/next_db_grid.h"
#include "ui/grids/next_grid.h"
#include "ui/menus/menu.h"
#include "ui/skins/skin_manager.h"

namespace app {

// Builds the main window in one run of the constructor and takes it apart again in the destructor.
// Actions and menus come first, because the bands and pages look actions up by name and attach the
// popup menus. The bands and the two list pages follow, each made by its own Create method from
// the small templates below. Only then are the four parts made, since they take references to
// finished controls, and the handlers are bound last. The component pointers in the class have no
// initial values, so a step moved ahead of the one that assigns its pointer would read an
// undefined pointer.
TfMainWQT* fMainWQT = nullptr;

namespace {

// A control of the window on `parent`, named and aligned.
template <typename T>
T* Aligned(TfMainWQT& form, ui::TControl* parent, std::u16string_view name, ui::TAlign align, int size = 0) {
  T* control = ui::Place<T>(form, parent, name);
  // One number serves as height for a top band and as width for a left one, so the bounds are set
  // square: 380 for spnMainLeft gives 380 by 380, of which the left alignment needs the width
  // alone. A size of 0 leaves the bounds untouched, as for the alClient controls that take what
  // remains.
  if (size > 0) control->SetBounds(0, 0, size, size);
  control->SetAlign(align);
  return control;
}

// A button showing an action (its caption, hint and icon).
template <typename T>
T* ActionButton(TfMainWQT& form, ui::TControl* parent, std::u16string_view name, std::u16string_view action) {
  T* button = ui::Place<T>(form, parent, name);
  // The action is found by its name at run time, so CreateActions must have run, and a misspelt
  // name passes the compiler: ActionByName then yields nullptr.
  button->SetAction(form.ActionByName(action));
  return button;
}

// The same at a fixed place, for the bands of icons only.
template <typename T>
T* ActionButton(TfMainWQT& form, ui::TControl* parent, std::u16string_view name, std::u16string_view action, int left,
                int top, int width, int height) {
  T* button = ActionButton<T>(form, parent, name, action);
  button->SetBounds(left, top, width, height);
  return button;
}

// A control that keeps its designed size: a button of icons only.
template <typename T>
T* Fixed(T* control, int width, int height) {
  // Minimum and maximum become equal, so a layout can neither stretch nor squeeze the control.
  control->Widget()->setFixedSize(width, height);
  return control;
}

// The same without a caption.
template <typename T>
T* IconOnly(T* button, int size) {
  // The caption is cleared after the action has supplied one, so this must wrap a button that
  // already has its action; the other way round the caption would come back.
  button->SetCaption(u"");
  return Fixed(button, size, size);
}

// Buttons of a row share its width, as they were designed to, and each
// takes at least what its caption needs in the language and font shown.
template <typename T>
T* Shared(T* button) {
  // Expanding lets the layout hand out spare width, while Fixed keeps the height at the widget's
  // size hint. The button is returned so that the call can stand inside a list of controls for
  // AddToBox.
  button->Widget()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  return button;
}

// Both list pages call this for their own bar, so panel positions and widths stay the same on
// both.
void AddStatusPanels(ui::TsStatusBar& bar) {
  bar.AddPanel(u"", 50, ui::taRightJustify);
  bar.AddPanel(u"", 50, ui::taRightJustify);
  bar.AddPanel(u"", 150, ui::taCenter);
  bar.AddPanel(u"", 50);
}

// The quick search above a list in two rows: its caption, and on the right
// the buttons that save and reset the list's layout with their caption;
// below, the box, the search button and the word-start check box. The box
// takes its designed width where the row has room and gives up width, down
// to a least, where it has not; every caption keeps the width its text
// needs.
void SearchRow(TfMainWQT& form, ui::TsPanel& top, ui::TSearchBox& box, std::u16string_view button,
               std::u16string_view action, ui::TsCheckBox& fromStart, std::u16string suffix) {
  // The caller makes the box and the check box because the window keeps them as fields for the
  // lists part. The other controls made here have no field and can be reached only by their
  // component names, which the suffix keeps distinct: slblSearchKL and slblSearchSU.
  constexpr int kBoxWidth = 200;
  constexpr int kLeastBoxWidth = 100;
  auto* caption = ui::Place<ui::TsLabel>(form, &top, u"slblSearch" + suffix);
  caption->SetCaption(u"_Suchbegriff:");
  auto* search = ActionButton<ui::TsButton>(form, &top, button, action);
  fromStart.SetCaption(u"_nur Wortanfang");
  // The entry page breaks the naming pattern: the suffix KL gives slblDGWQ, whereas SU gives
  // slblDGSU.
  auto* label = ui::Place<ui::TsLabel>(form, &top, u"slblDG" + (suffix == u"KL" ? std::u16string(u"WQ") : suffix));
  label->SetCaption(u"_Datengitter-Einstellungen:");
  label->SetAlignment(ui::taRightJustify);
  // Both pages use the same two layout actions; only the button names carry the suffix, so the
  // action itself does not say which list is meant.
  auto* save =
      IconOnly(ActionButton<ui::TsSpeedButton>(form, &top, u"sspdbtnSaveGrid" + suffix, u"actGrid6WriteSettings"), 28);
  auto* reset = IconOnly(
      ActionButton<ui::TsSpeedButton>(form, &top, u"sspdbtnDeleteGrid" + suffix, u"actGrid6DeleteSettings"), 28);
  // With the Expanding policy the box moves between these two bounds, 100 and 200 pixels, as the
  // row narrows or widens.
  box.Widget()->setMinimumWidth(kLeastBoxWidth);
  box.Widget()->setMaximumWidth(kBoxWidth);
  box.Widget()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  QBoxLayout* rows = ui::Column(top);
  // At the callers' panel height of 62, margins and spacing use 1 + 4 + 2 = 7, which leaves 55 for
  // the two rows. The icon buttons need 28 of them, so 27 remain for the box's row.
  rows->setContentsMargins(8, 1, 8, 4);
  rows->setSpacing(2);
  // The nullptr is the stretch: here it pushes the label and its two buttons to the right, and in
  // the next row it stands last, so that the controls gather on the left.
  ui::AddBar(*rows, {caption, nullptr, label, save, reset});
  ui::AddBar(*rows, {&box, search, &fromStart, nullptr});
}

}  // namespace

// Both data modules must exist by now: the title bar takes its icons from dmImg24Icons, and the
// list pages take their data sources from dm_WQT.
TfMainWQT::TfMainWQT(rtl::TComponent* owner, std::u16string programFolder)
    : ui::TForm(owner), FProgramFolder(std::move(programFolder)) {
  SetName(u"fMainWQT");
  SetCaption(u"Talvo Wayquill");
  // 16 pixels as designed, 12 points beside the application's 10, and in
  // step with the application's font when that is set larger; the designed
  // sizes grow with it, so that a larger font finds the room it needs.
  SetFontScale(u"Tahoma", 1.2);
  // Read after SetFontScale, so that it sees the window's final font. 12 points give 1.0; 15
  // points give 1.25, which turns the minimum of 933 by 600 into 1166 by 750, fractions cut off.
  // The lower bound keeps a smaller font from shrinking the window, and also covers a font set in
  // pixels, for which Qt reports -1 points.
  const double scale = std::max(1.0, Window()->font().pointSizeF() / 12.0);
  const auto scaled = [scale](int size) { return int(size * scale); };
  SetMinSize(scaled(933), scaled(600));
  SetShowHint(true);
  FReplacementChooser = std::make_unique<TNewCatChooser>(FOptions);
  // The scope refers to the chooser, so it is made second; being declared after it in the class,
  // it is also destroyed before it.
  FReplacementScope = std::make_unique<TScopedReplacementChooser>(*FReplacementChooser);
  sSkinManager1 = Create<ui::TsSkinManager>(this);
  sSkinManager1->SetName(u"sSkinManager1");
  // Actions, then menus, then bands: the title bar attaches pmMain and pmMode, the ribbon pmMode,
  // and the buttons of every band look up their actions.
  CreateActions();
  CreateMenus();
  // The designed client area lies below the menu bar.
  SetClientSize(scaled(962), scaled(678));
  CreateTitleBar();
  CreateToolbar();
  CreateRibbon();
  CreateStatusBar();
  CreateNotesPane();
  // Made after the bands, since it takes the client area that they leave free.
  spcMain = Aligned<ui::TsPageControl>(*this, nullptr, u"spcMain", ui::alClient);
  stbsMain = ui::Place<ui::TsTabSheet>(*this, nullptr, u"stbsMain");
  // The order of these calls gives the page numbers: stbsMain is 0, stbsSearch 1 and stbsTemp 2.
  // Code that tells the lists apart by page index depends on it.
  stbsMain->SetPageControl(spcMain);
  stbsSearch = ui::Place<ui::TsTabSheet>(*this, nullptr, u"stbsSearch");
  stbsSearch->SetPageControl(spcMain);
  stbsTemp = ui::Place<ui::TsTabSheet>(*this, nullptr, u"stbsTemp");
  stbsTemp->SetPageControl(spcMain);
  CreateEntryPage();
  CreateKeywordPage();
  smemPrint = ui::Place<ui::TsMemo>(*this, stbsTemp, u"smemPrint");
  smemPrint->SetVisible(false);
  // The menus have existed since CreateMenus, but the grids and the memo to carry them are
  // complete only here.
  ndbgKL->SetPopupMenu(pmKL);
  ndbgSU->SetPopupMenu(pmSU);
  smemNotiz->SetPopupMenu(pmNotiz);
  // The controls are passed as references, so each pointer dereferenced here must already be set.
  // The style part comes first because the options part takes a reference to it.
  FStylePart = std::make_unique<TMainWindowStyle>(*this, TStyleControls{*sTitleBar1,
                                                                        *spnToolbar,
                                                                        *spnRibbon,
                                                                        *spcRibbon,
                                                                        *sStatusBar1,
                                                                        *ndbgKL,
                                                                        *ndbgSU,
                                                                        *nxgCat,
                                                                        *sSkinManager1,
                                                                        *pmMode,
                                                                        *pmMain,
                                                                        {mnMain, pmMain, pmKL, pmSU, pmNotiz, pmMode}});
  FOptionsPart =
      std::make_unique<TMainWindowOptions>(*this, TOptionsControls{*sSkinManager1, *sStatusBar1, *FStylePart});
  // The toggle and the two button groups have no fields, so they are fetched by the names given in
  // CreateCategoryPanel; renaming one there means renaming it here. The cast to a reference throws
  // std::bad_cast if the component found is not a control.
  FTreePart = std::make_unique<TMainWindowTree>(
      *this, TTreeControls{*nxgCat, *spnMainLeftTop, dynamic_cast<ui::TControl&>(*FindComponent(u"sbbtnTop")),
                           dynamic_cast<ui::TControl&>(*FindComponent(u"sgbUCat")),
                           dynamic_cast<ui::TControl&>(*FindComponent(u"sgbCat"))});
  // Both lists are described in the same order: page, grid, status bar, search box, check box.
  FListsPart = std::make_unique<TMainWindowLists>(
      *this, TListsControls{*spcMain,
                            {*stbsMain, *ndbgKL, *sStatusBarKL, *sedtSearchKL, *sckbSearchFromStartKL},
                            {*stbsSearch, *ndbgSU, *sStatusBarSU, *sedtSearchSU, *sckbSearchFromStartSU},
                            *nxgCat});
  // Runs after the parts are made, because the handlers of the actions are looked up in the parts'
  // tables as well as in the window's own.
  BindHandlers();
  BindRecordEvents();
  OnCreate = [this](rtl::TPersistent* sender) { FormCreate(sender); };
  OnActivate = [this](rtl::TPersistent* sender) { FormActivate(sender); };
  OnClose = [this](rtl::TPersistent* sender, ui::TCloseAction& action) { FormClose(sender, action); };
  // The first window made takes the global pointer; a further one leaves it alone, and the
  // destructor clears it only for the window it names.
  if (fMainWQT == nullptr) fMainWQT = this;
}

TfMainWQT::~TfMainWQT() {
  UnbindRecordEvents();
  // The parts go in the reverse order of their making, so the options part is gone before the
  // style part it refers to. Resetting them here ends them while the controls they refer to still
  // exist, as those belong to the base class, which is destroyed after this body.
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
  // Items are numbered in the order they are added: 0 to 3 are these icons, 4 the menu, 5 and 6
  // the two name items, 7 the style item, 8 and 9 about and help. The first pair is spelled out so
  // that the compiler can deduce the type of the list; the others follow it.
  for (auto [action, icon] : {std::pair{u"actNew", 23}, {u"actOpen", 24}, {u"actPrint", 27}, {u"actDelete", 26}}) {
    ui::TTitleItem& item = sTitleBar1->AddItem();
    item.SetIcon(icons.Icon(icon));
    // The lambda keeps only the pointer to the name, a literal that lives as long as the program,
    // and looks the action up at each click.
    item.OnClick = [this, action](rtl::TPersistent*) { ActionByName(action)->Execute(); };
  }
  sTitleBar1->AddItem().SetCaption(u"Men\u00fc");
  // Index 4 holds because the loop above added exactly four items.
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
  // 7 to 9 are the style, about and help items; an item added or removed before them shifts this
  // range.
  for (int i = 7; i <= 9; ++i) sTitleBar1->Items(i).SetAlignment(ui::taRightJustify);
  sTitleBar1->SetVisible(false);
}

void TfMainWQT::CreateToolbar() {
  spnToolbar = Aligned<ui::TsPanel>(*this, nullptr, u"spnToolbar", ui::alTop, 40);
  int left = 4;
  for (auto [name, action] : {std::pair{u"sspdbtnNew", u"actNew"},
                              {u"sspdbtnOpen", u"actOpen"},
                              {u"sspdbtnPrint", u"actPrint"},
                              {u"sspdbtnDelete", u"actDelete"},
                              {u"sspdbtnFirst", u"actFirst"},
                              {u"sspdbtnPrior", u"actPrior"},
                              {u"sspdbtnNext", u"actNext"},
                              {u"sspdbtnLast", u"actLast"}}) {
    auto* button = ActionButton<ui::TsSpeedButton>(*this, spnToolbar, name, action, left, 3, 34, 34);
    button->SetCaption(u"");
    // A step is the button's 34 pixels and a gap of 4, so the buttons start at 4, 42, 80 and so
    // on; the eighth starts at 270 and ends at 304.
    left += 38;
  }
}

void TfMainWQT::CreateRibbon() {
  spnRibbon = Aligned<ui::TsPanel>(*this, nullptr, u"spnRibbon", ui::alTop, 100);
  spcRibbon = Aligned<ui::TsPageControl>(*this, spnRibbon, u"spcRibbon", ui::alClient);
  // The order of calls sets the tab order: stbsModul 0, stbsView 1, stbsWQT 2, stbsSonst 3. The
  // lambda reads spcRibbon when called, so the page control must be assigned before the first
  // call.
  const auto page = [this](std::u16string_view name, std::u16string caption) {
    auto* sheet = ui::Place<ui::TsTabSheet>(*this, nullptr, name);
    sheet->SetCaption(caption);
    sheet->SetPageControl(spcRibbon);
    return sheet;
  };
  page(u"stbsModul", u"Men\u00fc");
  // Each page's buttons side by side from the left, each at least 96 by 56.
  const auto buttons = [this](ui::TsTabSheet* sheet,
                              std::initializer_list<std::pair<const char16_t*, const char16_t*>> list) {
    QBoxLayout* bar = ui::Bar(*sheet);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(4);
    for (auto [name, action] : list)
      ui::AddToBox(*bar, {Fixed(ActionButton<ui::TsSpeedButton>(*this, sheet, name, action), 96, 56)});
    // The row is returned open-ended, so that the caller can close it with a stretch or first add
    // more controls.
    return bar;
  };
  buttons(page(u"stbsView", u"Start"), {{u"sbtnRibbonOpen", u"actOpen"},
                                        {u"sbtnRibbonNew", u"actNew"},
                                        {u"sbtnRibbonPrint", u"actPrint"},
                                        {u"sbtnRibbonDelete", u"actDelete"},
                                        {u"sbtnRibbonFirst", u"actFirst"},
                                        {u"sbtnRibbonPrior", u"actPrior"},
                                        {u"sbtnRibbonNext", u"actNext"},
                                        {u"sbtnRibbonLast", u"actLast"}})
      ->addStretch();
  buttons(page(u"stbsWQT", u"Wissensdatenbank"), {{u"sbtnRibbonWQT", u"actViewWQT"},
                                                  {u"sbtnRibbonFTS", u"actFTS"},
                                                  {u"sbtnRibbonSearchwords", u"actViewSearchwords"}})
      ->addStretch();
  ui::TsTabSheet* other = page(u"stbsSonst", u"Sonstiges");
  // No stretch yet: the style button and the options button still join this row, and the nullptr
  // after them closes it.
  QBoxLayout* bar = buttons(other, {{u"sbtnRibbonMail", u"actSendSupportMail"},
                                    {u"sbtnRibbonUpdate", u"actCheckForUpdates"},
                                    {u"sbtnRibbonAbout", u"actAbout"},
                                    {u"sbtnRibbonEBK", u"actEBK"},
                                    {u"sbtnRibbonHelp", u"actHelp"}});
  auto* style = ui::Place<ui::TsSplitButton>(*this, other, u"ssbtnRibbonStyle");
  // As high as the page's buttons, as wide as its caption needs.
  style->Widget()->setFixedHeight(56);
  style->SetCaption(u"Stil");
  style->SetDropDownMenu(pmMode);
  ui::AddToBox(
      *bar, {style, Fixed(ActionButton<ui::TsSpeedButton>(*this, other, u"sbtnRibbonOptions", u"actOptions"), 96, 56),
             nullptr});
  // Index 1 is the page captioned "Start"; page 0 gets no buttons in this method.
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
  // The handler receives only the sender, not the panel that was hit, so a click anywhere on the
  // bar runs it.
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
  // The button's name is passed in full because it does not follow the suffix on both pages:
  // sbtnSearchKL here, sbtnRefreshSU on the keyword page.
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
  // The order of the rows is the order of the columns, and KL_Name must stay first because the
  // sorting below addresses column 0. The last four rows, the two keys and the document's name and
  // description, start hidden but are still bound to their fields.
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
  // The quick search looks only in the sorted column, as the box's hint says, so this also makes
  // KL_Name the column searched at the start.
  ndbgKL->Columns(0)->SetSorted(true);
  ndbgKL->Columns(0)->IncrementalSearch = true;
}

// The category buttons above the tree: the toggle, and below it the two
// groups of buttons, shown while the panel is open (the tree part opens and
// closes it); then the expand and collapse buttons.
void TfMainWQT::CreateCategoryPanel(ui::TsPanel& left) {
  spnMainLeftTop = Aligned<ui::TsPanel>(*this, &left, u"spnMainLeftTop", ui::alTop, 34);
  auto* toggle =
      IconOnly(ActionButton<ui::TsSpeedButton>(*this, spnMainLeftTop, u"sbbtnTop", u"actShowCatButtons"), 30);
  QBoxLayout* column = ui::Column(*spnMainLeftTop);
  // Closed, the panel is as high as its toggle.
  column->setContentsMargins(2, 0, 2, 0);
  column->setSpacing(0);
  ui::AddBar(*column, {toggle, nullptr});
  // The buttons are children of the group box, so hiding or showing the box takes them along. Its
  // name is the one the constructor looks up for the tree part.
  const auto group = [this, column](std::u16string_view name, std::u16string caption,
                                    std::initializer_list<std::pair<const char16_t*, const char16_t*>> list) {
    auto* box = ui::Place<ui::TsGroupBox>(*this, spnMainLeftTop, name);
    box->SetCaption(caption);
    QBoxLayout* bar = ui::Bar(*box);
    for (auto [button, action] : list)
      ui::AddToBox(*bar, {Shared(ActionButton<ui::TsButton>(*this, box, button, action))});
    // A Qt layout gives a hidden widget no room, so a closed group leaves no gap below the toggle.
    box->SetVisible(false);
    ui::AddToBox(*column, {box});
  };
  group(u"sgbUCat", u"_Unterkategorien",
        {{u"sbtnSubCatNew", u"actSubCatNew"},
         {u"sbtnSubCatRename", u"actSubCatRename"},
         {u"sbtnSubCatRemove", u"actSubCatRemove"}});
  group(u"sgbCat", u"_Kategorien",
        {{u"sbtnCatNew", u"actCatNew"}, {u"sbtnCatRename", u"actCatRename"}, {u"sbtnCatRemove", u"actCatRemove"}});
  // The stretch takes up spare height at the bottom, so the toggle and the groups stay at the top.
  column->addStretch();
  // Made after spnMainLeftTop and aligned to the top as well, so it lies below that panel. Its
  // margins leave 36 - 8 = 28 pixels for the buttons.
  auto* top2 = Aligned<ui::TsPanel>(*this, &left, u"spnMainLeftTop2", ui::alTop, 36);
  QBoxLayout* bar = ui::Bar(*top2);
  bar->setContentsMargins(4, 4, 4, 4);
  ui::AddToBox(*bar, {Shared(ActionButton<ui::TsButton>(*this, top2, u"sbtnAllExpand", u"actAllExpand")),
                      Shared(ActionButton<ui::TsButton>(*this, top2, u"sbtnAllCompress", u"actAllCompress"))});
  nxgCat = Aligned<ui::TNextGrid6>(*this, &left, u"nxgCat", ui::alClient);
  AddCategoryColumns(*nxgCat);
}

// Page 1: the keyword list.
void TfMainWQT::CreateKeywordPage() {
  // The same height of 62 as on the entry page, since SearchRow lays out the same two rows in it.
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
  // As on the entry page, the sorted column is the one the quick search looks in.
  name->SetSorted(true);
  name->IncrementalSearch = true;
  ui::TDBGridColumn* key = ndbgSU->AddColumn(ui::ckText, u"SU_KEY", u"", 80);
  key->SetName(u"NxDBTextColSUKey");
  key->SetVisible(false);
}

}  // namespace app
