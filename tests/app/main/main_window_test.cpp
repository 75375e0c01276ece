// The main window offscreen on a knowledge base of its own: its actions and
// keys, its first activation (once), a knowledge base that cannot be
// opened, the maker's computer, and a picture of the window at work.
#include "app/main/main_window.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>
#include <QWidget>
#include <memory>
#include <vector>

#include "app/data/data_module.h"
#include "app/data/icon_module.h"
#include "support/program_folder.h"
#include "app/support/common/system_info.h"
#include "engine/dataset/database/database.h"
#include "rtl/text/code_page.h"
#include "support/form_driver.h"
#include "support/scripted_dialogs.h"
#include "support/update_dialog_driver.h"
#include "ui/actions/action.h"
#include "ui/actions/key_dispatch.h"
#include "ui/controls/buttons.h"
#include "ui/controls/containers.h"
#include "ui/controls/edits.h"
#include "ui/controls/image_list.h"
#include "ui/controls/status_bar.h"
#include "ui/grids/next_db_grid.h"
#include "ui/grids/next_grid.h"
#include "ui/menus/menu.h"
#include "support/recording_shell.h"
#include "ui/shell/shell_open.h"

namespace app {
namespace {

using ui::test::RecordingShell;

class MainWindowTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Engine = new test::EngineScope; }
  static void TearDownTestSuite() {
    delete Engine;
    Engine = nullptr;
  }

  // The modules and the window, as the program's start makes them.
  void Make(bool withKnowledgeBase = true) {
    Folder = std::make_unique<test::ProgramFolder>(withKnowledgeBase);
    Icons = std::make_unique<TdmImg24Icons>(nullptr);
    Data = std::make_unique<Tdm_WQT>(nullptr);
    Window = ui::Application()->CreateForm<TfMainWQT>(Folder->Path());
  }
  void TearDown() override {
    if (Window != nullptr && ui::Application()->IsFormAlive(Window)) delete Window;
    Data.reset();
    Icons.reset();
  }
  ui::TAction& Action(std::u16string_view name) {
    ui::TAction* action = Window->ActionByName(name);
    if (action == nullptr) throw std::runtime_error("no such action");
    return *action;
  }

  static test::EngineScope* Engine;
  std::unique_ptr<test::ProgramFolder> Folder;
  std::unique_ptr<TdmImg24Icons> Icons;
  std::unique_ptr<Tdm_WQT> Data;
  TfMainWQT* Window = nullptr;
  // The upgrade of each fresh knowledge base runs without waiting.
  test::UpdateDialogDriver UpdateDriver;
};

test::EngineScope* MainWindowTest::Engine = nullptr;

TEST_F(MainWindowTest, EveryActionWithCategoryKeyAndIcon) {
  Make();
  struct TRow {
    const char16_t* Name;
    const char16_t* Category;
    const char16_t* Key;
    int Icon;
  };
  // In list order; the navigation twins' keys are set by the creation.
  const std::vector<TRow> rows = {
      {u"actModeAC1", u"Stil", u"", -1},          {u"actModeAC2", u"Stil", u"", -1},
      {u"actModeACSelect", u"Stil", u"", -1},     {u"actModeMenu", u"Stil", u"", -1},
      {u"actModeRibbon", u"Stil", u"", -1},       {u"actModeITSE", u"Stil", u"", -1},
      {u"actCloseProggi", u"General", u"Ctrl+Q", 0}, {u"actModeMetro1", u"Stil", u"", -1},
      {u"actModeMetro2", u"Stil", u"", -1},       {u"actModeMetro3", u"Stil", u"", -1},
      {u"actModeMetro4", u"Stil", u"", -1},       {u"actModeNoSkin", u"Stil", u"", -1},
      {u"actCloseProggi2", u"General", u"", 187}, {u"actSendSupportMail", u"General", u"", 74},
      {u"actEBK", u"General", u"Ctrl+1", 179},    {u"actOptions", u"General", u"Ctrl+T", 28},
      {u"actHelp", u"General", u"F1", 37},        {u"actNext", u"General", u"Down", 11},
      {u"actPrior", u"General", u"Up", 10},       {u"actFirst", u"General", u"Ctrl+Home", 9},
      {u"actLast", u"General", u"Ctrl+End", 12},  {u"actPrior2", u"General", u"Backspace", -1},
      {u"actNext2", u"General", u"Space", -1},    {u"actAbout", u"General", u"Ctrl+I", 39},
      {u"actCheckForUpdates", u"General", u"", 16}, {u"actNew", u"General", u"Ctrl+N", 23},
      {u"actOpen", u"General", u"Ctrl+O", 24},    {u"actPrint", u"General", u"Ctrl+P", 27},
      {u"actDelete", u"General", u"Ctrl+Del", 26}, {u"actAllCompress", u"WQT", u"", 46},
      {u"actAllExpand", u"WQT", u"", 45},         {u"actShowCatButtons", u"WQT", u"", 8},
      {u"actCatNew", u"WQT", u"Ctrl+Shift+N", 23}, {u"actCatRename", u"WQT", u"Ctrl+Shift+O", 24},
      {u"actCatRemove", u"WQT", u"Ctrl+Shift+Del", 26}, {u"actSubCatNew", u"WQT", u"Ctrl+Alt+N", 23},
      {u"actSubCatRename", u"WQT", u"Ctrl+Alt+O", 24}, {u"actSubCatRemove", u"WQT", u"Ctrl+Alt+Del", 26},
      {u"actViewSearchwords", u"WQT", u"Alt+K", 94}, {u"actViewWQT", u"WQT", u"Alt+I", 181},
      {u"actRefresh", u"General", u"", -1},       {u"actGrid6WriteSettings", u"General", u"", 1},
      {u"actGrid6DeleteSettings", u"General", u"", 2}, {u"actNext3", u"General", u"Right", -1},
      {u"actPrior3", u"General", u"Left", -1},    {u"actSkinDownload", u"Stil", u"", -1},
      {u"actFTS", u"WQT", u"Ctrl+F", 36},         {u"actSearchKL", u"General", u"", -1},
      {u"actSearchSU", u"General", u"", -1},      {u"actNotiz", u"Notiz", u"F2", 98},
      {u"actNotizClear", u"Notiz", u"Ctrl+Shift+Del", 150}, {u"actNotizCopy", u"Notiz", u"Ctrl+Shift+C", 29},
      {u"actNotizPaste", u"Notiz", u"Ctrl+Shift+V", 31}};
  ASSERT_EQ(Window->ActionListMain->ActionCount(), int(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) {
    const ui::TAction& action = *Window->ActionListMain->Actions(int(i));
    SCOPED_TRACE(rtl::WideToUtf8(rows[i].Name));
    EXPECT_EQ(action.Name(), rows[i].Name);
    EXPECT_EQ(action.Category(), rows[i].Category);
    EXPECT_EQ(action.ShortCut(), ui::TextToShortCut(rows[i].Key));
    EXPECT_EQ(action.ImageIndex(), rows[i].Icon);
    // Every image an action names is a drawn or themed one, not a placeholder.
    if (rows[i].Icon >= 0) {
      EXPECT_FALSE(action.Icon().isNull());
    }
  }
  EXPECT_EQ(Icons->sailGoogle->Count(), 263);
  // The common commands show the icon theme's images; the theme the build
  // installs has them all.
  for (auto [index, name] : {std::pair{23, "document-new"}, {26, "edit-delete"}, {29, "edit-copy"},
                             {31, "edit-paste"}, {9, "go-first"}, {27, "document-print"}}) {
    EXPECT_EQ(Icons->sailGoogle->Icon(index).name().toStdString(), name);
    EXPECT_FALSE(Icons->sailGoogle->Icon(index).pixmap(24, 24).isNull());
  }
  EXPECT_EQ(Action(u"actShowCatButtons").Hint(), u"_Zeige Kategorie-Funktionen");
  // Handlers found by name: the close commands have theirs.
  EXPECT_TRUE(bool(Action(u"actCloseProggi").OnExecute));
  EXPECT_TRUE(bool(Action(u"actCloseProggi2").OnExecute));
}

// The menus list the commands through their actions: the main menu in
// drop-down lists, pmMain in one list with the same sub-menus numbered 2.
TEST_F(MainWindowTest, MenusShowTheirActions) {
  Make();
  const auto item = [&](std::u16string_view name) -> ui::TMenuItem& {
    auto* found = dynamic_cast<ui::TMenuItem*>(Window->FindComponent(name));
    if (found == nullptr) throw std::runtime_error("no such menu item: " + rtl::WideToUtf8(name));
    return *found;
  };
  EXPECT_EQ(Window->Menu(), Window->mnMain);
  for (std::u16string_view name : {u"miWQT1", u"miKeywords1", u"miCat1", u"miSubCat1"})
    EXPECT_EQ(item(name).Parent(), &item(u"miFile2")) << rtl::WideToUtf8(name);
  for (std::u16string_view name : {u"miWQT2", u"miKeywords2", u"miView2Line2", u"miShowHideCat2"})
    EXPECT_EQ(item(name).Parent(), Window->pmMain->Items()) << rtl::WideToUtf8(name);
  EXPECT_EQ(item(u"miStyle1").Parent(), &item(u"miSettings1"));
  EXPECT_EQ(item(u"miStyle2").Parent(), Window->pmMain->Items());
  struct TRow {
    const char16_t* Item;
    const char16_t* Action;
  };
  for (const TRow& row : {TRow{u"miWQTDelete1", u"actDelete"}, {u"miCatDelete1", u"actCatRemove"},
                          {u"miSubCatDelete2", u"actSubCatRemove"}, {u"miClose1", u"actCloseProggi"},
                          {u"miHelpAbout2", u"actAbout"}, {u"pmKLFTS", u"actFTS"}, {u"pmSUDelete", u"actDelete"},
                          {u"pmNotizClear", u"actNotizClear"}}) {
    SCOPED_TRACE(rtl::WideToUtf8(row.Item));
    ui::TMenuItem& menuItem = item(row.Item);
    EXPECT_EQ(menuItem.Action(), &Action(row.Action));
    EXPECT_EQ(menuItem.Caption(), Action(row.Action).Caption());
  }
  EXPECT_TRUE(item(u"miWQTLine1").IsLine());
  EXPECT_EQ(Window->pmKL->Items()->Count(), 11);
  // The context menus of the two lists and the notes.
  EXPECT_EQ(Window->ndbgKL->PopupMenu(), Window->pmKL);
  EXPECT_EQ(Window->ndbgSU->PopupMenu(), Window->pmSU);
  EXPECT_EQ(Window->smemNotiz->PopupMenu(), Window->pmNotiz);
}

TEST_F(MainWindowTest, CtrlShiftDelDeletesACategoryNeverClearsTheNotes) {
  Make();
  int removed = 0;
  int cleared = 0;
  Action(u"actCatRemove").OnExecute = [&](rtl::TPersistent*) { ++removed; };
  Action(u"actNotizClear").OnExecute = [&](rtl::TPersistent*) { ++cleared; };
  ui::test::ShowActive(*Window);
  EXPECT_EQ(Window->Shortcuts().ActionFor(ui::TextToShortCut(u"Ctrl+Shift+Del")), &Action(u"actCatRemove"));
  QTest::keyClick(ui::test::FocusTarget(*Window->nxgCat), Qt::Key_Delete, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(cleared, 0);
}

// F2 shows the notes pane with the stored text and hands Space to the
// memo; F2 again hides it and saves the text in the one notes row.
TEST_F(MainWindowTest, TheNotesPaneKeepsItsTextInOneRow) {
  Make();
  ui::test::ShowActive(*Window);
  ASSERT_TRUE(Data->adldbWQT->TableExists(u"Notiz"));
  QWidget* memo = ui::test::FocusTarget(*Window->smemNotiz);
  QTest::keyClick(Window->Window(), Qt::Key_F2);
  ASSERT_TRUE(Window->spnNotiz->Visible());
  QTest::keyClicks(memo, QStringLiteral("it's a note"));
  QTest::keyClick(memo, Qt::Key_F2);
  EXPECT_FALSE(Window->spnNotiz->Visible());
  Window->smemNotiz->SetCaption(u"");
  QTest::keyClick(Window->Window(), Qt::Key_F2);
  EXPECT_EQ(Window->smemNotiz->Caption(), u"it's a note");
  QTest::keyClick(memo, Qt::Key_F2);
  test::OpenKnowledgeBase kb(Folder->KnowledgeBase());
  EXPECT_EQ(kb.Column({u"SELECT * FROM Notiz"}, u"NT_Memo"), std::vector<std::u16string>{u"it's a note"});
}

// The first activation opens the knowledge base; a later one (after any
// box or dialog) neither opens it again nor repeats the start.
TEST_F(MainWindowTest, FirstActivationRunsOnce) {
  Make();
  EXPECT_TRUE(Window->bStart);
  EXPECT_EQ(Window->Options().sPathDB, Folder->Path() + u"/Data/");
  EXPECT_EQ(Window->Options().sPathGrid, Folder->Path() + u"/Data/Talvo_WQGrid.ini");
  ui::test::ShowActive(*Window);
  EXPECT_FALSE(Window->bStart);
  ASSERT_TRUE(Data->adldbWQT->Connected());
  EXPECT_EQ(Data->adldbWQT->DatabaseFileName(), Folder->KnowledgeBase());
  Window->CloseDB();
  Window->Reactivate();
  QCoreApplication::processEvents();
  EXPECT_FALSE(Data->adldbWQT->Connected());
  // The three fixed rows of the tree stand above the categories.
  ASSERT_GE(Window->nxgCat->RowCount(), 3);
  const QString path = ui::test::Grab(*Window, QStringLiteral("main_window.png"));
  EXPECT_FALSE(QImage(path).isNull());
}

// At the first start the window fills the screen, here 800 pixels wide,
// narrower than designed: the quick search rows of both lists stay in view,
// the check box with the whole of its text.
TEST_F(MainWindowTest, TheSearchRowsStayInViewInANarrowWindow) {
  Make();
  ui::test::ShowActive(*Window);
  ASSERT_LE(Window->Width(), 800);
  for (const char16_t* page : {u"actViewSearchwords", u"actViewWQT"}) {
    Action(page).Execute();
    QCoreApplication::processEvents();
    const bool entries = page == std::u16string_view(u"actViewWQT");
    auto& row = dynamic_cast<ui::TControl&>(*Window->FindComponent(entries ? u"spnKLTop" : u"spnSUTop2"));
    SCOPED_TRACE(rtl::WideToUtf8(row.Name()));
    ASSERT_GT(row.Width(), 300);
    int controls = 0;
    for (int i = 0; i < Window->ComponentCount(); ++i) {
      auto* control = dynamic_cast<ui::TControl*>(Window->Components(i));
      if (control == nullptr || control->Widget()->parentWidget() != row.ClientWidget()) continue;
      ++controls;
      EXPECT_GE(control->Left(), 0) << rtl::WideToUtf8(control->Name());
      EXPECT_LE(control->Left() + control->Width(), row.Width()) << rtl::WideToUtf8(control->Name());
    }
    EXPECT_EQ(controls, 7);
    const ui::TControl& check = *(entries ? Window->sckbSearchFromStartKL : Window->sckbSearchFromStartSU);
    EXPECT_GE(check.Width(), check.Widget()->sizeHint().width());
  }
  ui::test::Grab(*Window, QStringLiteral("main_window_narrow.png"));
}

// No knowledge base: one error box naming the routine and the engine's
// message, and the window closes once the activation has returned.
TEST_F(MainWindowTest, MissingKnowledgeBaseClosesTheWindow) {
  Make(false);
  ui::test::ScriptedDialogs dialogs;
  ui::test::ShowActive(*Window);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  ASSERT_EQ(dialogs.Boxes.size(), 1u);
  EXPECT_EQ(dialogs.Boxes[0].Kind, ui::mtError);
  EXPECT_EQ(dialogs.Boxes[0].Text.rfind(u"Funktion: _OpenDB\r\n", 0), 0u) << rtl::WideToUtf8(dialogs.Boxes[0].Text);
  EXPECT_NE(dialogs.Boxes[0].Text.find(u"TalvoWQ.adb"), std::u16string::npos) << rtl::WideToUtf8(dialogs.Boxes[0].Text);
  EXPECT_FALSE(Window->Visible());
  EXPECT_TRUE(Window->bStart);
  EXPECT_FALSE(Data->adldbWQT->Connected());
}

TEST_F(MainWindowTest, StatusBarLinkAndTheMakersComputer) {
  RecordingShell shell;
  Make();
  ui::test::ShowActive(*Window);
  ui::TsStatusBar& bar = *Window->sStatusBar1;
  EXPECT_EQ(bar.PanelText(2), u"www.example.com");
  bar.OnClick(&bar);
  EXPECT_EQ(shell.Opened, std::vector<std::string>{"https://www.example.com/"});
  bar.OnMouseEnter(&bar);
  EXPECT_EQ(ui::Application()->ScreenCursor(), ui::crHandPoint);
  bar.OnMouseLeave(&bar);
  EXPECT_EQ(ui::Application()->ScreenCursor(), ui::crDefault);
  delete Window;
  Window = nullptr;

  Window = ui::Application()->CreateForm<TfMainWQT>(Folder->Path());
  Window->sMakerComputerName = support::cf_GetComputerName();
  ui::test::ShowActive(*Window);
  EXPECT_EQ(Window->sStatusBar1->PanelText(0), u"Freeware");
  EXPECT_EQ(Window->sStatusBar1->PanelText(1), u"");
  EXPECT_EQ(Window->sStatusBar1->PanelText(2), u"");
  EXPECT_FALSE(bool(Window->sStatusBar1->OnClick));
  EXPECT_FALSE(bool(Window->sStatusBar1->OnMouseEnter));
  EXPECT_FALSE(bool(Window->sStatusBar1->OnMouseLeave));
}

}  // namespace
}  // namespace app
