/*
 * Collects the conditions of a full-text search, has the host list what they find, and keeps them
 * as saved searches. The constructor makes the actions, the controls and their change handlers;
 * the first activation reads placement, keywords and categories and takes hold of the host, which
 * closing gives back. A change by the user ends in Changed, which enables saving and starting.
 * Starting goes from Conditions through BuildFullTextConditions to the host, while saving and
 * opening copy the same controls to and from a TSavedSearch. sTmpKey and the name shown tie the
 * window to the saved search in use. The queries belong to the shared data module, so the methods
 * here close qryTmp after use.
 */
#include "app/search/search_window.h"

#include <algorithm>
#include <optional>
#include <initializer_list>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

#include "app/data/data_module.h"
#include "app/lists/category_statements.h"
#include "app/lists/category_tree_fill.h"
#include "app/lists/keyword_statements.h"
#include "app/options/form_placements.h"
#include "app/options/product_title.h"
#include "app/search/saved_searches_form.h"
#include "app/support/language/form_translation.h"
#include "app/support/messages/message_boxes.h"
#include "engine/dataset/query/query.h"
#include "engine/dataset/system/format_settings.h"
#include "rtl/base/exceptions.h"
#include "rtl/base/scope_guard.h"
#include "rtl/db/field/field.h"
#include "rtl/file/file_system.h"
#include "rtl/text/trim.h"
#include "ui/actions/action.h"
#include "ui/application/application.h"
#include "ui/base/shortcut.h"
#include "ui/controls/buttons.h"
#include "ui/controls/containers.h"
#include "ui/controls/edits.h"
#include "ui/controls/labels.h"
#include "ui/controls/lists.h"
#include "ui/controls/status_bar.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/forms/form_rows.h"
#include "ui/grids/next_db_grid.h"
#include "ui/grids/next_grid.h"

namespace app {

// Set by the constructor and cleared by the destructor, so it is null while no search window
// exists.
TfFTS* fFTS = nullptr;

namespace {

// The picker panel's place on the window.
constexpr int kCatPanelLeft = 160;
constexpr int kCatPanelTop = 260;

// The date the field holds; 0 for none or a date not yet complete.
rtl::TDateTime TypedDate(const ui::TsDateEdit& edit) {
  // DateChanged asks for the date while it may still be half typed, so the conversion error ends
  // here as "no date" instead of reaching the user.
  try {
    return edit.Date();
  } catch (const rtl::EConvertError&) {
    return 0;
  }
}

}  // namespace

void BringToFront(ui::TForm& form) {
  // Raised where it stands: showing it again would centre it anew.
  form.Window()->raise();
  // Raising only changes the stacking order; activating also asks for the keyboard focus.
  form.Window()->activateWindow();
}

// The host's form is kept as a pointer of its own, so that IsFormAlive can be asked about it
// without calling a host that may be gone. The actions are made before the controls because the
// buttons take them, and the changes are bound last because they need the finished controls.
TfFTS::TfFTS(rtl::TComponent* owner, TSearchHost& host) : ui::TForm(owner), FHost(host), FHostForm(&host.HostForm()) {
  SetName(u"fFTS");
  SetBorderStyle(ui::bsDialog);
  SetPosition(ui::poMainFormCenter);
  SetClientSize(704, 662);
  SetShowHint(true);
  CreateActions();
  CreateControls();
  BindChanges();
  OnCreate = [this](rtl::TPersistent* sender) { FormCreate(sender); };
  OnActivate = [this](rtl::TPersistent* sender) { FormActivate(sender); };
  OnCloseQuery = [this](rtl::TPersistent* sender, bool& canClose) { FormCloseQuery(sender, canClose); };
  OnClose = [this](rtl::TPersistent* sender, ui::TCloseAction& action) { FormClose(sender, action); };
  fFTS = this;
}

TfFTS::~TfFTS() {
  // The pointer may belong to a window made later, which must keep it.
  if (fFTS == this) fFTS = nullptr;
}

void TfFTS::CreateActions() {
  ActionListFTS = Create<ui::TActionList>(this);
  ActionListFTS->SetName(u"ActionListFTS");
  // Makes an action owned by the window and puts it on the window's action list; the handler is
  // assigned by the caller.
  const auto action = [this](std::u16string_view name, std::u16string caption, std::u16string_view key) {
    auto* a = Create<ui::TAction>(this);
    a->SetName(name);
    a->SetCategory(u"FTS");
    a->SetCaption(std::move(caption));
    a->SetShortCut(ui::TextToShortCut(key));
    a->SetActionList(ActionListFTS);
    return a;
  };
  actFTSNew = action(u"actFTSNew", u"_Neu", u"Ctrl+Shift+N");
  actFTSNew->OnExecute = [this](rtl::TPersistent* sender) { actFTSNewExecute(sender); };
  actFTSOpen = action(u"actFTSOpen", u"_\u00d6ffnen", u"Ctrl+Shift+O");
  actFTSOpen->OnExecute = [this](rtl::TPersistent* sender) { actFTSOpenExecute(sender); };
  actFTSSave = action(u"actFTSSave", u"_Speichern", u"Ctrl+Shift+S");
  actFTSSave->OnExecute = [this](rtl::TPersistent* sender) { actFTSSaveExecute(sender); };
  // Nothing to save yet; Changed enables it. The start action is disabled by actFTSNewExecute
  // during the first activation.
  actFTSSave->SetEnabled(false);
  actFTSCancel = action(u"actFTSCancel", u"_Schliessen", u"Esc");
  actFTSCancel->OnExecute = [this](rtl::TPersistent* sender) { actFTSCancelExecute(sender); };
  actFTSStart = action(u"actFTSStart", u"_Suchen", u"");
  actFTSStart->OnExecute = [this](rtl::TPersistent* sender) { actFTSStartExecute(sender); };
}

// The title band above; below it one row per condition, its caption in the
// left column; the commands at the foot.
void TfFTS::CreateControls() {
  const auto label = [this](std::u16string_view name, std::u16string caption) {
    auto* l = ui::Place<ui::TsLabel>(*this, nullptr, name);
    l->SetCaption(std::move(caption));
    return l;
  };
  const auto edit = [this](std::u16string_view name, int maxLength, std::u16string hint) {
    auto* e = ui::Place<ui::TsEdit>(*this, nullptr, name);
    e->SetMaxLength(maxLength);
    e->SetHint(std::move(hint));
    return e;
  };
  const auto button = [this](std::u16string_view name, ui::TAction* action) {
    auto* b = ui::Place<ui::TsBitBtn>(*this, nullptr, name);
    b->SetAction(action);
    return b;
  };
  QBoxLayout* column = ui::Column(*this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* title = ui::Place<ui::TsPanel>(*this, nullptr, u"spnTitleFTS");
  title->Widget()->setMinimumHeight(48);
  slblTitleFTSWQT = ui::Place<ui::TsLabel>(*this, title, u"slblTitleFTSWQT");
  // The title a third larger than the window's text, as designed.
  slblTitleFTSWQT->SetFontScale(u"Segoe UI", 1.35);
  ui::AddToBox(*ui::Bar(*title), {slblTitleFTSWQT});
  ui::AddToBox(*column, {title});
  auto* rows = new QFormLayout;
  rows->setContentsMargins(16, 8, 16, 8);
  rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
  column->addLayout(rows, 1);
  // As the label's buddy, the field gets the focus when the label's mnemonic key is pressed. The
  // cast passes over a caption that is not a QLabel, since only that class has a buddy.
  const auto row = [rows](ui::TsLabel* caption, ui::TControl& field) {
    if (auto* text = qobject_cast<QLabel*>(caption->Widget())) text->setBuddy(field.Widget());
    rows->addRow(caption->Widget(), field.Widget());
  };
  // Puts several controls beside one caption. The bar is returned so that the caller can set its
  // stretch or, as for the keywords, start with an empty bar and fill it afterwards.
  const auto barRow = [rows](ui::TsLabel* caption, std::initializer_list<ui::TControl*> controls) {
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    ui::AddToBox(*bar, controls);
    rows->addRow(caption->Widget(), bar);
    return bar;
  };

  slblFTSSaveLabel = label(u"slblFTSSaveLabel", u"_Gespeicherte Suche:");
  slblFTSSaveName = label(u"slblFTSSaveName", u"");
  row(slblFTSSaveLabel, *slblFTSSaveName);
  // One caption with its edit, as data. Field and LabelField are the addresses of the window's
  // members, which textRows fills in; LabelField is given just for the document rows, whose labels
  // are enabled and disabled later.
  struct TTextRow {
    const char16_t* Label;
    const char16_t* Caption;
    const char16_t* Edit;
    int MaxLength;
    const char16_t* Hint;
    ui::TsEdit** Field;
    ui::TsLabel** LabelField = nullptr;
  };
  // Called once for each run of plain text rows, because the rows appear in the order in which
  // they are added and other kinds of rows stand between them.
  const auto textRows = [&](std::initializer_list<TTextRow> textRows) {
    for (const TTextRow& r : textRows) {
      ui::TsLabel* l = label(r.Label, r.Caption);
      if (r.LabelField != nullptr) *r.LabelField = l;
      *r.Field = edit(r.Edit, r.MaxLength, r.Hint);
      row(l, **r.Field);
    }
  };
  textRows({{u"slblKLName", u"_Bezeichnung:", u"sedtKLName", kMaxName, u"maximal 80 Zeichen", &sedtKLName},
            {u"slblKLQuelle", u"_Quelle:", u"sedtKLQuelle", kMaxSource, u"maximal 200 Zeichen", &sedtKLQuelle},
            {u"slblFTSDesc", u"_Beschreibung:", u"sedtFTSDesc", kMaxText, u"maximal 100 Zeichen", &sedtFTSDesc}});
  ui::TsLabel* category = label(u"slblKLCat", u"_Kategorie:");
  sedtKLCat = edit(u"sedtKLCat", kMaxText, u"");
  sedtKLCat->SetReadOnly(true);
  sspdbtnKLSelectCat = ui::Place<ui::TsSpeedButton>(*this, nullptr, u"sspdbtnKLSelectCat");
  sspdbtnKLSelectCat->SetCaption(u"...");
  // The path text takes the spare width and the button keeps its own.
  barRow(category, {sedtKLCat, sspdbtnKLSelectCat})->setStretch(0, 1);
  ui::TsLabel* keywords = label(u"slblKLKey", u"_Schlagw\u00f6rter:");
  // Addresses of the three members, so that one loop can make the lists and store them. The order
  // matches sSUKey1 to sSUKey3.
  ui::TsComboBox** keywordLists[] = {&scbKLKey1, &scbKLKey2, &scbKLKey3};
  QBoxLayout* keywordBar = barRow(keywords, {});
  for (int i = 0; i < 3; ++i) {
    // Stands between two lists, so not before the first: i = 1 and 2 give slblKLKeyOR1 and
    // slblKLKeyOR2.
    if (i > 0) ui::AddToBox(*keywordBar, {label(u"slblKLKeyOR" + std::u16string(1, char16_t(u'0' + i)), u"_ODER")});
    auto* list = ui::Place<ui::TsComboBox>(*this, nullptr, u"scbKLKey" + std::u16string(1, char16_t(u'1' + i)));
    list->SetStyle(ui::csDropDownList);
    *keywordLists[i] = list;
    keywordBar->addWidget(list->Widget(), 1);
  }
  textRows({{u"slblFTSAdr", u"_Adresse:", u"sedtFTSAdr", kMaxText, u"maximal 100 Zeichen", &sedtFTSAdr},
            {u"slblKLMail", u"_E-Mail-Adresse:", u"sedtKLMail", kMaxText, u"", &sedtKLMail},
            {u"slblKLInet", u"_Internet:", u"sedtKLInet", kMaxText, u"", &sedtKLInet}});
  ui::TsLabel* created = label(u"slblFTSCreated", u"_Erstelltdatum:");
  ui::TsComboBox** dateLists[] = {&scbFTSCreated1, &scbFTSCreated2};
  ui::TsDateEdit** dateEdits[] = {&sdedtFTSCreated1, &sdedtFTSCreated2};
  for (int i = 0; i < 2; ++i) {
    const std::u16string n(1, char16_t(u'1' + i));
    auto* list = ui::Place<ui::TsComboBox>(*this, nullptr, u"scbFTSCreated" + n);
    list->SetStyle(ui::csDropDownList);
    // The items stand in the order of kDateOperators, so a list's ItemIndex is used directly as
    // the operator index; choosing ">=" gives 4. Sorting or extending the list by itself would
    // change the comparison that is searched.
    for (std::u16string_view op : kDateOperators) list->Items().Add(std::u16string(op));
    list->SetItemIndex(0);
    auto* date = ui::Place<ui::TsDateEdit>(*this, nullptr, u"sdedtFTSCreated" + n);
    // Typed in the program's short date format, the one the condition's
    // date literal is written and cast in.
    date->SetDateFormat(adl::EngineFormatSettings());
    *dateLists[i] = list;
    *dateEdits[i] = date;
  }
  barRow(created, {scbFTSCreated1, sdedtFTSCreated1, label(u"slblFTSCreatedAND", u"_UND"), scbFTSCreated2,
                   sdedtFTSCreated2, nullptr});
  // DateChanged enables the second pair once the first has both a date and an operator.
  scbFTSCreated2->SetEnabled(false);
  sdedtFTSCreated2->SetEnabled(false);
  srgDocs = ui::Place<ui::TsRadioGroup>(*this, nullptr, u"srgDocs");
  srgDocs->SetCaption(u"_zugeordnete Dokumente");
  // In the order of TDocsChoice, because the item index is compared with its values and stored
  // with a saved search.
  for (const char16_t* item : {u"_egal", u"_enth\u00e4lt Dokumente", u"_enth\u00e4lt keine Dokumente"})
    srgDocs->Items().Add(item);
  srgDocs->SetItemIndex(dcAny);
  rows->addRow(static_cast<QWidget*>(nullptr), srgDocs->Widget());
  textRows({{u"slblFTSDokname", u"_Dokumentname:", u"sedtFTSDokname", kMaxDocText, u"", &sedtFTSDokname,
             &slblFTSDokname},
            {u"slblFTSDokdesc", u"_Dok.-Beschreibung:", u"sedtFTSDokdesc", kMaxDocText, u"", &sedtFTSDokdesc,
             &slblFTSDokdesc}});
  // Matches the choice dcAny set above; DocsChanged enables these four for dcWithDocs.
  for (ui::TControl* control : std::initializer_list<ui::TControl*>{slblFTSDokname, sedtFTSDokname, slblFTSDokdesc,
                                                                    sedtFTSDokdesc})
    control->SetEnabled(false);
  QBoxLayout* commands = ui::AddBar(*column, {button(u"sbbtnFTSNew", actFTSNew), button(u"sbbtnFTSOpen", actFTSOpen),
                                              button(u"sbbtnFTSSave", actFTSSave), nullptr,
                                              button(u"sbbtnFTSStart", actFTSStart),
                                              button(u"sbbtnFTSCancel", actFTSCancel)});
  commands->setContentsMargins(16, 8, 16, 16);
  // The category picker, over the conditions while it is shown.
  spnCat = ui::Place<ui::TsPanel>(*this, nullptr, u"spnCat");
  // Placed by its bounds and in no layout, so that it can lie over the rows without moving them.
  spnCat->SetBounds(kCatPanelLeft, kCatPanelTop, 400, 300);
  nxgCat2 = ui::Place<ui::TNextGrid6>(*this, spnCat, u"nxgCat2");
  AddCategoryColumns(*nxgCat2);
  // The picker takes its cell colours from the host, which may be gone by the time a cell is
  // painted; then the colour stays as it was passed in.
  nxgCat2->OnCellColor = [this](rtl::TPersistent*, int, int, QColor& color, bool selected) {
    if (ui::Application()->IsFormAlive(FHostForm)) FHost.GridCellColor(color, selected);
  };
  sbbtnCatOK = ui::Place<ui::TsBitBtn>(*this, spnCat, u"sbbtnCatOK");
  sbbtnCatOK->SetCaption(u"OK");
  sbbtnCatCancel = ui::Place<ui::TsBitBtn>(*this, spnCat, u"sbbtnCatCancel");
  sbbtnCatCancel->SetCaption(u"_Abbrechen");
  QBoxLayout* picker = ui::Column(*spnCat);
  picker->setContentsMargins(4, 4, 4, 4);
  ui::AddToBox(*picker, {nxgCat2});
  picker->setStretchFactor(nxgCat2->Widget(), 1);
  ui::AddBar(*picker, {nullptr, sbbtnCatOK, sbbtnCatCancel});
  spnCat->SetVisible(false);
  sspdbtnKLSelectCat->OnClick = [this](rtl::TPersistent* sender) { sspdbtnKLSelectCatClick(sender); };
  sbbtnCatOK->OnClick = [this](rtl::TPersistent* sender) { sbbtnCatOKClick(sender); };
  sbbtnCatCancel->OnClick = [this](rtl::TPersistent* sender) { sbbtnCatCancelClick(sender); };
}

// Plain texts go straight to Changed. Keywords, dates and the documents choice first bring their
// keys or dependent controls in line, and then end in Changed too.
void TfFTS::BindChanges() {
  for (ui::TsEdit* edit : {sedtKLName, sedtKLQuelle, sedtFTSDesc, sedtKLCat, sedtFTSAdr, sedtKLMail, sedtKLInet,
                           sedtFTSDokname, sedtFTSDokdesc})
    edit->OnChange = [this](rtl::TPersistent*) { Changed(); };
  scbKLKey1->OnChange = [this](rtl::TPersistent*) { KeywordChanged(*scbKLKey1, sSUKey1); };
  scbKLKey2->OnChange = [this](rtl::TPersistent*) { KeywordChanged(*scbKLKey2, sSUKey2); };
  scbKLKey3->OnChange = [this](rtl::TPersistent*) { KeywordChanged(*scbKLKey3, sSUKey3); };
  for (ui::TsDateEdit* date : {sdedtFTSCreated1, sdedtFTSCreated2})
    date->OnChange = [this](rtl::TPersistent*) { DateChanged(); };
  // The blank operator means no condition, so the date beside it is emptied as well. DateChanged
  // then finds no first date and disables the second pair.
  scbFTSCreated1->OnChange = [this](rtl::TPersistent*) {
    if (scbFTSCreated1->ItemIndex() == 0) sdedtFTSCreated1->SetDate(0);
    DateChanged();
  };
  // Nothing depends on the second pair, so Changed is enough here.
  scbFTSCreated2->OnChange = [this](rtl::TPersistent*) {
    if (scbFTSCreated2->ItemIndex() == 0) sdedtFTSCreated2->SetDate(0);
    Changed();
  };
  srgDocs->OnClick = [this](rtl::TPersistent*) { DocsChanged(); };
}

// Marks the conditions as differing from the last saved, opened or emptied state. Code that fills
// the controls itself must reset the flag and the actions afterwards.
void TfFTS::Changed() {
  bChanged = true;
  actFTSSave->SetEnabled(true);
  actFTSStart->SetEnabled(true);
}

// key is the member that belongs to the list. slKeywords2 runs parallel to the names shown: the
// row chosen in the list is the row of its key. Row 0 is blank in both, and an index outside the
// list, such as -1 for no choice, gives an empty key.
void TfFTS::KeywordChanged(ui::TsComboBox& list, std::u16string& key) {
  const int index = list.ItemIndex();
  key = index >= 0 && index < slKeywords2.Count() ? slKeywords2.Strings(index) : u"";
  Changed();
}

void TfFTS::DateChanged() {
  // The second date only bounds a first one.
  const bool range = TypedDate(*sdedtFTSCreated1) > 0 && scbFTSCreated1->ItemIndex() > 0;
  // Disabling leaves the second pair's values standing; Conditions passes over them as long as the
  // first date or its operator is missing.
  scbFTSCreated2->SetEnabled(range);
  sdedtFTSCreated2->SetEnabled(range);
  Changed();
}

// The document texts can be typed only while entries with documents are asked for. Also called
// directly after the choice is set in code, so that the four controls match it.
void TfFTS::DocsChanged() {
  const bool withDocs = srgDocs->ItemIndex() == dcWithDocs;
  for (ui::TControl* control : std::initializer_list<ui::TControl*>{slblFTSDokname, sedtFTSDokname, slblFTSDokdesc,
                                                                    sedtFTSDokdesc})
    control->SetEnabled(withDocs);
  Changed();
}

// ---- Life -------------------------------------------------------------------------

void TfFTS::FormCreate(rtl::TPersistent*) {
  const TrcOptions& options = FHost.Options();
  // Without a language file the captions given in CreateControls stay.
  if (!options.sLangFile.empty() && rtl::FileExists(options.sLangFile))
    support::TranslateForm(this, options.sLangFile, false);
  // Set after the translation, so that these two texts are the ones that remain.
  SetCaption(ProductTitleFor(options.sLang));
  slblTitleFTSWQT->SetCaption(FHost.LangText(u"MsgAppFTS"));
  // Arms FormActivate for the first activation.
  bStart = true;
  bFormSaved = false;
}

void TfFTS::FormActivate(rtl::TPersistent*) {
  // Activation comes again whenever the user returns to the window; reading the lists and emptying
  // the conditions then would lose what was typed.
  if (!bStart) return;
  // Names the placement record, and by no longer being empty tells FormCloseQuery that the window
  // did come up.
  sFormName = u"fFTS";
  ReadPlacement();
  _ReadKeywords();
  _ReadCat();
  slblFTSSaveLabel->SetVisible(false);
  slblFTSSaveName->SetVisible(false);
  // Undone by ReleaseMainWindow when the window closes.
  FHost.HoldForSearch(true);
  ui::Application()->ProcessMessages();
  // Runs after _ReadKeywords, which leaves its lists on row 0, and gives the window its empty
  // starting state with saving and starting disabled.
  actFTSNewExecute(nullptr);
  // Cleared first: bringing the window to the front activates it again.
  bStart = false;
  BringToFront(*this);
  sedtKLName->SetFocus();
}

// A failure is reported and the window opens where it stands. bFormSaved remembers that a
// placement was found and is handed to WriteFormPlacement later.
void TfFTS::ReadPlacement() {
  try {
    if (const std::optional<TFormPlacement> saved = ReadFormPlacement(*dm_WQT->qryFM, sFormName)) {
      bFormSaved = true;
      // The border is fixed: the window never becomes smaller than made.
      ui::RestoreWindowPlacement(*this, saved->Placement, true);
    }
  } catch (const rtl::Exception& e) {
    // The error may have left the shared query open.
    dm_WQT->qryFM->Close();
    support::MsgErrorFunc(u"TfFTS.FormActivate", FHost.LangText(u"MsgFTSReadForm") + u"\r\n" + e.Message(), 0);
  }
}

void TfFTS::WritePlacement() {
  try {
    WriteFormPlacement(*dm_WQT->qryFM, sFormName, {ui::CurrentWindowPlacement(*this), std::nullopt}, bFormSaved);
    // From now on a placement exists, so a further write from this window must say so.
    bFormSaved = true;
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(u"TfFTS.FormCloseQuery", FHost.LangText(u"MsgFTSSaveForm") + u"\r\n" + e.Message(), 0);
  }
}

void TfFTS::FormCloseQuery(rtl::TPersistent*, bool& canClose) {
  // A window that never came up has no place worth keeping.
  if (!sFormName.empty()) WritePlacement();
  // Holds after a failed write too: WritePlacement has reported it, and a lost position is no
  // reason to keep the window open.
  canClose = true;
}

void TfFTS::FormClose(rtl::TPersistent*, ui::TCloseAction& action) {
  // Done while the window still exists; caFree then has it destroyed, and the destructor clears
  // fFTS.
  ReleaseMainWindow();
  action = ui::caFree;
}

void TfFTS::ReleaseMainWindow() {
  // The host may be gone already when the program ends with the window open.
  if (!ui::Application()->IsFormAlive(FHostForm)) return;
  FHost.HoldForSearch(false);
}

// ---- Commands --------------------------------------------------------------------

void TfFTS::actFTSNewExecute(rtl::TPersistent*) {
  // A new search is no longer the saved one: saving it never changes that.
  sTmpKey.clear();
  // actFTSSaveExecute reads the name in use from this caption, so it is emptied together with
  // sTmpKey.
  slblFTSSaveName->SetCaption(u"");
  slblFTSSaveName->SetVisible(false);
  slblFTSSaveLabel->SetVisible(false);
  for (ui::TsEdit* edit : {sedtKLName, sedtKLQuelle, sedtFTSDesc, sedtKLCat, sedtFTSAdr, sedtKLMail, sedtKLInet,
                           sedtFTSDokname, sedtFTSDokdesc})
    edit->SetCaption(u"");
  sCatKey.clear();
  // -1 is no choice at all; Conditions treats it like the blank row 0.
  for (ui::TsComboBox* list : {scbKLKey1, scbKLKey2, scbKLKey3}) list->SetItemIndex(-1);
  sSUKey1.clear();
  sSUKey2.clear();
  sSUKey3.clear();
  scbFTSCreated1->SetItemIndex(0);
  scbFTSCreated2->SetItemIndex(0);
  sdedtFTSCreated1->SetDate(0);
  sdedtFTSCreated2->SetDate(0);
  srgDocs->SetItemIndex(dcAny);
  DocsChanged();
  // These come last because DocsChanged has just run Changed, which sets the flag and enables both
  // actions.
  bChanged = false;
  actFTSSave->SetEnabled(false);
  actFTSStart->SetEnabled(false);
}

void TfFTS::actFTSCancelExecute(rtl::TPersistent*) { Close(); }

// Reads the controls for a search and leaves out choices that do not count, unlike SavedSearch,
// which keeps them as they stand.
TFullTextSearch TfFTS::Conditions() const {
  TFullTextSearch search;
  search.Name = sedtKLName->Caption();
  search.Source = sedtKLQuelle->Caption();
  search.Content = sedtFTSDesc->Caption();
  search.CatKey = sCatKey;
  const ui::TsComboBox* lists[] = {scbKLKey1, scbKLKey2, scbKLKey3};
  const std::u16string* keys[] = {&sSUKey1, &sSUKey2, &sSUKey3};
  // Neither the blank row 0 nor -1 counts; the key then stays empty and BuildFullTextConditions
  // skips it.
  for (int i = 0; i < 3; ++i)
    if (lists[i]->ItemIndex() > 0) search.KeywordKeys[size_t(i)] = *keys[i];
  search.Address = sedtFTSAdr->Caption();
  search.Mail = sedtKLMail->Caption();
  search.Web = sedtKLInet->Caption();
  search.Operator1 = scbFTSCreated1->ItemIndex();
  // Read directly and not through TypedDate: a half typed date raises here, and actFTSStartExecute
  // reports it instead of searching without the date.
  if (search.Operator1 > 0) search.Date1 = sdedtFTSCreated1->Date();
  search.Operator2 = scbFTSCreated2->ItemIndex();
  // Without a first date the second is not read, so its being incomplete does no harm.
  if (search.Date1 > 0 && search.Operator2 > 0) search.Date2 = sdedtFTSCreated2->Date();
  search.Docs = srgDocs->ItemIndex();
  search.DocName = sedtFTSDokname->Caption();
  search.DocDesc = sedtFTSDokdesc->Caption();
  return search;
}

void TfFTS::actFTSStartExecute(rtl::TPersistent*) {
  // An incomplete date, an operator outside the list and a statement the engine rejects all end in
  // the one message below.
  try {
    const TFullTextConditions conditions = BuildFullTextConditions(Conditions());
    rtl::TStringList lines;
    for (const std::u16string& line : conditions.Lines) lines.Add(line);
    FHost.ShowSearchResults(lines, conditions.DocJoin);
    // The results show in the main window, raised; the search window stays
    // in front of it, so that the search can be refined at once.
    BringToFront(FHost.HostForm());
    BringToFront(*this);
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(u"actFTSStartExecute", FHost.LangText(u"MsgErrorStartSearch") + u"\r\n" + e.Message(), 0);
  }
}

// ---- Saved searches ----------------------------------------------------------------

void TfFTS::ShowSavedName(const std::u16string& name) {
  slblFTSSaveName->SetCaption(name);
  slblFTSSaveName->SetVisible(true);
  slblFTSSaveLabel->SetVisible(true);
}

// A copy of the controls for storing, with both the keys and the list positions of the keywords.
// Dates go through TypedDate, so a half typed one is stored as 0 instead of stopping the save.
TSavedSearch TfFTS::SavedSearch(const std::u16string& name) const {
  TSavedSearch s;
  s.Name = name;
  s.CatKey = sCatKey;
  s.KeywordKeys = {sSUKey1, sSUKey2, sSUKey3};
  s.KeywordPositions = {scbKLKey1->ItemIndex(), scbKLKey2->ItemIndex(), scbKLKey3->ItemIndex()};
  s.KLName = sedtKLName->Caption();
  s.KLInhalt = sedtFTSDesc->Caption();
  s.KLQuelle = sedtKLQuelle->Caption();
  s.Date1 = TypedDate(*sdedtFTSCreated1);
  s.Date2 = TypedDate(*sdedtFTSCreated2);
  s.Operator1 = scbFTSCreated1->ItemIndex();
  s.Operator2 = scbFTSCreated2->ItemIndex();
  s.Address = sedtFTSAdr->Caption();
  s.Mail = sedtKLMail->Caption();
  s.Web = sedtKLInet->Caption();
  s.Docs = srgDocs->ItemIndex();
  s.DocName = sedtFTSDokname->Caption();
  s.DocDesc = sedtFTSDokdesc->Caption();
  return s;
}

void TfFTS::actFTSSaveExecute(rtl::TPersistent*) {
  const std::u16string inUse = slblFTSSaveName->Caption();
  std::u16string name = inUse;
  // The prompt starts with the name in use, so confirming it unchanged updates that search.
  // Cancelling leaves everything as it was, the save action included.
  if (!ui::InputQuery(FHost.LangText(u"MsgErrorSaveSearchPrompt"), FHost.LangText(u"MsgErrorSaveSearchFillInName"),
                      name))
    return;
  if (name.size() > kSavedSearchNameMax) {
    // Never half of a surrogate pair at the end.
    const char16_t last = name[kSavedSearchNameMax - 1];
    // 0xD800 to 0xDBFF are first halves of a pair. If the last unit kept is one, its second half
    // lies beyond the cut, so the name is made one unit shorter than the limit.
    const bool split = last >= 0xD800 && last <= 0xDBFF;
    name.resize(kSavedSearchNameMax - (split ? 1 : 0));
    support::MsgInfo(FHost.LangText(u"MsgInfoSaveSearchCut"), 0);
  }
  // Tested after the cut, since the part that is left may be blank.
  if (rtl::Trim(name).empty()) {
    support::MsgError(FHost.LangText(u"MsgErrorSaveSearchFillInName"), 0);
    return;
  }
  // Under the name in use the search in use is updated; under any other
  // name the conditions become a new saved search.
  std::u16string key = name == inUse ? sTmpKey : u"";
  adl::TADLQuery& qryTmp = *dm_WQT->qryTmp;
  try {
    // key is a local copy, so sTmpKey keeps its value when the name is taken or the write fails.
    if (SaveSearch(qryTmp, SavedSearch(name), rtl::Date(), key) == TSaveSearchResult::NameTaken) {
      support::MsgError(FHost.LangText(u"MsgErrorSaveSearchNameExists"), 0);
    } else {
      // Only a search that was written becomes the one in use.
      sTmpKey = key;
      ShowSavedName(name);
    }
  } catch (const rtl::EAbort&) {
    // Reported where it was raised.
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(u"actFTSSaveExecute", FHost.LangText(u"MsgErrorSaveSearch") + u"\r\n" + e.Message(), 0);
  }
  // Reached after success, a taken name and a caught exception alike, so the shared query does not
  // stay open.
  qryTmp.Close();
  actFTSSave->SetEnabled(false);
  bChanged = false;
}

void TfFTS::actFTSOpenExecute(rtl::TPersistent*) {
  const std::u16string key = ChooseSavedSearch(FHost.Options());
  if (key == TfFTSSaved::kCancelled) return;
  // The dialog hands back an empty key when it was closed by its window button. That is reported
  // as a missing key, while Cancel above returns without a word.
  if (rtl::Trim(key).empty()) {
    support::MsgErrorFunc(u"slvOpenDblClick", FHost.LangText(u"MsgErrorNoKey"), 0);
    return;
  }
  _OpenSearch(key);
}

void TfFTS::_OpenSearch(const std::u16string& key) {
  adl::TADLQuery& qryTmp = *dm_WQT->qryTmp;
  try {
    TSavedSearch s;
    // When the key finds no record, the conditions, the name shown and sTmpKey stay as they were.
    if (!LoadSavedSearch(qryTmp, key, s)) {
      support::MsgErrorFunc(u"_OpenSearch", FHost.LangText(u"MsgErrorFTSNoRecord") + u" " + key, 0);
    } else {
      // The key goes with the name it is shown under.
      sTmpKey = key;
      ShowSavedName(s.Name);
      sCatKey = s.CatKey;
      sedtKLName->SetCaption(s.KLName);
      sedtFTSDesc->SetCaption(s.KLInhalt);
      sedtKLQuelle->SetCaption(s.KLQuelle);
      // Builds the path text from sCatKey, so the key has to be set before.
      _DoCat();
      sdedtFTSCreated1->SetDate(s.Date1);
      sdedtFTSCreated2->SetDate(s.Date2);
      sedtFTSAdr->SetCaption(s.Address);
      sedtKLMail->SetCaption(s.Mail);
      sedtKLInet->SetCaption(s.Web);
      srgDocs->SetItemIndex(s.Docs);
      // Enables or disables the document fields to match the choice just set.
      DocsChanged();
      sedtFTSDokname->SetCaption(s.DocName);
      sedtFTSDokdesc->SetCaption(s.DocDesc);
      // DateChanged needs both the first date and its operator to decide whether the second pair
      // is enabled, so it follows the two.
      scbFTSCreated1->SetItemIndex(s.Operator1);
      DateChanged();
      scbFTSCreated2->SetItemIndex(s.Operator2);
      ui::TsComboBox* lists[] = {scbKLKey1, scbKLKey2, scbKLKey3};
      // Set before the keys: if a list reports the change, KeywordChanged stores the key of the
      // row now at that position. Positions shift when keywords are added or removed, so the keys
      // are written afterwards.
      for (std::size_t i = 0; i < 3; ++i) lists[i]->SetItemIndex(s.KeywordPositions[i]);
      // The stored keys are searched, whatever the lists show now.
      sSUKey1 = s.KeywordKeys[0];
      sSUKey2 = s.KeywordKeys[1];
      sSUKey3 = s.KeywordKeys[2];
      // Last again, because DocsChanged and DateChanged ran Changed. The opened search can be
      // started at once, but holds nothing new to save.
      bChanged = false;
      actFTSStart->SetEnabled(true);
      actFTSSave->SetEnabled(false);
    }
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(u"_OpenSearch", FHost.LangText(u"MsgErrorGeneral") + u"\r\n" + e.Message(), 0);
  }
  qryTmp.Close();
}

// ---- Keywords and categories -------------------------------------------------------

void TfFTS::_ReadKeywords() {
  adl::TADLQuery& qryTmp = *dm_WQT->qryTmp;
  slKeywords.Clear();
  slKeywords2.Clear();
  // The blank first row lets the user take a keyword back. It goes into both lists, so that names
  // and keys keep the same row numbers.
  slKeywords.Add(u"");
  slKeywords2.Add(u"");
  try {
    OpenStatement(qryTmp, KeywordsByNameStatement());
    // Without any keywords the three lists stay empty and no keyword can be chosen.
    if (!qryTmp.IsEmpty()) {
      for (qryTmp.First(); !qryTmp.Eof(); qryTmp.Next()) {
        slKeywords.Add(qryTmp.FieldByName(u"SU_Name")->AsString());
        slKeywords2.Add(qryTmp.FieldByName(u"SU_KEY")->AsString());
      }
      for (ui::TsComboBox* list : {scbKLKey1, scbKLKey2, scbKLKey3}) {
        list->Items().Assign(slKeywords);
        list->SetItemIndex(0);
      }
      ui::Application()->ProcessMessages();
    }
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(u"_ReadKeywords", FHost.LangText(u"MsgErrorReadWQSU") + u"\r\n" + e.Message(), 0);
  }
  qryTmp.Close();
}

// Runs at the first activation and again whenever the picker is opened, so that the picker shows
// the categories as they are then.
void TfFTS::_ReadCat() {
  ui::TApplication& application = *ui::Application();
  const ui::TCursor saved = application.ScreenCursor();
  application.SetScreenCursor(ui::crHourGlass);
  // The second function puts the saved cursor back even when an exception not caught inside leaves
  // the first.
  rtl::Finally(
      [&] {
        try {
          FillCategoryPicker(*nxgCat2, *dm_WQT->qryCat, *dm_WQT->qryTmp2, *dm_WQT->qryTmp, sCatKey,
                             {FHost.LangText(u"MsgCatSearchResults"), FHost.LangText(u"MsgCatNotCategorized"),
                              FHost.LangText(u"MsgCatAll")});
        } catch (const rtl::Exception& e) {
          // The message waits for the user, so it must not stand under an hourglass.
          application.SetScreenCursor(ui::crDefault);
          support::MsgErrorFunc(u"_ReadCat", FHost.LangText(u"MsgErrorReadWQCat") + u"\r\n" + e.Message(), 0);
        }
      },
      [&] { application.SetScreenCursor(saved); });
}

void TfFTS::_DoCat() {
  // Emptied first, so that a failed read leaves no path of an earlier category beside the new key.
  // The text is for display; the search uses sCatKey.
  sedtKLCat->SetCaption(u"");
  try {
    sedtKLCat->SetCaption(CategoryPathText(*dm_WQT->qrySE, *dm_WQT->qryTmp2, sCatKey));
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(u"_DoCat", FHost.LangText(u"MsgErrorReadWQCat2") + u"\r\n" + e.Message(), 0);
  }
}

void TfFTS::sspdbtnKLSelectCatClick(rtl::TPersistent*) {
  _ReadCat();
  ui::PlaceFloating(*spnCat, kCatPanelLeft, kCatPanelTop);
  spnCat->SetVisible(true);
  nxgCat2->SetFocus();
}

void TfFTS::sbbtnCatOKClick(rtl::TPersistent*) {
  const int row = nxgCat2->SelectedRow();
  // No selected row gives an empty key, which means no category condition; _DoCat then brings the
  // path text in line with the key.
  sCatKey = row >= 0 ? nxgCat2->Cell(kCategoryColKey, row) : u"";
  _DoCat();
  spnCat->SetVisible(false);
}

// Leaves sCatKey and the path text as they were, since the picker's selection is taken over by OK
// alone.
void TfFTS::sbbtnCatCancelClick(rtl::TPersistent*) { spnCat->SetVisible(false); }

}  // namespace app
