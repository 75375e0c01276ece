// The main window's two appearance choices: the program style (which bands
// carry the commands) and the skin (no skin, a visual style, or a skin of
// the skin manager), the style menus that offer them, and the skin
// manager's events.
//
// The two interact: a visual style needs the ribbon, the title-bar style
// needs the skin manager, and choosing no skin takes the title-bar style
// away. The style and skin actions form two check groups, so checking one
// clears the others of its group.
#include <QPoint>
#include <QWidget>
#include <array>
#include <initializer_list>
#include <string>
#include <utility>

#include "app/main/style/main_window_style.h"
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

TMainWindowStyle::TMainWindowStyle(TStyleHost& host, TStyleControls controls)
    : FHost(host), FControls(std::move(controls)), FStyleManager(std::make_unique<ui::TStyleManager>()) {
  CreateStyleMenu();
  // The menu tab is no page: picking it drops down the main popup menu, and
  // the page shown before stays.
  FControls.RibbonPages.OnChange = [this](rtl::TPersistent*) {
    ui::TsPageControl& pages = FControls.RibbonPages;
    if (pages.ActivePageIndex() != 0) {
      bool allow = true;
      spcRibbonPageChanging(pages.ActivePageIndex(), allow);
      return;
    }
    pages.SetActivePageIndex(FRibbonPage);
    const QPoint at = pages.Widget()->mapToGlobal(QPoint(0, 30));
    FControls.MainPopup.Popup(at.x(), at.y());
  };
}

// The controls outlive the part: their events stop calling into it.
TMainWindowStyle::~TMainWindowStyle() {
  FControls.SkinManager.OnAfterChange = nullptr;
  FControls.RibbonPages.OnChange = nullptr;
  for (ui::TMenu* menu : FControls.Menus) menu->OnGetExtraLineText = nullptr;
}

const std::vector<TPublishedHandler<TMainWindowStyle>>& TMainWindowStyle::PublishedHandlers() {
  static const std::vector<TPublishedHandler<TMainWindowStyle>> handlers = {
      {u"actModeMenuExecute", &TMainWindowStyle::actModeMenuExecute},
      {u"actModeRibbonExecute", &TMainWindowStyle::actModeRibbonExecute},
      {u"actModeITSEExecute", &TMainWindowStyle::actModeITSEExecute},
      {u"actModeNoSkinExecute", &TMainWindowStyle::actModeNoSkinExecute},
      {u"actModeMetro1Execute", &TMainWindowStyle::actModeMetro1Execute},
      {u"actModeMetro2Execute", &TMainWindowStyle::actModeMetro2Execute},
      {u"actModeMetro3Execute", &TMainWindowStyle::actModeMetro3Execute},
      {u"actModeMetro4Execute", &TMainWindowStyle::actModeMetro4Execute},
      {u"actModeAC1Execute", &TMainWindowStyle::actModeAC1Execute},
      {u"actModeAC2Execute", &TMainWindowStyle::actModeAC2Execute},
      {u"actModeACSelectExecute", &TMainWindowStyle::actModeACSelectExecute},
      {u"actSkinDownloadExecute", &TMainWindowStyle::actSkinDownloadExecute},
  };
  return handlers;
}

void TMainWindowStyle::ReleaseStyleManager() { FStyleManager.reset(); }

void TMainWindowStyle::Restore(int skin, int style) {
  FSkin = skin;
  FStyle = style;
}

void TMainWindowStyle::ChooseStyle(int style) {
  FStyle = style;
  ApplyStyle();
  if (OnChosen) OnChosen();
}

void TMainWindowStyle::ChooseSkin(int skin) {
  FSkin = skin;
  ApplySkin();
  if (OnChosen) OnChosen();
}

void TMainWindowStyle::RetranslateMenus() {
  ui::TMenuItem& styles = FHost.NamedMenuItem(u"miProgStyle1");
  styles.SetCaption(FHost.LangText(u"MsgSubMenuItemPSCaption"));
  styles.SetHint(FHost.LangText(u"MsgSubMenuItemPSHint"));
  for (const char16_t* name : {u"miStyle1", u"miStyle2"}) {
    ui::TMenuItem& copy = FHost.NamedMenuItem(name);
    if (copy.Count() == 0) continue;
    copy.Items(0)->SetCaption(styles.Caption());
    copy.Items(0)->SetHint(styles.Hint());
  }
}

void TMainWindowStyle::Retranslate() {
  RetranslateMenus();
  SetStyleText();
  ShowStyleAndSkin();
}

// ---- The designed style menu and its copies ---------------------------------------

void TMainWindowStyle::CreateStyleMenu() {
  for (const char16_t* name : kStyleActions) FHost.NamedAction(name).SetGroupIndex(kStyleActionGroup);
  for (const char16_t* name : {u"actModeNoSkin", u"actModeMetro1", u"actModeMetro2", u"actModeMetro3",
                               u"actModeMetro4", u"actModeAC1", u"actModeAC2", u"actModeACSelect"})
    FHost.NamedAction(name).SetGroupIndex(kSkinActionGroup);
  const auto radio = [this](ui::TMenuItem& parent, std::u16string_view name, std::u16string_view action,
                            int group) {
    ui::TMenuItem* item = FHost.AddMenuItem(parent, name, action);
    item->SetRadioItem(action != u"-");
    item->SetGroupIndex(group);
  };
  ui::TMenuItem& styles = *FHost.AddSubMenu(*FControls.StyleMenu.Items(), u"miProgStyle1", u"_Programm-Stil");
  radio(styles, u"miModeMenu1", u"actModeMenu", kStyleMenuGroup);
  radio(styles, u"miModeRibbon1", u"actModeRibbon", kStyleMenuGroup);
  radio(styles, u"miModeITSE1", u"actModeITSE", kStyleMenuGroup);
  ui::TMenuItem& skins = *FHost.AddSubMenu(*FControls.StyleMenu.Items(), u"miSkin1", u"Skin");
  for (auto [name, action] :
       {std::pair{u"miNoSkin1", u"actModeNoSkin"}, {u"miSkinLine1_1", u"-"}, {u"miMetro1_1", u"actModeMetro1"},
        {u"miMetro2_1", u"actModeMetro2"}, {u"miMetro3_1", u"actModeMetro3"}, {u"miMetro4_1", u"actModeMetro4"},
        {u"miSkinLine2_1", u"-"}, {u"miACIntern1_1", u"actModeAC1"}, {u"miACIntern2_1", u"actModeAC2"},
        {u"miACSelect1", u"actModeACSelect"}})
    radio(skins, name, action, kSkinMenuGroup);
  FHost.AddMenuItem(skins, u"miSkinDownload1", u"actSkinDownload");
  // The product title heads the entry sub-menus of every menu.
  for (ui::TMenu* menu : FControls.Menus)
    menu->OnGetExtraLineText = [this](ui::TMenu*, ui::TMenuItem* first) {
      return sSkinManager1GetMenuExtraLineData(first);
    };
  FControls.SkinManager.OnAfterChange = [this](rtl::TPersistent* sender) { sSkinManager1AfterChange(sender); };
}

void TMainWindowStyle::BuildStyleMenus() {
  const auto build = [this](ui::TMenuItem& target, int number) {
    const std::u16string prefix = u"miStyleSub" + rtl::IntToStr(number) + u"_";
    const ui::TMenuItem& designed = *FControls.StyleMenu.Items();
    for (int i = 1; i <= designed.Count(); ++i) {
      const ui::TMenuItem& top = *designed.Items(i - 1);
      ui::TMenuItem* copy = FHost.AddSubMenu(target, prefix + rtl::IntToStr(i), top.Caption());
      copy->SetHint(top.Hint());
      copy->SetGroupIndex(number * 10 + 10 * i);
      for (int j = 1; j <= top.Count(); ++j) {
        const ui::TMenuItem& sub = *top.Items(j - 1);
        ui::TMenuItem* item = FHost.AddSubMenu(*copy, prefix + rtl::IntToStr(i) + rtl::IntToStr(j), sub.Caption());
        item->SetAction(sub.Action());
        item->SetRadioItem(true);
      }
    }
  };
  build(FHost.NamedMenuItem(u"miStyle1"), 1);
  build(FHost.NamedMenuItem(u"miStyle2"), 2);
}

// ---- Applying the choices ------------------------------------------------------

void TMainWindowStyle::ApplyStyle() {
  ui::TAction& menu = FHost.NamedAction(u"actModeMenu");
  ui::TAction& ribbon = FHost.NamedAction(u"actModeRibbon");
  ui::TAction& itse = FHost.NamedAction(u"actModeITSE");
  const auto titleItems = [this](bool commands, bool menuButton) {
    for (int i = 0; i < kTitleMenuButton; ++i) FControls.TitleBar.Items(i).SetVisible(commands);
    FControls.TitleBar.Items(kTitleMenuButton).SetVisible(menuButton);
  };
  switch (FStyle) {
    case 1: {
      titleItems(false, false);
      FControls.Ribbon.SetVisible(false);
      FHost.ShowMenuBar(true);
      FControls.Toolbar.SetVisible(true);
      menu.SetChecked(true);
      FHost.NamedAction(u"actModeNoSkin").SetEnabled(true);
      break;
    }
    case 2: {
      titleItems(true, false);
      FHost.ShowMenuBar(false);
      FControls.Toolbar.SetVisible(false);
      bool allow = true;
      spcRibbonPageChanging(kFirstRibbonPage, allow);
      ribbon.SetChecked(true);
      FHost.NamedAction(u"actModeNoSkin").SetEnabled(true);
      break;
    }
    case 3:
      titleItems(false, true);
      if (!FControls.SkinManager.Active()) FControls.SkinManager.SetActive(true);
      FHost.ShowMenuBar(false);
      FControls.Toolbar.SetVisible(false);
      FControls.Ribbon.SetVisible(false);
      itse.SetChecked(true);
      FHost.NamedAction(u"actModeNoSkin").SetEnabled(false);
      break;
    default:
      return;
  }
  SetStyleText();
  ShowStyleAndSkin();
}

void TMainWindowStyle::ApplySkin() {
  ui::TAction& menuStyle = FHost.NamedAction(u"actModeMenu");
  ui::TAction& itse = FHost.NamedAction(u"actModeITSE");
  // The grids take the system colours of the look in force, so they are
  // coloured after the visual style is set.
  const auto resetGridColors = [this] {
    support::ResetDBGridColors(FControls.Entries);
    support::ResetDBGridColors(FControls.Keywords);
    support::ResetGridColors(FControls.Categories);
    FHost.RefillCategoriesKeepingSelection();
  };
  const auto noSkin = [&] {
    FControls.SkinManager.SetActive(false);
    menuStyle.SetEnabled(true);
    itse.SetEnabled(false);
    FHost.NamedAction(u"actModeNoSkin").SetChecked(true);
    FStyleManager->SetStyle(std::u16string(ui::TStyleManager::SystemStyleName));
    resetGridColors();
    FSkinText.clear();
  };
  if (FSkin == 1) {
    noSkin();
  } else if (FSkin >= 2 && FSkin <= 5) {
    noSkin();
    FHost.ShowMenuBar(false);
    FControls.Toolbar.SetVisible(false);
    if (!FHost.NamedAction(u"actModeRibbon").Checked()) {
      FStyle = 2;
      ApplyStyle();
    }
    const int index = FSkin - 2;
    FStyleManager->SetStyle(ui::VisualStyleNames().at(size_t(index)));
    resetGridColors();
    FHost.NamedAction(kMetroActions[size_t(index)]).SetChecked(true);
    FControls.SkinManager.SetActive(false);
    menuStyle.SetEnabled(false);
    itse.SetEnabled(false);
    FSkinText = u"Skin: " + FStyleManager->ActiveStyleName();
  } else if (FSkin >= 6 && FSkin <= 8) {
    if (!FStyleManager->IsSystemStyle()) FStyleManager->SetStyle(std::u16string(ui::TStyleManager::SystemStyleName));
    menuStyle.SetEnabled(true);
    itse.SetEnabled(true);
    if (!FControls.SkinManager.Active()) FControls.SkinManager.SetActive(true);
    if (FSkin == 8) {
      if (!FHost.Starting() && !FControls.SkinManager.SelectSkin()) ReportSkinError();
      FHost.NamedAction(u"actModeACSelect").SetChecked(true);
      FHost.NamedMenuItem(u"miACSelect1").SetChecked(true);
    } else {
      const int index = FSkin - 6;
      const std::u16string name = ui::TsSkinManager::InternalSkinName(index);
      if (FControls.SkinManager.SkinName() != name) FControls.SkinManager.SetSkinName(name);
      FHost.NamedAction(index == 0 ? u"actModeAC1" : u"actModeAC2").SetChecked(true);
      FHost.NamedMenuItem(index == 0 ? u"miACIntern1_1" : u"miACIntern2_1").SetChecked(true);
    }
    FSkinText = u"Skin: " + FControls.SkinManager.SkinName();
    if (!FHost.Starting()) FControls.SkinManager.RepaintForms();
  }
  FHost.SetWindowTitle();
  ShowStyleAndSkin();
}

void TMainWindowStyle::ReportSkinError() const {
  if (FControls.SkinManager.SkinError().empty()) return;
  support::MsgError(FHost.LangText(u"MsgSkinUnreadable") + u"\r\n" + FControls.SkinManager.SkinError(), 0);
}

void TMainWindowStyle::SetStyleText() {
  static constexpr const char16_t* kStyleTexts[] = {u"MsgStyle1", u"MsgStyle2", u"MsgStyle3"};
  if (FStyle >= 1 && FStyle <= 3) FStyleText = FHost.LangText(kStyleTexts[FStyle - 1]);
}

void TMainWindowStyle::ShowStyleAndSkin() {
  // The title bar stands in for the caption bar while the skin manager
  // draws the window.
  FControls.TitleBar.SetVisible(FControls.SkinManager.Active());
  FControls.StatusBar.SetPanelText(3, FSkinText.empty() ? FStyleText : FStyleText + u", " + FSkinText);
}

// ---- Handlers -----------------------------------------------------------------

void TMainWindowStyle::actModeMenuExecute(rtl::TPersistent*) { ChooseStyle(1); }
void TMainWindowStyle::actModeRibbonExecute(rtl::TPersistent*) { ChooseStyle(2); }
void TMainWindowStyle::actModeITSEExecute(rtl::TPersistent*) { ChooseStyle(3); }

void TMainWindowStyle::actModeNoSkinExecute(rtl::TPersistent*) { ChooseSkin(1); }
void TMainWindowStyle::actModeMetro1Execute(rtl::TPersistent*) { ChooseSkin(2); }
void TMainWindowStyle::actModeMetro2Execute(rtl::TPersistent*) { ChooseSkin(3); }
void TMainWindowStyle::actModeMetro3Execute(rtl::TPersistent*) { ChooseSkin(4); }
void TMainWindowStyle::actModeMetro4Execute(rtl::TPersistent*) { ChooseSkin(5); }
void TMainWindowStyle::actModeAC1Execute(rtl::TPersistent*) { ChooseSkin(6); }
void TMainWindowStyle::actModeAC2Execute(rtl::TPersistent*) { ChooseSkin(7); }
void TMainWindowStyle::actModeACSelectExecute(rtl::TPersistent*) { ChooseSkin(8); }

void TMainWindowStyle::actSkinDownloadExecute(rtl::TPersistent*) {
  const std::u16string question =
      FHost.LangText(u"MsgSkinDL1") + u" " + ui::TsSkinManager::Version() + u"\r\n" + FHost.LangText(u"MsgSkinDL2");
  if (support::MsgQuestion(question, false, 0) != ui::mrYes) return;
  FHost.OpenWithShell(std::u16string(FHost.LanguageCode() == u"DE" ? kSkinPageDE : kSkinPageEN));
}

// ---- Events ---------------------------------------------------------------------

void TMainWindowStyle::sSkinManager1AfterChange(rtl::TPersistent*) {
  support::ApplySkinToDBGrid(FControls.Keywords, FControls.SkinManager);
  support::ApplySkinToDBGrid(FControls.Entries, FControls.SkinManager);
  support::ApplySkinToGrid(FControls.Categories, FControls.SkinManager);
  FHost.CategoryTreeLookChanged();
}

std::u16string TMainWindowStyle::sSkinManager1GetMenuExtraLineData(const ui::TMenuItem* firstItem) const {
  // The skin manager draws the menus, and their extra line, only while it
  // is active.
  if (firstItem == nullptr || !FControls.SkinManager.Active()) return {};
  const std::u16string& name = firstItem->Name();
  if (name != u"miWQT1" && name != u"miWQT2") return {};
  return ProductTitleFor(FHost.LanguageCode());
}

void TMainWindowStyle::spcRibbonPageChanging(int newPage, bool& allowChange) {
  FControls.Ribbon.SetVisible(false);
  FRibbonPage = newPage;
  for (int i = 0; i < FControls.RibbonPages.PageCount(); ++i)
    FControls.RibbonPages.Pages(i)->SetTabSkin(std::u16string(ui::TabSkinTransparent));
  FControls.RibbonPages.SetActivePageIndex(newPage);
  FControls.RibbonPages.Pages(newPage)->SetTabSkin(std::u16string(ui::TabSkinRibbonTab));
  FControls.Ribbon.SetVisible(true);
  allowChange = true;
}

}  // namespace app
