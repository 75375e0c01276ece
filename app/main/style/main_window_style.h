// TMainWindowStyle: the main window's two appearance choices, the program
// style (which bands carry the commands) and the skin (no skin, a visual
// style, or a skin of the skin manager), with the style menus that offer
// them, the ribbon's pages and the skin manager's events.
//
// Made by the main window once its controls exist, with the window as its
// host (TStyleHost); the controls it receives are owned by the window and
// outlive it. Its action handlers are published by name like the window's.
// User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/main/published_handler.h"
#include "app/main/style/style_host.h"

namespace ui {
class TMenu;
class TNextDBGrid6;
class TNextGrid6;
class TPopupMenu;
class TStyleManager;
class TsPageControl;
class TsPanel;
class TsSkinManager;
class TsStatusBar;
class TsTitleBar;
}  // namespace ui

namespace app {

// The window's controls the style part shows, hides and colours.
struct TStyleControls {
  ui::TsTitleBar& TitleBar;
  ui::TsPanel& Toolbar;
  ui::TsPanel& Ribbon;
  ui::TsPageControl& RibbonPages;
  ui::TsStatusBar& StatusBar;
  ui::TNextDBGrid6& Entries;
  ui::TNextDBGrid6& Keywords;
  ui::TNextGrid6& Categories;
  ui::TsSkinManager& SkinManager;
  // The designed style menu, and the popup the ribbon's menu tab drops down.
  ui::TPopupMenu& StyleMenu;
  ui::TPopupMenu& MainPopup;
  // The menus whose entry sub-menus are headed by the product title.
  std::vector<ui::TMenu*> Menus;
};

class TMainWindowStyle {
public:
  TMainWindowStyle(TStyleHost& host, TStyleControls controls);
  ~TMainWindowStyle();
  TMainWindowStyle(const TMainWindowStyle&) = delete;
  TMainWindowStyle& operator=(const TMainWindowStyle&) = delete;

  static const std::vector<TPublishedHandler<TMainWindowStyle>>& PublishedHandlers();

  // The style and skin numbers: style 1 menu and tool band, 2 ribbon,
  // 3 title bar only; skin 1 none, 2-5 the visual styles, 6 and 7 the
  // built-in skins, 8 a skin picked in the skin dialog.
  int StyleNumber() const { return FStyle; }
  int SkinNumber() const { return FSkin; }
  // The numbers read from the user's options, put in force by Apply….
  void Restore(int skin, int style);
  // Sets the number and puts it in force, as the style actions do; then
  // OnChosen, which stores the choice.
  void ChooseStyle(int style);
  void ChooseSkin(int skin);
  std::function<void()> OnChosen;
  // ApplyStyle shows the bands of the style, ApplySkin puts the skin in
  // force; both keep the style actions' checks and status panel 3 in step.
  // Other values change nothing.
  void ApplyStyle();
  void ApplySkin();
  // The visual styles' manager; released when the window closes.
  ui::TStyleManager& StyleManager() const { return *FStyleManager; }
  void ReleaseStyleManager();
  // Tells the user that the skin file just asked for could not be read
  // (nothing when none was refused).
  void ReportSkinError() const;
  // Copies the style menu into miStyle1 and miStyle2; run once, after the
  // window is translated.
  void BuildStyleMenus();
  // The style menus' texts the language file's sections do not reach, from
  // the language file in use; Retranslate also puts the style's name in the
  // window's language into status panel 3.
  void RetranslateMenus();
  void Retranslate();
  // Makes ribbon page `newPage` the active one with the ribbon tab skin.
  void spcRibbonPageChanging(int newPage, bool& allowChange);

  void actModeMenuExecute(rtl::TPersistent* sender);
  void actModeRibbonExecute(rtl::TPersistent* sender);
  void actModeITSEExecute(rtl::TPersistent* sender);
  void actModeNoSkinExecute(rtl::TPersistent* sender);
  void actModeMetro1Execute(rtl::TPersistent* sender);
  void actModeMetro2Execute(rtl::TPersistent* sender);
  void actModeMetro3Execute(rtl::TPersistent* sender);
  void actModeMetro4Execute(rtl::TPersistent* sender);
  void actModeAC1Execute(rtl::TPersistent* sender);
  void actModeAC2Execute(rtl::TPersistent* sender);
  void actModeACSelectExecute(rtl::TPersistent* sender);
  void actSkinDownloadExecute(rtl::TPersistent* sender);

private:
  // The designed style menu in StyleMenu, and the menus' and skin
  // manager's events.
  void CreateStyleMenu();
  // After every change of the skin manager's look: the grids recoloured
  // and the tree's look renewed.
  void sSkinManager1AfterChange(rtl::TPersistent* sender);
  // The heading drawn atop a drop-down list whose first item is
  // `firstItem`: the product title for the entry sub-menus while skinned,
  // else none.
  std::u16string sSkinManager1GetMenuExtraLineData(const ui::TMenuItem* firstItem) const;
  // FStyleText: the name of the style in the window's language; other
  // values leave it.
  void SetStyleText();
  // Status panel 3: the style, and the skin when there is one.
  void ShowStyleAndSkin();

  TStyleHost& FHost;
  TStyleControls FControls;
  std::unique_ptr<ui::TStyleManager> FStyleManager;
  int FSkin = 3;
  int FStyle = 6;
  std::u16string FSkinText;
  std::u16string FStyleText;
  int FRibbonPage = 1;  // the ribbon page shown last
};

}  // namespace app
