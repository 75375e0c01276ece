// The category tree's fill and selection. Selecting a row sets the entry
// list's category filter through the host, which runs the list.
#include "app/main/tree/main_window_tree.h"

#include <QWidget>
#include <algorithm>
#include <utility>

#include "app/data/data_module.h"
#include "app/lists/category_tree_fill.h"
#include "app/lists/list_statements.h"
#include "app/options/options_record.h"
#include "app/support/messages/message_boxes.h"
#include "engine/dataset/query/query.h"
#include "rtl/base/exceptions.h"
#include "ui/actions/action.h"
#include "ui/application/application.h"
#include "ui/controls/containers.h"
#include "ui/grids/next_grid.h"
#include "ui/skins/system_colors.h"

namespace app {
namespace {

// The category-button panel's height when open, and the toggle's icons.
constexpr int kCatPanelOpenHeight = 161;
constexpr int kIconHideButtons = 7;
constexpr int kIconShowButtons = 8;
// The tree's Tag while it had the focus last.
constexpr intptr_t kTreeFocusMark = 99;

// The hourglass for as long as the object lives.
class THourGlass {
public:
  THourGlass() : FSaved(ui::Application()->ScreenCursor()) { ui::Application()->SetScreenCursor(ui::crHourGlass); }
  ~THourGlass() { ui::Application()->SetScreenCursor(FSaved); }
  THourGlass(const THourGlass&) = delete;
  THourGlass& operator=(const THourGlass&) = delete;

private:
  ui::TCursor FSaved;
};

}  // namespace

TMainWindowTree::TMainWindowTree(TTreeHost& host, TTreeControls controls)
    : FHost(host), FControls(std::move(controls)) {
  ui::TNextGrid6& tree = FControls.Tree;
  tree.OnEnter = [this](rtl::TPersistent* sender) { nxgCatEnter(sender); };
  tree.OnSelectQuery = [this](rtl::TPersistent* sender, int row, bool& accept) {
    nxgCatSelectQuery(sender, row, accept);
  };
  tree.OnSelect = [this](rtl::TPersistent* sender, int row) { nxgCatSelect(sender, row); };
}

TMainWindowTree::~TMainWindowTree() {
  ui::TNextGrid6& tree = FControls.Tree;
  tree.OnEnter = nullptr;
  tree.OnSelectQuery = nullptr;
  tree.OnSelect = nullptr;
}

const std::vector<TPublishedHandler<TMainWindowTree>>& TMainWindowTree::PublishedHandlers() {
  static const std::vector<TPublishedHandler<TMainWindowTree>> handlers = {
      {u"actAllExpandExecute", &TMainWindowTree::actAllExpandExecute},
      {u"actAllCompressExecute", &TMainWindowTree::actAllCompressExecute},
      {u"actShowCatButtonsExecute", &TMainWindowTree::actShowCatButtonsExecute},
      {u"actCatNewExecute", &TMainWindowTree::actCatNewExecute},
      {u"actCatRenameExecute", &TMainWindowTree::actCatRenameExecute},
      {u"actCatRemoveExecute", &TMainWindowTree::actCatRemoveExecute},
      {u"actSubCatNewExecute", &TMainWindowTree::actSubCatNewExecute},
      {u"actSubCatRenameExecute", &TMainWindowTree::actSubCatRenameExecute},
      {u"actSubCatRemoveExecute", &TMainWindowTree::actSubCatRemoveExecute},
  };
  return handlers;
}

void TMainWindowTree::_CreateCat(const std::u16string& sSelectKey) {
  THourGlass hourGlass;
  ui::TNextGrid6& tree = FControls.Tree;
  ui::TGridUpdate<ui::TNextGrid6> update(tree);
  try {
    tree.ClearRows();
    for (const char16_t* id : {u"MsgCatSearchResults", u"MsgCatNotCategorized", u"MsgCatAll"})
      tree.SetCell(0, tree.AddRow(), FHost.LangText(id));
    StyleSearchRow();
    const int selected = AppendCategoryRows(tree, *dm_WQT->qryCat, *dm_WQT->qryTmp2, *dm_WQT->qryTmp, sSelectKey);
    if (sSelectKey.empty()) {
      ShowCategoryButtons(false);
      if (!FHost.Starting()) actShowCatButtonsExecute(nullptr);
      tree.CollapseAll();
      tree.SetSelectedRow(kCatRowNotCategorized);
      tree.SetFocus();
    } else if (selected >= 0) {
      // The row shows: its ancestors open.
      for (int parent = tree.Parent(selected); parent >= 0; parent = tree.Parent(parent))
        tree.SetExpanded(parent, true);
      tree.SetSelectedRow(selected);
    }
  } catch (const rtl::Exception& e) {
    ui::Application()->SetScreenCursor(ui::crDefault);
    support::MsgErrorFunc(u"_CreateCat", FHost.LangText(u"MsgErrorCatCreate") + u"\r\n" + e.Message(), 0);
  }
}

void TMainWindowTree::nxgCatEnter(rtl::TPersistent*) { FControls.Tree.SetTag(kTreeFocusMark); }

bool TMainWindowTree::HadFocusLast() const { return FControls.Tree.Tag() == kTreeFocusMark; }

void TMainWindowTree::ListFocused() { FControls.Tree.SetTag(0); }

void TMainWindowTree::nxgCatSelectQuery(rtl::TPersistent*, int row, bool& accept) {
  accept = true;
  const TrcOptions& options = FHost.Options();
  if (row > kCatRowSearchResults) {
    // Leaving the results row ends the full-text state.
    if (options.bVTS) FHost.SetFullTextState(false, false);
  } else if (!options.bVTS) {
    // The results row belongs to the full-text search window: the hint is
    // shown at every other refusal.
    accept = false;
    const bool showHint = options.iVTSMsg == 0;
    if (showHint) support::MsgInfo(FHost.LangText(u"MsgCatOnlyFTS"), 0);
    FHost.SetFullTextState(false, showHint);
  }
}

void TMainWindowTree::nxgCatSelect(rtl::TPersistent*, int row) {
  switch (row) {
    case kCatRowSearchResults:
      FHost.CategoryChosen(std::u16string(kCatSearchFullText));
      break;
    case kCatRowNotCategorized:
      FHost.CategoryChosen(u"");
      break;
    case kCatRowAll:
      FHost.CategoryChosen(std::u16string(kCatSearchAll));
      break;
    default:
      FHost.CategoryChosen(FControls.Tree.Cell(kCatColKey, row));
  }
}

void TMainWindowTree::actAllExpandExecute(rtl::TPersistent*) { FControls.Tree.ExpandAll(); }

void TMainWindowTree::actAllCompressExecute(rtl::TPersistent*) { FControls.Tree.CollapseAll(); }

void TMainWindowTree::actShowCatButtonsExecute(rtl::TPersistent*) {
  ui::TAction& action = FHost.NamedAction(u"actShowCatButtons");
  const bool open = FControls.CategoryButtons.Visible();
  ShowCategoryButtons(!open);
  action.SetChecked(!open);
  action.SetImageIndex(open ? kIconShowButtons : kIconHideButtons);
  action.SetCaption(FHost.LangText(open ? u"MsgCatButtonShow" : u"MsgCatButtonHide"));
  ui::Application()->ProcessMessages();
}

void TMainWindowTree::ShowCategoryButtons(bool show) {
  FControls.SubCategoryButtons.SetVisible(show);
  FControls.CategoryButtons.SetVisible(show);
  ui::TsPanel& panel = FControls.ButtonPanel;
  // The groups' buttons grow with their captions and the font, and the
  // panel with them.
  const int height = show ? std::max(kCatPanelOpenHeight, panel.Widget()->minimumSizeHint().height())
                          : FControls.ButtonToggle.Height();
  panel.SetBounds(panel.Left(), panel.Top(), panel.Width(), height);
}

std::u16string TMainWindowTree::SelectedCategoryKey() const {
  const int row = FControls.Tree.SelectedRow();
  return row >= 0 ? FControls.Tree.Cell(kCatColKey, row) : std::u16string();
}

int TMainWindowTree::SelectedCategoryRow() const {
  return FControls.Tree.RowCount() > 0 ? FControls.Tree.SelectedRow() : -1;
}

// The results row is set off in the button face of the look in force, so
// that its text stays readable on dark looks too.
void TMainWindowTree::StyleSearchRow() {
  FControls.Tree.SetRowStyle(kCatRowSearchResults, true, ui::SystemColor(ui::clBtnFace));
}

void TMainWindowTree::RefillCategoriesKeepingSelection() {
  // A fixed row (search results, without category, all entries) has no key
  // to select again: the tree and the list it shows stay as they are.
  const int row = SelectedCategoryRow();
  if (row >= 0 && row < kCatFixedRows) {
    StyleSearchRow();
    FControls.Tree.Repaint();
    return;
  }
  _CreateCat(SelectedCategoryKey());
}

void TMainWindowTree::CategoryTreeLookChanged() {
  if (!FHost.Starting()) RefillCategoriesKeepingSelection();
  if (FControls.Tree.RowCount() > 0) StyleSearchRow();
}

void TMainWindowTree::RetranslateFixedRows() {
  ui::TNextGrid6& tree = FControls.Tree;
  if (tree.RowCount() < kCatFixedRows) return;
  tree.SetCell(0, kCatRowSearchResults, FHost.LangText(u"MsgCatSearchResults"));
  tree.SetCell(0, kCatRowNotCategorized, FHost.LangText(u"MsgCatNotCategorized"));
  tree.SetCell(0, kCatRowAll, FHost.LangText(u"MsgCatAll"));
  tree.Repaint();
}

void TMainWindowTree::HoldForSearch(bool hold) {
  // The tree moves while it is enabled, so that the move lists the row.
  ui::TNextGrid6& tree = FControls.Tree;
  if (hold) {
    tree.SetSelectedRow(kCatRowSearchResults);
    tree.SetEnabled(false);
  } else {
    tree.SetEnabled(true);
    tree.SetSelectedRow(kCatRowNotCategorized);
  }
}

}  // namespace app
