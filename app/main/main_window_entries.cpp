// The main window's New and Open on the entry list: the entry editor opened
// for a new entry or for the list's current row, and the list refreshed
// afterwards when the editor asks for it.
#include "app/forms/entry_form.h"
#include "app/lists/list_statements.h"
#include "app/main/lists/main_window_lists.h"
#include "app/main/main_window.h"
#include "app/main/tree/main_window_tree.h"
#include "rtl/base/scope_guard.h"
#include "rtl/db/dataset/data_set.h"
#include "rtl/db/field/field.h"
#include "app/support/messages/message_boxes.h"
#include "ui/application/application.h"
#include "ui/controls/labels.h"
#include "ui/controls/page_control.h"
#include "ui/controls/status_bar.h"
#include "ui/grids/next_db_grid.h"
#include "ui/grids/next_grid.h"

namespace app {

void TfMainWQT::ShowEntryEditor(const std::function<void(TfWQT&)>& prepare) {
  auto* editor = ui::Application()->CreateForm<TfWQT>(ChangeOptions());
  bool refresh = false;
  rtl::Finally(
      [&] {
        editor->dsTmp = FListsPart->ListData(TMainWindowLists::kPageEntries);
        editor->OnRefreshList = [this] { RefreshActivePage(); };
        editor->OnCatNew = [this] { FTreePart->actCatNewExecute(nullptr); };
        editor->OnSubCatNew = [this] { FTreePart->actSubCatNewExecute(nullptr); };
        editor->SkinManager = sSkinManager1;
        editor->nxgCat2->OnCellColor = [this](rtl::TPersistent*, int, int, QColor& color, bool selected) {
          GridCellColor(color, selected);
        };
        prepare(*editor);
        editor->ShowModal();
        refresh = editor->bRefreshQuery;
      },
      [&] { delete editor; });
  if (refresh) RefreshActivePage();
}

void TfMainWQT::NewKL() {
  ShowEntryEditor([this](TfWQT& editor) {
    editor.sTmpKey.clear();
    // A new entry files under the category chosen in the tree (none for
    // the entries without category, the full-text results and all entries).
    const std::u16string& filter = FListsPart->CategoryFilter();
    if (filter != kCatSearchAll && filter != kCatSearchFullText) editor.sCatKey = filter;
    editor.slblMFRecordNo->SetCaption(FListsPart->RecordNumberText(TMainWindowLists::kPageEntries));
    editor.slblMFRecordCount->SetCaption(u"/ " + FListsPart->RecordCountText(TMainWindowLists::kPageEntries));
  });
}

void TfMainWQT::OpenKL() {
  rtl::TDataSet* list = FListsPart->CurrentRow(TMainWindowLists::kPageEntries);
  if (list == nullptr) {
    support::MsgInfo(LangText(u"MsgWQOpen"), 0);
    return;
  }
  ShowEntryEditor([this, list](TfWQT& editor) {
    editor.sTmpKey = list->FieldByName(u"KL_KEY")->AsString();
    editor.sDOKey = list->FieldByName(u"DO_KEY")->AsString();
    // An entry opened from a full-text result says so in the title band.
    if (FListsPart->ShowsFullTextResults()) {
      editor.slblVTS->SetCaption(LangText(u"MsgSearchFTS"));
      editor.slblVTS->SetVisible(true);
    }
  });
}

void TfMainWQT::ndbgKLDblClick(rtl::TPersistent*) { OpenKL(); }

void TfMainWQT::ndbgKLKeyDown(rtl::TPersistent*, int& key, Qt::KeyboardModifiers) {
  if (!bStart && (key == Qt::Key_Return || key == Qt::Key_Enter)) OpenKL();
}

}  // namespace app
