// The main window in German and in English after its first activation: every
// text the user sees comes from the language file, the title follows the
// language, and a picture of each is kept under test-artifacts/.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>
#include <set>
#include <string>
#include <vector>

#include "app/data/data_module.h"
#include "app/data/icon_module.h"
#include "app/main/main_window.h"
#include "app/main/style/main_window_style.h"
#include "app/options/product_title.h"
#include "app/sql/sql_values.h"
#include "app/support/common/system_info.h"
#include "support/environment_scope.h"
#include "support/form_driver.h"
#include "support/program_folder.h"
#include "support/scripted_dialogs.h"
#include "support/update_dialog_driver.h"
#include "ui/actions/action.h"
#include "ui/controls/control.h"
#include "ui/controls/edits.h"
#include "ui/controls/title_bar.h"
#include "ui/forms/window_placement.h"
#include "ui/grids/db_grid_column.h"
#include "ui/grids/next_db_grid.h"
#include "ui/menus/menu.h"
#include "ui/skins/skin_manager.h"
#include "rtl/text/number_text.h"
#include "rtl/text/trim.h"

namespace app {
namespace {

// Every caption, hint, bound label, menu text, column header and title-bar
// text of the form, each with the component it belongs to.
std::vector<std::pair<std::u16string, std::u16string>> ShownTexts(ui::TForm& form) {
  std::vector<std::pair<std::u16string, std::u16string>> texts{{form.Name(), form.Caption()}};
  for (int i = 0; i < form.ComponentCount(); ++i) {
    rtl::TComponent* c = form.Components(i);
    const auto add = [&](const std::u16string& text) { texts.emplace_back(c->Name(), text); };
    if (auto* action = dynamic_cast<ui::TAction*>(c)) {
      add(action->Caption());
      add(action->Hint());
    } else if (auto* item = dynamic_cast<ui::TMenuItem*>(c)) {
      add(item->Caption());
      add(item->Hint());
    } else if (auto* control = dynamic_cast<ui::TControl*>(c)) {
      add(control->Caption());
      add(control->Hint());
      if (control->BoundLabelActive()) add(control->BoundLabelCaption());
      if (auto* grid = dynamic_cast<ui::TNextDBGrid6*>(c))
        for (int k = 0; k < grid->ColumnCount(); ++k) add(grid->Columns(k)->Header());
      if (auto* bar = dynamic_cast<ui::TsTitleBar*>(c)) {
        for (int k = 0; k < bar->ItemCount(); ++k) {
          add(bar->Items(k).Caption());
          add(bar->Items(k).Hint());
        }
      }
    }
  }
  return texts;
}

// The share of the rows [top, top + height) in which the two pictures differ.
double DifferingShare(const QImage& a, const QImage& b, int top, int height) {
  int differing = 0;
  int all = 0;
  for (int y = top; y < top + height && y < a.height() && y < b.height(); ++y)
    for (int x = 0; x < a.width() && x < b.width(); ++x, ++all)
      if (a.pixel(x, y) != b.pixel(x, y)) ++differing;
  return all == 0 ? 0 : double(differing) / all;
}

// Closes the window (which writes the user's row back) and frees it.
void CloseAndFree(TfMainWQT* window) {
  window->Close();
  QCoreApplication::processEvents();
  if (ui::Application()->IsFormAlive(window)) delete window;
}

class TranslatedMainWindow : public test::EngineSuite {};

TEST_F(TranslatedMainWindow, EveryShownTextComesFromTheLanguageFile) {
  struct Case {
    const char* Locale;  // the user's language, for the dates' format
    std::u16string Lang;
    std::u16string New;  // the caption of actNew
    std::u16string Notes;
  };
  const Case cases[] = {{"de_DE.UTF-8", u"DE", u"Neu", u"Merkzettel"}, {"en_US.UTF-8", u"EN", u"New", u"Notes"}};
  std::vector<QImage> pictures;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Locale);
    adl::test::TEnvironmentScope locale("LC_ALL", c.Locale);
    ui::test::ScriptedDialogs dialogs;
    test::UpdateDialogDriver driver;
    test::ProgramFolder folder;
    {
      // The user's row: the language, and the window as designed.
      test::OpenKnowledgeBase kb(folder.KnowledgeBase());
      kb.Exec({u"INSERT INTO Options (OP_KEY, OP_Username, OP_Lang, OP_Start, OP_WinMax, OP_iSkin, OP_iStyle) ",
               u"VALUES ('OP_1', " + QuotedStr(support::cf_GetUserName()) + u", '" + c.Lang + u"', 1, False, 1, 1)"});
    }
    TdmImg24Icons icons(nullptr);
    Tdm_WQT data(nullptr);
    auto* window = ui::Application()->CreateForm<TfMainWQT>(folder.Path());
    ui::test::ShowActive(*window);
    ASSERT_FALSE(window->bStart);
    EXPECT_EQ(window->Options().sLang, c.Lang);
    EXPECT_EQ(driver.Runs.size(), 1u);  // the installed base is upgraded first
    EXPECT_TRUE(dialogs.Boxes.empty());

    for (const auto& [name, text] : ShownTexts(*window))
      EXPECT_NE(text.substr(0, 1), u"_") << rtl::WideToUtf8(name) << ": " << rtl::WideToUtf8(text);
    EXPECT_EQ(window->ActionByName(u"actNew")->Caption(), c.New);
    EXPECT_EQ(dynamic_cast<ui::TControl*>(window->FindComponent(u"slblNotizTop"))->Caption(), c.Notes);
    EXPECT_EQ(window->Caption(), ProductTitleFor(c.Lang));
    EXPECT_EQ(window->Window()->windowTitle().toStdU16String(), ProductTitleFor(c.Lang));

    // The picture: the designed size, not one colour.
    EXPECT_EQ(window->ClientWidth(), 962);
    EXPECT_EQ(window->ClientHeight(), 678);
    const QImage picture(ui::test::Grab(*window, QString::fromStdU16String(u"main_window_" + c.Lang + u".png")));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), window->Window()->size());
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height(); y += 4)
      for (int x = 0; x < picture.width(); x += 4) colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 8u);
    pictures.push_back(picture.convertToFormat(QImage::Format_RGB32));
    CloseAndFree(window);
  }
  // The menu bar along the top reads differently in the two languages.
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_GT(DifferingShare(pictures[0], pictures[1], 0, 24), 0.01);
}

// The user's row places the window, chooses the skin and enables the eBook
// command at start; closing writes placement and skin back, and the notes
// when they are shown.
TEST_F(TranslatedMainWindow, TheUsersRowIsAppliedAndWrittenBack) {
  struct Case {
    int Start;
    bool WinMax;
    ui::TWindowState State;
    const char16_t* EBook;
  };
  const Case cases[] = {
      {0, false, ui::wsMaximized, u""},
      {1, true, ui::wsNormal, u"/books/it's.pdf"},
      {2, true, ui::wsMaximized, u" "},
      {2, false, ui::wsNormal, u"guide.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Start * 10 + c.WinMax);
    ui::test::ScriptedDialogs dialogs;
    test::UpdateDialogDriver driver;
    test::ProgramFolder folder;
    const std::u16string user = QuotedStr(support::cf_GetUserName());
    {
      test::OpenKnowledgeBase kb(folder.KnowledgeBase());
      kb.Exec({u"INSERT INTO Options (OP_KEY, OP_Username, OP_Lang, OP_Start, OP_WinMax, OP_WinLeft, OP_WinTop, ",
               u"OP_WinWidth, OP_WinHeight, OP_iSkin, OP_iStyle, OP_bAC, OP_SkinNameAC, OP_SkinDirAC, OP_EBK) ",
               u"VALUES ('OP_1', " + user + u", 'EN', " + rtl::IntToStr(c.Start) + u", " + SqlBool(c.WinMax) +
                   u", 30, 40, 1000, 700, 7, 2, True, 'Notes Plastic (internal)', '/skins', " + QuotedStr(c.EBook) +
                   u")"});
    }
    TdmImg24Icons icons(nullptr);
    Tdm_WQT data(nullptr);
    auto* window = ui::Application()->CreateForm<TfMainWQT>(folder.Path());
    ui::test::ShowActive(*window);
    EXPECT_EQ(window->WindowState(), c.State);
    if (c.Start == 2 && !c.WinMax) {
      // The saved place, kept on the screen (the test screen may be
      // smaller); the window may keep a larger minimum width.
      const QRect saved = ui::FitOntoScreens(QRect(30, 40, 1000, 700), ui::AvailableScreenAreas());
      EXPECT_EQ(window->Left(), saved.left());
      EXPECT_EQ(window->Top(), saved.top());
      EXPECT_GE(window->Width(), saved.width());
      EXPECT_EQ(window->Height(), saved.height());
    }
    EXPECT_EQ(window->Style().SkinNumber(), 7);
    EXPECT_EQ(window->Style().StyleNumber(), 2);
    EXPECT_TRUE(window->sSkinManager1->Active());
    EXPECT_EQ(window->sSkinManager1->SkinName(), u"Notes Plastic (internal)");
    EXPECT_EQ(window->ActionByName(u"actEBK")->Enabled(), !rtl::Trim(c.EBook).empty());
    window->sSkinManager1->SetActive(false);
    // Closing with the notes shown keeps their text too.
    window->actNotizExecute(nullptr);
    window->smemNotiz->SetCaption(c.EBook);
    CloseAndFree(window);
    test::OpenKnowledgeBase kb(folder.KnowledgeBase());
    const TSQLLines row{u"SELECT * FROM Options WHERE OP_Username = " + user};
    EXPECT_EQ(kb.Column(row, u"OP_bAC"), std::vector<std::u16string>{u"False"});
    EXPECT_EQ(kb.Column(row, u"OP_SkinDirAC"), std::vector<std::u16string>{u"/skins"});
    EXPECT_EQ(kb.Column(row, u"OP_SkinNameAC"), std::vector<std::u16string>{u"Notes Plastic (internal)"});
    EXPECT_EQ(kb.Column(row, u"OP_Start"), std::vector<std::u16string>{rtl::IntToStr(c.Start)});
    EXPECT_EQ(kb.Column(row, u"OP_WinMax"), std::vector<std::u16string>{SqlBool(c.State == ui::wsMaximized)});
    EXPECT_EQ(kb.Column({u"SELECT * FROM Notiz"}, u"NT_Memo"), std::vector<std::u16string>{c.EBook});
    EXPECT_TRUE(dialogs.Boxes.empty());
  }
}

}  // namespace
}  // namespace app
