// The main window's life: creation, the first activation, opening and
// closing the knowledge base, closing the window; and the status bar's link.
#include <utility>

#include <QCursor>
#include <QPixmap>

#include "app/data/data_module.h"
#include "app/data/icon_drawings.h"
#include "app/install/installed_knowledge_base.h"
#include "app/install/program_folder.h"
#include "app/main/lists/main_window_lists.h"
#include "app/main/main_window.h"
#include "app/main/options/main_window_options.h"
#include "app/main/style/main_window_style.h"
#include "app/main/tree/main_window_tree.h"
#include "app/support/common/system_info.h"
#include "app/support/messages/message_boxes.h"
#include "engine/dataset/database/database.h"
#include "rtl/base/exceptions.h"
#include "ui/actions/action.h"
#include "ui/controls/containers.h"
#include "ui/controls/page_control.h"
#include "ui/controls/status_bar.h"
#include "ui/dragdrop/drop_file_target.h"

namespace app {

// Takes the main window from creation to its end. FormCreate sets the paths, keys and file drop
// target and raises bStart; the first FormActivate then opens the database, reads the options,
// loads the grid layouts, fills the tree, applies the style and shows the entries, and lowers
// bStart as its last step. Handlers elsewhere test bStart to stay quiet until then. FormClose
// saves what needs the database before it closes it. The cursor functions form a pair around the
// window's use of the drag cursor.
void RegisterMainWindowCursors() {
  QPixmap image(32, 32);
  DrawDragCopyCursor(image);
  // The two zeros put the hot spot at the top left corner of the picture.
  ui::Application()->RegisterCursor(crCatDragCopy, QCursor(image, 0, 0));
}

void UnregisterMainWindowCursors() {
  // Does nothing when the application object is already gone.
  if (ui::Application() != nullptr) ui::Application()->UnregisterCursor(crCatDragCopy);
}

void TfMainWQT::FormCreate(rtl::TPersistent*) {
  // The folders below are made by plain appending, so sPath has to end in a slash, and sPathDB has
  // to be set before sPathGrid, which builds on it.
  FOptions.sPath = WithTrailingSlash(FProgramFolder);
  FOptions.sPathDB = FOptions.sPath + u"Data/";
  FOptions.sPathGrid = FOptions.sPathDB + u"Talvo_WQGrid.ini";
  FOptions.sPathDoc = FOptions.sPath + u"Doc/";
  FOptions.sPathLang = FOptions.sPath + u"Lang/";
  SetFullTextState(false, false);
  FListsPart->SetCategoryFilter(u"");
  // The lookups are not tested for null: CreateActions must have run, and each of these names must
  // stand in its table.
  for (auto [action, key] : {std::pair{u"actNext", u"Down"}, {u"actPrior", u"Up"}, {u"actPrior2", u"Backspace"},
                             {u"actNext2", u"Space"}, {u"actNext3", u"Right"}, {u"actPrior3", u"Left"}})
    ActionByName(action)->SetShortCut(ui::TextToShortCut(key));
  // With the tabs hidden the page is changed by code, as the two view actions do.
  for (int i = 0; i < spcMain->PageCount(); ++i) spcMain->Pages(i)->SetTabVisible(false);
  spcMain->SetActivePageIndex(0);
  // Bound to the entry grid while the entries without category are listed.
  DropFileTargetMain = Create<ui::TDropFileTarget>(this);
  DropFileTargetMain->SetName(u"DropFileTargetMain");
  DropFileTargetMain->OnDragOver = [this](rtl::TPersistent* sender, Qt::KeyboardModifiers shift,
                                          ui::TDropEffect& effect) { DropFileTargetMainDragOver(sender, shift, effect); };
  DropFileTargetMain->OnDrop = [this](rtl::TPersistent* sender, const std::vector<std::u16string>& files,
                                      ui::TDropEffect effect) { DropFileTargetMainDrop(sender, files, effect); };
  bStart = true;
  bImport = false;
}

void TfMainWQT::FormActivate(rtl::TPersistent*) {
  // The window is activated again after every box and dialog: the start
  // runs once, also when it ended early.
  if (!bStart || FActivated) return;
  // Set before the first step that can show a box. Closing such a box activates the window again
  // while bStart is still true, and without this mark the start would begin a second time.
  FActivated = true;
  // When this fails, bStart stays true, so handlers that test it do nothing until the window
  // closes.
  if (!_OpenDB()) return;
  FOptionsPart->Read();
  for (auto [name, load] : {std::pair{u"LoadGridLayoutKL", &TMainWindowLists::LoadGridLayoutKL},
                            {u"LoadGridLayoutSU", &TMainWindowLists::LoadGridLayoutSU}}) {
    // Each layout has its own try block: if one fails, its name and message are shown and the
    // other is still loaded.
    try {
      (*FListsPart.*load)(false);
    } catch (const rtl::Exception& e) {
      support::MsgErrorFunc(name, e.Message(), 0);
    }
  }
  // The tree lists the categories with the row of the entries without
  // category selected, which runs the entry list.
  FTreePart->_CreateCat(u"");
  FStylePart->ApplyStyle();
  FStylePart->ApplySkin();
  // A failure here is reported too, and the start still goes on to lower bStart.
  try {
    FListsPart->actViewWQTExecute(nullptr);
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(u"actViewWQTExecute", e.Message(), 0);
  }
  // On the computer with this name the status bar is no link: its texts are emptied and the click
  // and mouse handlers are removed together.
  if (support::cf_GetComputerName() == sMakerComputerName) {
    sStatusBar1->SetPanelText(1, u"");
    sStatusBar1->SetPanelText(2, u"");
    sStatusBar1->OnClick = nullptr;
    sStatusBar1->OnMouseEnter = nullptr;
    sStatusBar1->OnMouseLeave = nullptr;
  }
  // Comes last, so that key handlers testing bStart react only once the lists are filled.
  bStart = false;
}

bool TfMainWQT::_OpenDB() {
  adl::TADLDatabase& database = *dm_WQT->adldbWQT;
  try {
    // An open connection is closed before the file name changes, and Open then works with the new
    // one.
    if (database.Connected()) database.Close();
    database.SetDatabaseFileName(FOptions.sPathDB + std::u16string(kKnowledgeBaseFile));
    database.Open();
    return true;
  } catch (const rtl::Exception& e) {
    support::MsgErrorFunc(u"_OpenDB",
                          LangText(u"MsgErrorOpenDB") + u"\r\n" + e.Message(),
                          0);
  }
  // The window closes once the activation has returned.
  PostClose();
  // Tells FormActivate to break off the start.
  return false;
}

void TfMainWQT::CloseDB() {
  // Does nothing without a connection, so FormClose can call it after a failed start as well.
  if (dm_WQT->adldbWQT->Connected()) dm_WQT->adldbWQT->Close();
}

void TfMainWQT::FormClose(rtl::TPersistent*, ui::TCloseAction&) {
  // The window also closes after a failed _OpenDB, so the connection is tested before each save.
  // The notes are saved only while their panel is visible.
  if (dm_WQT->adldbWQT->Connected() && spnNotiz->Visible()) SaveNotiz();
  // The options are saved only when a user name is set. Both saves must stay before CloseDB.
  if (dm_WQT->adldbWQT->Connected() && !FOptions.sUsername.empty()) FOptionsPart->Save();
  CloseDB();
  delete DropFileTargetMain;
  // Cleared so that no pointer to the deleted target is left; deleting null in a second pass would
  // do nothing.
  DropFileTargetMain = nullptr;
  FOptions.slLang.reset();
  FStylePart->ReleaseStyleManager();
}

void TfMainWQT::sStatusBar1MouseEnter(rtl::TPersistent*) {
  // Keeps the cursor that sStatusBar1MouseLeave puts back, so the two handlers have to be set and
  // removed as a pair.
  crSave = ui::Application()->ScreenCursor();
  ui::Application()->SetScreenCursor(ui::crHandPoint);
}

void TfMainWQT::sStatusBar1MouseLeave(rtl::TPersistent*) { ui::Application()->SetScreenCursor(crSave); }

}  // namespace app
