// The main window as the host of its category-tree and lists parts: the
// category chosen in the tree filters the entry list, the tree's focus mark
// is cleared when a list takes the focus, the grids take the skin's colour,
// and a list's row opens on a double click or Enter.
#include "app/main/lists/main_window_lists.h"
#include "app/main/main_window.h"
#include "app/main/tree/main_window_tree.h"
#include "app/support/language/language_file.h"
#include "ui/dragdrop/drop_file_target.h"
#include "ui/grids/next_db_grid.h"
#include "ui/grids/next_grid.h"
#include "ui/skins/skin_manager.h"

namespace app {

std::u16string TfMainWQT::LangText(const std::u16string& id) const {
  return support::GetLangMessage(id, FOptions.sLangFile, false);
}

void TfMainWQT::SetFullTextState(bool held, bool hintShown) {
  FOptions.bVTS = held;
  FOptions.iVTSMsg = hintShown ? 1 : 0;
}

void TfMainWQT::CategoryChosen(const std::u16string& filterKey) {
  FListsPart->SetCategoryFilter(filterKey);
  // Files dropped on the entry list become entries without category: the
  // drop target is bound only while those are listed. The drop target
  // lives from creation to closing.
  const bool notCategorized = filterKey.empty();
  if (DropFileTargetMain != nullptr) DropFileTargetMain->SetTarget(notCategorized ? ndbgKL : nullptr);
  // The full-text search fills the list with its results itself.
  if (filterKey == kCatSearchFullText) return;
  FListsPart->SearchKL(nullptr, u"");
}

void TfMainWQT::RefreshActivePage() { FListsPart->RefreshActivePage(); }

void TfMainWQT::ListFocused() { FTreePart->ListFocused(); }

void TfMainWQT::RefillCategoriesKeepingSelection() { FTreePart->RefillCategoriesKeepingSelection(); }

void TfMainWQT::CategoryTreeLookChanged() { FTreePart->CategoryTreeLookChanged(); }

void TfMainWQT::GridCellColor(QColor& color, bool selected) const {
  if (!selected && sSkinManager1->Active()) color = sSkinManager1->GlobalColor();
}

void TfMainWQT::BindRecordEvents() {
  auto cellColor = [this](rtl::TPersistent*, int, int, QColor& color, bool selected) {
    GridCellColor(color, selected);
  };
  ndbgKL->OnCellColor = cellColor;
  ndbgSU->OnCellColor = cellColor;
  nxgCat->OnCellColor = cellColor;
  ndbgKL->OnDblClick = [this](rtl::TPersistent* sender) { ndbgKLDblClick(sender); };
  ndbgKL->OnKeyDown = [this](rtl::TPersistent* sender, int& key, Qt::KeyboardModifiers shift) {
    ndbgKLKeyDown(sender, key, shift);
  };
  ndbgSU->OnDblClick = [this](rtl::TPersistent*) { OpenSU(); };
  ndbgSU->OnKeyDown = [this](rtl::TPersistent*, int& key, Qt::KeyboardModifiers) {
    if (!bStart && (key == Qt::Key_Return || key == Qt::Key_Enter)) OpenSU();
  };
}

void TfMainWQT::UnbindRecordEvents() {
  for (ui::TNextDBGrid6* grid : {ndbgKL, ndbgSU}) {
    grid->OnCellColor = nullptr;
    grid->OnDblClick = nullptr;
    grid->OnKeyDown = nullptr;
  }
  nxgCat->OnCellColor = nullptr;
}

}  // namespace app
