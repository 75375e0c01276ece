/*
 * Joins a row of tabs and a stack of page widgets under one active index, FActive, counted over
 * all pages whether their tabs show or not. Pages register themselves: SetPageControl calls
 * PageRemoved on the old control and PageAdded on the new one. A change of pages, captions or tab
 * visibility ends in ShowTabs, which rebuilds the row. A user's pick enters through TabPicked and,
 * if allowed, goes on to SetActivePageIndex.
 */
#include "ui/controls/page_control.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/base/qt_text.h"

namespace ui {

TsPageControl::TsPageControl(rtl::TComponent* owner) : TControl(owner, new QWidget) {
  auto* layout = new QVBoxLayout(Widget());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  FTabs = new QTabBar(Widget());
  FStack = new QStackedWidget(Widget());
  layout->addWidget(FTabs);
  layout->addWidget(FStack, 1);
  QObject::connect(FTabs, &QTabBar::currentChanged, FTabs, [this](int tab) { TabPicked(tab); });
}

TsPageControl::~TsPageControl() {
  // Works on a copy, because each call comes back through PageRemoved and erases the page from
  // FPages.
  for (TsTabSheet* page : std::vector<TsTabSheet*>(FPages)) page->SetPageControl(nullptr);
}

QWidget* TsPageControl::ClientWidget() const { return FStack; }

void TsPageControl::TabPicked(int tab) {
  // Rebuilding the row makes the bar signal changes of its own; FSyncing keeps those from being
  // taken for the user's picks.
  if (FSyncing || tab < 0) return;
  // Tab numbers skip hidden pages: with pages 0 to 2 and page 1 hidden, tab 1 carries page index
  // 2.
  const int index = FTabs->tabData(tab).toInt();
  if (index == FActive) return;
  bool allow = true;
  if (OnChanging) Fire([&](rtl::TPersistent* sender) { OnChanging(sender, allow); });
  if (!allow) {
    // The bar has already moved to the refused tab; rebuilding selects the active page's tab
    // again.
    ShowTabs();
    return;
  }
  SetActivePageIndex(index);
  Fire(OnChange);
}

void TsPageControl::SetActivePageIndex(int index) {
  FActive = index >= 0 && index < PageCount() ? index : -1;
  if (FActive >= 0) {
    FStack->setCurrentWidget(FPages[size_t(FActive)]->Widget());
  }
  FStack->setVisible(FActive >= 0);
  ShowTabs();
}

// The tab row lists the pages that show their tab, with the active one
// selected; it is hidden when no page shows its tab.
void TsPageControl::ShowTabs() {
  FSyncing = true;
  while (FTabs->count() > 0) FTabs->removeTab(0);
  for (int i = 0; i < PageCount(); ++i) {
    if (!FPages[size_t(i)]->TabVisible()) continue;
    const TsTabSheet* page = FPages[size_t(i)];
    const int tab = FTabs->addTab(ToQString(page->Caption()));
    FTabs->setTabData(tab, i);
    if (page->TabSkin() == TabSkinRibbonTab) FTabs->setTabTextColor(tab, FTabs->palette().color(QPalette::Highlight));
    if (i == FActive) FTabs->setCurrentIndex(tab);
  }
  FTabs->setVisible(FTabs->count() > 0);
  // A tab bar filled while its window is not shown yet does not tell the
  // layout that its height changed; without this it keeps a height of 0.
  FTabs->updateGeometry();
  FSyncing = false;
}

void TsPageControl::PageAdded(TsTabSheet* page) {
  FPages.push_back(page);
  FStack->addWidget(page->Widget());
  if (FActive < 0) {
    SetActivePageIndex(0);
  } else {
    ShowTabs();
  }
}

void TsPageControl::PageRemoved(TsTabSheet* page) {
  const auto it = std::find(FPages.begin(), FPages.end(), page);
  if (it == FPages.end()) return;
  const int index = int(it - FPages.begin());
  FPages.erase(it);
  FStack->removeWidget(page->Widget());
  // removeWidget leaves the stack as parent, which would delete the page's widget along with
  // itself.
  page->Widget()->setParent(nullptr);
  // Keeps the same page active when an earlier one goes: active 2 with page 0 removed becomes 1.
  // Removing the last page while it is active moves to the one before, and removing the only page
  // gives -1.
  if (FActive > index || FActive >= PageCount()) --FActive;
  SetActivePageIndex(FActive < 0 && PageCount() > 0 ? 0 : FActive);
}

void TsPageControl::PageChanged(TsTabSheet* /*page*/) { ShowTabs(); }

TsTabSheet::TsTabSheet(rtl::TComponent* owner) : TControl(owner, new QWidget) {}

// Leaves the control while the page's widget still exists, as PageRemoved uses it.
TsTabSheet::~TsTabSheet() { SetPageControl(nullptr); }

void TsTabSheet::SetCaption(const std::u16string& caption) {
  FCaption = caption;
  if (FPageControl != nullptr) FPageControl->PageChanged(this);
}

void TsTabSheet::SetPageControl(TsPageControl* pageControl) {
  if (FPageControl == pageControl) return;
  if (FPageControl != nullptr) FPageControl->PageRemoved(this);
  FPageControl = pageControl;
  if (pageControl != nullptr) pageControl->PageAdded(this);
}

int TsTabSheet::PageIndex() const {
  if (FPageControl == nullptr) return -1;
  for (int i = 0; i < FPageControl->PageCount(); ++i) {
    if (FPageControl->Pages(i) == this) return i;
  }
  return -1;
}

void TsTabSheet::SetTabSkin(std::u16string skin) {
  FTabSkin = std::move(skin);
  if (FPageControl != nullptr) FPageControl->PageChanged(this);
}

void TsTabSheet::SetTabVisible(bool visible) {
  FTabVisible = visible;
  if (FPageControl != nullptr) FPageControl->PageChanged(this);
}

}  // namespace ui
