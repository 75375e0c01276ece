// The main window's two appearance choices: the program style (which bands
// carry the commands) and the skin (no skin, a visual style, or a skin of
// the skin manager), the style menus that offer them, and the skin
// manager's events.
//
// The two interact: a visual style needs the ribbon, the title-bar style
// needs the skin manager, and choosing no skin takes the title-bar style
// away. The style and skin actions form two check groups, so checking one
// clears the others of its group.
#include <array>
#include <initializer_list>
#include <string>
#include <utility>


#include "app/main/main_window.h"
#include "app/options/product_title.h"
#include "app/support/grids/grid_colors.h"
#include "app/support/messages/message_boxes.h"
#include "rtl/text/number_text.h"
#include "ui/actions/action.h"
#include "ui/controls/containers.h"
#include "ui/controls/page_control.h"
#include "ui/controls/status_bar.h"
#include "ui/controls/title_bar.h"
#include "ui/dialogs/dialog_service.h"
#include "ui/grids/next_db_grid.h"
#include "ui/grids/next_grid.h"
#include "ui/menus/menu.h"
#include "ui/skins/built_in_looks.h"
#include "ui/skins/skin_manager.h"
#include "ui/skins/style_manager.h"
#include "ui/skins/system_colors.h"

namespace app {
namespace {

constexpr int kStyleActionGroup = 1;
constexpr int kSkinActionGroup = 2;
constexpr int kStyleMenuGroup = 10;
constexpr int kSkinMenuGroup = 20;
// Page 0 of the ribbon is the tab that drops down the main menu; the
// command pages follow.
constexpr int kFirstRibbonPage = 1;
// Title-bar items: 0-3 the command buttons, 4 the menu button.
constexpr int kTitleMenuButton = 4;

// The pages offering further skins for the skin manager.
constexpr std::u16string_view kSkinPageDE = u"https://www.example.com/de/skins.html";
constexpr std::u16string_view kSkinPageEN = u"https://www.example.com/en/skins.html";

constexpr std::array<const char16_t*, 3> kStyleActions = {u"actModeMenu", u"actModeRibbon", u"actModeITSE"};
constexpr std::array<const char16_t*, 4> kMetroActions = {u"actModeMetro1", u"actModeMetro2", u"actModeMetro3",
                                                          u"actModeMetro4"};

}  // namespace

// ---- The designed style menu and its copies ---------------------------------------

void TfMainWQT::CreateStyleMenu() {
  for (const char16_t* name : kStyleActions) ActionByName(name)->SetGroupIndex(kStyleActionGroup);
  for (const char16_t* name : {u"actModeNoSkin", u"actModeMetro1", u"actModeMetro2", u"actModeMetro3",
                               u"actModeMetro4", u"actModeAC1", u"actModeAC2", u"actModeACSelect"})
    ActionByName(name)->SetGroupIndex(kSkinActionGroup);
  const auto radio = [this](ui::TMenuItem& parent, std::u16string_view name, std::u16string_view action,
                            int group) {
    ui::TMenuItem* item = AddMenuItem(parent, name, action);
    item->SetRadioItem(action != u"-");
    item->SetGroupIndex(group);
  };
  ui::TMenuItem& styles = *AddSubMenu(*pmMode->Items(), u"miProgStyle1", u"_Programm-Stil");
  radio(styles, u"miModeMenu1", u"actModeMenu", kStyleMenuGroup);
  radio(styles, u"miModeRibbon1", u"actModeRibbon", kStyleMenuGroup);
  radio(styles, u"miModeITSE1", u"actModeITSE", kStyleMenuGroup);
  ui::TMenuItem& skins = *AddSubMenu(*pmMode->Items(), u"miSkin1", u"Skin");
  for (auto [name, action] :
       {std::pair{u"miNoSkin1", u"actModeNoSkin"}, {u"miSkinLine1_1", u"-"}, {u"miMetro1_1", u"actModeMetro1"},
        {u"miMetro2_1", u"actModeMetro2"}, {u"miMetro3_1", u"actModeMetro3"}, {u"miMetro4_1", u"actModeMetro4"},
        {u"miSkinLine2_1", u"-"}, {u"miACIntern1_1", u"actModeAC1"}, {u"miACIntern2_1", u"actModeAC2"},
        {u"miACSelect1", u"actModeACSelect"}})
    radio(skins, name, action, kSkinMenuGroup);
  AddMenuItem(skins, u"miSkinDownload1", u"actSkinDownload");
  // The product title heads the entry sub-menus of every menu.
  for (ui::TMenu* menu : std::initializer_list<ui::TMenu*>{mnMain, pmMain, pmKL, pmSU, pmNotiz, pmMode})
    menu->OnGetExtraLineText = [this](ui::TMenu*, ui::TMenuItem* first) {
      return sSkinManager1GetMenuExtraLineData(first);
    };
  sSkinManager1->OnAfterChange = [this](rtl::TPersistent* sender) { sSkinManager1AfterChange(sender); };
}

void TfMainWQT::BuildStyleMenus() {
  const auto build = [this](ui::TMenuItem& target, int number) {
    const std::u16string prefix = u"miStyleSub" + rtl::IntToStr(number) + u"_";
    const ui::TMenuItem& designed = *pmMode->Items();
    for (int i = 1; i <= designed.Count(); ++i) {
      const ui::TMenuItem& top = *designed.Items(i - 1);
      ui::TMenuItem* copy = AddSubMenu(target, prefix + rtl::IntToStr(i), top.Caption());
      copy->SetHint(top.Hint());
      copy->SetGroupIndex(number * 10 + 10 * i);
      for (int j = 1; j <= top.Count(); ++j) {
        const ui::TMenuItem& sub = *top.Items(j - 1);
        auto* item = Create<ui::TMenuItem>(this);
        item->SetName(prefix + rtl::IntToStr(i) + rtl::IntToStr(j));
        item->SetCaption(sub.Caption());
        item->SetAction(sub.Action());
        item->SetRadioItem(true);
        copy->Add(item);
      }
    }
  };
  build(*dynamic_cast<ui::TMenuItem*>(FindComponent(u"miStyle1")), 1);
  build(*dynamic_cast<ui::TMenuItem*>(FindComponent(u"miStyle2")), 2);
}

// ---- Applying the choices ------------------------------------------------------

void TfMainWQT::ApplyStyle() {
  ui::TAction& menu = *ActionByName(u"actModeMenu");
  ui::TAction& ribbon = *ActionByName(u"actModeRibbon");
  ui::TAction& itse = *ActionByName(u"actModeITSE");
  const auto titleItems = [this](bool commands, bool menuButton) {
    for (int i = 0; i < kTitleMenuButton; ++i) sTitleBar1->Items(i).SetVisible(commands);
    sTitleBar1->Items(kTitleMenuButton).SetVisible(menuButton);
  };
  switch (iStyle) {
    case 1: {
      titleItems(false, false);
      spnRibbon->SetVisible(false);
      SetMenu(mnMain);
      // Switching the state there and back lays the window out anew with
      // its menu bar.
      const ui::TWindowState state = WindowState();
      SetWindowState(state == ui::wsMaximized ? ui::wsNormal : ui::wsMaximized);
      SetWindowState(state);
      spnToolbar->SetVisible(true);
      menu.SetChecked(true);
      ActionByName(u"actModeNoSkin")->SetEnabled(true);
      break;
    }
    case 2: {
      titleItems(true, false);
      SetMenu(nullptr);
      spnToolbar->SetVisible(false);
      bool allow = true;
      spcRibbonPageChanging(kFirstRibbonPage, allow);
      ribbon.SetChecked(true);
      ActionByName(u"actModeNoSkin")->SetEnabled(true);
      break;
    }
    case 3:
      titleItems(false, true);
      if (!sSkinManager1->Active()) sSkinManager1->SetActive(true);
      SetMenu(nullptr);
      spnToolbar->SetVisible(false);
      spnRibbon->SetVisible(false);
      itse.SetChecked(true);
      ActionByName(u"actModeNoSkin")->SetEnabled(false);
      break;
    default:
      return;
  }
  SetStyleText();
  ShowStyleAndSkin();
}

void TfMainWQT::ApplySkin() {
  ui::TAction& menuStyle = *ActionByName(u"actModeMenu");
  ui::TAction& itse = *ActionByName(u"actModeITSE");
  // The grids take the system colours of the look in force, so they are
  // coloured after the visual style is set.
  const auto resetGridColors = [this] {
    support::ResetDBGridColors(*ndbgKL);
    support::ResetDBGridColors(*ndbgSU);
    support::ResetGridColors(*nxgCat);
    RefillCategoriesKeepingSelection();
  };
  const auto noSkin = [&] {
    sSkinManager1->SetActive(false);
    menuStyle.SetEnabled(true);
    itse.SetEnabled(false);
    ActionByName(u"actModeNoSkin")->SetChecked(true);
    smTmp->SetStyle(std::u16string(ui::TStyleManager::SystemStyleName));
    resetGridColors();
    sSkin.clear();
  };
  if (iSkin == 1) {
    noSkin();
  } else if (iSkin >= 2 && iSkin <= 5) {
    noSkin();
    SetMenu(nullptr);
    spnToolbar->SetVisible(false);
    if (!ActionByName(u"actModeRibbon")->Checked()) {
      iStyle = 2;
      ApplyStyle();
    }
    const int index = iSkin - 2;
    smTmp->SetStyle(ui::VisualStyleNames().at(size_t(index)));
    resetGridColors();
    ActionByName(kMetroActions[size_t(index)])->SetChecked(true);
    sSkinManager1->SetActive(false);
    menuStyle.SetEnabled(false);
    itse.SetEnabled(false);
    sSkin = u"Skin: " + smTmp->ActiveStyleName();
  } else if (iSkin >= 6 && iSkin <= 8) {
    if (!smTmp->IsSystemStyle()) smTmp->SetStyle(std::u16string(ui::TStyleManager::SystemStyleName));
    menuStyle.SetEnabled(true);
    itse.SetEnabled(true);
    if (!sSkinManager1->Active()) sSkinManager1->SetActive(true);
    if (iSkin == 8) {
      if (!bStart && !sSkinManager1->SelectSkin()) ReportSkinError();
      ActionByName(u"actModeACSelect")->SetChecked(true);
      dynamic_cast<ui::TMenuItem*>(FindComponent(u"miACSelect1"))->SetChecked(true);
    } else {
      const int index = iSkin - 6;
      const std::u16string name = ui::TsSkinManager::InternalSkinName(index);
      if (sSkinManager1->SkinName() != name) sSkinManager1->SetSkinName(name);
      ActionByName(index == 0 ? u"actModeAC1" : u"actModeAC2")->SetChecked(true);
      dynamic_cast<ui::TMenuItem*>(FindComponent(index == 0 ? u"miACIntern1_1" : u"miACIntern2_1"))
          ->SetChecked(true);
    }
    sSkin = u"Skin: " + sSkinManager1->SkinName();
    if (!bStart) sSkinManager1->RepaintForms();
  }
  SetWindowTitle();
  ShowStyleAndSkin();
}

void TfMainWQT::ReportSkinError() {
  if (sSkinManager1->SkinError().empty()) return;
  support::MsgError(LangText(u"MsgSkinUnreadable") + u"\r\n" + sSkinManager1->SkinError(), 0);
}

void TfMainWQT::SetStyleText() {
  static constexpr const char16_t* kStyleTexts[] = {u"MsgStyle1", u"MsgStyle2", u"MsgStyle3"};
  if (iStyle >= 1 && iStyle <= 3) sStyle = LangText(kStyleTexts[iStyle - 1]);
}

void TfMainWQT::ShowStyleAndSkin() {
  // The title bar stands in for the caption bar while the skin manager
  // draws the window.
  sTitleBar1->SetVisible(sSkinManager1->Active());
  sStatusBar1->SetPanelText(3, sSkin.empty() ? sStyle : sStyle + u", " + sSkin);
}

std::u16string TfMainWQT::SelectedCategoryKey() const {
  const int row = nxgCat->SelectedRow();
  return row >= 0 ? nxgCat->Cell(kCatColKey, row) : std::u16string();
}

// The results row is set off in the button face of the look in force, so
// that its text stays readable on dark looks too.
void TfMainWQT::StyleSearchRow() {
  nxgCat->SetRowStyle(kCatRowSearchResults, true, ui::SystemColor(ui::clBtnFace));
}

// ---- Handlers -----------------------------------------------------------------

void TfMainWQT::actModeMenuExecute(rtl::TPersistent*) {
  iStyle = 1;
  ApplyStyle();
}

void TfMainWQT::actModeRibbonExecute(rtl::TPersistent*) {
  iStyle = 2;
  ApplyStyle();
}

void TfMainWQT::actModeITSEExecute(rtl::TPersistent*) {
  iStyle = 3;
  ApplyStyle();
}

void TfMainWQT::actModeNoSkinExecute(rtl::TPersistent*) { SetSkinChoice(1); }
void TfMainWQT::actModeMetro1Execute(rtl::TPersistent*) { SetSkinChoice(2); }
void TfMainWQT::actModeMetro2Execute(rtl::TPersistent*) { SetSkinChoice(3); }
void TfMainWQT::actModeMetro3Execute(rtl::TPersistent*) { SetSkinChoice(4); }
void TfMainWQT::actModeMetro4Execute(rtl::TPersistent*) { SetSkinChoice(5); }
void TfMainWQT::actModeAC1Execute(rtl::TPersistent*) { SetSkinChoice(6); }
void TfMainWQT::actModeAC2Execute(rtl::TPersistent*) { SetSkinChoice(7); }
void TfMainWQT::actModeACSelectExecute(rtl::TPersistent*) { SetSkinChoice(8); }

void TfMainWQT::SetSkinChoice(int skin) {
  iSkin = skin;
  ApplySkin();
}

void TfMainWQT::actSkinDownloadExecute(rtl::TPersistent*) {
  const std::u16string question =
      LangText(u"MsgSkinDL1") + u" " + ui::TsSkinManager::Version() + u"\r\n" + LangText(u"MsgSkinDL2");
  if (support::MsgQuestion(question, false, 0) != ui::mrYes) return;
  OpenWithShell(std::u16string(rcOpt.sLang == u"DE" ? kSkinPageDE : kSkinPageEN));
}

// ---- Events ---------------------------------------------------------------------

void TfMainWQT::sSkinManager1AfterChange(rtl::TPersistent*) {
  support::ApplySkinToDBGrid(*ndbgSU, *sSkinManager1);
  support::ApplySkinToDBGrid(*ndbgKL, *sSkinManager1);
  support::ApplySkinToGrid(*nxgCat, *sSkinManager1);
  if (!bStart) RefillCategoriesKeepingSelection();
  if (nxgCat->RowCount() > 0) StyleSearchRow();
}

void TfMainWQT::RefillCategoriesKeepingSelection() {
  // A fixed row (search results, without category, all entries) has no key
  // to select again: the tree and the list it shows stay as they are.
  const int row = SelectedCategoryRow();
  if (row >= 0 && row < kCatFixedRows) {
    StyleSearchRow();
    nxgCat->Repaint();
    return;
  }
  _CreateCat(SelectedCategoryKey());
}

std::u16string TfMainWQT::sSkinManager1GetMenuExtraLineData(const ui::TMenuItem* firstItem) const {
  // The skin manager draws the menus, and their extra line, only while it
  // is active.
  if (firstItem == nullptr || !sSkinManager1->Active()) return {};
  const std::u16string& name = firstItem->Name();
  if (name != u"miWQT1" && name != u"miWQT2") return {};
  return ProductTitleFor(rcOpt.sLang);
}

void TfMainWQT::spcRibbonPageChanging(int newPage, bool& allowChange) {
  spnRibbon->SetVisible(false);
  FRibbonPage = newPage;
  for (int i = 0; i < spcRibbon->PageCount(); ++i)
    spcRibbon->Pages(i)->SetTabSkin(std::u16string(ui::TabSkinTransparent));
  spcRibbon->SetActivePageIndex(newPage);
  spcRibbon->Pages(newPage)->SetTabSkin(std::u16string(ui::TabSkinRibbonTab));
  spnRibbon->SetVisible(true);
  allowChange = true;
}

}  // namespace app
