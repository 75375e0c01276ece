/*
 * Drives the skin manager and the style manager and reads the outcome from the application's
 * palette and style sheet, which are process-wide state. The fixture counts OnAfterChange calls in
 * FChanges and points FManager at a temporary folder with one valid skin. A skin shows only once
 * SetActive(true) has been called, so the order of SetSkinName and SetActive decides how many
 * changes are counted. The last tests grab painted controls and measure their pixels.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QStyle>
#include <QStyleOptionButton>
#include <cstdlib>
#include <QTabBar>
#include <functional>
#include <set>

#include "rtl/text/code_page.h"
#include "support/form_driver.h"
#include "support/temp_dir.h"
#include "ui/controls/buttons.h"
#include "ui/controls/edits.h"
#include "ui/controls/page_control.h"
#include "ui/skins/skin_dialog.h"
#include "ui/skins/skin_manager.h"
#include "ui/skins/style_manager.h"
#include "ui/skins/system_colors.h"

namespace {

using rtl::TComponent;

// Reads the palette in force at the moment of the call, so a colour needed for a later comparison
// must be stored before the look changes.
QColor AppColor(QPalette::ColorRole role, QPalette::ColorGroup group = QPalette::Active) {
  return QApplication::palette().color(group, role);
}

// Mixes the spellings a skin file may use: a comment line, a role in lower case, and a role with a
// colour group after the dot. Roles such as Dark, Light and Base are left out, so they have to be
// derived.
const char* const OceanSkin =
    "; a test skin\n"
    "[Skin]\nFormat=1\n"
    "[Colors]\n"
    "Window=#203040\nwindowtext=#f0f0e0\nHighlight=#ff8000\nHighlight.Inactive=#804000\nHighlightedText=#000000\n";

// Each test leaves the application in the system look.
class Skins : public ::testing::Test {
protected:
  // Runs before the fixture's members are destroyed, so FManager still exists here and may still
  // be active. Setting the style then changes only what lies beneath the skin.
  void TearDown() override {
    ui::TStyleManager().SetStyle(std::u16string(ui::TStyleManager::SystemStyleName));
  }

  TempDir FFolder;
  ui::TsSkinManager FManager{nullptr};
  int FChanges = 0;

  void SetUp() override {
    FManager.OnAfterChange = [this](rtl::TPersistent*) { ++FChanges; };
    WriteFileBytes(FFolder.File("Ocean.skin"), OceanSkin);
    // A file without the .skin ending, which must not turn up in SkinNames().
    WriteFileBytes(FFolder.File("notes.txt"), "not a skin");
    FManager.SetSkinDirectory(rtl::Utf8ToWide(FFolder.Path()));
  }
};

TEST_F(Skins, TheBuiltInSkinsComeFirstThenTheFolderSkins) {
  EXPECT_EQ(ui::TsSkinManager::InternalSkinName(0), u"FM (internal)");
  EXPECT_EQ(ui::TsSkinManager::InternalSkinName(1), u"Notes Plastic (internal)");
  // The manager starts with the second built-in skin chosen but inactive, so nothing is recoloured
  // until a test calls SetActive(true).
  EXPECT_EQ(FManager.SkinName(), u"Notes Plastic (internal)");
  EXPECT_EQ(FManager.SkinNames(),
            (std::vector<std::u16string>{u"FM (internal)", u"Notes Plastic (internal)", u"Ocean"}));
  EXPECT_FALSE(FManager.Active());
  EXPECT_EQ(ui::DefaultSkinManager(), &FManager);
}

TEST_F(Skins, SwitchingFiresOneAfterChangeAndDeactivationRestoresTheLook) {
  // Taken before any skin is active, as the colour that deactivation has to bring back.
  const QColor systemWindow = AppColor(QPalette::Window);
  ASSERT_TRUE(FManager.SetSkinName(u"FM (internal)"));
  EXPECT_EQ(FChanges, 0) << "a change while inactive is no look change";
  FManager.SetActive(true);
  EXPECT_EQ(FChanges, 1);
  EXPECT_EQ(AppColor(QPalette::Window), FManager.GlobalColor());
  EXPECT_NE(qApp->styleSheet(), QString()) << "the built-in skins carry a style sheet";

  ASSERT_TRUE(FManager.SetSkinName(u"Notes Plastic (internal)"));
  EXPECT_EQ(FChanges, 2);
  ASSERT_TRUE(FManager.SetSkinName(u"Notes Plastic (internal)"));
  EXPECT_EQ(FChanges, 2) << "the same skin again changes nothing";
  EXPECT_EQ(AppColor(QPalette::Window), FManager.GlobalColor());

  // Switching off restores the palette and clears the style sheet but does not count as a change.
  // FChanges runs 0, 1, 2, 2, 2 through this test.
  FManager.SetActive(false);
  EXPECT_EQ(FChanges, 2);
  EXPECT_EQ(AppColor(QPalette::Window), systemWindow);
  EXPECT_EQ(qApp->styleSheet(), QString());
}

// The colour queries and the system colours answer the roles of the palette
// in force, for every kind of skin.
TEST_F(Skins, ColourQueriesAnswerThePaletteRoles) {
  // Activated once before the loop, so each SetSkinName below takes effect at once.
  FManager.SetActive(true);
  for (const char16_t* name : {u"FM (internal)", u"Notes Plastic (internal)", u"Ocean"}) {
    SCOPED_TRACE(ui::ToQString(name).toStdString());
    ASSERT_TRUE(FManager.SetSkinName(name));
    EXPECT_EQ(FManager.HighlightColor(), AppColor(QPalette::Highlight));
    EXPECT_EQ(FManager.HighlightFontColor(), AppColor(QPalette::HighlightedText));
    // The edit colour is the Highlight role of the Inactive group, not a role of its own. For
    // Ocean that is #804000, while HighlightColor() is #ff8000.
    EXPECT_EQ(FManager.ActiveEditColor(), AppColor(QPalette::Highlight, QPalette::Inactive));
    EXPECT_EQ(FManager.GlobalColor(), AppColor(QPalette::Window));
    EXPECT_EQ(FManager.GlobalFontColor(), AppColor(QPalette::WindowText));
    EXPECT_EQ(ui::SystemColor(ui::clHighlight), FManager.HighlightColor());
    EXPECT_EQ(ui::SystemColor(ui::clMenu), FManager.GlobalColor());
    EXPECT_EQ(ui::SystemColor(ui::clWindow), AppColor(QPalette::Base));
    EXPECT_EQ(ui::SystemColor(ui::clGrayText), AppColor(QPalette::Text, QPalette::Disabled));
  }
  // Ocean is still in force from the last round and gives the two groups different colours, so
  // this fails if the group is ignored.
  EXPECT_NE(FManager.HighlightColor(), FManager.ActiveEditColor());
}

TEST_F(Skins, ASkinFileGivesItsColoursOnTopOfTheDerivedShades) {
  // Chosen before activation, so choosing and activating together count as one change.
  ASSERT_TRUE(FManager.SetSkinName(u"Ocean"));
  FManager.SetActive(true);
  EXPECT_EQ(FChanges, 1);
  EXPECT_EQ(FManager.GlobalColor(), QColor(0x20, 0x30, 0x40));
  EXPECT_EQ(FManager.GlobalFontColor(), QColor(0xf0, 0xf0, 0xe0)) << "role names ignore case";
  EXPECT_EQ(FManager.HighlightColor(), QColor(0xff, 0x80, 0x00));
  EXPECT_EQ(FManager.ActiveEditColor(), QColor(0x80, 0x40, 0x00));
  EXPECT_EQ(FManager.HighlightFontColor(), QColor(Qt::black));
  EXPECT_NE(AppColor(QPalette::Dark), AppColor(QPalette::Light)) << "the shades are derived";
  EXPECT_EQ(qApp->styleSheet(), QString()) << "a skin file only recolours";
}

// A refused skin leaves the skin, its colours and the look as they were,
// and fires nothing.
TEST_F(Skins, AnUnknownOrBrokenSkinIsRefusedAndThePreviousStays) {
  // Each row with content has one defect. ".hidden" is refused for its name alone, as its content
  // is valid. NoRole and Current are real QPalette enumerators but not usable as role and group,
  // so a plain lookup by name is not enough. QColor itself would parse "red" and "#fff", yet a
  // skin file must give all six hex digits.
  const struct {
    const char* Name;
    const char* Content;  // nullptr: no file
  } cases[] = {
      {"Nope", nullptr},
      {"../Ocean", nullptr},
      {".hidden", "[Skin]\nFormat=1\n[Colors]\nWindow=#000000\n"},
      {"NoFormat", "[Colors]\nWindow=#000000\n"},
      {"Format2", "[Skin]\nFormat=2\n[Colors]\nWindow=#000000\n"},
      {"NoColors", "[Skin]\nFormat=1\n"},
      {"BadRole", "[Skin]\nFormat=1\n[Colors]\nBackground=#000000\n"},
      {"NoRole", "[Skin]\nFormat=1\n[Colors]\nNoRole=#000000\n"},
      {"BadGroup", "[Skin]\nFormat=1\n[Colors]\nWindow.Current=#000000\n"},
      {"NamedColour", "[Skin]\nFormat=1\n[Colors]\nWindow=red\n"},
      {"ShortColour", "[Skin]\nFormat=1\n[Colors]\nWindow=#fff\n"},
  };
  // Not the manager's initial skin, so a refusal that fell back to the initial skin would be
  // noticed.
  ASSERT_TRUE(FManager.SetSkinName(u"FM (internal)"));
  FManager.SetActive(true);
  const QColor window = FManager.GlobalColor();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Content != nullptr) WriteFileBytes(FFolder.File(std::string(c.Name) + ".skin"), c.Content);
    EXPECT_FALSE(FManager.SetSkinName(rtl::Utf8ToWide(c.Name)));
    EXPECT_EQ(FManager.SkinName(), u"FM (internal)");
    EXPECT_EQ(FManager.GlobalColor(), window);
    EXPECT_EQ(AppColor(QPalette::Window), window);
  }
  // The one change is the activation above; none of the refused names added to it.
  EXPECT_EQ(FChanges, 1);
}

// Answers the skin dialog without a window. Confirm plays the OK or Cancel button, and Folder and
// Skin are the choice handed back on OK.
class FakeSkinDialog : public ui::TSkinDialog {
public:
  bool Confirm = true;
  std::u16string Folder, Skin;
  ui::TSkinDialogRequest Seen;
  bool Execute(ui::TSkinDialogRequest& request) override {
    // Copied before the request is overwritten, so Seen keeps what the manager offered as the
    // current choice.
    Seen = request;
    if (!Confirm) return false;
    request = {Folder, Skin};
    return true;
  }
};

TEST_F(Skins, TheSelectionDialogTakesFolderAndSkinOrChangesNothing) {
  FakeSkinDialog dialog;
  // Declared after dialog and therefore destroyed before it, so the scope never refers to a dead
  // dialog.
  ui::TScopedSkinDialog scope(dialog);
  TempDir other;
  WriteFileBytes(other.File("Sand.skin"), "[Skin]\nFormat=1\n[Colors]\nWindow=#c2b280\n");
  const std::u16string folder = FManager.SkinDirectory();
  FManager.SetActive(true);

  dialog.Confirm = false;
  EXPECT_FALSE(FManager.SelectSkin());
  EXPECT_EQ(dialog.Seen.Folder, folder);
  EXPECT_EQ(dialog.Seen.SkinName, u"Notes Plastic (internal)");

  dialog.Confirm = true;
  dialog.Folder = rtl::Utf8ToWide(other.Path());
  dialog.Skin = u"Ocean";  // not in the newly chosen folder
  // The folder exists but has no Ocean.skin, so the choice fails as a whole: the old folder must
  // stay too, not just the old skin.
  EXPECT_FALSE(FManager.SelectSkin());
  EXPECT_EQ(FManager.SkinDirectory(), folder);
  EXPECT_EQ(FManager.SkinName(), u"Notes Plastic (internal)");

  dialog.Skin = u"Sand";
  EXPECT_TRUE(FManager.SelectSkin());
  EXPECT_EQ(FManager.SkinDirectory(), dialog.Folder);
  EXPECT_EQ(FManager.SkinName(), u"Sand");
  EXPECT_EQ(AppColor(QPalette::Window), QColor(0xc2, 0xb2, 0x80));
  // Activation is the first change and Sand the second. The new folder and the new skin count
  // together as one, and the cancelled and the failed selection count as none.
  EXPECT_EQ(FChanges, 2);
}

// A visual style is the look while no skin is active; an active skin wins
// and the style comes back when the skin goes.
TEST_F(Skins, VisualStylesYieldToAnActiveSkin) {
  ui::TStyleManager styles;
  const QColor systemWindow = AppColor(QPalette::Window);
  EXPECT_EQ(styles.StyleNames(), (std::vector<std::u16string>{u"System", u"Metropolis UI Dark", u"Metropolis UI Blue",
                                                               u"Metropolis UI Green", u"Metropolis UI Black"}));
  EXPECT_TRUE(styles.IsSystemStyle());

  // Starts at style 1 to skip System, so windows[i] belongs to StyleNames()[i + 1]; windows[2] is
  // Metropolis UI Green.
  std::vector<QColor> windows;
  for (size_t i = 1; i < styles.StyleNames().size(); ++i) {
    ASSERT_TRUE(styles.SetStyle(styles.StyleNames()[i]));
    windows.push_back(AppColor(QPalette::Window));
    EXPECT_EQ(ui::SystemColor(ui::clMenu), windows.back());
  }
  // A set drops duplicates, so a size of 4 means that no two styles share a window colour.
  EXPECT_EQ(std::set<QRgb>({windows[0].rgb(), windows[1].rgb(), windows[2].rgb(), windows[3].rgb()}).size(), 4u);
  EXPECT_FALSE(styles.SetStyle(u"Metropolis UI Pink"));
  // Black was the last style set in the loop, and the refused name leaves it active.
  EXPECT_EQ(styles.ActiveStyleName(), u"Metropolis UI Black");

  ASSERT_TRUE(styles.SetStyle(u"Metropolis UI Blue"));
  FManager.SetActive(true);
  EXPECT_EQ(AppColor(QPalette::Window), FManager.GlobalColor());
  // Accepted while the skin covers it. Once the skin goes, Green must appear and not Blue, which
  // was in force when the skin was activated.
  ASSERT_TRUE(styles.SetStyle(u"Metropolis UI Green"));
  EXPECT_EQ(AppColor(QPalette::Window), FManager.GlobalColor()) << "the skin stays in force";
  FManager.SetActive(false);
  EXPECT_EQ(AppColor(QPalette::Window), windows[2]);
  ASSERT_TRUE(styles.SetStyle(u"System"));
  EXPECT_EQ(AppColor(QPalette::Window), systemWindow);
}

TEST_F(Skins, ProvidersCarryTheTitleAndTheirFormsAreRepainted) {
  // Only skinned gets a provider, so RepaintForms() returns 1 although two forms exist.
  ui::TForm skinned(nullptr), plain(nullptr);
  auto* provider = TComponent::Create<ui::TsSkinProvider>(&skinned);
  provider->SetAddedTitle(u"Talvo Wayquill - Drucken");
  EXPECT_EQ(skinned.Caption(), u"Talvo Wayquill - Drucken");
  EXPECT_EQ(provider->AddedTitle(), skinned.Caption());
  EXPECT_FALSE(provider->Skinned());
  FManager.SetActive(true);
  EXPECT_TRUE(provider->Skinned());
  EXPECT_EQ(FManager.RepaintForms(), 1);
  // The form itself lives on, so the count of 0 shows that a provider leaves the manager when it
  // is destroyed.
  delete provider;
  EXPECT_EQ(FManager.RepaintForms(), 0);
}

TEST_F(Skins, RibbonTabsShowInTheHighlightColour) {
  ui::TForm form(nullptr);
  auto* pages = TComponent::Create<ui::TsPageControl>(&form);
  pages->SetParent(&form);
  for (const char16_t* caption : {u"Start", u"Ansicht"}) {
    auto* sheet = TComponent::Create<ui::TsTabSheet>(&form);
    sheet->SetCaption(caption);
    sheet->SetPageControl(pages);
  }
  FManager.SetActive(true);
  pages->Pages(0)->SetTabSkin(std::u16string(ui::TabSkinTransparent));
  pages->Pages(1)->SetTabSkin(std::u16string(ui::TabSkinRibbonTab));
  // The colour is read from Qt's own tab bar inside the page control's widget, where tab text
  // colours are kept by index.
  auto* tabs = pages->Widget()->findChild<QTabBar*>();
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(tabs->tabTextColor(1), FManager.HighlightColor());
  EXPECT_NE(tabs->tabTextColor(0), FManager.HighlightColor());
  // Going back to the transparent skin has to take the highlight colour off the tab again.
  pages->Pages(1)->SetTabSkin(std::u16string(ui::TabSkinTransparent));
  EXPECT_NE(tabs->tabTextColor(1), FManager.HighlightColor());
}

// Pictures of one form in each built-in skin and in a dark visual style.
TEST_F(Skins, AFormPaintsInEachLook) {
  ui::TForm form(nullptr);
  form.SetCaption(u"Talvo Wayquill");
  // Leaves the bottom right corner empty: the edit ends at x 212 and y 44, the button at x 340 and
  // y 46. The pixel sampled 4 in from that corner is therefore bare background.
  form.SetClientSize(360, 140);
  auto* edit = TComponent::Create<ui::TsEdit>(&form);
  edit->SetParent(&form);
  edit->SetBounds(12, 20, 200, 24);
  edit->SetText(u"Ein Stichwort");
  auto* button = TComponent::Create<ui::TsButton>(&form);
  button->SetParent(&form);
  button->SetBounds(230, 18, 110, 28);
  button->SetCaption(u"Speichern");
  ui::test::ShowActive(form);
  ui::TStyleManager styles;
  // The entries build on each other and must run in this order: the second relies on the first
  // having activated the manager, and the third deactivates it so that the style can show.
  const struct {
    const char* File;
    std::function<void()> Apply;
  } looks[] = {
      {"skin_fm.png", [&] { FManager.SetSkinName(u"FM (internal)"); FManager.SetActive(true); }},
      {"skin_notes_plastic.png", [&] { FManager.SetSkinName(u"Notes Plastic (internal)"); }},
      {"style_metropolis_dark.png", [&] { FManager.SetActive(false); styles.SetStyle(u"Metropolis UI Dark"); }},
  };
  for (const auto& look : looks) {
    look.Apply();
    // Lets pending palette, style and paint events run before the picture is taken.
    QApplication::processEvents();
    const QImage picture(ui::test::Grab(form, QString::fromLatin1(look.File)));
    ASSERT_FALSE(picture.isNull());
    // The form's background is the look's window colour.
    EXPECT_EQ(picture.pixelColor(picture.width() - 4, picture.height() - 4), AppColor(QPalette::Window)) << look.File;
  }
}

// In every look the state of a radio and a check box shows: the checked
// radio's mark and both indicators' frames stand apart from the base they
// are drawn on.
TEST_F(Skins, StateIndicatorsShowInEveryLook) {
  ui::TForm form(nullptr);
  form.SetClientSize(200, 80);
  auto* radio = TComponent::Create<ui::TsRadioButton>(&form);
  radio->SetParent(&form);
  radio->SetBounds(10, 10, 150, 24);
  radio->SetCaption(u"Eins");
  // Only the radio is checked, as its mark is measured below; for the check box just the frame is.
  radio->SetChecked(true);
  auto* check = TComponent::Create<ui::TsCheckBox>(&form);
  check->SetParent(&form);
  check->SetBounds(10, 44, 150, 24);
  check->SetCaption(u"Zwei");
  ui::test::ShowActive(form);
  ui::TStyleManager styles;
  // Distance of two colours: the difference in lightness (0 to 255) plus a quarter of the
  // difference in hue. Lightness 200 against 150 with hues 40 and 0 gives 50 + 10 = 60, just
  // enough for the checks below. Qt reports hue -1 for greys, so two greys differ by lightness
  // alone.
  const auto apart = [](const QColor& a, const QColor& b) {
    return std::abs(a.lightness() - b.lightness()) + std::abs(a.hue() - b.hue()) / 4;
  };
  for (const std::u16string& name : styles.StyleNames()) {
    SCOPED_TRACE(rtl::WideToUtf8(name));
    ASSERT_TRUE(styles.SetStyle(name));
    QApplication::processEvents();
    for (ui::TControl* control : {static_cast<ui::TControl*>(radio), static_cast<ui::TControl*>(check)}) {
      auto* button = static_cast<QAbstractButton*>(control->Widget());
      QStyleOptionButton option;
      // Fills in the widget's rectangle, direction and font metrics. The checked state is not part
      // of it, which does not matter as only a position is asked for.
      option.initFrom(button);
      const bool isRadio = control == radio;
      // Each style places and sizes its indicator itself, so the rectangle is asked from the style
      // in force.
      const QRect mark = button->style()->subElementRect(
          isRadio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, button);
      const QImage picture = button->grab().toImage();
      const QColor base = AppColor(QPalette::Base);
      // The frame: the most distinct colour on the indicator's edge row
      // through its middle.
      int frame = 0;
      // Scans only the left third, so the radio's mark in the middle cannot pass for its ring.
      // With a width of 13 it reads offsets 0 to 4, while the centre is at offset 6.
      for (int x = mark.left(); x <= mark.left() + mark.width() / 3; ++x)
        frame = std::max(frame, apart(picture.pixelColor(x, mark.center().y()), base));
      EXPECT_GE(frame, 60) << (isRadio ? "radio ring" : "check frame");
      if (isRadio) {
        // The centre pixel lies on the mark of a checked radio; without a visible mark it would
        // show the base colour and give a distance near 0.
        EXPECT_GE(apart(picture.pixelColor(mark.center()), base), 60) << "radio mark";
      }
    }
    ui::test::Grab(form, QStringLiteral("indicators_%1.png").arg(QString::fromStdU16String(name).replace(u' ', u'_')));
  }
}

}  // namespace
