// TMainWindowTree: the main window's category tree: three fixed rows
// (full-text results, entries without category, all entries) above the
// categories in three levels, each level in name order; choosing a row
// filters the entry list on it. Also the tree's commands: expand and
// collapse, the category-button panel, and new, rename and delete for
// categories and sub-categories.
//
// Made by the main window once its controls exist, with the window as its
// host (TTreeHost); the controls it receives are owned by the window and
// outlive it, and the part unbinds their events when it goes. Its action
// handlers are published by name like the window's. User-interface thread
// only.
#pragma once

#include <string>
#include <vector>

#include "app/main/published_handler.h"
#include "app/main/tree/tree_host.h"

namespace ui {
class TControl;
class TNextGrid6;
class TsPanel;
}  // namespace ui

namespace app {

// The window's controls the tree part works on.
struct TTreeControls {
  ui::TNextGrid6& Tree;
  // The panel of the category buttons above the tree, its toggle, whose
  // height is the panel's when closed, and the two button groups the open
  // panel shows (sub-categories, categories).
  ui::TsPanel& ButtonPanel;
  ui::TControl& ButtonToggle;
  ui::TControl& SubCategoryButtons;
  ui::TControl& CategoryButtons;
};

class TMainWindowTree {
public:
  TMainWindowTree(TTreeHost& host, TTreeControls controls);
  ~TMainWindowTree();
  TMainWindowTree(const TMainWindowTree&) = delete;
  TMainWindowTree& operator=(const TMainWindowTree&) = delete;

  static const std::vector<TPublishedHandler<TMainWindowTree>>& PublishedHandlers();

  // The tree's hidden columns (key, top-level ancestor, second-level
  // parent) and its fixed rows above the categories.
  static constexpr int kCatColKey = 1;
  static constexpr int kCatColParent1 = 2;
  static constexpr int kCatColParent2 = 3;
  static constexpr int kCatRowSearchResults = 0;
  static constexpr int kCatRowNotCategorized = 1;
  static constexpr int kCatRowAll = 2;
  static constexpr int kCatFixedRows = 3;

  // Rebuilt wholly, then the row of `sSelectKey` selected; with an empty
  // key collapsed, the button panel closed and the row of the entries
  // without category selected.
  void _CreateCat(const std::u16string& sSelectKey);
  // Refills the tree after a change of look, at the selected row.
  void RefillCategoriesKeepingSelection();
  // After the skin manager changed its look: refilled (once started) and
  // the results row set apart again.
  void CategoryTreeLookChanged();
  // The fixed rows' texts again from the language file in use.
  void RetranslateFixedRows();
  // The full-text search window takes hold of the tree (on its results
  // row, disabled) or gives it back (enabled, on the entries without
  // category).
  void HoldForSearch(bool hold);
  // True while the tree had the focus last, so that the print command
  // prints the tree rather than the entry list; a list taking the focus
  // clears it.
  bool HadFocusLast() const;
  void ListFocused();

  // ---- Events of the tree
  void nxgCatEnter(rtl::TPersistent* sender);
  void nxgCatSelectQuery(rtl::TPersistent* sender, int row, bool& accept);
  void nxgCatSelect(rtl::TPersistent* sender, int row);

  // ---- Published action handlers; the Sub commands work on the second
  // and third levels (category_commands.cpp).
  void actAllExpandExecute(rtl::TPersistent* sender);
  void actAllCompressExecute(rtl::TPersistent* sender);
  void actShowCatButtonsExecute(rtl::TPersistent* sender);
  void actCatNewExecute(rtl::TPersistent* sender);
  void actCatRenameExecute(rtl::TPersistent* sender);
  void actCatRemoveExecute(rtl::TPersistent* sender);
  void actSubCatNewExecute(rtl::TPersistent* sender);
  void actSubCatRenameExecute(rtl::TPersistent* sender);
  void actSubCatRemoveExecute(rtl::TPersistent* sender);

private:
  // The key of the tree's selected row; empty when none or a fixed row.
  std::u16string SelectedCategoryKey() const;
  // The tree's selected row when a command may work on it (the tree not
  // empty); -1 otherwise.
  int SelectedCategoryRow() const;
  // The full-text results row (row 0) set apart from the categories.
  void StyleSearchRow();
  // Opens the category-button panel to what its groups need (at least its
  // designed height), or closes it to the toggle's height.
  void ShowCategoryButtons(bool show);
  void RenameCategory(bool subCategory);
  void RemoveCategory(bool subCategory);

  TTreeHost& FHost;
  TTreeControls FControls;
};

}  // namespace app
