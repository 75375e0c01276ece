// The main window's actions, their handlers found by name, and its menus.
#include <initializer_list>
#include <utility>

#include "app/data/icon_module.h"
#include "app/main/lists/main_window_lists.h"
#include "app/main/main_window.h"
#include "app/main/options/main_window_options.h"
#include "app/main/style/main_window_style.h"
#include "app/main/tree/main_window_tree.h"
#include "rtl/base/assert.h"
#include "ui/actions/action.h"
#include "ui/controls/image_list.h"
#include "ui/menus/menu.h"

namespace app {
namespace {

// Builds the window's actions from one table, the menus that refer to those actions by name, and
// the links from each action to the method that runs it. CreateActions has to come first:
// AddMenuItem and BindHandlers work on the actions it has put into ActionListMain. BindHandlers
// also needs the tree, lists, style and options parts, since it dereferences their pointers.
// Component names tie all this together, so a name changed in the table has to be changed in the
// menu lists, in the handler tables and in each lookup by name as well.
struct TActionRow {
  // The component name under which ActionByName and the menu lists find the action; the handler
  // tables use the same name with Execute added.
  std::u16string_view Name;
  std::u16string_view Category;
  std::u16string_view Caption;
  std::u16string_view ShortCut;
  // Index into the image list that CreateActions gives to ActionListMain; the rows without a
  // picture carry -1.
  int ImageIndex;
  // Left out by every row but actShowCatButtons, which has a hint in place of a caption.
  std::u16string_view Hint = {};
};

// In list order: where two actions carry one key, the earlier one gets it
// (Ctrl+Shift+Del deletes a category, it never clears the notes). The keys
// of the navigation twins are set by FormCreate.
constexpr TActionRow kActions[] = {
    {u"actModeAC1", u"Stil", u"_AlphaControls Intern1", u"", -1},
    {u"actModeAC2", u"Stil", u"_AlphaControls Intern2", u"", -1},
    {u"actModeACSelect", u"Stil", u"_AlphaControls Select", u"", -1},
    {u"actModeMenu", u"Stil", u"_Windows traditionell", u"", -1},
    {u"actModeRibbon", u"Stil", u"_Windows modern", u"", -1},
    {u"actModeITSE", u"Stil", u"_ITSE (platzsparend)", u"", -1},
    {u"actCloseProggi", u"General", u"_Beenden", u"Ctrl+Q", 0},
    {u"actModeMetro1", u"Stil", u"_Metropolis UI Dark", u"", -1},
    {u"actModeMetro2", u"Stil", u"_Metropolis UI Blue", u"", -1},
    {u"actModeMetro3", u"Stil", u"_Metropolis UI Green", u"", -1},
    {u"actModeMetro4", u"Stil", u"_Metropolis UI Black", u"", -1},
    {u"actModeNoSkin", u"Stil", u"_Kein Skin", u"", -1},
    {u"actCloseProggi2", u"General", u"_Beenden", u"", 187},
    {u"actSendSupportMail", u"General", u"_Support-Mail senden", u"", 74},
    {u"actEBK", u"General", u"eBook", u"Ctrl+1", 179},
    {u"actOptions", u"General", u"_Optionen", u"Ctrl+T", 28},
    {u"actHelp", u"General", u"_Quickstart", u"F1", 37},
    {u"actNext", u"General", u"_Next", u"", 11},
    {u"actPrior", u"General", u"_prior", u"", 10},
    {u"actFirst", u"General", u"_First", u"Ctrl+Home", 9},
    {u"actLast", u"General", u"_Last", u"Ctrl+End", 12},
    {u"actPrior2", u"General", u"_Prior2", u"", -1},
    {u"actNext2", u"General", u"_Next2", u"", -1},
    {u"actAbout", u"General", u"_\u00dcber...", u"Ctrl+I", 39},
    {u"actCheckForUpdates", u"General", u"_CheckForUpdates", u"", 16},
    {u"actNew", u"General", u"_Neu", u"Ctrl+N", 23},
    {u"actOpen", u"General", u"_\u00d6ffnen", u"Ctrl+O", 24},
    {u"actPrint", u"General", u"_Drucken", u"Ctrl+P", 27},
    {u"actDelete", u"General", u"_L\u00f6schen", u"Ctrl+Del", 26},
    {u"actAllCompress", u"WQT", u"_Alle Komprimieren", u"", 46},
    {u"actAllExpand", u"WQT", u"_Alle Expandieren", u"", 45},
    {u"actShowCatButtons", u"WQT", u"", u"", 8, u"_Zeige Kategorie-Funktionen"},
    {u"actCatNew", u"WQT", u"_Neu", u"Ctrl+Shift+N", 23},
    {u"actCatRename", u"WQT", u"_Umbenennen", u"Ctrl+Shift+O", 24},
    {u"actCatRemove", u"WQT", u"_L\u00f6schen", u"Ctrl+Shift+Del", 26},
    {u"actSubCatNew", u"WQT", u"_Neu", u"Ctrl+Alt+N", 23},
    {u"actSubCatRename", u"WQT", u"_Umbenennen", u"Ctrl+Alt+O", 24},
    {u"actSubCatRemove", u"WQT", u"_L\u00f6schen", u"Ctrl+Alt+Del", 26},
    {u"actViewSearchwords", u"WQT", u"_Schlagw\u00f6rter", u"Alt+K", 94},
    {u"actViewWQT", u"WQT", u"_Wissensdatenbank", u"Alt+I", 181},
    {u"actRefresh", u"General", u"_Refresh", u"", -1},
    {u"actGrid6WriteSettings", u"General", u"WriteSettings", u"", 1},
    {u"actGrid6DeleteSettings", u"General", u"DeleteSettings", u"", 2},
    {u"actNext3", u"General", u"_Next3", u"", -1},
    {u"actPrior3", u"General", u"_Prior3", u"", -1},
    {u"actSkinDownload", u"Stil", u"_Weitere Skins herunterladen...", u"", -1},
    {u"actFTS", u"WQT", u"_Volltextsuche", u"Ctrl+F", 36},
    {u"actSearchKL", u"General", u"_Suchen", u"", -1},
    {u"actSearchSU", u"General", u"_Suchen", u"", -1},
    {u"actNotiz", u"Notiz", u"_Merkzettel anzeigen / verbergen", u"F2", 98},
    {u"actNotizClear", u"Notiz", u"_Inhalt leeren", u"Ctrl+Shift+Del", 150},
    {u"actNotizCopy", u"Notiz", u"_Kopieren", u"Ctrl+Shift+C", 29},
    {u"actNotizPaste", u"Notiz", u"_Einf\u00fcgen", u"Ctrl+Shift+V", 31},
};

}  // namespace

// The window's own handlers as pairs of name and member pointer. A new handler method takes effect
// through BindHandlers only once it is entered here or in the table of one of the parts.
const std::vector<TPublishedHandler<TfMainWQT>>& TfMainWQT::PublishedHandlers() {
  // Built on the first call and kept for the rest of the run, so the returned reference stays
  // valid.
  static const std::vector<TPublishedHandler<TfMainWQT>> handlers = {
      {u"actCloseProggiExecute", &TfMainWQT::actCloseProggiExecute},
      {u"actCloseProggi2Execute", &TfMainWQT::actCloseProggi2Execute},
      {u"actNotizExecute", &TfMainWQT::actNotizExecute},
      {u"actNotizClearExecute", &TfMainWQT::actNotizClearExecute},
      {u"actNotizCopyExecute", &TfMainWQT::actNotizCopyExecute},
      {u"actNotizPasteExecute", &TfMainWQT::actNotizPasteExecute},
      {u"actPrintExecute", &TfMainWQT::actPrintExecute},
      {u"actFTSExecute", &TfMainWQT::actFTSExecute},
      {u"actHelpExecute", &TfMainWQT::actHelpExecute},
      {u"actEBKExecute", &TfMainWQT::actEBKExecute},
      {u"actAboutExecute", &TfMainWQT::actAboutExecute},
      {u"actSendSupportMailExecute", &TfMainWQT::actSendSupportMailExecute},
      {u"actNewExecute", &TfMainWQT::actNewExecute},
      {u"actOpenExecute", &TfMainWQT::actOpenExecute},
      {u"actDeleteExecute", &TfMainWQT::actDeleteExecute},
  };
  return handlers;
}

ui::TAction* TfMainWQT::ActionByName(std::u16string_view name) const {
  // The cast gives null both for an unknown name and for a component of another kind, so a caller
  // has to test the result or be certain of the name.
  return dynamic_cast<ui::TAction*>(FindComponent(name));
}

void TfMainWQT::CreateActions() {
  ActionListMain = Create<ui::TActionList>(this);
  ActionListMain->SetName(u"ActionListMain");
  ActionListMain->SetImages(dmImg24Icons->sailGoogle);
  // The rows are taken from top to bottom, which makes the table's order the list's order; the
  // rule about shared keys rests on that.
  for (const TActionRow& row : kActions) {
    auto* action = Create<ui::TAction>(this);
    // From here on ActionByName finds the action, so names must be unique among all components of
    // the window, menus and menu items included.
    action->SetName(row.Name);
    action->SetCategory(std::u16string(row.Category));
    action->SetCaption(std::u16string(row.Caption));
    action->SetHint(std::u16string(row.Hint));
    action->SetShortCut(ui::TextToShortCut(row.ShortCut));
    action->SetImageIndex(row.ImageIndex);
    action->SetActionList(ActionListMain);
  }
}

void TfMainWQT::BindHandlers() {
  for (int i = 0; i < ActionListMain->ActionCount(); ++i) {
    ui::TAction& action = *ActionListMain->Actions(i);
    // The tables are tried one after the other and the first match ends the chain: the window's
    // own handlers win over those of the tree, the lists, the style and the options, in that
    // order. The result of the last try is dropped, so an action that no table knows causes no
    // error here.
    if (!BindPublishedHandler(action, *this, PublishedHandlers()) &&
        !BindPublishedHandler(action, *FTreePart, TMainWindowTree::PublishedHandlers()) &&
        !BindPublishedHandler(action, *FListsPart, TMainWindowLists::PublishedHandlers()) &&
        !BindPublishedHandler(action, *FStylePart, TMainWindowStyle::PublishedHandlers()))
      BindPublishedHandler(action, *FOptionsPart, TMainWindowOptions::PublishedHandlers());
  }
}

// For names that have to exist: a missing action is a mistake in the program, caught by the
// assertion, where ActionByName would hand back null.
ui::TAction& TfMainWQT::NamedAction(std::u16string_view name) const {
  ui::TAction* action = ActionByName(name);
  ADL_ASSERT(action != nullptr);
  return *action;
}

ui::TMenuItem& TfMainWQT::NamedMenuItem(std::u16string_view name) const {
  // As in ActionByName, a component that is no menu item counts as not found, here caught by the
  // assertion.
  auto* item = dynamic_cast<ui::TMenuItem*>(FindComponent(name));
  ADL_ASSERT(item != nullptr);
  return *item;
}

void TfMainWQT::ShowMenuBar(bool show) {
  if (!show) {
    // Takes the bar off the window but keeps mnMain and its items, so lookups by name still work
    // and a later call can put it back.
    SetMenu(nullptr);
    return;
  }
  SetMenu(mnMain);
  // Switching the state there and back lays the window out anew with its
  // menu bar.
  const ui::TWindowState state = WindowState();
  // Picks a state that surely differs from the present one: a maximized window goes to normal and
  // back, any other goes to maximized and back.
  SetWindowState(state == ui::wsMaximized ? ui::wsNormal : ui::wsMaximized);
  SetWindowState(state);
}

// ---- Menus -------------------------------------------------------------------

ui::TMenuItem* TfMainWQT::AddMenuItem(ui::TMenuItem& parent, std::u16string_view name,
                                      std::u16string_view actionName) {
  auto* item = Create<ui::TMenuItem>(this);
  item->SetName(name);
  // A dash in place of an action name makes a separator line, which gets a caption and no action.
  if (actionName == u"-") {
    item->SetCaption(u"-");
  } else {
    // The action is looked up at this moment, so it must have been created already; a misspelt
    // name is not reported here.
    item->SetAction(ActionByName(actionName));
  }
  parent.Add(item);
  return item;
}

// Makes an item that only opens a list: it has a caption and no action. The caller fills the
// returned item through AddMenuItem.
ui::TMenuItem* TfMainWQT::AddSubMenu(ui::TMenuItem& parent, std::u16string name, std::u16string caption) {
  auto* item = Create<ui::TMenuItem>(this);
  item->SetName(name);
  item->SetCaption(caption);
  parent.Add(item);
  return item;
}

// The main menu (number 1) groups the commands in drop-down lists; the popup
// pmMain (number 2) repeats them in one list, its groups apart by lines.
// Their items differ only in the number ending their names.
void TfMainWQT::FillMainMenu(ui::TMenuItem& root, int number) {
  // Makes one digit from the number: 1 gives "1" and 2 gives "2". It holds up to 9 only, since 10
  // would give the character after the digit nine.
  const std::u16string n(1, char16_t(u'0' + number));
  struct TItem {
    std::u16string_view Name;
    std::u16string_view Action;
  };
  const auto fill = [&](ui::TMenuItem& menu, std::initializer_list<TItem> items) {
    // Adds the number to the item's name but not to the action's: miWQTNew becomes miWQTNew1 and
    // miWQTNew2, and both run actNew. This keeps component names unique while the two menus share
    // their actions.
    for (const TItem& item : items) AddMenuItem(menu, std::u16string(item.Name) + n, item.Action);
  };
  // Returns the item that takes the group's commands, so the code below need not know which of the
  // two menus it is filling.
  const auto group = [&](std::u16string name, std::u16string caption) -> ui::TMenuItem& {
    // In the main menu each group becomes a drop-down list of its own under the root.
    if (number == 1) return *AddSubMenu(root, std::move(name), std::move(caption));
    // In the popup the group is the root itself, and the caption goes unused. A line comes before
    // each group except the first, for which the root is still empty; miView2 for instance gets
    // the line miView2Line2.
    if (root.Count() > 0) AddMenuItem(root, name + u"Line" + n, u"-");
    return root;
  };
  // The name is used as it stands, and for the main menu only: in the popup the root is still
  // empty here, so neither a submenu nor a line is made from it.
  ui::TMenuItem& file = group(u"miFile2", u"_Datei");
  // The names miWQT1 and miWQT2 are looked up by spcMainChange, which enables these submenus on
  // the entries page.
  fill(*AddSubMenu(file, u"miWQT" + n, u"_Wissensdatenbank"),
       {{u"miWQTNew", u"actNew"}, {u"miWQTOpen", u"actOpen"}, {u"miWQTPrint", u"actPrint"},
        {u"miWQTLine", u"-"}, {u"miWQTDelete", u"actDelete"}});
  // Holds the same actions as the submenu before it. spcMainChange enables miKeywords1 and
  // miKeywords2 on the keywords page instead, so the two submenus take turns.
  fill(*AddSubMenu(file, u"miKeywords" + n, u"_Schlagw\u00f6rter"),
       {{u"miKeywordsNew", u"actNew"}, {u"miKeywordsOpen", u"actOpen"}, {u"miKeywordsPrint", u"actPrint"},
        {u"miKeywordsLine", u"-"}, {u"miKeywordsDelete", u"actDelete"}});
  fill(*AddSubMenu(file, u"miCat" + n, u"_Kategorien"),
       {{u"miCatNew", u"actCatNew"}, {u"miCatRename", u"actCatRename"}, {u"miCatLine", u"-"},
        {u"miCatDelete", u"actCatRemove"}});
  fill(*AddSubMenu(file, u"miSubCat" + n, u"_Unterkategorien"),
       {{u"miSubCatNew", u"actSubCatNew"}, {u"miSubCatRename", u"actSubCatRename"}, {u"miSubCatLine", u"-"},
        {u"miSubCatDelete", u"actSubCatRemove"}});
  fill(file, {{u"miShowHideCat", u"actShowCatButtons"}, {u"miNotiz", u"actNotiz"}, {u"miFileLine", u"-"},
              {u"miClose", u"actCloseProggi"}});
  fill(group(u"miView" + n, u"_Ansicht"), {{u"miViewWQT", u"actViewWQT"},
                                          {u"miViewSearchwords", u"actViewSearchwords"}});
  fill(group(u"miNav" + n, u"_Navigation"),
       {{u"miFirst", u"actFirst"}, {u"miPrior", u"actPrior"}, {u"miNext", u"actNext"}, {u"miLast", u"actLast"}});
  ui::TMenuItem& settings = group(u"miSettings" + n, u"_Einstellungen");
  fill(settings, {{u"miOptions", u"actOptions"}});
  // Added without items; this function leaves the submenu empty.
  AddSubMenu(settings, u"miStyle" + n, u"_Stil");
  fill(group(u"miFTS" + n, u"_Suche"), {{u"miFTSSearch", u"actFTS"}});
  fill(group(u"miHelp" + n, u"_Hilfe"),
       {{u"miHelpQuickstart", u"actHelp"}, {u"miHelpEBK", u"actEBK"}, {u"miHelpUpdate", u"actCheckForUpdates"},
        {u"miHelpSupportMail", u"actSendSupportMail"}, {u"miHelpAbout", u"actAbout"}});
}

void TfMainWQT::CreateMenus() {
  // Each popup needs a name of its own and shares the icons of the action list, so that the image
  // indexes of the actions mean the same pictures.
  const auto newPopup = [this](std::u16string_view name) {
    auto* menu = Create<ui::TPopupMenu>(this);
    menu->SetName(name);
    menu->SetImages(dmImg24Icons->sailGoogle);
    return menu;
  };
  mnMain = Create<ui::TMainMenu>(this);
  mnMain->SetName(u"mnMain");
  mnMain->SetImages(dmImg24Icons->sailGoogle);
  // Both calls run the same code; the numbers 1 and 2 choose the layout and keep the item names
  // apart.
  FillMainMenu(*mnMain->Items(), 1);
  pmMain = newPopup(u"pmMain");
  FillMainMenu(*pmMain->Items(), 2);
  pmKL = newPopup(u"pmKL");
  // The first pair states its type, which lets the others be written as bare braces. The array
  // order is the order in the menu.
  for (auto [name, action] : {std::pair{u"pmKLNew", u"actNew"}, {u"pmKLOpen", u"actOpen"},
                              {u"pmKLPrint", u"actPrint"}, {u"pmKLDelete", u"actDelete"},
                              {u"pmKLLine1", u"-"}, {u"pmKLFirst", u"actFirst"}, {u"pmKLPrior", u"actPrior"},
                              {u"pmKLNext", u"actNext"}, {u"pmKLLast", u"actLast"}, {u"pmKLLine2", u"-"},
                              {u"pmKLFTS", u"actFTS"}})
    AddMenuItem(*pmKL->Items(), name, action);
  // The popup for the keywords has no navigation and no full-text search, unlike pmKL.
  pmSU = newPopup(u"pmSU");
  for (auto [name, action] : {std::pair{u"pmSUNew", u"actNew"}, {u"pmSUOpen", u"actOpen"},
                              {u"pmSUPrint", u"actPrint"}, {u"pmSUDelete", u"actDelete"}})
    AddMenuItem(*pmSU->Items(), name, action);
  pmNotiz = newPopup(u"pmNotiz");
  for (auto [name, action] : {std::pair{u"pmNotizClear", u"actNotizClear"}, {u"pmNotizCopy", u"actNotizCopy"},
                              {u"pmNotizPaste", u"actNotizPaste"}, {u"pmNotizShowHide", u"actNotiz"}})
    AddMenuItem(*pmNotiz->Items(), name, action);
  // Created empty; no items are added to it here.
  pmMode = newPopup(u"pmMode");
  // Puts the main menu on the window at once; ShowMenuBar(false) can take it off again.
  SetMenu(mnMain);
}

// ---- Published handlers of this window -------------------------------------------

void TfMainWQT::actCloseProggiExecute(rtl::TPersistent*) { Close(); }

// Closes just as actCloseProggi does; the second action exists with a picture of its own and
// without a key.
void TfMainWQT::actCloseProggi2Execute(rtl::TPersistent*) { Close(); }

}  // namespace app
