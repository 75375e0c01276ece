/*
 * Checks the components that forms are built from, each test on objects of its own. The first test
 * makes one component of each class in a table and finds them again by position and by name. The
 * others set properties from code or send mouse and key events to the Qt widget behind a control,
 * then compare the control's properties, the widget's state and what the handlers recorded. Tests
 * that click or move the mouse show the form first, since layout, focus and hit positions depend
 * on it.
 */
#include <gtest/gtest.h>

#include <QTabBar>
#include <QToolButton>
#include <QTest>
#include <functional>

#include "rtl/base/exceptions.h"
#include "support/form_driver.h"
#include "ui/actions/action.h"
#include "ui/controls/buttons.h"
#include "ui/controls/containers.h"
#include "ui/controls/edits.h"
#include "ui/controls/gauge.h"
#include "ui/controls/image_list.h"
#include "ui/controls/labels.h"
#include "ui/controls/list_view.h"
#include "ui/controls/lists.h"
#include "ui/controls/page_control.h"
#include "ui/controls/status_bar.h"
#include "ui/controls/string_grid.h"
#include "ui/controls/timer.h"
#include "ui/controls/title_bar.h"
#include "ui/dialogs/dialog_components.h"
#include "ui/grids/next_db_grid.h"
#include "ui/grids/next_grid.h"
#include "ui/menus/menu.h"

namespace {

using rtl::TComponent;

// Wraps the creation of a T in a function with one common signature, so that classes of different
// types fit in a single table and the test can make them in a loop.
template <typename T>
std::function<TComponent*(TComponent*)> Make() {
  return [](TComponent* owner) { return TComponent::Create<T>(owner); };
}

// Every class the language files and the forms name, made in this order.
const struct {
  // Has to match ClassName() letter for letter. The component's name is built from it as well, so
  // a class may stand in the table only once.
  const char* Name;
  std::function<TComponent*(TComponent*)> Factory;
} kClasses[] = {
    {"TsLabel", Make<ui::TsLabel>()},           {"TsEdit", Make<ui::TsEdit>()},
    {"TsPanel", Make<ui::TsPanel>()},           {"TsButton", Make<ui::TsButton>()},
    {"TsCheckBox", Make<ui::TsCheckBox>()},     {"TsRadioButton", Make<ui::TsRadioButton>()},
    {"TsGroupBox", Make<ui::TsGroupBox>()},     {"TsRadioGroup", Make<ui::TsRadioGroup>()},
    {"TMenuItem", Make<ui::TMenuItem>()},       {"TAction", Make<ui::TAction>()},
    {"TFrame", Make<ui::TFrame>()},             {"TsMemo", Make<ui::TsMemo>()},
    {"TsComboBox", Make<ui::TsComboBox>()},     {"TsListBox", Make<ui::TsListBox>()},
    {"TsCheckListBox", Make<ui::TsCheckListBox>()}, {"TsPageControl", Make<ui::TsPageControl>()},
    {"TsTabSheet", Make<ui::TsTabSheet>()},     {"TsBitBtn", Make<ui::TsBitBtn>()},
    {"TsSpinEdit", Make<ui::TsSpinEdit>()},     {"TsDecimalSpinEdit", Make<ui::TsDecimalSpinEdit>()},
    {"TsOpenDialog", Make<ui::TsOpenDialog>()}, {"TsDirectoryEdit", Make<ui::TsDirectoryEdit>()},
    {"TsTrackBar", Make<ui::TsTrackBar>()},     {"TsSpeedButton", Make<ui::TsSpeedButton>()},
    {"TsTitleBar", Make<ui::TsTitleBar>()},     {"TsSlider", Make<ui::TsSlider>()},
    {"TsPathDialog", Make<ui::TsPathDialog>()}, {"TsColorBox", Make<ui::TsColorBox>()},
    {"TsColorSelect", Make<ui::TsColorSelect>()}, {"TsFontComboBox", Make<ui::TsFontComboBox>()},
    {"TsWebLabel", Make<ui::TsWebLabel>()},     {"TsRollOutPanel", Make<ui::TsRollOutPanel>()},
    {"TSearchBox", Make<ui::TSearchBox>()},     {"TsStatusBar", Make<ui::TsStatusBar>()},
    {"TsGauge", Make<ui::TsGauge>()},           {"TsDateEdit", Make<ui::TsDateEdit>()},
    {"TsSplitButton", Make<ui::TsSplitButton>()}, {"TTimer", Make<ui::TTimer>()},
    {"TImageList", Make<ui::TImageList>()},     {"TActionList", Make<ui::TActionList>()},
    {"TMainMenu", Make<ui::TMainMenu>()},       {"TPopupMenu", Make<ui::TPopupMenu>()},
    {"TsBevel", Make<ui::TsBevel>()},           {"TStringGrid", Make<ui::TStringGrid>()},
    {"TsListView", Make<ui::TsListView>()},     {"TNextDBGrid6", Make<ui::TNextDBGrid6>()},
    {"TNextGrid6", Make<ui::TNextGrid6>()},
};

TEST(Components, EnumeratedInCreationOrderFoundByNameWithTheirExactClassNames) {
  ui::TForm form(nullptr);
  EXPECT_STREQ(form.ClassName(), "TForm");
  for (const auto& entry : kClasses) {
    TComponent* component = entry.Factory(&form);
    component->SetName(u"c" + ui::FromQString(QString::fromLatin1(entry.Name)));
    // Components that are no controls give null here and have the form as owner only, not as
    // parent.
    if (auto* control = dynamic_cast<ui::TControl*>(component)) control->SetParent(&form);
  }
  // The loop below uses one index for both the form's components and the table, so the counts must
  // agree before it starts. A component that added a helper of its own to the form would shift all
  // that follow.
  ASSERT_EQ(form.ComponentCount(), int(std::size(kClasses)));
  for (int i = 0; i < form.ComponentCount(); ++i) {
    EXPECT_STREQ(form.Components(i)->ClassName(), kClasses[i].Name) << i;
    // The name was given as, say, cTsButton and is looked up as CTSBUTTON, so the search has to
    // ignore case.
    const std::u16string name = u"C" + ui::FromQString(QString::fromLatin1(kClasses[i].Name).toUpper());
    EXPECT_EQ(form.FindComponent(name), form.Components(i)) << kClasses[i].Name;
  }
  // Index 3 is the fourth row of the table, TsButton. Reordering the first rows breaks the lookup
  // by name that follows.
  form.Components(3)->SetTag(23);
  EXPECT_EQ(form.FindComponent(u"cTsButton")->Tag(), 23);
}

TEST(Components, CaptionAndTextAreOnePropertyAndTheBoundLabelIsSeparate) {
  ui::TForm form(nullptr);
  auto* edit = TComponent::Create<ui::TsEdit>(&form);
  auto* button = TComponent::Create<ui::TsButton>(&form);
  auto* group = TComponent::Create<ui::TsGroupBox>(&form);
  // The list's type is spelled out because the three pointers have different types, from which a
  // plain braced list could not deduce one.
  for (ui::TControl* control : std::initializer_list<ui::TControl*>{edit, button, group}) {
    control->SetParent(&form);
    control->SetCaption(u"_Text");
    EXPECT_EQ(control->Text(), u"_Text");
  }
  EXPECT_FALSE(edit->BoundLabelActive());
  edit->SetBoundLabelCaption(u"Name:");
  EXPECT_TRUE(edit->BoundLabelActive());
  EXPECT_EQ(edit->BoundLabelCaption(), u"Name:");
  EXPECT_EQ(edit->Text(), u"_Text");

  // A slider's caption is its text; the state captions follow its state.
  auto* slider = TComponent::Create<ui::TsSlider>(&form);
  slider->SetCaption(u"Autostart");
  // The caption for off comes first, then the one for on. The widget joins the caption and the
  // current state to "Autostart: An", while Caption() must go on returning "Autostart" alone.
  slider->SetStateCaptions(u"Aus", u"An");
  slider->SetSliderOn(true);
  EXPECT_EQ(slider->Caption(), u"Autostart");
  EXPECT_EQ(slider->Widget()->property("text").toString(), QStringLiteral("Autostart: An"));

  auto* split = TComponent::Create<ui::TsSplitButton>(&form);
  auto* styles = TComponent::Create<ui::TPopupMenu>(&form);
  split->SetDropDownMenu(styles);
  EXPECT_EQ(static_cast<QToolButton*>(split->Widget())->menu(), styles->Menu());
  // The menu goes while the button still refers to it. Both the button's own pointer and the one
  // held by the Qt tool button have to be cleared.
  delete styles;
  EXPECT_EQ(split->DropDownMenu(), nullptr);
  EXPECT_EQ(static_cast<QToolButton*>(split->Widget())->menu(), nullptr);
}

TEST(Components, ItemListsKeepOrDropTheirIndexAsThePlatformDoes) {
  ui::TForm form(nullptr);
  auto* combo = TComponent::Create<ui::TsComboBox>(&form);
  auto* group = TComponent::Create<ui::TsRadioGroup>(&form);
  for (rtl::TStrings* items : {&combo->Items(), &group->Items()}) {
    items->Add(u"one");
    items->Add(u"two");
    items->Add(u"three");
  }
  // Adding items selects none of them; the index stays at -1 until it is set.
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(group->ItemIndex(), -1);
  combo->SetItemIndex(2);
  group->SetItemIndex(2);
  // An item added behind the selected one must not disturb the selection, whereas clearing the
  // list drops it.
  group->Items().Add(u"four");
  EXPECT_EQ(group->ItemIndex(), 2);
  EXPECT_EQ(group->Items().Strings(3), u"four");
  group->Items().Clear();
  EXPECT_EQ(group->ItemIndex(), -1);
  EXPECT_EQ(combo->Caption(), u"three");
  // Only the group got a fourth item. The combo box still has the indexes 0 to 2, so 3 is out of
  // range.
  EXPECT_THROW(combo->Items().Strings(3), rtl::EStringListError);

  auto* grid = TComponent::Create<ui::TStringGrid>(&form);
  grid->SetColCount(3);
  grid->SetCells(2, 0, u"Datum");
  EXPECT_EQ(grid->Cells(2, 0), u"Datum");
  EXPECT_EQ(grid->Cells(1, 0), u"");
  // With three columns the last valid one is 2. Writing past it raises instead of widening the
  // grid.
  EXPECT_THROW(grid->SetCells(3, 0, u"x"), rtl::Exception);
}

TEST(Components, PageControlAsksBeforeTheUserChangesThePageAndHidesAnEmptyTabRow) {
  ui::TForm form(nullptr);
  form.SetClientSize(400, 300);
  auto* pages = TComponent::Create<ui::TsPageControl>(&form);
  pages->SetParent(&form);
  pages->SetAlign(ui::alClient);
  ui::TsTabSheet* sheets[3];
  for (auto*& sheet : sheets) {
    sheet = TComponent::Create<ui::TsTabSheet>(&form);
    sheet->SetPageControl(pages);
    sheet->SetCaption(u"page");
  }
  bool allow = false;
  int changes = 0;
  // The handler's answer goes back through the reference. It reads allow at each call, so the test
  // can switch from refusing to permitting between two clicks.
  pages->OnChanging = [&](rtl::TPersistent*, bool& allowChange) { allowChange = allow; };
  pages->OnChange = [&](rtl::TPersistent*) { ++changes; };
  ui::test::ShowActive(form);
  auto* tabs = pages->Widget()->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);

  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  EXPECT_EQ(pages->ActivePageIndex(), 0);
  // Qt's tab bar is checked besides the property: after a refusal the tab row must not show
  // another page than the control does.
  EXPECT_EQ(tabs->currentIndex(), 0);
  allow = true;
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  EXPECT_EQ(pages->ActivePageIndex(), 1);
  EXPECT_EQ(changes, 1);

  // With every tab hidden the row itself disappears, but the pages can still be reached from code.
  for (auto* sheet : sheets) sheet->SetTabVisible(false);
  EXPECT_TRUE(tabs->isHidden());
  pages->SetActivePageIndex(2);
  EXPECT_EQ(pages->ActivePage(), sheets[2]);
  EXPECT_TRUE(sheets[2]->Widget()->isVisible());
  // Still the one change made by the click: hiding tabs and setting the page from code do not
  // raise OnChange.
  EXPECT_EQ(changes, 1);
}

TEST(Components, StatusBarPanelsGaugeAndDateEdit) {
  ui::TForm form(nullptr);
  auto* bar = TComponent::Create<ui::TsStatusBar>(&form);
  bar->SetParent(&form);
  bar->AddPanel(u"Freeware", 150);
  bar->AddPanel(u"notice", 300, ui::taCenter);
  form.SetClientSize(900, 200);
  // Starts at a value that is neither a panel's index nor the -1 that PanelAt gives for no panel,
  // so a handler that did not run shows up.
  int clicked = -2;
  bar->OnClick = [&](rtl::TPersistent*) { clicked = bar->ClickedPanel(); };
  ui::test::ShowActive(form);
  // The first panel covers 0 to 150 and the second the next 300, so x = 200 falls in the second,
  // index 1.
  QTest::mouseClick(bar->Widget(), Qt::LeftButton, {}, QPoint(200, bar->Height() / 2));
  EXPECT_EQ(clicked, 1);
  // A text longer than its panel widens the panel and moves the next one on.
  const QString longText = QStringLiteral("Sortierung Bezeichnung Aufsteigend und noch mehr");
  bar->SetPanelText(0, longText.toStdU16String());
  QTest::qWait(20);
  // The set width is still reported; only the room the panel takes on the bar has grown.
  EXPECT_EQ(bar->PanelWidth(0), 150);
  // Measured with the bar's own font, so the positions tested hold whatever font is installed. The
  // 40 pixels beyond the text leave room for the panel's margins.
  const int textWidth = bar->Widget()->fontMetrics().horizontalAdvance(longText);
  EXPECT_EQ(bar->PanelAt(textWidth - 5), 0);
  EXPECT_EQ(bar->PanelAt(textWidth + 40), 1);
  bar->SetPanelText(0, u"Freeware");
  bar->SetSimplePanel(true);
  bar->SetSimpleText(u"busy");
  // A simple panel covers the whole bar, so no position belongs to a panel, yet the panels keep
  // their texts.
  EXPECT_EQ(bar->PanelAt(200), -1);
  EXPECT_EQ(bar->PanelText(0), u"Freeware");

  auto* gauge = TComponent::Create<ui::TsGauge>(&form);
  gauge->SetProgress(42);
  EXPECT_EQ(gauge->PercentText(), u"42%");

  auto* date = TComponent::Create<ui::TsDateEdit>(&form);
  date->SetParent(&form);
  EXPECT_EQ(date->Date(), 0);
  date->SetDate(rtl::EncodeDate(2026, 12, 24));
  EXPECT_EQ(date->Text(), u"24.12.2026");
  // Zero is the empty date. Setting it clears the field, so the digits typed next start from the
  // beginning.
  date->SetDate(0);
  date->SetFocus();
  QTest::keyClicks(date->Widget(), QStringLiteral("3112"));
  // Day and month are there but the year is missing. A half-typed date raises instead of passing
  // for an empty one; the four digits that follow complete it to 31.12.1999.
  EXPECT_THROW(date->Date(), rtl::EConvertError);
  QTest::keyClicks(date->Widget(), QStringLiteral("1999"));
  EXPECT_EQ(date->Date(), rtl::EncodeDate(1999, 12, 31));
  // In the English short date format the month comes first, after "/".
  date->SetDateFormat(rtl::FormatSettings::English());
  // The date typed before is not carried over: changing the format leaves the field empty.
  EXPECT_EQ(date->Date(), 0);
  date->SetDate(rtl::EncodeDate(2026, 12, 24));
  EXPECT_EQ(date->Text(), u"12/24/2026");
  date->SetDate(0);
  // Month 02, day 29 and only three digits of the year, so the date is still incomplete. The final
  // 4 makes it 2024, a leap year, in which 29 February exists.
  QTest::keyClicks(date->Widget(), QStringLiteral("0229202"));
  EXPECT_THROW(date->Date(), rtl::EConvertError);
  QTest::keyClicks(date->Widget(), QStringLiteral("4"));
  EXPECT_EQ(date->Date(), rtl::EncodeDate(2024, 2, 29));
}

TEST(Components, TimerRestartsWhenIntervalOrEnabledIsSet) {
  ui::TTimer timer(nullptr);
  int ticks = 0;
  timer.OnTimer = [&](rtl::TPersistent*) { ++ticks; };
  timer.SetEnabled(false);
  EXPECT_FALSE(timer.Active());
  // Setting the interval of a disabled timer must not start it; that is left to SetEnabled.
  timer.SetInterval(5);
  EXPECT_FALSE(timer.Active());
  timer.SetEnabled(true);
  EXPECT_TRUE(timer.Active());
  // Waits in a running event loop, without which the timer could not fire. Two ticks show that it
  // repeats.
  EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }));
  // An interval of 0 stops the timer although it is still enabled.
  timer.SetInterval(0);
  EXPECT_FALSE(timer.Active());
}

}  // namespace

namespace {

TEST(Components, TitleBarItemsKeepTheirOrderPerAlignmentAndClick) {
  ui::TForm form(nullptr);
  auto* bar = rtl::TComponent::Create<ui::TsTitleBar>(&form);
  bar->SetParent(&form);
  std::vector<int> clicks;
  for (int i = 0; i < 4; ++i) {
    ui::TTitleItem& item = bar->AddItem();
    item.SetCaption(u"item");
    // i is captured by value because the loop variable is gone when the click comes; clicks is
    // shared by reference and records the order.
    item.OnClick = [&clicks, i](rtl::TPersistent*) { clicks.push_back(i); };
  }
  bar->Items(0).SetAlignment(ui::taRightJustify);
  bar->Items(2).SetVisible(false);
  auto* popup = rtl::TComponent::Create<ui::TPopupMenu>(&form);
  bar->Items(3).SetDropdownMenu(popup);
  ui::test::ShowActive(form);
  // Item 0 was added first but is aligned to the right, so it stands to the right of item 1.
  EXPECT_GT(bar->Items(0).Button()->x(), bar->Items(1).Button()->x());
  EXPECT_FALSE(bar->Items(2).Button()->isVisible());
  QTest::mouseClick(bar->Items(1).Button(), Qt::LeftButton);
  QTest::mouseClick(bar->Items(0).Button(), Qt::LeftButton);
  EXPECT_EQ(clicks, (std::vector<int>{1, 0}));
  delete popup;
  EXPECT_EQ(bar->Items(3).DropdownMenu(), nullptr);
}

}  // namespace

namespace {

// Record dialogs mark the field that has the focus through OnEnter; the
// status bar reacts to the mouse over it.
TEST(Components, FocusAndHoverReachTheirHandlers) {
  ui::TForm form(nullptr);
  form.SetClientSize(400, 200);
  auto* first = rtl::TComponent::Create<ui::TsEdit>(&form);
  auto* second = rtl::TComponent::Create<ui::TsMemo>(&form);
  auto* bar = rtl::TComponent::Create<ui::TsStatusBar>(&form);
  std::vector<std::string> events;
  int line = 0;
  for (ui::TControl* control : std::initializer_list<ui::TControl*>{first, second, bar}) {
    control->SetParent(&form);
    // The controls stand one below the other, at tops 10, 50 and 90, so that none covers another
    // and takes its mouse events.
    control->SetBounds(10, 10 + 40 * line++, 200, 30);
    control->OnEnter = [&events, control](rtl::TPersistent*) { events.push_back(std::string("enter:") + control->ClassName()); };
    control->OnExit = [&events, control](rtl::TPersistent*) { events.push_back(std::string("exit:") + control->ClassName()); };
  }
  bar->OnMouseEnter = [&](rtl::TPersistent*) { events.push_back("hover"); };
  bar->OnMouseLeave = [&](rtl::TPersistent*) { events.push_back("leave"); };
  ui::test::ShowActive(form);
  first->SetFocus();
  // Where the memo's widget passes its focus on to an inner widget, the click has to go to that
  // one to move the focus.
  QTest::mouseClick(second->Widget()->focusProxy() ? second->Widget()->focusProxy() : second->Widget(), Qt::LeftButton);
  QTest::mouseMove(bar->Widget(), QPoint(50, bar->Height() / 2));
  QTest::mouseMove(first->Widget(), QPoint(5, 5));
  // The status bar has focus handlers too, but no "enter:TsStatusBar" may appear: moving the mouse
  // over it leaves the focus in the memo.
  EXPECT_EQ(events, (std::vector<std::string>{"enter:TsEdit", "exit:TsEdit", "enter:TsMemo", "hover", "leave"}));
}

// A panel reports each new size, the one its alignment gives it included.
TEST(Components, APanelReportsItsNewSizes) {
  ui::TForm form(nullptr);
  form.SetClientSize(400, 200);
  auto* panel = rtl::TComponent::Create<ui::TsPanel>(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 400, 40);
  panel->SetAlign(ui::alTop);
  std::vector<int> widths;
  panel->OnResize = [&](rtl::TPersistent*) { widths.push_back(panel->Width()); };
  ui::test::ShowActive(form);
  // The panel is aligned to the top and takes the form's client width, so this narrows it from 400
  // to 300 without its bounds being set.
  form.SetClientSize(300, 200);
  QCoreApplication::processEvents();
  ASSERT_FALSE(widths.empty());
  // Only the last report is compared, because showing the form may already have produced some.
  EXPECT_EQ(widths.back(), 300);
  const std::size_t seen = widths.size();
  panel->SetBounds(0, 0, 300, 40);  // the same size: nothing to report
  QCoreApplication::processEvents();
  EXPECT_EQ(widths.size(), seen);
}

}  // namespace
