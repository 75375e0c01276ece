// TfMainWQT: the program's main window and the owner of its program-wide
// state (the options record, the drop target). Its category tree, its two
// lists, its style and skin, and its options are parts of their own, each
// made once the controls exist and reaching the window only through the
// host interface it implements for them.
//
// Its life has three moments: creation (FormCreate: paths, fields, keys set
// in code, the drop target), the first activation (FormActivate: the
// knowledge base is opened and the window brought into its working state;
// later activations do nothing) and closing (FormClose: the knowledge base
// is closed). A knowledge base that cannot be opened is reported in one
// error box, and the window closes once the activation has returned.
//
// Every action of ActionListMain runs the published handler named after it
// with "Execute" appended (actNewExecute for actNew), found by name in the
// handler tables of the window and its parts when the window is made; an
// action whose handler is in none of them does nothing yet.
//
// Made by the program's start after both data modules, as the application's
// main form. The dialogs receive what they need of it (the full-text window
// its search host); fMainWQT names it for the program's start and tests.
// User-interface thread only.
#pragma once

#include <QColor>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/lists/replacement_category.h"
#include "app/main/lists/lists_host.h"
#include "app/main/options/options_host.h"
#include "app/main/published_handler.h"
#include "app/main/style/style_host.h"
#include "app/main/tree/tree_host.h"
#include "app/options/options_record.h"
#include "app/search/search_host.h"
#include "ui/application/application.h"
#include "ui/dragdrop/drop_file_target.h"
#include "ui/forms/form.h"

namespace adl {
class TADLQuery;
}

namespace ui {
class TAction;
class TActionList;
class TMainMenu;
class TMenuItem;
class TNextDBGrid6;
class TNextGrid6;
class TPopupMenu;
class TSearchBox;
class TsCheckBox;
class TsMemo;
class TsPageControl;
class TsSkinManager;
class TsPanel;
class TsStatusBar;
class TsTabSheet;
class TsTitleBar;
}  // namespace ui

namespace app {

class TfWQT;
class TMainWindowLists;
class TMainWindowOptions;
class TMainWindowStyle;
class TMainWindowTree;

// The computer on which the status bar leaves out the maker's notice and
// web address.
inline constexpr std::u16string_view kMakerComputerName = u"TALVO-WORKSHOP";
inline constexpr std::u16string_view kMakerWebAddress = u"https://www.example.com/";
// The screen cursor "CAT_DRAG_COPY" of the category tree, registered while
// the program runs (no control sets it).
inline constexpr int crCatDragCopy = -23;
void RegisterMainWindowCursors();
void UnregisterMainWindowCursors();

class TfMainWQT : public ui::TForm,
                  public TSearchHost,
                  public TStyleHost,
                  public TOptionsHost,
                  public TTreeHost,
                  public TListsHost {
public:
  // `programFolder` is the folder of the program file, where the program
  // finds all its files.
  TfMainWQT(rtl::TComponent* owner, std::u16string programFolder);
  ~TfMainWQT() override;
  const char* ClassName() const override { return "TfMainWQT"; }

  // The window's handlers bound to the actions by name; its parts publish
  // their own.
  static const std::vector<TPublishedHandler<TfMainWQT>>& PublishedHandlers();

  // ---- The options: read by the window, its parts, the full-text window
  // and the dialogs it opens (one Options() for every host interface that
  // asks); changed only through ChangeOptions (the options part reading
  // them in, the dialogs that edit them) and the full-text state's setter.
  const TrcOptions& Options() const override { return FOptions; }
  TrcOptions& ChangeOptions() override { return FOptions; }
  void SetFullTextState(bool held, bool hintShown) override;

  // ---- Fields
  bool bStart = false;
  bool bImport = false;
  std::u16string sPrintTitle;
  std::u16string sPrintHeader;
  std::u16string sPrintDate;
  std::u16string sPrintTable;
  ui::TCursor crSave = ui::crDefault;
  ui::TDropFileTarget* DropFileTargetMain = nullptr;  // owned as a component
  // The computer name the first activation compares with; the maker's
  // computer unless a test names another.
  std::u16string sMakerComputerName{kMakerComputerName};

  // ---- Components (owned by the window), top to bottom
  ui::TsTitleBar* sTitleBar1;
  ui::TsPanel* spnToolbar;
  ui::TsPanel* spnRibbon;
  ui::TsPageControl* spcRibbon;
  ui::TsStatusBar* sStatusBar1;
  ui::TsPanel* spnNotiz;
  ui::TsMemo* smemNotiz;
  ui::TsPageControl* spcMain;
  // spcMain's pages: the entry list and the keyword list.
  ui::TsTabSheet* stbsMain;
  ui::TsTabSheet* stbsSearch;
  ui::TsTabSheet* stbsTemp;
  ui::TsPanel* spnMainLeftTop;
  ui::TNextGrid6* nxgCat;
  ui::TSearchBox* sedtSearchKL;
  ui::TsCheckBox* sckbSearchFromStartKL;
  ui::TNextDBGrid6* ndbgKL;
  ui::TsStatusBar* sStatusBarKL;
  ui::TSearchBox* sedtSearchSU;
  ui::TsCheckBox* sckbSearchFromStartSU;
  ui::TNextDBGrid6* ndbgSU;
  ui::TsStatusBar* sStatusBarSU;
  ui::TsMemo* smemPrint;
  ui::TActionList* ActionListMain;
  ui::TMainMenu* mnMain;
  ui::TPopupMenu* pmMain;
  ui::TPopupMenu* pmKL;
  ui::TPopupMenu* pmSU;
  ui::TPopupMenu* pmNotiz;
  ui::TPopupMenu* pmMode;
  // The skin pack's skin; its folder, name and active flag are kept in the
  // user's options row.
  ui::TsSkinManager* sSkinManager1;

  // The parts: the program style and skin with their menus and the
  // ribbon's pages; the category tree; the entry and keyword lists.
  TMainWindowStyle& Style() const { return *FStylePart; }
  TMainWindowTree& Tree() const { return *FTreePart; }
  TMainWindowLists& Lists() const { return *FListsPart; }

  // The action of that name; nullptr for none.
  ui::TAction* ActionByName(std::u16string_view name) const;

  // ---- Event handlers of the window
  void FormCreate(rtl::TPersistent* sender);
  void FormActivate(rtl::TPersistent* sender);
  void FormClose(rtl::TPersistent* sender, ui::TCloseAction& action);
  void sStatusBar1Click(rtl::TPersistent* sender);
  void sStatusBar1MouseEnter(rtl::TPersistent* sender);
  void sStatusBar1MouseLeave(rtl::TPersistent* sender);

  // ---- Published action handlers
  void actCloseProggiExecute(rtl::TPersistent* sender);
  void actCloseProggi2Execute(rtl::TPersistent* sender);
  // The notes pane: F2 shows it (the text loaded, the keys that move
  // through the lists handed to the memo) or hides it (the text saved).
  void actNotizExecute(rtl::TPersistent* sender);
  void actNotizClearExecute(rtl::TPersistent* sender);
  void actNotizCopyExecute(rtl::TPersistent* sender);
  void actNotizPasteExecute(rtl::TPersistent* sender);
  void SaveNotiz();
  // Prints the visible list: on page 0 the category tree when it had the
  // focus last, else the entry list; on page 1 the keywords.
  void actPrintExecute(rtl::TPersistent* sender);
  // Opens the full-text search window, or brings the open one to the front.
  void actFTSExecute(rtl::TPersistent* sender);

  // What the style part asks of the tree.
  void RefillCategoriesKeepingSelection() override;
  void CategoryTreeLookChanged() override;

  // Closes the knowledge base when it is open.
  void CloseDB();
  // The product title in the user's language: into the title bar's name
  // item while a skin is active, else into the caption
  // (main_window_texts.cpp, with the texts retranslated for the options).
  void SetWindowTitle() override;

  // ---- What the tree and lists parts ask of the window.
  void CategoryChosen(const std::u16string& filterKey) override;
  void RefreshActivePage() override;
  void ListFocused() override;
  // The three views' cell colour: while a skin is applied, cells not painted
  // selected take the skin's global colour, as skinned grid columns do.
  void GridCellColor(QColor& color, bool selected) const override;

  // ---- Entry and keyword commands, file drop (main_window_records.cpp).
  // New, Open and Delete act on the list of the visible page: entries on
  // page 0, keywords on page 1.
  void actNewExecute(rtl::TPersistent* sender);
  void actOpenExecute(rtl::TPersistent* sender);
  void actDeleteExecute(rtl::TPersistent* sender);
  // The keyword editor for a new keyword, or for the keyword list's current
  // row; the list is refreshed afterwards when the dialog asks for it.
  void NewSU();
  void OpenSU();
  // Deletes the current entry with its documents in one transaction; its
  // imported copies are deleted once that is committed.
  void _DeleteKL();
  // Deletes the current keyword; entries keep their keys to it.
  void _DeleteSU();
  // Files dragged onto the entry grid while the entries without category
  // are listed: Ctrl imports copies, otherwise the files are linked.
  void DropFileTargetMainDragOver(rtl::TPersistent* sender, Qt::KeyboardModifiers shift, ui::TDropEffect& effect);
  // One new entry named after the first file, one document per file.
  void DropFileTargetMainDrop(rtl::TPersistent* sender, const std::vector<std::u16string>& files,
                              ui::TDropEffect effect);
  // ---- The entry editor (main_window_entries.cpp): New and Open on the
  // entry page; a double click or Enter on the entry list opens its row.
  // Open without a row shows "MsgWQOpen". The list is refreshed after the
  // editor closed when the editor asks for it.
  void NewKL();
  void OpenKL();
  void ndbgKLDblClick(rtl::TPersistent* sender);
  void ndbgKLKeyDown(rtl::TPersistent* sender, int& key, Qt::KeyboardModifiers shift);
  // ---- Help, eBook, about, support mail (main_window_help.cpp)
  void actHelpExecute(rtl::TPersistent* sender);
  void actEBKExecute(rtl::TPersistent* sender);
  void actAboutExecute(rtl::TPersistent* sender);
  void actSendSupportMailExecute(rtl::TPersistent* sender);
  // Opens a document or web page with the desktop; a refused or failed
  // opening shows the general error box.
  void OpenWithShell(const std::u16string& target) override;

  // The text of a message of the language file in use.
  std::u16string LangText(const std::u16string& id) const override;

  // ---- What the style, tree and lists parts ask of their host
  // (main_window_actions.cpp).
  ui::TAction& NamedAction(std::u16string_view name) const override;
  ui::TMenuItem& NamedMenuItem(std::u16string_view name) const override;
  ui::TMenuItem* AddMenuItem(ui::TMenuItem& parent, std::u16string_view name,
                             std::u16string_view actionName) override;
  ui::TMenuItem* AddSubMenu(ui::TMenuItem& parent, std::u16string name, std::u16string caption) override;
  void ShowMenuBar(bool show) override;
  const std::u16string& LanguageCode() const override { return FOptions.sLang; }
  bool Starting() const override { return bStart; }

  // ---- What the options part asks of its host.
  ui::TForm& OptionsForm() override { return *this; }
  void RetranslateOwnTexts() override;

  // ---- What the full-text search window asks of its host
  // (main_window_search.cpp).
  ui::TForm& HostForm() override { return *this; }
  void HoldForSearch(bool hold) override;
  void ShowSearchResults(const rtl::TStringList& lines, const std::u16string& docJoin) override;

private:
  // Opens the knowledge base; false, with the error shown and a close of
  // the window posted, when it cannot be opened.
  bool _OpenDB();

  void _PrintViewKL();
  void _PrintViewCA();
  void _PrintViewSU();

  void CreateActions();
  void BindHandlers();
  void CreateMenus();
  void FillMainMenu(ui::TMenuItem& root, int number);
  void CreateTitleBar();
  void CreateToolbar();
  void CreateRibbon();
  void CreateStatusBar();
  void CreateEntryPage();
  void CreateKeywordPage();
  void CreateCategoryPanel(ui::TsPanel& left);
  // Binds the grids' cell colours and the events that open a list's row
  // (double click, Enter); the unbinding keeps the controls, which outlive
  // the window's own part, from calling into it while they are destroyed.
  void BindRecordEvents();
  void UnbindRecordEvents();
  // The drop's work; the caller resets bImport whatever happens.
  void DropFiles(const std::vector<std::u16string>& files);
  void CreateNotesPane();
  // Creates the entry editor, lets `prepare` set it up, shows it modally and
  // frees it; then refreshes the list when the editor asked for it.
  void ShowEntryEditor(const std::function<void(TfWQT&)>& prepare);

  std::u16string FProgramFolder;
  TrcOptions FOptions;
  // The replacement-category dialog answers the category delete's question
  // while the window lives.
  std::unique_ptr<TReplacementCategoryChooser> FReplacementChooser;
  std::unique_ptr<TScopedReplacementChooser> FReplacementScope;
  std::unique_ptr<TMainWindowStyle> FStylePart;
  std::unique_ptr<TMainWindowOptions> FOptionsPart;
  std::unique_ptr<TMainWindowTree> FTreePart;
  std::unique_ptr<TMainWindowLists> FListsPart;
  bool FActivated = false;  // the first activation has begun
};

extern TfMainWQT* fMainWQT;

}  // namespace app
