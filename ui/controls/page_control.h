// TsPageControl and its pages TsTabSheet. A page the user picks is first
// offered to OnChanging, which can refuse it, then OnChange follows; the
// program sets the page without either event. Pages whose tab is hidden stay reachable from the program; when
// no page shows its tab the tab row is hidden. A page's tab skin picks how
// its tab is drawn: "TRANSPARENT" plain, "RIBBONTAB" in the highlight colour
// of the palette in force, as the active tab of a ribbon.
#pragma once

#include <functional>
#include <vector>

#include "ui/controls/control.h"

class QStackedWidget;
class QTabBar;

namespace ui {

class TsTabSheet;

inline constexpr std::u16string_view TabSkinTransparent = u"TRANSPARENT";
inline constexpr std::u16string_view TabSkinRibbonTab = u"RIBBONTAB";

using TTabChangingEvent = std::function<void(rtl::TPersistent* sender, bool& allowChange)>;

class TsPageControl : public TControl {
public:
  explicit TsPageControl(rtl::TComponent* owner);
  ~TsPageControl() override;
  const char* ClassName() const override { return "TsPageControl"; }
  QWidget* ClientWidget() const override;

  int PageCount() const { return int(FPages.size()); }
  TsTabSheet* Pages(int index) const { return FPages.at(size_t(index)); }
  int ActivePageIndex() const { return FActive; }
  // -1 shows no page.
  void SetActivePageIndex(int index);
  TsTabSheet* ActivePage() const { return FActive >= 0 ? FPages[size_t(FActive)] : nullptr; }

  TTabChangingEvent OnChanging;
  rtl::TNotifyEvent OnChange;

  // Called by TsTabSheet only.
  void PageAdded(TsTabSheet* page);
  void PageRemoved(TsTabSheet* page);
  void PageChanged(TsTabSheet* page);

private:
  void ShowTabs();
  void TabPicked(int tab);

  QTabBar* FTabs;            // owned by the widget
  QStackedWidget* FStack;    // owned by the widget
  std::vector<TsTabSheet*> FPages;  // not owned
  int FActive = -1;
  bool FSyncing = false;
};

class TsTabSheet : public TControl {
public:
  explicit TsTabSheet(rtl::TComponent* owner);
  ~TsTabSheet() override;
  const char* ClassName() const override { return "TsTabSheet"; }
  std::u16string Caption() const override { return FCaption; }
  void SetCaption(const std::u16string& caption) override;
  TsPageControl* PageControl() const { return FPageControl; }
  void SetPageControl(TsPageControl* pageControl);
  int PageIndex() const;
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool visible);
  const std::u16string& TabSkin() const { return FTabSkin; }
  void SetTabSkin(std::u16string skin);

private:
  std::u16string FCaption;
  std::u16string FTabSkin;
  TsPageControl* FPageControl = nullptr;
  bool FTabVisible = true;
};

}  // namespace ui
